// The fixed slots of a game header.
#pragma once

enum Tag : signed char {
    TagEvent = 0,
    TagSite = 1,
    TagDate = 2,
    TagRound = 3,
    TagWhite = 4,
    TagBlack = 5,
    TagResult = 6,
    TagWhiteElo = 7,
    TagBlackElo = 8,
    TagEventDate = 9,
    TagECO = 10,
    TagFEN = 11,
    TagPlyCount = 12,
    TagDeleted = 13,
    TagUnnamed = 14,
    TagLast = TagUnnamed,
};
