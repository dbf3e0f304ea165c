// The ECO text of every game of a database in memory, in game order, so that an ECO
// condition is tested without reading a row: each distinct text is kept once and every
// game holds the number of its text. Number 0 is a game whose column is NULL.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class EcoTexts
{
public:
    static constexpr quint16 NullText = 0;

    EcoTexts();

    // Games 1 to size().
    int size() const { return int(m_codes.size()); }
    // False once more distinct texts came than numbers exist: the column then answers nothing.
    bool isUsable() const { return !m_overflow; }
    void clear();
    // A game's text as the database stores it: a null string for NULL.
    void append(const QString &eco);
    // A text as the file holds it (UTF-8), or NULL.
    void appendStored(const QByteArray &utf8, bool isNull);
    // Game n, 1 to size().
    void replace(int n, const QString &eco);
    void truncate(int n);

    // The number of a game's text, and the distinct texts (UTF-8) by number.
    quint16 code(int n) const { return m_codes.at(n - 1); }
    int textCount() const { return int(m_texts.size()); }
    const QByteArray &text(quint16 code) const { return m_texts.at(code); }

private:
    quint16 codeOf(const QByteArray &text);

    QList<quint16> m_codes;
    QList<QByteArray> m_texts;
    QHash<QByteArray, quint16> m_numbers;
    bool m_overflow = false;
};
