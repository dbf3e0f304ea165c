// Which sound file to play for a move, by the kind of move and the user's sound level
// ("Sound/effects": 0 none, 1 engine moves, 2 also the user's moves, 3 also replayed moves).
// Each operation gives the file's path, or an empty text when nothing is to be played.
#pragma once

#include "move.h"

#include <QString>

class MoveSound
{
public:
    static QString computerMove(Move move);
    static QString humanMove(Move move);
    static QString replayMove(Move move);
    // The file of the move whatever the level: "Castle", "Capture" or "Move" in the data root's
    // "sounds" folder.
    static QString soundFile(Move move);
};
