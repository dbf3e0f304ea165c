// The outcome of one game and a tally of outcomes, as counted by opening
// books, player statistics and matches.
#pragma once

#include <QString>
#include <QStringList>

#include "board.h"

#include <limits>

class Results
{
public:
    Results() = default;
    void clear();

    int &operator[](Result r) { return m_counts[r]; }
    int operator[](Result r) const { return m_counts[r]; }
    int at(Result r) const { return m_counts[r]; }
    int at(int i) const;
    void setAt(int i, int n);
    void add(Result r)
    {
        if (m_counts[r] < std::numeric_limits<int>::max())
            ++m_counts[r];
    }

    int games() const;
    int finishedGames() const;
    int differentResults() const;

    Results operator+(const Results &other) const;
    Results &operator+=(const Results &other);
    bool operator==(const Results &other) const = default;

    double score() const;
    double score(Color c) const;
    double percentage() const;
    double percentage(Result r) const;

    QString toString() const;
    static Results fromString(const QString &text);
    QString text(const QString &label, Result r) const;
    QString text() const;
    QString text(const QStringList &labels) const;

private:
    // The sums without overflow; games() and finishedGames() stop at the largest int.
    qint64 games64() const;
    qint64 finished64() const;

    int m_counts[4] = {0, 0, 0, 0};
};
