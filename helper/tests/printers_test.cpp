// The texts of the game printers and of the helper's messages.
#include "annotation.h"
#include "merits.h"
#include "movetext.h"

#include <gtest/gtest.h>

#include <string>

using namespace helper;

TEST(Printers, ScoreTexts)
{
    const struct
    {
        int score;
        const char *text;
    } cases[] = {{128, "cp 100"}, {-130, "cp -101"}, {7799, "cp 6092"}, {7900, "cp 32475"}, {-7900, "cp -32475"}};
    for (const auto &c : cases) {
        char text[32];
        GameScoreText(c.score, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(EvalValue(128), 100);
    EXPECT_EQ(EvalValue(-130), -101);
    EXPECT_EQ(EvalValue(7800), 7800);
}

TEST(Printers, AnnotationSymbols)
{
    // Three moves, by their squares.
    const unsigned e2e4 = 0x31c, d2d4 = 0x2db, g1f3 = 0x195;
    // A White move the deep search also prefers: " ! " once the deep score beats the quick one by 33.
    EXPECT_STREQ(AnnotationSymbol(kKindBad, e2e4, e2e4, e2e4, true, 43, 10), " ! ");
    EXPECT_STREQ(AnnotationSymbol(kKindBad, e2e4, e2e4, e2e4, true, 42, 10), "");
    // A piece sacrifice the quick pass did not see: " !! ".
    EXPECT_STREQ(AnnotationSymbol(kKindPieceSacrifice, e2e4, e2e4, d2d4, true, 43, 10), " !! ");
    // Black's view is the other way round.
    EXPECT_STREQ(AnnotationSymbol(kKindBad, e2e4, e2e4, e2e4, false, -23, 10), " ! ");
    // An obvious move gets no praise.
    EXPECT_STREQ(AnnotationSymbol(kKindObvious, e2e4, e2e4, e2e4, true, 400, 10), "");
    // A move neither search chose, 65 worse than it looked: " ? ".
    EXPECT_STREQ(AnnotationSymbol(kKindObvious, e2e4, d2d4, g1f3, true, -55, 10), " ? ");
    EXPECT_STREQ(AnnotationSymbol(kKindObvious, e2e4, d2d4, g1f3, true, -54, 10), "");
    EXPECT_STREQ(AnnotationSymbol(kKindObvious, e2e4, d2d4, e2e4, true, -500, 10), "");
}

TEST(Printers, MessageMoveTexts)
{
    using engine::MakeMoveCode;
    char text[16];
    EXPECT_STREQ(MoveToText(MakeMoveCode(engine::E1, engine::G1, engine::kMoveCastle), 0, text), "O-O     ");
    EXPECT_STREQ(MoveToText(MakeMoveCode(engine::E1, engine::G1, engine::kMoveCastle), kMoveTextUnpadded, text), "O-O");
    EXPECT_STREQ(MoveToText(MakeMoveCode(engine::E8, engine::C8, engine::kMoveCastle), kMoveTextUnpadded, text), "O-O-O");
    EXPECT_STREQ(MoveToText(engine::kNullMove, kMoveTextUnpadded, text), "NULLMV");
    EXPECT_STREQ(MoveToText(0, 0, text), "-- ");
    EXPECT_STREQ(MoveToText(MakeMoveCode(engine::E2, engine::E4), kMoveTextUnpadded, text), "e2-e4");
    EXPECT_STREQ(MoveToText(MakeMoveCode(engine::E5, engine::D6, engine::kMoveEnPassant) | engine::kMoveCheckFlag,
                     kMoveTextUnpadded | kMoveTextMate, text),
        "e5xd6#");
    EXPECT_STREQ(MoveToText(MakeMoveCode(engine::B7, engine::A8, engine::kMovePromoteKnight), 1 << kMoveTextSymbolShift, text),
        "b7xa8N! ");
    EXPECT_STREQ(MoveToText(MakeMoveCode(engine::B7, engine::B8, engine::kMovePromoteRook), kMoveTextBare, text), "b7b8R   ");
    EXPECT_STREQ(PlainMoveText(MakeMoveCode(engine::B7, engine::B8, engine::kMovePromoteBishop), text), "b7b8B");
    EXPECT_STREQ(PlainMoveText(engine::kNullMove, text), "0000");
    EXPECT_STREQ(PlainMoveText(0, text), "----");
}
