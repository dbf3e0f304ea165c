// The server's tablebase answer for one position: the result and distance of every legal move,
// best first, turned into result texts, a one-sentence verdict with "egtb:" move links, and the
// best move.
#pragma once

#include "board.h"
#include "results.h"

#include <QList>
#include <QObject>
#include <QString>

class FormatHtml;

class Tablebase : public QObject
{
    Q_OBJECT

public:
    // A positive score: White wins in that many moves; negative: Black wins; 0 a draw.
    static constexpr int UnknownScore = 1000000;

    enum San { PlainSan, NumberedSan };

    struct TablebaseEntry
    {
        Move move;
        int score = 0;
    };

    explicit Tablebase(QObject *parent = nullptr);

    void setPosition(const Board &board) { m_position = board; }
    Board position() const { return m_position; }
    void clear();

    // One move line of the server: "<move> ... <Win|Loss|Draw> ... <distance>".
    bool parseLine(const QString &line);

    int moveCount() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    int score(int i) const;
    Result result(int i) const;
    Result bestResult() const;
    Move move(int i) const;
    QString moveEvaluation(int i) const;
    QString moveLink(int i, San san) const;
    QString sanMoves(int first, int count) const;
    QString evaluation() const;
    // A new notation writer, so that changed notation settings take effect.
    void configure();

private:
    bool isWinForSideToMove(Result result) const;

    QList<TablebaseEntry> m_entries;
    static FormatHtml *notation(QObject *parent);

    FormatHtml *m_notation;
    Board m_position;
};
