/*
 * Turns a rating, result or year condition into one member-function pointer that is called per
 * game, together with the bounds or result flags it compares with. The constructor picks the test
 * and fills that data, and reverseColor later redirects the condition to the other side. Negation
 * is applied inside inRange and resultMatches, so a condition that ended up with the never test
 * stays false even when negated.
 */
#include "signaturequery.h"

#include <gamesignature.h>

namespace {

// A missing entry reads as 0: value() gives an empty string past the end, and toInt fails on it.
int listedNumber(const QList<QString> &values, int index)
{
    bool ok = false;
    const int value = values.value(index).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

SignatureQuery::SignatureQuery(SignatureTag tag, const QList<QString> &values, bool negated)
    : m_negated(negated)
{
    switch (tag) {
    case WhiteEloTag:
        m_test = &SignatureQuery::whiteEloInRange;
        m_colorNeutral = false;
        break;
    case BlackEloTag:
        m_test = &SignatureQuery::blackEloInRange;
        m_colorNeutral = false;
        break;
    case EloTag:
        m_test = &SignatureQuery::averageEloInRange;
        break;
    case ResultTag:
        m_test = &SignatureQuery::resultMatches;
        m_colorNeutral = false;
        break;
    case YearTag:
        m_test = &SignatureQuery::yearInRange;
        break;
    default:
        m_test = &SignatureQuery::never;
        return;
    }
    if (tag == ResultTag) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const int code = listedNumber(values, int(i));
            if (code >= 0 && code <= 3)
                m_results[code] = true;
        }
        return;
    }
    m_min = listedNumber(values, 0);
    // A single value "2000" leaves the second number 0, which qMax lifts to 2000, so the range is
    // exactly 2000 to 2000.
    m_max = qMax(m_min, listedNumber(values, 1));
}

void SignatureQuery::reverseColor()
{
    if (m_colorNeutral)
        return;
    if (m_test == &SignatureQuery::whiteEloInRange)
        m_test = &SignatureQuery::blackEloInRange;
    else if (m_test == &SignatureQuery::blackEloInRange)
        m_test = &SignatureQuery::whiteEloInRange;
    else
        std::swap(m_results[WhiteWins], m_results[BlackWins]);
}

bool SignatureQuery::whiteEloInRange(const GameSignature &signature) const
{
    return inRange(signature.whiteElo());
}

bool SignatureQuery::blackEloInRange(const GameSignature &signature) const
{
    return inRange(signature.blackElo());
}

bool SignatureQuery::averageEloInRange(const GameSignature &signature) const
{
    return inRange((signature.whiteElo() + signature.blackElo()) / 2);
}

bool SignatureQuery::resultMatches(const GameSignature &signature) const
{
    // The mask keeps the index within the four flags.
    return m_results[signature.result() & 3] != m_negated;
}

bool SignatureQuery::yearInRange(const GameSignature &signature) const
{
    return inRange(signature.year());
}
