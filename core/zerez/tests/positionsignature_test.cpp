// The signature of single positions field by field against the record's definitions,
// computed the plain way square by square, over the positions of many random games (the
// builders compute most fields set-wise over bitboards); and each game's signature, which
// must never rule out a position the game passed through.
#include "board.h"
#include "gamesignature.h"
#include "randomgames.h"
#include "signaturebuilder.h"
#include "signaturetables.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace {

// Fixture for the suite: Board::initialize runs once, before the first test, so the helpers below
// can build boards and generate moves without any setup of their own.
class PositionSignature : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Board::initialize(); }
};

int fileOf(int square)
{
    // Squares are numbered from a1 = 0 along the ranks, so the low three bits are the file and the
    // rest the rank: e4 is 28, which gives file 4 and rank 3.
    return square & 7;
}
int rankOf(int square)
{
    return square >> 3;
}

bool pawnOn(const Board &board, Color color, int file, int rank)
{
    // Callers pass file - 1, file + 1 or the rank behind without edge tests of their own. Without
    // this check a neighbour left of the a-file would be read from the h-file of the rank below.
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        return false;
    return board.pieceAt(rank * 8 + file) == (color == White ? WhitePawn : BlackPawn);
}

// A pawn word as the record defines it, for one position.
quint64 plainPawnWord(const Board &board, Color color)
{
    // Kings are left out of both counts, so the full set at the start of a game counts 7 pieces
    // and 8 pawns.
    int pieces = 0, pawns = 0;
    quint64 word = 0;
    for (int square = 0; square < 64; ++square) {
        const Piece piece = board.pieceAt(square);
        if (piece == Pieces::pieceOfColor(Pawn, color))
            ++pawns;
        else if (piece != Empty && Pieces::color(board.pieceAt(square)) == color
            && Pieces::pieceType(piece) != King)
            ++pieces;
    }
    // The meaning of a bit flips on the home rank: there it marks a missing pawn, elsewhere a
    // present one. With all pawns at home no square bit is set; after e2-e4 White has bits 12 (e2
    // left) and 28 (e4 reached).
    const int home = color == White ? 1 : 6;
    // The first and last rank hold no pawns, so bits 0 to 7 stay free for the two counts added
    // below.
    for (int square = 8; square < 56; ++square) {
        const bool pawn = pawnOn(board, color, fileOf(square), rankOf(square));
        if (rankOf(square) == home ? !pawn : pawn)
            word |= quint64(1) << square;
    }
    // Each count is capped at 15 to fit its four bits, pieces in bits 0 to 3 and pawns in bits 4
    // to 7. The starting position gives 7 | 8 << 4 = 0x87 for either side.
    return word | quint64(qMin(pieces, 15)) | (quint64(qMin(pawns, 15)) << 4);
}

// The piece mask: the feature of each man but pawns found by searching the table.
quint64 plainPieceMask(const Board &board, Color color)
{
    // The tables' kinds: 0 king, 1 queen, 2 rook, 3 bishop, 4 knight.
    const int kindOf[7] = {-1, 0, 1, 2, 3, 4, -1};
    quint64 mask = 0;
    for (int square = 0; square < 64; ++square) {
        if (board.pieceAt(square) == Empty || Pieces::color(board.pieceAt(square)) != color)
            continue;
        // Piece types index kindOf directly; the entries for no piece and for pawns are -1 and are
        // skipped below.
        const int kind = kindOf[board.pieceTypeAt(square)];
        if (kind < 0)
            continue;
        for (int feature = 0; feature < 64; ++feature) {
            // The tables hold White's 64 features first and Black's after them, and Black's kinds
            // are shifted by 6, so a black queen is looked up as 1 + 6 = 7 among entries 64 to
            // 127. Two men of one kind within the same feature set its bit just once.
            const int index = 64 * color + feature;
            if (psig_maskPiece[index] == kind + 6 * color && (psig_pieceMaskBB[index] >> square & 1))
                mask |= quint64(1) << feature;
        }
    }
    return mask;
}

int squareOf(const QString &name)
{
    // Expects a file letter and a rank digit and checks neither: "c3" gives 2 * 8 + 2 = 18.
    return (name.at(1).toLatin1() - '1') * 8 + (name.at(0).toLatin1() - 'a');
}

// The combination word: the class of the men on the central block, from the class list.
quint32 plainCombination(const Board &board, Color color)
{
    // The position of an entry is its class number and so its bit in the result; moving an entry
    // changes the expected value. Entry 0 stays empty because class 0 stands for every arrangement
    // that is not listed.
    static const char *const lists[2][32] = {
        {"", "f3", "c3", "c3 f3", "d4", "c3 d4", "d2 f3", "d2", "e2 c3", "e2 c3 f3", "e2", "e2 f3", "d3 f3",
            "d2 c3", "c3 d3 f3", "c3 e3", "c2 f3", "f3 c4", "d3", "e3", "c3 d3", "c3 e3 d4", "d2 e2", "e4",
            "e3 f3", "e2 c3 e3", "c2 c3 f3", "c3 e3 f3", "c3 f3 c4", "d2 c3 f3", "c4", "e5"},
        {"", "f6", "c6", "c6 f6", "f6 d7", "f6 e7", "d7", "e7", "d7 e7", "f6 d7 e7", "c6 f6 e7", "d5",
            "c6 e7", "c6 d7", "f6 c7", "e4", "c5 f6", "c6 f6 d7", "c7", "e6", "f5", "e6 f6", "c5", "f6 c7 d7",
            "e5", "c7 d7", "d6", "c6 d7 e7", "d6 f6", "f6 c7 e7", "d5 c6", "c7 d7 e7"},
    };
    // The block covers files c to f over four ranks: 2 to 5 for White, 4 to 7 for Black.
    const int lowest = color == White ? 1 : 3;
    QList<int> occupied;
    for (int rank = lowest; rank < lowest + 4; ++rank) {
        for (int file = 2; file < 6; ++file) {
            const int square = rank * 8 + file;
            // Only pawns are left out, so a king inside the block counts as well. Which kind of
            // man stands on a square makes no difference to the class.
            if (board.pieceAt(square) != Empty && Pieces::color(board.pieceAt(square)) == color
                && board.pieceTypeAt(square) != Pawn)
                occupied.append(square);
        }
    }
    for (int cls = 1; cls < 32; ++cls) {
        QList<int> listed;
        for (const QString &name : QString::fromLatin1(lists[color][cls]).split(QLatin1Char(' ')))
            listed.append(squareOf(name));
        // The scan above fills occupied in ascending order; sorting the entry lets the two lists
        // be compared whole, whatever order the names are written in.
        std::sort(listed.begin(), listed.end());
        // The match must be exact, with no further man in the block. White men on just c3 and f3
        // are class 3 and give 8, while an additional one on e4 leads to the fallback.
        if (listed == occupied)
            return quint32(1) << cls;
    }
    // Bit 0 covers both an empty block, as in the starting position, and a combination that no
    // entry lists.
    return 1;
}

// The file-group words and attribute bytes.
PawnStructure plainPawnStructure(const Board &board)
{
    PawnStructure ps;
    // The groups are files a-d, e-h, c-f and the outer files a, b, g, h; the order within a group
    // decides which state bit a file gets.
    const int groups[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {2, 3, 4, 5}, {0, 1, 6, 7}};
    for (int color = 0; color < 2; ++color) {
        const Color own = Color(color);
        const Color enemy = Color(1 - color);
        const int forward = color == White ? 1 : -1;
        for (int group = 0; group < 4; ++group) {
            // Bit i says that the group's i-th file holds at least one own pawn, on whatever rank.
            // Pawns on just the a- and c-files give state 5 for the first group and 1 for the
            // third.
            int state = 0;
            for (int i = 0; i < 4; ++i) {
                for (int rank = 0; rank < 8; ++rank)
                    if (pawnOn(board, own, groups[group][i], rank))
                        state |= 1 << i;
            }
            // White's patterns have the even numbers and Black's the odd ones; the attribute bytes
            // below are interleaved in the same way.
            ps.addPattern(2 * group + color, state);
        }
        for (int square = 0; square < 64; ++square) {
            const int f = fileOf(square), r = rankOf(square);
            if (!pawnOn(board, own, f, r))
                continue;
            bool ownAhead = false, enemyAheadOwnFile = false, enemyAheadNear = false;
            // Walks from the square in front of the pawn to the far edge, upwards for White and
            // downwards for Black, so that "ahead" means the same for both colours.
            for (int ahead = r + forward; ahead >= 0 && ahead < 8; ahead += forward) {
                ownAhead |= pawnOn(board, own, f, ahead);
                enemyAheadOwnFile |= pawnOn(board, enemy, f, ahead);
                // A neighbouring pawn one rank ahead attacks this one and does not stop it.
                if (ahead != r + forward)
                    enemyAheadNear
                        |= pawnOn(board, enemy, f - 1, ahead) || pawnOn(board, enemy, f + 1, ahead);
            }
            // The neighbouring files are searched over their full length, so an own pawn far
            // behind or ahead also keeps this one from counting as isolated.
            bool neighbourFile = false;
            for (int rank = 0; rank < 8; ++rank)
                neighbourFile |= pawnOn(board, own, f - 1, rank) || pawnOn(board, own, f + 1, rank);
            // The index in this array selects the attribute byte, so the order must match the
            // record's. The side-by-side test leaves out the home rank: pawns on d2 and e2 do not
            // count, pawns on d4 and e4 do.
            const bool attributes[8] = {
                ownAhead,
                !enemyAheadOwnFile && !enemyAheadNear,
                pawnOn(board, own, f - 1, r - forward) || pawnOn(board, own, f + 1, r - forward),
                (pawnOn(board, own, f - 1, r) || pawnOn(board, own, f + 1, r))
                    && (color == White ? r >= 2 : r <= 5),
                pawnOn(board, enemy, f - 1, r + forward) || pawnOn(board, enemy, f + 1, r + forward),
                !enemyAheadOwnFile,
                !neighbourFile,
                pawnOn(board, enemy, f, r + forward),
            };
            for (int a = 0; a < 8; ++a) {
                // A byte has one bit per file, so pawns on the same file share it, and the old
                // value is ORed in to keep the files already found. A white passed pawn on the
                // e-file sets bit 4 of byte 2.
                if (attributes[a])
                    ps.setAttributeByte(2 * a + color, quint8(ps.attributeByte(2 * a + color) | (1 << f)));
            }
        }
    }
    return ps;
}

// Eight four-bit states, even numbers for White and odd for Black. Patterns 0 to 3 mark men
// missing from their origin squares, 4 to 7 mark pawns still at home, so the starting position
// gives 0 for the first four and 15 for the others.
PieceOriginGaps plainOriginGaps(const Board &board)
{
    // Any other man on the square counts as absence too. Only the present placement matters: a
    // king that has moved and come back is not absent.
    const auto absent = [&board](const char *square, Piece piece) {
        return board.pieceAt(squareOf(QString::fromLatin1(square))) != piece;
    };
    const auto present = [&board](const char *square, Piece piece) {
        return board.pieceAt(squareOf(QString::fromLatin1(square))) == piece;
    };
    const auto state = [](bool b0, bool b1, bool b2, bool b3) {
        // The first argument becomes bit 0, so the order of squares in the calls below is part of
        // the definition.
        return int(b0) | int(b1) << 1 | int(b2) << 2 | int(b3) << 3;
    };
    PieceOriginGaps gaps;
    // Once the king's knight has left g1, this state is 1.
    gaps.addPattern(0,
        state(absent("g1", WhiteKnight), absent("f1", WhiteBishop), absent("c1", WhiteBishop),
            absent("b1", WhiteKnight)));
    gaps.addPattern(1,
        state(absent("g8", BlackKnight), absent("f8", BlackBishop), absent("c8", BlackBishop),
            absent("b8", BlackKnight)));
    gaps.addPattern(2,
        state(absent("h1", WhiteRook), absent("e1", WhiteKing), absent("d1", WhiteQueen),
            absent("a1", WhiteRook)));
    gaps.addPattern(3,
        state(absent("h8", BlackRook), absent("e8", BlackKing), absent("d8", BlackQueen),
            absent("a8", BlackRook)));
    // After e2-e4 the third bit is clear and the state is 1 + 2 + 8 = 11.
    gaps.addPattern(4,
        state(present("c2", WhitePawn), present("d2", WhitePawn), present("e2", WhitePawn),
            present("f2", WhitePawn)));
    gaps.addPattern(5,
        state(present("c7", BlackPawn), present("d7", BlackPawn), present("e7", BlackPawn),
            present("f7", BlackPawn)));
    gaps.addPattern(6,
        state(present("a2", WhitePawn), present("b2", WhitePawn), present("g2", WhitePawn),
            present("h2", WhitePawn)));
    gaps.addPattern(7,
        state(present("a7", BlackPawn), present("b7", BlackPawn), present("g7", BlackPawn),
            present("h7", BlackPawn)));
    return gaps;
}

// The pawn part of the material code and whether a side is beyond the class table.
quint64 plainMaterialFlags(const Board &board)
{
    int pawns[2] = {0, 0};
    int counts[2][7] = {};
    for (int square = 0; square < 64; ++square) {
        if (board.pieceAt(square) == Empty)
            continue;
        const int color = Pieces::color(board.pieceAt(square)) & 1;
        ++counts[color][board.pieceTypeAt(square)];
        if (board.pieceTypeAt(square) == Pawn)
            ++pawns[color];
    }
    // Exactly one of bits 34 to 38 is set, the last for a difference of four or more. Bit 39 comes
    // on top when there are no pawns at all, so bare kings set bits 34 and 39.
    const int difference = qMin(qAbs(pawns[0] - pawns[1]), 4);
    quint64 flags = quint64(1) << (34 + difference);
    if (pawns[0] == 0 && pawns[1] == 0)
        flags |= quint64(1) << 39;
    for (const auto &side : counts) {
        // One bit serves both sides: a second queen or a third rook, bishop or knight of either
        // colour sets it.
        if (side[Queen] > 1 || side[Rook] > 2 || side[Bishop] > 2 || side[Knight] > 2)
            flags |= quint64(1) << 26;
    }
    return flags;
}

// Bits 34 to 39 and bit 26, the ones plainMaterialFlags computes. The other bits of the material
// word are masked out before the comparison.
constexpr quint64 MaterialFlagMask = (quint64(0x3F) << 34) | (quint64(1) << 26);

// The ASSERT macros return from this function only, so a caller has to ask HasFatalFailure before
// it goes on.
void expectPlainFields(const Board &board, const char *label, int ply)
{
    const GameSignature sig = board.buildSignatures();
    // A lambda, so that the text with its FEN is built only when an assertion fails and not for
    // each of the many positions.
    const auto where = [&] {
        return QStringLiteral("%1, ply %2: %3").arg(QLatin1String(label)).arg(ply).arg(board.toFen());
    };
    for (Color color : {White, Black}) {
        ASSERT_EQ(sig.pawns(color), plainPawnWord(board, color))
            << qPrintable(where()) << " colour " << int(color);
        ASSERT_EQ(sig.pieces(color), plainPieceMask(board, color))
            << qPrintable(where()) << " colour " << int(color);
        ASSERT_EQ(sig.combo(color), plainCombination(board, color))
            << qPrintable(where()) << " colour " << int(color);
    }
    const PawnStructure plain = plainPawnStructure(board);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(sig.pawnStructure().byteAt(i), plain.byteAt(i)) << qPrintable(where()) << " byte " << i;
    ASSERT_TRUE(sig.pieceOriginGaps() == plainOriginGaps(board)) << qPrintable(where());
    const quint64 material = sig.materialSig();
    ASSERT_EQ(material & MaterialFlagMask, plainMaterialFlags(board)) << qPrintable(where());
    // A side beyond the table has no class bits; otherwise its class is one of each group.
    if (material & (quint64(1) << 26)) {
        // Bits 0 to 25 must be clear for both sides together, even when just one side is beyond
        // the table.
        ASSERT_EQ(material & 0x3FFFFFFull, 0u) << qPrintable(where());
    }
}

// A game's signature rules out none of its own positions: not as a position pattern, and
// not as a pawn pattern under any of the pawn tests.
void expectContained(const GameSignature &game, const std::vector<Board> &positions, const char *label)
{
    for (std::size_t ply = 0; ply < positions.size(); ++ply) {
        const Board &position = positions[ply];
        const auto where = [&] {
            return QStringLiteral("%1, ply %2: %3").arg(QLatin1String(label)).arg(ply).arg(position.toFen());
        };
        // This tests one direction only: a signature that let everything through would pass, but
        // one that loses a position fails.
        ASSERT_TRUE(game.canContain(position.buildSignatures())) << qPrintable(where());
        GameSignature pawns;
        position.buildPawnSearchSignatures(pawns);
        // The three masks share bits 0 to 11 and add one of bits 12, 13 and 14, so each pawn test
        // is tried on its own.
        for (const int flags : {0x1FFF, 0x2FFF, 0x4FFF}) {
            ASSERT_TRUE(game.canContainPawns(pawns, ExactColors, flags))
                << qPrintable(where()) << " " << flags;
            ASSERT_TRUE(game.canContainPawns(pawns, AnyColors, flags)) << qPrintable(where()) << " " << flags;
        }
    }
}

// Plays random games from start and checks each position as it arises, then the whole game's
// signature against all of them. The generator is passed by reference and runs on, so a change to
// one walk also changes the games of the walks after it.
void walk(const Board &start, int games, int plies, std::mt19937 &rng, bool pawnsFirst, const char *label)
{
    for (int game = 0; game < games; ++game) {
        Board board = start;
        SignatureBuilder builder(start);
        // The start position belongs to the list, since the builder is created from it and its
        // signature must cover ply 0 too.
        std::vector<Board> positions {board};
        expectPlainFields(board, label, 0);
        for (int ply = 1; ply <= plies; ++ply) {
            MoveBuffer buffer;
            const int count = board.generateLegalMoves(buffer);
            // Mate or stalemate ends the game early; the positions reached so far still go through
            // expectContained.
            if (count == 0)
                break;
            std::vector<Move> preferred;
            // With pawnsFirst off the loop does not run and preferred stays empty, which makes the
            // choice fall on all legal moves.
            for (int i = 0; pawnsFirst && i < count; ++i) {
                if (board.pieceTypeAt(buffer.moves[i].from()) == Pawn || buffer.moves[i].isCapture())
                    preferred.push_back(buffer.moves[i]);
            }
            const bool narrow = !preferred.empty();
            // Both bounds are inclusive, hence the - 1. The list is not empty in either case, so
            // the range is valid.
            std::uniform_int_distribution<int> pick(0, narrow ? int(preferred.size()) - 1 : count - 1);
            const Move move = narrow ? preferred[std::size_t(pick(rng))] : buffer.moves[pick(rng)];
            board.doMove(move);
            // The builder gets the board after the move, so doMove must come first.
            builder.add(board, move);
            positions.push_back(board);
            expectPlainFields(board, label, ply);
            // Stops at the first wrong position; otherwise the same fault would be reported again
            // on each later ply.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        expectContained(builder.signature(), positions, label);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST_F(PositionSignature, EveryFieldAsDefinedAndNoOwnPositionRuledOut)
{
    // One generator with a fixed seed feeds all four walks, so a failure comes back on the next
    // run.
    std::mt19937 rng(7031);
    walk(Board::p_standardBoard, 150, 160, rng, false, "random game");
    // Pawn moves and captures first: many pawn structures, promotions and bare boards.
    walk(Board::p_standardBoard, 150, 200, rng, true, "pawn game");
    // Both sides have pawns one step from promotion that can also capture the corner rooks, so
    // extra queens and lost rooks appear within a few plies.
    walk(Board(QStringLiteral("r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1")), 80, 80, rng, true,
        "promotion game");
    // Pawns in front of each other, isolated, blocked and side by side.
    walk(Board(QStringLiteral("4k3/pp1p1pp1/1P1P2pp/2p1P3/2P1p3/PP3PP1/4P2P/4K3 w - - 0 1")), 60, 60, rng,
        true, "pawn structures");
}

} // namespace
