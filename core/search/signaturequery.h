// A rating, result or year condition of a header search tested on a game's signature in
// the in-memory search index instead of in SQL.
#pragma once

#include <QList>
#include <QString>

class GameSignature;

enum SignatureTag : int {
    NoSignatureTag = 0, // never matches
    WhiteEloTag = 1,
    BlackEloTag = 2,
    EloTag = 3, // the average of both ratings
    ResultTag = 4,
    YearTag = 5,
};

class SignatureQuery
{
public:
    SignatureQuery(SignatureTag tag, const QList<QString> &values, bool negated);

    bool matches(const GameSignature &signature) const { return (this->*m_test)(signature); }
    bool isColorNeutral() const { return m_colorNeutral; }
    // Whether the condition looks at the year alone.
    bool isYearTest() const { return m_test == &SignatureQuery::yearInRange; }
    // Whether it looks at the year or the result alone.
    bool isYearOrResultTest() const { return isYearTest() || m_test == &SignatureQuery::resultMatches; }
    // The condition for the game with the colours exchanged.
    void reverseColor();
    bool inRange(int value) const { return (m_min <= value && value <= m_max) != m_negated; }

private:
    using Test = bool (SignatureQuery::*)(const GameSignature &) const;

    bool never(const GameSignature &) const { return false; }
    bool whiteEloInRange(const GameSignature &signature) const;
    bool blackEloInRange(const GameSignature &signature) const;
    bool averageEloInRange(const GameSignature &signature) const;
    bool resultMatches(const GameSignature &signature) const;
    bool yearInRange(const GameSignature &signature) const;

    qint32 m_min = 0;
    qint32 m_max = 0;
    bool m_results[4] = {false, false, false, false};
    bool m_negated = false;
    bool m_colorNeutral = true;
    Test m_test = &SignatureQuery::never;
};
