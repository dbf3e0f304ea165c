// The opening index: a tree of known opening lines whose node numbers are the opening numbers
// of games. The walk that numbers a game lives here: from the standard start, position by
// position, the index is asked for the child of the current node that plays the game's move
// (the empty move once the game has ended); the last node found is the game's number.
//
// The index file and its look-ups belong to the opening books: the opening library
// (core/opening/openingindexfile.cpp) defines data(), indexOfPosition(), positionSignature() and
// nextBitmapMask(), and plugs its step into the walk through setChildLookup(). Without it every
// game has opening number 0.
#pragma once

#include "move.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <utility>

class Game;
class OpeningIndexFile;
class SimpleGame;

class OpeningIndex
{
public:
    // The node below `parent` (0 = the root) for the position with this stored key (position
    // key with the side to move in bit 0) and the stored move played from it, without the
    // capture bit (0 = the game ends there); 0 when the index has none.
    using ChildLookup = quint32 (*)(quint32 parent, quint64 key, quint16 move);

    // What the index knows of a position: the bitmap of every opening number whose line passes
    // through it, and per way the index continues from it the move and the bitmap of the
    // numbers that continue that way. A move with equal from and to squares means the index
    // cannot tell the move of those numbers.
    //
    // The bitmap may hold numbers of games that merely could still reach the position after
    // leaving the index's lines (the ranges of "cannot tell" nodes); `reached` holds only the
    // numbers whose games surely passed through it: there the index may decide a game unread.
    struct OpeningIndexSignature
    {
        QByteArray bitmap;
        QByteArray reached;
        QList<std::pair<Move, QByteArray>> groups;

        bool isValid() const { return !groups.isEmpty(); }
    };

    // --- the walk
    static quint32 signature(const Game &game);
    static quint32 signature(const SimpleGame &game);
    // Installed once at start-up, before any thread builds signatures; null removes it.
    static void setChildLookup(ChildLookup lookup);
    static ChildLookup childLookup();
    // What tells the installed index from another (0: none). A search index records the one
    // that numbered its games: numbers from another index point at other nodes.
    static void setIdentity(quint32 identity);
    static quint32 identity();

    // --- bitmaps: opening number n is bit n % 8 of byte n / 8
    static bool containsPosition(const OpeningIndexSignature &signature, quint32 n);
    // Whether a game with opening number n surely reached the position.
    static bool surelyReached(const OpeningIndexSignature &signature, quint32 n);
    // The move of the first group that holds n; the empty move when none does.
    static Move movePlayed(const OpeningIndexSignature &signature, quint32 n);
    static bool isIndexMatched(const QByteArray &bitmap, quint32 n);
    static void setBitInstance(QByteArray &bitmap, quint32 n);
    // Sets bits a to b inclusive (bits beyond the bitmap are left out).
    static void setBitRange(QByteArray &bitmap, quint32 a, quint32 b);

    // --- the shipped index file (defined by the opening library)
    static const OpeningIndexFile &data();
    // The opening number after playing `move` in the position `key` from opening number n;
    // 0 when the index does not continue that way.
    static quint32 indexOfPosition(quint64 key, Move move, quint32 n);
    static OpeningIndexSignature positionSignature(quint64 key);
    // Adds the group that begins at node `first` (0: the position's first group) to the
    // signature; returns the first node of the next group, or 0.
    static quint32 nextBitmapMask(quint64 key, OpeningIndexSignature &signature, quint32 first);
};
