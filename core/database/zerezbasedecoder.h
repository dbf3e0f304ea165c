// Turns the binary data of one ZerezBase game into a game tree: the set-up position,
// the moves with their variations, the annotations (comments, comments before moves,
// symbols) and, for a text record, an introduction. The importer makes a decoder for
// every game and passes it one record per data block.
//
// Moves are stored as one byte per move: the byte less the number of moves made so far
// names a piece by its number (the n-th queen, rook, ... or pawn of its starting file)
// and a step; the decoder keeps the square of every numbered piece in its piece map.
// Moves no byte can express (promotions, a fourth piece of a kind) take two bytes more.
#pragma once

#include "zerezbaserecord.h"

#include <QList>
#include <QString>

#include <array>

class Game;
class Move;

class ZerezBaseDecoder
{
public:
    // Piece numbers of one side; the numbers above 20 are codes that are no piece.
    enum PieceNumber {
        King1 = 0,
        Queen1 = 1,
        Rook1 = 4,
        Bishop1 = 7,
        Knight1 = 10,
        PawnA = 13,
        PawnH = 20,
        Multibyte = 21,
        NullMove = 22,
        StartVariation = 23,
        EndVariation = 24,
        Unused = 25,
    };
    // Move codes with a meaning of their own.
    enum Code { EndCode = 12, MultibyteCode = 41, IgnoredCode = 159, StartCode = 220 };
    enum AnnotationType { CommentAfter = 2, Symbols = 3, CommentBefore = 0x82 };
    static constexpr quint8 NoSquare = 100;
    static constexpr int PieceNumbers = 21;

    ZerezBaseDecoder();

    bool decodePosition(const ZerezBaseRecord &position, Game *game);
    bool decodeGame(const ZerezBaseRecord &moves, Game *game, int gameNumber);
    // Always true: entries that name no node of the game are skipped with a warning.
    bool decodeAnnotations(const ZerezBaseRecord &annotations, Game *game);
    bool decodeIntroduction(const ZerezBaseRecord &text, Game *game, int gameNumber);

    static QString gameHeader(const Game *game, int gameNumber);
    static QString removeHtml(QString text);
    static QString pieceName(int number);

    // The format's tables: the piece number and the step of each one-byte code, and the
    // permutation of the bytes of a two-byte move.
    static const std::array<quint8, 256> m_pieces;
    static const std::array<quint8, 256> m_offsets;
    static const std::array<quint8, 256> m_specialMoves;
    // The application's square of a square numbered file by file (a1, a2, ..., h8).
    static int transposed(int square) { return (square % 8) * 8 + square / 8; }

private:
    using PieceMap = std::array<quint8, 2 * PieceNumbers>;
    struct PositionSnapshot
    {
        quint16 node = 0;
        PieceMap pieceMap {};
    };

    quint8 &entry(int side, int number) { return m_pieceMap[side * PieceNumbers + number]; }
    bool makeMove(int code);
    bool makeSpecialMove(int value);
    bool addMove(Move move);
    // The first free number of a kind's group for a side, or -1.
    int freeNumber(int side, int first, int count) const;
    void removeCaptured(int pieceType, int square);

    Game *m_game = nullptr;
    PieceMap m_pieceMap {};
    bool m_variationPending = false;
    QList<PositionSnapshot> m_snapshots;
    int m_gameNumber = 0;
};
