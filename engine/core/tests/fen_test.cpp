// Positions and moves from text: what is read, what is refused, and that a refusal keeps
// the previous position.
#include <cstring>
#include <random>
#include <string>

#include "engine_fixture.h"
#include "makemove.h"
#include "movegen.h"
#include "setup.h"
#include "verify.h"

using namespace engine;

namespace {

class FenTest : public EngineTest
{
protected:
    int Parse(const char *fen)
    {
        std::string text = fen;
        return ParseFen(text.data());
    }
    std::string Fen()
    {
        char text[128];
        PositionToFen(RootPosition(), text, sizeof text);
        return text;
    }
};

TEST_F(FenTest, StartPositionWithAndWithoutComments)
{
    Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    uint64_t key = RootPosition().key;
    EXPECT_EQ(Fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    Setup("rnbqkbnr/pppppppp/8/8/{a comment}8/8/PPPPPPPP/RNBQKBNR w {another} KQkq - 0 1");
    EXPECT_EQ(RootPosition().key, key);
    EXPECT_EQ(RootPosition().castling, 15);
}

TEST_F(FenTest, RankTokensAloneGiveWhiteToMoveWithoutRights)
{
    Setup("r3k2r/8/8/8/8/8/8/R3K2R");
    EXPECT_EQ(RootPosition().sideToMove, kWhite);
    EXPECT_EQ(RootPosition().castling, 0);
    EXPECT_EQ(g_game.moveNumber, 0);
}

TEST_F(FenTest, MoveNumberAndSide)
{
    Setup("4k3/8/8/8/8/8/8/4K3 b - - 12 40");
    EXPECT_EQ(g_game.moveNumber, 2 * 39 + 1);
    EXPECT_EQ(g_game.sideToMove, kBlack);
    Setup("4k3/8/8/8/8/8/8/4K3 w - - 0 0");
    EXPECT_EQ(g_game.moveNumber, 0);
}

TEST_F(FenTest, EnPassantTokenNeedsAPawnAndTheRightRank)
{
    Setup("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(RootPosition().enPassant, 0);
    Setup("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(RootPosition().enPassant, E3);
    // Wrong rank for the side: the square and the counters after it are ignored.
    Setup("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 30");
    EXPECT_EQ(RootPosition().enPassant, 0);
    EXPECT_EQ(g_game.moveNumber, 0);
    // No pawn has just made its step there: the square is dropped, so no capture of a
    // missing pawn is ever played.
    Setup("3k4/8/8/8/3p4/8/8/5K2 b - e3 0 1");
    EXPECT_EQ(RootPosition().enPassant, 0);
    Setup("3k4/8/8/8/3pP3/8/4N3/5K2 b - e3 0 1");
    EXPECT_EQ(RootPosition().enPassant, 0);
}

TEST_F(FenTest, FileLettersGiveZerez960Rights)
{
    Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    EXPECT_EQ(RootPosition().castling, 15);
    EXPECT_TRUE(Zerez960Mode());
    EXPECT_EQ(g_castling.rookSquare[0], H1);
    EXPECT_EQ(g_castling.rookSquare[1], A1);
    EXPECT_EQ(g_castling.rookSquare[2], H8);
    EXPECT_EQ(g_castling.rookSquare[3], A8);
    Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_FALSE(Zerez960Mode());
}

// With the UCI option UCI_Chess960 every position is a Zerez960 one: "KQkq" (X-FEN) name the
// outermost rook of each wing, and castling is played as king takes rook.
TEST_F(FenTest, Chess960ReadsKqLettersAsTheOutermostRooks)
{
    struct Case
    {
        const char *fen;
        int castling;
        int rooks[4]; // White king side, White queen side, Black king side, Black queen side
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 15, {H1, A1, H8, A8}},
        {"r5kr/pppppppp/8/8/8/8/PPPPPPP1/RK2R1R1 w KQkq - 0 1", 15, {G1, A1, H8, A8}},
        {"1r4k1/pppppppp/8/8/8/8/PPPPPPPP/1K5R w KQkq - 0 1", 1 | 8, {H1, -1, -1, B8}},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 0, {-1, -1, -1, -1}},
        // Rooks next to the kings on every file but the corners.
        {"nnbqrkrb/pppppppp/8/8/8/8/PPPPPPPP/NNBQRKRB w KQkq - 0 1", 15, {G1, E1, G8, E8}},
        {"nnbqrkrb/pppppppp/8/8/8/8/PPPPPPPP/NNBQRKRB w GEge - 0 1", 15, {G1, E1, G8, E8}},
    };
    for (const Case &c : cases) {
        std::string text = c.fen;
        ASSERT_EQ(ParseFen(text.data(), true), 1) << c.fen;
        EXPECT_TRUE(Zerez960Mode()) << c.fen;
        EXPECT_EQ(RootPosition().castling, c.castling) << c.fen;
        for (int right = 0; right < 4; ++right) {
            if (c.rooks[right] >= 0) {
                EXPECT_EQ(g_castling.rookSquare[right], c.rooks[right]) << c.fen << " right " << right;
            }
        }
    }
    // King takes rook: the king lands on g1, the rook on f1; e1g1 is no castling here.
    std::string text = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    ParseFen(text.data(), true);
    MoveCode standard = MakeMoveCode(E1, G1);
    EXPECT_FALSE(IsPseudoLegalMove(RootPosition(), standard));
    MoveCode castle = MakeMoveCode(E1, H1);
    ASSERT_TRUE(IsPseudoLegalMove(RootPosition(), castle));
    EXPECT_EQ(MoveKind(castle), kMoveCastle);
    ASSERT_TRUE(ApplyGameMove(kWhite, castle));
    EXPECT_EQ(RootPosition().board[G1], kKing);
    EXPECT_EQ(RootPosition().board[F1], kRook);
    // Without the option the same text is a standard position.
    text = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    ParseFen(text.data(), false);
    EXPECT_FALSE(Zerez960Mode());
}

TEST_F(FenTest, Chess960StartPosition)
{
    ASSERT_EQ(SetupPosition(2, kSetupZerez960), 1);
    EXPECT_TRUE(Zerez960Mode());
    EXPECT_EQ(RootPosition().castling, 15);
    EXPECT_EQ(g_castling.rookSquare[0], H1);
    EXPECT_EQ(g_castling.rookSquare[3], A8);
    ASSERT_EQ(SetupPosition(2, 0), 1);
    EXPECT_FALSE(Zerez960Mode());
}

TEST_F(FenTest, CastlingRightsWithoutTheirRookAreDropped)
{
    Setup("4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1");
    EXPECT_EQ(RootPosition().castling, kWhiteKingSide);
}

TEST_F(FenTest, RefusedTextsKeepThePreviousPosition)
{
    const char *refused[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP", // fewer than eight ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w - - 0 1", // two white kings
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", // no black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w - - 0 1", // unknown letter
        "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w - - 0 1", // nine pawns
        "4k2P/8/8/8/8/8/8/4K3 w - - 0 1", // pawn on the last rank
        "4k3/8/8/8/8/8/8/p3K3 b - - 0 1", // pawn on the first rank
        "4k3/8/8/8/8/8/8/NNNNK3 w - - 0 1", // four knights
        "4k3/8/8/8/8/8/8/4K2R w - - 0 1 ", // fine, set below as a check
        "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", // the side to move takes the king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ?", // fine: tokens after 8 may end
        "rnbqkbnr/pppppp?p/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // stray character in a rank
        "",
        "{unclosed rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "nbqqk/qppqpp/7/8/4Q3/8/QNBRK bq d", // short ranks, a rank from the side token, side "d"
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w - - 0 1", // nine squares in a rank
        "rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", // eight by two digits: fine
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", // a digit beyond the board
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x - - 0 1", // no side to move
    };
    const bool accepted[] = {false, false, false, false, false, false, false, false, true, false, true, false,
        false, false, false, false, true, false, false};
    static_assert(sizeof refused / sizeof refused[0] == sizeof accepted / sizeof accepted[0]);
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        Setup("r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 20");
        ASSERT_EQ(RootPosition().enPassant, E3);
        SearchPosition before = RootPosition();
        int moveNumber = g_game.moveNumber;
        int top = g_game.top;
        EXPECT_EQ(Parse(refused[i]), accepted[i]) << refused[i];
        if (accepted[i]) {
            continue;
        }
        EXPECT_EQ(memcmp(&before, &RootPosition(), sizeof before), 0) << refused[i];
        EXPECT_EQ(g_game.moveNumber, moveNumber);
        EXPECT_EQ(g_game.top, top);
        EXPECT_EQ(g_game.sideToMove, kBlack);
    }
}

TEST_F(FenTest, MoveTexts)
{
    Setup("r1bqkb1r/pppn1ppp/5n2/3p4/4P3/2N2N2/PPPP1PPP/R1BQKB1R b KQkq - 0 1");
    struct Case
    {
        const char *text;
        MoveCode move;
    };
    const Case cases[] = {
        {"Nbd7", kNoMove}, // no knight on the b-file
        {"dxe4", MakeMoveCode(D5, E4)},
        {"Bb4", MakeMoveCode(F8, B4)},
        {"Nxe4", MakeMoveCode(F6, E4)},
        {"d7d5", MakeMoveCode(D7, D5)},
        {"--", kNullMove},
        {"O-O", kNoMove},
        {"Kz9", kNoMove},
        {"", kNoMove},
        {"c5!?", MakeMoveCode(C7, C5)},
        {"Nb6", MakeMoveCode(D7, B6)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ParseMoveText(c.text), c.move) << c.text;
    }
    Setup("8/4P3/8/8/8/8/8/k3K3 w - - 0 1");
    EXPECT_EQ(ParseMoveText("e8=Q+"), MakeMoveCode(E7, E8, kMovePromoteQueen));
    EXPECT_EQ(ParseMoveText("e8Q"), MakeMoveCode(E7, E8, kMovePromoteQueen));
    EXPECT_EQ(ParseMoveText("e7e8q"), MakeMoveCode(E7, E8, kMovePromoteQueen));
    EXPECT_EQ(ParseMoveText("e7e8n"), MakeMoveCode(E7, E8, kMovePromoteKnight));
    Setup("4k3/8/8/8/8/8/8/1N1K1N2 w - - 0 1");
    EXPECT_EQ(ParseMoveText("Nd2"), kNoMove);
    EXPECT_EQ(ParseMoveText("Nbd2"), MakeMoveCode(B1, D2));
    EXPECT_EQ(ParseMoveText("N1d2"), kNoMove);
    EXPECT_EQ(ParseMoveText("N1f3"), kNoMove);
}

TEST_F(FenTest, PinnedCandidatesAreDropped)
{
    // Both knights reach d2, but the one on f1 is pinned by the rook.
    Setup("4k3/8/8/8/8/8/8/1N1K1N1r w - - 0 1");
    EXPECT_EQ(ParseMoveText("Nd2"), MakeMoveCode(B1, D2));
}

} // namespace

namespace {

// Damaged texts never crash and never leave a broken position: each is either read into a
// consistent position or refused with the previous one untouched.
TEST_F(FenTest, DamagedTextsAreReadWholeOrRefused)
{
    const char *seeds[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    const char alphabet[] = "pnbrqkPNBRQK12345678/ -wbKQkqABCDEFGHabcdefgh{}x9";
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        std::string text = seeds[i % 3];
        int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % text.size();
            char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(text.begin() + at, c);
                break;
            default:
                text.erase(at, 1);
            }
            if (text.empty()) {
                text = "x";
            }
        }
        Setup("r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 20");
        SearchPosition before = RootPosition();
        std::string copy = text;
        if (ParseFen(copy.data())) {
            char message[256];
            ASSERT_TRUE(VerifyPosition(RootPosition(), nullptr, message, sizeof message))
                << text << ": " << message;
            ASSERT_EQ(RootPosition()
                          .attacks[RootPosition().sideToMove]
                                  [KingSquare(RootPosition(), RootPosition().sideToMove ^ 1)]
                          .direct,
                0u)
                << text;
        } else {
            ASSERT_EQ(memcmp(&before, &RootPosition(), sizeof before), 0) << text;
        }
        ParseMoveText(text.c_str());
    }
}

} // namespace
