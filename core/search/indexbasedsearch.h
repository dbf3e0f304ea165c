// The base of the searches that cannot be put in SQL (positions, material, pawns,
// annotations). A first pass asks every game's in-memory columns and its signature in the
// in-memory search index whether the game is out, in, or must be read; a game to be read may
// still be decided by the start of its line that the opening index knows; a second pass
// replays the remaining candidates whose main line the database keeps in memory, side by
// side, where the search looks at the main line alone, and reads the others in one database
// query and lets the concrete search decide on the row. All but that query is one pass over
// what the database keeps in memory (MemoryPass): writes meanwhile wait for it.
#pragma once

#include "search.h"

#include <databasequery.h>
#include <filterdescription.h>

#include <gamecolumns.h>
#include <gamesignature.h>

#include <utility>
#include <vector>

class SimpleGame;

class IndexBasedSearch : public Search
{
    Q_OBJECT

public:
    // Answers of checkSignature().
    enum SignatureAnswer : quint8 { NoMatch = 0, Match = 1, ReadGame = 2 };
    // What checkGame() answers for a game that does not match.
    static constexpr quint16 NotFound = 0xFFFF;

    explicit IndexBasedSearch(QObject *parent = nullptr);

    GameSet search(const GameSet &set) override;

    // The columns of the second pass, without the game number, which is always read.
    virtual int columns() const;
    // Asked from several threads at once: it only reads.
    virtual quint8 checkSignature(const GameSignature &signature) const = 0;
    // The remembered move of a matching game, or NotFound.
    virtual quint16 checkGame(const DatabaseQuery &query) = 0;
    // Whether checkGame() looks at the game's main line alone, which checkMoves() then answers
    // as well.
    virtual bool decidesByMainLine() const { return false; }
    // checkGame() for a game's main line; asked from several threads at once: it only reads.
    virtual quint16 checkMoves(const SimpleGame &game) const;
    // For a game checkSignature() sent to be read: what the moves of its start, as the opening
    // index knows them from its opening number, decide (as checkSignature() answers, with the
    // ply of a match); ReadGame when they do not.
    virtual quint8 checkLine(const QList<Move> &moves, quint16 &ply) const;
    // Whether checkLine() can decide at all: only then are the lines looked up.
    virtual bool decidesByLine() const { return false; }
    // The test of the pawn departures in the database's in-memory columns that a game must
    // pass to match, asked once per search; a game that fails it is out unread.
    virtual DepartureTest departureTest() const { return {}; }
    // The signature attributes (a mask of GameSignature::Attribute) a game must carry, any of
    // them, for checkSignature() to answer anything but NoMatch; 0 for a search that needs none.
    // The others are out from the index's summaries, their signatures unread.
    virtual quint64 requiredAttributes() const { return 0; }
    virtual FilterDescription description() const = 0;

    // False, with the error set, while the set's database has no search index.
    bool isDatabaseReady(const GameSet &set);
    // The share in percent of the set's games whose signature carries the attribute,
    // from a sample of 20 to 39 games (0 for fewer than 20).
    static int estimateSearchPercentage(const GameSet &set, GameSignature::Attribute attribute);

private:
    // The games' main lines replayed from the columns: each matching game, ascending, with
    // its remembered move.
    std::vector<std::pair<int, quint16>> replayHeld(const GameColumns &columns, const std::vector<int> &games) const;
};
