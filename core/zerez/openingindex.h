// The opening number of a game for the search index: the deepest entry of
// the opening index that the game's main line follows move by move from the
// standard start. The opening index itself belongs to the opening books; it
// plugs its look-up in here. Without one every game has opening number 0.
#pragma once

#include <QtGlobal>

class Game;
class SimpleGame;

class OpeningIndex
{
public:
    // The entry below `parent` (0 = the root) for the position with this stored
    // key (position key with the side to move in bit 0) and the stored move
    // played from it; 0 when the index has none.
    using ChildLookup = quint32 (*)(quint32 parent, quint64 key, quint16 move);

    static quint32 signature(const Game &game);
    static quint32 signature(const SimpleGame &game);

    // Installed once at start-up, before any thread builds signatures; null removes it.
    static void setChildLookup(ChildLookup lookup);
    static ChildLookup childLookup();
};
