// Cuts what a child program prints into lines: complete lines only, each decoded (UTF-8 when
// valid, else Latin-1) and trimmed. A line is capped so that output without line ends cannot
// exhaust memory: its first bytes up to the cap are handed on, the rest up to its line end is
// dropped.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class OutputLineSplitter
{
public:
    static constexpr qsizetype lineLimit = 1024 * 1024;

    // Appends bytes the child printed; returns the lines they complete, oldest first.
    QList<QString> split(QByteArrayView bytes);
    // The number of lines cut at the limit since the last call.
    int takeCutLines();
    // Bytes of a line still waiting for its end.
    qsizetype pendingBytes() const { return m_partial.size(); }

    // One line's bytes (without its line end) as text: UTF-8 when valid, else Latin-1; trimmed.
    static QString decode(QByteArrayView line);

private:
    QByteArray m_partial;
    bool m_dropping = false;
    int m_cutLines = 0;
};
