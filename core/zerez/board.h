// The chess position of the application: a plain value record with redundant bitboards, the
// incremental position key and packed material counts. Games are replayed through it for every
// database search, so the move operations avoid heap allocation (only moveList() builds a list).
#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

#include "move.h"
#include "pieces.h"
#include "positionkeys.h"

class GameSignature;
class PawnStructure;
struct MaterialConstraints;
enum BishopModifier : int;
enum ColorSensivity : int;
enum BoardFile : int;

enum ComparePositions { ComparePlacementAndSide = 0, ComparePlacement = 1 };

enum Result { ResultUnknown = 0, WhiteWins = 1, Draw = 2, BlackWins = 3 };

// A move list with room for every legal move of any position, kept on the stack.
struct MoveBuffer
{
    Move moves[256];
    int count = 0;

    const Move *begin() const { return moves; }
    const Move *end() const { return moves + count; }
    int size() const { return count; }
};

class Board
{
public:
    // Castling right bits.
    enum : unsigned char { WhiteKingSide = 1, BlackKingSide = 2, WhiteQueenSide = 4, BlackQueenSide = 8 };

    // Codes of validate().
    enum ValidationCode {
        Valid = 0,
        NoWhiteKing = 1,
        NoBlackKing = 2,
        DoubleCheck = 3,
        OppositeCheck = 4,
        TooManyWhitePawns = 5,
        TooManyBlackPawns = 6,
        TooManyWhiteKnights = 7,
        TooManyBlackKnights = 8,
        TooManyWhiteBishops = 9,
        TooManyBlackBishops = 10,
        TooManyWhiteRooks = 11,
        TooManyBlackRooks = 12,
        TooManyWhiteQueens = 13,
        TooManyBlackQueens = 14,
        PawnsOnBackRank = 15,
        TooManyKings = 16,
        TooManyWhitePieces = 17,
        TooManyBlackPieces = 18,
        BadCastlingRights = 19,
        BadEnPassant = 20,
        MultiCheck = 21
    };

    Board() { clear(); }
    explicit Board(const QString &fen);

    // Builds the static tables; call once at start-up before any position is used.
    static void initialize();
    // Fills g_materialTable (material classes of both sides).
    static void initMaterialTable();

    // --- set-up (boardsetup.cpp, boardfen.cpp)
    void clear();
    // How the castling letters K, Q, k and q are read. AnyLetters reads them as X-FEN does:
    // a letter whose king and corner rook are not on their standard squares names the
    // outermost rook of its wing, and the position is Zerez960. StandardLetters keeps their
    // standard meaning, for a text known to be of a standard game: such a letter names no
    // right (a right left in the text after the king has moved, say). Rook files (Shredder
    // letters) always name their rook.
    enum FenLetters { AnyLetters, StandardLetters };
    bool fromFen(const QString &fen, FenLetters letters = AnyLetters);
    QString toFen() const;
    Board &zerez960toFen(int n);
    void setAt(int square, Piece piece);
    void removeFrom(int square);
    void setCastlingRights(unsigned char rights);
    bool canBeEnPassantSquare(int square) const;
    void setEnPassantSquare(int square);
    int validate();

    // --- queries
    Piece pieceAt(int square) const { return Piece(squares[square]); }
    PieceType pieceTypeAt(int square) const { return Pieces::pieceType(Piece(squares[square])); }
    Color pieceColorAt(int square) const
    {
        return squares[square] == Empty ? NoColor : squares[square] > WhitePawn ? Black : White;
    }
    static quint64 setBit(int square) { return g_bbSqMask[square]; }
    unsigned char kingPosition(Color c) const { return kingSquare[c]; }
    int pieceCount(Piece piece) const;
    bool isPositionSame(const Board &other, ComparePositions mode = ComparePlacementAndSide) const;
    bool isPositionRightsSame(const Board &other) const
    {
        return castling == other.castling && epSquare == other.epSquare;
    }
    Color sideToMove() const { return Color(toMove); }
    // For set-up positions; the position key does not depend on the side to move.
    void setSideToMove(Color side) { toMove = (unsigned char)(side == Black ? Black : White); }
    quint64 getKey() const { return key; }
    // The key as stored files hold it: bit 0 replaced by the side to move.
    quint64 storedKey() const { return (key & ~quint64(1)) | toMove; }
    quint64 pieces(Color c) const { return bb[c]; }
    quint64 pieces(PieceType type) const { return bb[1 + type]; }
    quint64 pieces(Color c, PieceType type) const { return bb[c] & bb[1 + type]; }
    quint64 occupied() const { return bbWhite | bbBlack; }
    bool inCheck() const;

    // --- legal moves, make and unmake (boardmoves.cpp)
    bool isUnderAttack(Color attacker, int square) const;
    int countAttacksOn(Color attacker, int square) const;
    bool canWhiteCastleKingside(int kingSq) const;
    bool canWhiteCastleQueenside(int kingSq) const;
    bool canBlackCastleKingside(int kingSq) const;
    bool canBlackCastleQueenside(int kingSq) const;
    MoveList moveList() const;
    int legalMoveCount() const;
    Move createMove(int from, int to) const;
    // The move a stored one (from a game record) stands for here: complete with kind,
    // capture flag and undo information, the promotion piece taken from the stored move;
    // the zero move when the position does not allow it. Records come from outside, so
    // every replay of stored moves asks this before it plays one.
    Move checkedMove(Move stored) const;
    // checkedMove() and doMove() in one, for replaying stored lines: plays the move the
    // stored one stands for and returns it, or returns the zero move and changes nothing.
    Move playStored(Move stored);
    // The same inline (boardstored.h), with the side to move given. Unless `Keyed`, the
    // position key is not kept up to date, for lines whose positions are never looked up or
    // compared by key (the record decoder's): the rest of the position is the same.
    template<Color Us, bool Keyed>
    Move playStoredBy(Move stored);
    Move playStoredUnkeyed(Move stored);
    bool isMoveValid(const Move &move) const;
    bool isIllegalMove(const Move &move) const;
    void removeIllegalFromSqs(quint64 &squareSet, Move move) const;
    bool isMovable(int square) const;
    quint64 pawnMoves(int square) const;
    quint64 validateReach(quint64 squareSet, int target) const;
    void fillUndo(Move &move) const;
    Move createNullMove() const;
    void doMove(const Move &move);
    void undoMove(const Move &move);
    Board after(const Move &move) const;
    Board before(const Move &move) const;
    quint64 genPawnPath(Color c) const;
    bool isPositionReachableFrom(quint64 white, quint64 black, const Board &earlier) const;

    // The legal moves of the side to move, complete with kind and capture flag (no undo
    // information), without allocation. Returns the number of moves.
    int generateLegalMoves(MoveBuffer &buffer) const;
    bool hasLegalMove() const;

    // --- notation (boardsan.cpp)
    QString moveToSan(const Move &move) const;
    // The same text appended to `text`: writers of many moves reuse one buffer.
    void appendSan(const Move &move, QString &text) const;
    QString moveToFullSan(const Move &move) const;
    Move parseMove(const QString &text) const;
    // The same reading on Latin-1 bytes, for readers that hold move texts as bytes.
    Move parseMove(const char *text, qsizetype length) const;

    // --- end of game (boardend.cpp)
    bool isCheckmate() const;
    bool isStalemate() const;
    bool isMaterialDraw() const;
    bool isEndOfGame() const;
    bool canSideWin(Color side) const;
    bool engineResigns(Color side, int score, int trend, int elo) const;
    bool engineAcceptsDraw(Color side, int score, int &trend, int count) const;
    Result adjudicatePosition(Color side, int score1, int score2, int margin, int) const;
    bool m2000RotationCheck(const char *letters, bool rotated, bool &decided) const;
    int m2000BoardDifferences(const unsigned char *codes, unsigned char *out) const;

    // --- search-index signatures and pawn structures (boardsignature.cpp)
    GameSignature buildSignatures() const;
    void initPawnPieceSignatures(GameSignature &signature) const;
    // Called on the position just after `move` was played, for every move of a line in
    // turn from the signature of its start: what a move cannot change is not folded again.
    void updateSignatures(GameSignature &signature, Move move, bool sample) const;
    quint64 sampleMaterial() const;
    void updatePawnStructure(PawnStructure &structure) const;
    void buildPawnSearchSignatures(GameSignature &pattern) const;
    // 1 the position matches, 2 it does not but a later one may, 0 no later one can.
    int pawnStructureMatch(
        const GameSignature &pattern, Color sideToMove, ColorSensivity sensitivity, int flags) const;
    int pawnStructureMatch(const GameSignature &pattern, Color sideToMove) const;
    void buildPawnSearchPattern(GameSignature &pattern, quint64 whitePawns, quint64 blackPawns) const;
    void setSigPawnFiles(GameSignature &pattern, Color c, bool set, unsigned char files) const;
    void setSigMaskIfPawnFiles(GameSignature &pattern, Color c, bool set, BoardFile file) const;

    // --- material queries (materialquery.cpp); orientation NoColor means either
    int setMaterialConstraints(MaterialConstraints &constraints, const char *text) const;
    int enumerateMaterialCombinations(
        GameSignature &pattern, MaterialConstraints &constraints, Color orientation) const;
    int materialMatch(
        const GameSignature &pattern, const MaterialConstraints &constraints, Color orientation) const;
    void buildMaterialConstraints(MaterialConstraints &constraints, BishopModifier modifier) const;
    int addMaterialConstraint(MaterialConstraints &constraints, Color c, PieceType type) const;

    // --- static tables, read-only after initialize()
    static quint64 g_bbSqMask[64];
    static quint64 g_bbFileMask[8];
    static quint64 g_bbRankMask[8];
    static quint64 g_bbSqCol;
    static quint64 g_bbInBetween[64][64];
    static quint64 g_bbPawnAttacks[2][64];
    static quint64 g_bbKnightAttacks[64];
    static quint64 g_bbKingAttacks[64];
    static quint64 g_bbBishopAttacks[64];
    static quint64 g_bbRookAttacks[64];
    static quint64 g_bbQueenAttacks[64];
    static quint64 g_bbRankForward[2][64];
    static quint64 g_bbAdjForward[2][64];
    static quint64 g_bbProtected[2][64];
    static quint64 g_bbDuo[64];
    static quint64 g_bbAdjacentFiles[64];
    static quint64 g_bbPawnPath[2][64];
    static quint64 g_materialTable[72][72];
    static Board p_standardBoard;
    // The piece letters of FEN and SAN, indexed by piece code.
    static const char PieceLetters[14];
    // Added to a colour's material word per piece, indexed by piece code.
    static const quint32 MaterialIncrement[13];

    // --- the record; read freely, change only through the operations above
    unsigned char squares[64];
    // The eight bitboards: the two colours, then kings, queens, rooks, bishops, knights, pawns,
    // so a piece type t is bb[1 + t].
    union {
        quint64 bb[8];
        struct
        {
            quint64 bbWhite, bbBlack, bbKings, bbQueens, bbRooks, bbBishops, bbKnights, bbPawns;
        };
    };
    quint64 key;
    quint32 material[2];
    quint16 moveNumber;
    unsigned char kingSquare[2];
    unsigned char epSquare;
    unsigned char halfMoveClock;
    unsigned char castling;
    unsigned char zerez960;
    unsigned char toMove;
    unsigned char kingOrigin[2];
    unsigned char queenRookOrigin[2];
    unsigned char kingRookOrigin[2];
    unsigned char castlingMask[64];

private:
    void putPiece(int square, int piece);
    void takePiece(int square);
    void movePiece(int from, int to);
    void grantCastlingRight(unsigned char right);
    void markCastlingRight(unsigned char right);
    void setEpAfterDoubleStep(int to);
    bool castlingPathClear(Color c, bool kingSide) const;
    bool castlingAllowed(Color c, bool kingSide) const;
    quint64 attackersTo(int square, quint64 occupancy) const;
    bool leavesKingAttacked(int from, int to, bool enPassant) const;
    Move playStoredInFull(Move stored);
    template<Color Us>
    int generateLegal(Move *out) const;
    // The SAN of a piece or pawn move without its check mark into `san` (room for 8
    // characters); returns its length.
    int pieceMoveText(const Move &move, char *san) const;
};

// Inline: every move played goes through these.
inline void Board::putPiece(int square, int piece)
{
    const int color = piece > WhitePawn;
    const quint64 bit = g_bbSqMask[square];
    squares[square] = (unsigned char)piece;
    bb[color] |= bit;
    bb[1 + piece - 6 * color] |= bit;
    material[color] += MaterialIncrement[piece];
    key ^= g_positionKeys[piece][square];
}

inline void Board::takePiece(int square)
{
    const int piece = squares[square];
    const int color = piece > WhitePawn;
    const quint64 bit = g_bbSqMask[square];
    squares[square] = Empty;
    bb[color] ^= bit;
    bb[1 + piece - 6 * color] ^= bit;
    material[color] -= MaterialIncrement[piece];
    key ^= g_positionKeys[piece][square];
}

inline void Board::movePiece(int from, int to)
{
    const int piece = squares[from];
    const int color = piece > WhitePawn;
    const quint64 bits = g_bbSqMask[from] | g_bbSqMask[to];
    squares[from] = Empty;
    squares[to] = (unsigned char)piece;
    bb[color] ^= bits;
    bb[1 + piece - 6 * color] ^= bits;
    key ^= g_positionKeys[piece][from] ^ g_positionKeys[piece][to];
}

// Inline: every move a game stores is given its undo information here.
inline void Board::fillUndo(Move &move) const
{
    unsigned undo = 0;
    if (!move.isNullMove()) {
        if (!move.isCastle() && !move.isEnPassant())
            undo |= Pieces::pieceType(Piece(squares[move.to()]));
        undo |= unsigned(castling & 15) << 3;
    }
    if (epSquare)
        undo |= (unsigned(epSquare) << 7) | (1u << 14);
    else
        undo |= unsigned(halfMoveClock > 127 ? 127 : halfMoveClock) << 7;
    move.setUndo(undo);
}

QDebug operator<<(QDebug debug, const Board &board);

Q_DECLARE_METATYPE(Board)
