// The fixed tables behind the piece features and placement classes of the
// search-index signature. They are part of the index file format: the same
// tables build game signatures, position signatures and search patterns.
#pragma once

#include <QtGlobal>

#include <array>

// Piece kind of each feature: 0 king, 1 queen, 2 rook, 3 bishop, 4 knight for
// White's 64 features, 6 to 10 for Black's 64 features.
extern const std::array<quint8, 128> psig_maskPiece;
// The squares of each feature (White's, then Black's).
extern const std::array<quint64, 128> psig_pieceMaskBB;
// Feature index (0-63 within its colour) of a piece on a square, indexed by
// (piece code - 1) * 64 + square; 64 for pawns and home squares.
extern const std::array<quint8, 12 * 64> psig_pieceSqMaskIndex;
// The same as a word with the feature's bit, indexed by piece code * 64 + square (code 0, an
// empty square, included): 0 where the index says 64.
extern const std::array<quint64, 13 * 64> psig_pieceSqFeatureBit;
// Placement class (0-31) of a side's non-pawn men in its central 4 x 4 block,
// indexed [colour][block occupancy].
extern const std::array<std::array<quint8, 65536>, 2> psig_piecePatternIndex;
