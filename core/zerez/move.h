// A move packed into one 32-bit word. The low 16 bits (to, from, kind, capture flag) are the form
// stored in game records; the high 16 bits carry what the position needs to take the move back.
#pragma once

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>

#include "pieces.h"

class Move
{
public:
    enum : unsigned int {
        ToMask = 0x3F,
        FromMask = 0xFC0,
        KindMask = 0x7000,
        CaptureFlag = 0x8000,
        PromotionBit = 0x2000,

        Ordinary = 0x0000,
        Castling = 0x1000,
        PromoteQueen = 0x2000,
        PromoteKnight = 0x3000,
        NullMoveKind = 0x4000,
        EnPassantKind = 0x5000,
        PromoteRook = 0x6000,
        PromoteBishop = 0x7000,
    };

    // Indexed by piece type 0-7: the promotion kind of that piece (0 where none exists).
    static const unsigned int PromotionFlags[8];
    // Indexed by kind >> 12: the promoted piece type (0 where the kind is no promotion).
    static const unsigned char PromPieceType[8];

    constexpr Move() = default;
    constexpr Move(unsigned char from, unsigned char to)
        : m_move((unsigned(from) << 6) | to)
    { }
    constexpr explicit Move(unsigned int move)
        : m_move(move)
    { }
    static Move fromInt(int move) { return Move(unsigned(move)); }
    static Move decode(unsigned short stored) { return Move(unsigned(stored)); }

    unsigned int getMove() const { return m_move; }
    int toInt() const { return int(m_move); }
    unsigned short getSmallMove() const { return (unsigned short)(m_move & 0xFFFF); }
    void setMove(unsigned int move) { m_move = move; }
    void clear() { m_move = 0; }

    unsigned char from() const { return (m_move >> 6) & 0x3F; }
    unsigned char to() const { return m_move & ToMask; }
    void setMoveFrom(unsigned char from) { m_move = (m_move & ~FromMask) | ((unsigned(from) & 0x3F) << 6); }

    unsigned int mtype() const { return m_move & KindMask; }
    bool isCastle() const { return mtype() == Castling; }
    bool isNullMove() const { return mtype() == NullMoveKind; }
    bool isEnPassant() const { return mtype() == EnPassantKind; }
    void setCastle() { m_move |= Castling; }
    void setNullMove() { m_move |= NullMoveKind; }
    void setEnPassant() { m_move |= EnPassantKind | CaptureFlag; }
    void setCapture() { m_move |= CaptureFlag; }
    bool isCapture() const { return m_move & CaptureFlag; }
    bool isPromotion() const { return m_move & PromotionBit; }
    bool isTactical() const { return m_move & (CaptureFlag | PromotionBit); }

    void setPromotionPiece(PieceType type) { setPromoted(type); }
    void setPromoted(unsigned int type) { m_move = (m_move & ~KindMask) | PromotionFlags[type & 7]; }
    PieceType promotedPiece() const
    {
        return isPromotion() ? PieceType(PromPieceType[mtype() >> 12]) : NoPieceType;
    }

    unsigned int getUndo() const { return m_move >> 16; }
    // Undo information is set once on a move without any; the bits are ORed in.
    void setUndo(unsigned int undo) { m_move |= undo << 16; }

    bool contains(unsigned char square) const { return m_move && (from() == square || to() == square); }
    bool isLegal() const { return m_move != 0; }
    bool moveIsZero() const { return m_move == 0; }

    // Moves are the same when squares and kind agree; capture flag and undo bits are by-products.
    bool operator==(const Move &other) const { return (m_move & 0x7FFF) == (other.m_move & 0x7FFF); }
    bool operator!=(const Move &other) const { return !(*this == other); }
    bool operator<(const Move &other) const { return (m_move & 0x7FFF) < (other.m_move & 0x7FFF); }

    static Move fromAlgebraic(const QString &text);
    QString toAlgebraic() const;

private:
    unsigned int m_move = 0;
};

using MoveList = QList<Move>;

QDebug operator<<(QDebug debug, const Move &move);

Q_DECLARE_METATYPE(Move)
