// The result of the duplicate search and the working list of the duplicates panel: pairs
// of an original game, which is kept, and its duplicate, all of one database.
#pragma once

#include <gameset.h>

#include <QHashFunctions>
#include <QList>

class Database;

struct DuplicateGame
{
    qint32 original = 0;
    qint32 duplicate = 0;

    DuplicateGame() = default;
    DuplicateGame(int originalGame, int duplicateGame)
        : original(originalGame)
        , duplicate(duplicateGame)
    { }

    bool isValid() const { return original != duplicate; }
    // The other game of the pair; 0 when the game is in neither place.
    int opposite(int game) const;
    void swap() { std::swap(original, duplicate); }
    DuplicateGame swapped() const { return DuplicateGame(duplicate, original); }
    bool operator==(const DuplicateGame &other) const
    {
        return original == other.original && duplicate == other.duplicate;
    }
    // By original only.
    bool operator<(const DuplicateGame &other) const { return original < other.original; }
};

size_t qHash(const DuplicateGame &pair, size_t seed = 0);

class DuplicateList : public QList<DuplicateGame>
{
public:
    explicit DuplicateList(Database *database = nullptr);

    Database *database() const { return m_database; }
    GameSet originals() const;
    GameSet duplicates() const;
    // The counterpart in the first pair that has the game in that place; 0 when none.
    int original(int duplicate) const;
    int duplicate(int original) const;
    // Takes off the first pair with this duplicate.
    bool rejectDuplicate(int duplicate);
    // Exchanges the games of the first pair that holds the game on either side.
    bool swap(int game);
    // Keeps only the pairs that the other list does not hold.
    void subtract(const DuplicateList &other);

private:
    Database *m_database;
};
