// The fixed 104-byte per-game record of the search index. It summarises
// everything that ever stood on the board in a game's main line, so that a
// search can reject most games without replaying them: a searched position,
// pawn structure or material can occur in a game only when its own signature
// is contained in the game's.
#pragma once

#include "board.h"
#include "materialconstraints.h"
#include "pawnstructure.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Whether a pawn test accepts the pattern with the colours exchanged (0) or not (1).
enum ColorSensivity : int { AnyColors = 0, ExactColors = 1 };

// Files a to h.
enum BoardFile : int { FileA = 0, FileB, FileC, FileD, FileE, FileF, FileG, FileH };

// Eight 16-bit lanes, each a set of 4-bit patterns seen; lanes 0-3 in the
// first half (lane 0 in its lowest bits), lanes 4-7 in the second.
struct PieceOriginGaps
{
    quint64 half[2] = {0, 0};

    quint16 lane(int i) const { return quint16(half[i >> 2] >> (16 * (i & 3))); }
    void addPattern(int i, int pattern) { half[i >> 2] |= quint64(1) << (16 * (i & 3) + pattern); }
    bool operator==(const PieceOriginGaps &o) const { return half[0] == o.half[0] && half[1] == o.half[1]; }
};

class GameSignature
{
public:
    enum Attribute : quint64 {
        Nags = 0x0400000000000000ull, // a NAG on any node
        ExtraTags = 0x0800000000000000ull,
        Variations = 0x1000000000000000ull, // a variation, or NAGs on two nodes or more
        Comments = 0x2000000000000000ull,
    };
    static constexpr quint64 BlackPromoted = 0x4000000000000000ull;
    static constexpr quint64 WhitePromoted = 0x8000000000000000ull;

    // Byte offsets of the fields, for access by field.
    enum Offset : int {
        WhitePawnWord = 0,
        BlackPawnWord = 8,
        WhitePieceWord = 16,
        BlackPieceWord = 24,
        WhiteComboWord = 32,
        BlackComboWord = 36,
        OpeningWord = 40,
        RatingYearWord = 44,
        PawnStructureField = 48,
        PieceOriginGapsField = 80,
        MaterialWord = 96,
    };

    GameSignature();
    explicit GameSignature(const QByteArray &bytes);

    QByteArray toByteArray() const;
    static int size() { return 104; }
    static const GameSignature &empty();

    bool operator==(const GameSignature &other) const;
    bool operator!=(const GameSignature &other) const { return !(*this == other); }

    quint64 whitePawns() const { return m_pawns[0]; }
    void setWhitePawns(quint64 v) { m_pawns[0] = v; }
    quint64 blackPawns() const { return m_pawns[1]; }
    void setBlackPawns(quint64 v) { m_pawns[1] = v; }
    quint64 pawns(Color c) const { return m_pawns[c == White ? 0 : 1]; }
    void setPawns(Color c, quint64 v) { m_pawns[c == White ? 0 : 1] = v; }

    quint64 whitePieces() const { return m_pieces[0]; }
    void setWhitePieces(quint64 v) { m_pieces[0] = v; }
    quint64 blackPieces() const { return m_pieces[1]; }
    void setBlackPieces(quint64 v) { m_pieces[1] = v; }
    quint64 pieces(Color c) const { return m_pieces[c == White ? 0 : 1]; }
    void setPieces(Color c, quint64 v) { m_pieces[c == White ? 0 : 1] = v; }

    quint32 whiteCombo() const { return m_combo[0]; }
    quint32 blackCombo() const { return m_combo[1]; }
    void setBlackCombo(quint32 v) { m_combo[1] = v; }
    quint32 combo(Color c) const { return m_combo[c == White ? 0 : 1]; }
    void setCombo(Color c, quint32 v) { m_combo[c == White ? 0 : 1] = v; }

    const PawnStructure &pawnStructure() const { return m_pawnStructure; }
    void setPawnStructure(const PawnStructure &ps) { m_pawnStructure = ps; }
    PieceOriginGaps pieceOriginGaps() const { return m_gaps; }
    void setPieceOriginGaps(PieceOriginGaps gaps) { m_gaps = gaps; }
    quint64 materialSig() const { return m_material; }
    void setMaterialSig(quint64 v) { m_material = v; }

    quint64 data64(Offset offset) const;
    quint32 data32(Offset offset) const;
    void setData32(Offset offset, quint32 value);

    bool containsAttribute(Attribute attribute) const { return (m_pawns[0] & attribute) != 0; }
    void setAttribute(Attribute attribute, bool on);

    quint32 opening() const { return m_openingWord >> 2; }
    bool hasOpeningData() const { return m_openingWord > 3; }
    void setOpening(quint32 number) { m_openingWord = (m_openingWord & 3u) | (number << 2); }
    void setMetadata(Result result, int whiteElo, int blackElo, int year);
    int whiteElo() const { return int((m_ratingYearWord >> 12) & 0xFFF); }
    int blackElo() const { return int(m_ratingYearWord & 0xFFF); }
    Result result() const { return Result(m_openingWord & 3u); }
    int year() const { return yearCode() == 0 ? 0 : yearCode() + 1799; }
    int yearCode() const { return int(m_ratingYearWord >> 24); }

    QString attributesToString() const;

    // Pattern editing for searches built by hand.
    void setPawnCount(Color c, int n);
    void setPawnFileMask(Color c, BoardFile file);
    void removePawnFileMask(Color c, BoardFile file);
    void setPawnFileMask(BoardFile file);
    void removePawnFileMask(BoardFile file);
    void setPawnSquareMask(Color c, int square);
    void removePawnSquareMask(Color c, int square);

    // Tests on a game's signature; the argument is the searched pattern or another game.
    bool canContain(const GameSignature &pattern) const;
    bool canContainMaterial(const GameSignature &pattern, const MaterialConstraints &constraints) const;
    bool canContainPawns(const GameSignature &pattern, ColorSensivity sensitivity, int flags) const;
    bool canContainPawns(const GameSignature &pattern) const
    {
        return canContainPawns(pattern, AnyColors, 0x1000);
    }
    bool canBeSameGame(const GameSignature &other) const;
    bool canBeSimilarGame(const GameSignature &other) const;
    static bool canBeSimilarGame(quint64 a, quint64 b);
    quint64 gameHash() const;
    // A game that stays at the root of the opening tree, or leaves it at once. Without an
    // opening index every opening number is 0, so then no game is trivial.
    bool isTrivialGame() const;
    static int bitCount(quint64 value);

    // The material test on a single word pair, shared with the per-position material match.
    static bool materialFlagsPass(quint64 patternWord, quint64 flags);

private:
    quint64 m_pawns[2];
    quint64 m_pieces[2];
    quint32 m_combo[2];
    quint32 m_openingWord;
    quint32 m_ratingYearWord;
    PawnStructure m_pawnStructure;
    PieceOriginGaps m_gaps;
    quint64 m_material;
};

static_assert(sizeof(GameSignature) == 104, "the search index stores 104 bytes per game");
