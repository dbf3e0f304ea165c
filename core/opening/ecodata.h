// One entry of an ECO list: a code or a range of codes with its opening name and, in the list
// of playable openings, the moves of the opening.
#pragma once

#include <QString>

class EcoData
{
public:
    EcoData() = default;
    // "B01 Scandinavian Defence" or "C42-C43 Petroff Defence": the code part up to the first
    // blank (a range is two codes joined by "-"), the name after it.
    explicit EcoData(const QString &line);

    QString from() const { return m_from; }
    QString to() const { return m_to; }
    // The code, or the range "from-to".
    QString range() const;
    QString name() const { return m_name; }
    QString moves() const { return m_moves; }
    void setMoves(const QString &moves) { m_moves = moves; }
    void clear();
    bool isValid() const { return !m_from.isEmpty(); }
    // "name (range)"; empty for an invalid entry.
    QString description() const;
    bool contains(const QString &code) const { return m_from <= code && code <= m_to; }

    // Entries of a sorted list without overlaps: this one ends before the other begins.
    bool operator<(const EcoData &other) const { return m_to < other.m_from; }

private:
    QString m_from;
    QString m_to;
    QString m_name;
    QString m_moves;
};
