/*
 * Looks up, edits and subtracts pairs of game numbers kept in one list. Lookups walk from the
 * front and stop at the first hit, so when an original has several duplicates, the order of the
 * pairs decides which one is returned or changed.
 */
#include "duplicatelist.h"

#include <QSet>

int DuplicateGame::opposite(int game) const
{
    if (game == original)
        return duplicate;
    if (game == duplicate)
        return original;
    return 0;
}

// Both places enter the hash, in line with operator==, for which (3, 7) and (7, 3) are different
// pairs.
size_t qHash(const DuplicateGame &pair, size_t seed)
{
    return qHashMulti(seed, pair.original, pair.duplicate);
}

DuplicateList::DuplicateList(Database *database)
    : m_database(database)
{ }

GameSet DuplicateList::originals() const
{
    GameSet set(m_database);
    for (const DuplicateGame &pair : *this)
        set.append(pair.original);
    return set;
}

GameSet DuplicateList::duplicates() const
{
    GameSet set(m_database);
    for (const DuplicateGame &pair : *this)
        set.append(pair.duplicate);
    return set;
}

int DuplicateList::original(int duplicate) const
{
    for (const DuplicateGame &pair : *this) {
        if (pair.duplicate == duplicate)
            return pair.original;
    }
    return 0;
}

int DuplicateList::duplicate(int original) const
{
    for (const DuplicateGame &pair : *this) {
        if (pair.original == original)
            return pair.duplicate;
    }
    return 0;
}

bool DuplicateList::rejectDuplicate(int duplicate)
{
    for (qsizetype i = 0; i < size(); ++i) {
        if (at(i).duplicate == duplicate) {
            removeAt(i);
            return true;
        }
    }
    return false;
}

bool DuplicateList::swap(int game)
{
    for (DuplicateGame &pair : *this) {
        if (pair.original == game || pair.duplicate == game) {
            pair.swap();
            return true;
        }
    }
    return false;
}

void DuplicateList::subtract(const DuplicateList &other)
{
    // The set is a copy made before anything is removed, so other may even be this list. It also
    // spares a walk through other for each pair.
    const QSet<DuplicateGame> removed(other.cbegin(), other.cend());
    removeIf([&removed](const DuplicateGame &pair) { return removed.contains(pair); });
}
