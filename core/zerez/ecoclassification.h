// The compiled-in ECO classification file: its magic and the key under which
// a position is stored. The tables themselves live in Game.
#pragma once

#include "board.h"

#include <QtGlobal>

namespace EcoClassification {

constexpr quint32 Magic = 0x3EA682F3;
constexpr int RecordSize = 16;
// Where the application finds the classification that the build compiles in.
constexpr const char *ResourcePath = ":/data/eco/quillon.eco";

// The position key with its lowest bit replaced by the side to move.
inline quint64 lookupKey(const Board &board)
{
    return board.storedKey();
}

} // namespace EcoClassification
