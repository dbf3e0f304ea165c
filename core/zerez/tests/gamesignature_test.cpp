// The search-index record: raw form, metadata words and the containment tests.
#include "gamesignature.h"
#include "openingindex.h"

#include <gtest/gtest.h>

namespace {

TEST(GameSignature, EmptyRecordAndRawForm)
{
    const GameSignature empty;
    // The low byte of each pawn word holds counts, not squares, so an empty record is not all
    // zero: both pawn words start at 0x8F, while the piece and material words start at 0.
    EXPECT_EQ(empty.whitePawns(), 0x8Fu);
    EXPECT_EQ(empty.blackPawns(), 0x8Fu);
    EXPECT_EQ(empty.whitePieces(), 0u);
    EXPECT_EQ(empty.materialSig(), 0u);
    EXPECT_EQ(empty, GameSignature::empty());
    EXPECT_EQ(GameSignature::size(), 104);

    const QByteArray raw = empty.toByteArray();
    ASSERT_EQ(raw.size(), 104);
    EXPECT_EQ(quint8(raw[0]), 0x8F);
    EXPECT_EQ(quint8(raw[8]), 0x8F);

    GameSignature sig;
    // Unequal bytes show order and offset at once. The two pawn words fill bytes 0 to 15, so
    // bytes[16] is the lowest byte of the white piece word, 0x08; the material word takes the last
    // eight bytes, 96 to 103.
    sig.setWhitePieces(0x0102030405060708ull);
    sig.setBlackCombo(0xA5A5A5A5u);
    sig.setMaterialSig(0xFEDCBA9876543210ull);
    const QByteArray bytes = sig.toByteArray();
    EXPECT_EQ(quint8(bytes[16]), 0x08); // little-endian in the file
    EXPECT_EQ(quint8(bytes[96]), 0x10);
    EXPECT_EQ(GameSignature(bytes), sig);
    EXPECT_EQ(GameSignature(bytes).toByteArray(), bytes);
    // A record one byte short or one byte too long is not decoded in part; the constructor falls
    // back to the empty record.
    EXPECT_EQ(GameSignature(bytes.left(103)), empty);
    EXPECT_EQ(GameSignature(bytes + QByteArray(1, '\1')), empty);

    EXPECT_EQ(sig.data64(GameSignature::WhitePieceWord), sig.whitePieces());
    EXPECT_EQ(sig.data32(GameSignature::BlackComboWord), sig.blackCombo());
    EXPECT_EQ(sig.data64(GameSignature::MaterialWord), sig.materialSig());
}

TEST(GameSignature, MetadataAndOpening)
{
    struct YearCase
    {
        int year;
        int readBack;
    };
    // A year of 0 or less reads back as 0, apart from the real range; a positive one is clamped to
    // 1800..2054, so 1 becomes 1800 and 2100 becomes 2054.
    const YearCase years[] = {{0, 0}, {-3, 0}, {1, 1800}, {1750, 1800}, {1800, 1800}, {1801, 1801},
        {2000, 2000}, {2053, 2053}, {2054, 2054}, {2100, 2054}};
    for (const YearCase &c : years) {
        GameSignature sig;
        sig.setMetadata(Result(1), 2400, 2300, c.year);
        EXPECT_EQ(sig.year(), c.readBack) << c.year;
    }

    GameSignature sig;
    // Ratings are clamped to 0..4095, what twelve bits can hold: -5 becomes 0 and 5000 becomes
    // 4095.
    sig.setMetadata(Result(2), -5, 5000, 1999);
    EXPECT_EQ(sig.whiteElo(), 0);
    EXPECT_EQ(sig.blackElo(), 4095);
    EXPECT_EQ(int(sig.result()), 2);
    EXPECT_FALSE(sig.hasOpeningData());
    sig.setOpening(12345);
    EXPECT_EQ(int(sig.result()), 2);
    EXPECT_EQ(sig.opening(), 12345u);
    EXPECT_TRUE(sig.hasOpeningData());
    // Writing the metadata again must keep the opening number, just as setOpening() kept the
    // result, so the two setters can be called in either order.
    sig.setMetadata(Result(3), 2100, 2200, 1999);
    EXPECT_EQ(sig.opening(), 12345u);
    EXPECT_EQ(int(sig.result()), 3);
    EXPECT_EQ(sig.whiteElo(), 2100);
    EXPECT_EQ(sig.blackElo(), 2200);
}

TEST(GameSignature, AttributesAndListSymbol)
{
    GameSignature sig;
    EXPECT_TRUE(sig.attributesToString().isNull());
    sig.setAttribute(GameSignature::Variations, true);
    EXPECT_EQ(sig.attributesToString(), QStringLiteral("V"));
    // The attribute lives in bit 60 of the white pawn word, above the squares a pawn can stand on
    // (bits 8 to 55), so code reading pawn squares has to mask it out.
    EXPECT_EQ(sig.whitePawns() & 0x1000000000000000ull, 0x1000000000000000ull);
    sig.setAttribute(GameSignature::Comments, true);
    // The letters have a fixed order, not the order of setting: Comments was set second, yet C
    // comes first.
    EXPECT_EQ(sig.attributesToString(), QStringLiteral("CV"));
    sig.setAttribute(GameSignature::Variations, false);
    EXPECT_EQ(sig.attributesToString(), QStringLiteral("C"));
    sig.setAttribute(GameSignature::ExtraTags, true);
    EXPECT_TRUE(sig.containsAttribute(GameSignature::ExtraTags));
    EXPECT_EQ(sig.blackPawns(), 0x8Fu);
}

TEST(GameSignature, PatternEditing)
{
    GameSignature sig;
    sig.setWhitePawns(0x55); // counts: pieces 5, pawns 5
    // A new count widens the pair of digits instead of overwriting it: 3 is below the high digit 5
    // and replaces only that (0x35), then 7 is above the low digit 5 and replaces only that
    // (0x37).
    sig.setPawnCount(White, 3);
    EXPECT_EQ(sig.whitePawns() & 0xFF, 0x35u);
    sig.setPawnCount(White, 7);
    EXPECT_EQ(sig.whitePawns() & 0xFF, 0x37u);
    // The file mask covers ranks 2 to 7 only, bits 12, 20, 28, 36, 44 and 52 for the e-file.
    // Removing square 28 (e4) then clears just that bit. The counts in the low byte are masked out
    // of these comparisons.
    sig.setPawnFileMask(Black, FileE);
    EXPECT_EQ(sig.blackPawns() & ~0xFFull, 0x0010101010101000ull);
    sig.removePawnSquareMask(Black, 28);
    EXPECT_EQ(sig.blackPawns() & ~0xFFull, 0x0010101000101000ull);
    sig.setPawnSquareMask(White, 20);
    EXPECT_EQ(sig.whitePawns() & ~0xFFull, 1ull << 20);
    // Takes no colour: it clears the file for both sides, Black's remaining squares as well as
    // White's single bit 20 (e3).
    sig.removePawnFileMask(FileE);
    EXPECT_EQ(sig.blackPawns() & ~0xFFull, 0u);
    EXPECT_EQ(sig.whitePawns() & ~0xFFull, 0u);
}

TEST(GameSignature, MaterialTest)
{
    // Pattern: bit 0 (no pieces), bit 28 (equal), bit 34 (equal pawns), detail bit 40.
    const quint64 pattern = (1ull << 0) | (1ull << 28) | (1ull << 34) | (1ull << 40);
    GameSignature pat;
    pat.setMaterialSig(pattern);
    // Names no varying flags, so the pattern's detail bit 40 stays a requirement.
    MaterialConstraints none;
    struct Case
    {
        quint64 game;
        bool passes;
    };
    const Case cases[] = {
        {pattern, true},
        {pattern | 0xFF00000000000000ull, true},
        {(1ull << 0) | (1ull << 28) | (1ull << 34), false}, // detail flag missing
        {(1ull << 0) | (1ull << 29) | (1ull << 34) | (1ull << 40), false}, // no common balance bit
        {(1ull << 26), false}, // the pattern does not allow the outside-table material
        {0, false},
    };
    for (const Case &c : cases) {
        GameSignature game;
        game.setMaterialSig(c.game);
        EXPECT_EQ(game.canContainMaterial(pat, none), c.passes) << std::hex << c.game;
    }
    // A varying detail flag is not required.
    MaterialConstraints varying;
    varying.varyingFlags = 1ull << 40;
    GameSignature game;
    game.setMaterialSig((1ull << 0) | (1ull << 28) | (1ull << 34));
    EXPECT_TRUE(game.canContainMaterial(pat, varying));
    // Bit 26 in both passes at once.
    pat.setMaterialSig(pattern | (1ull << 26));
    // The game shares none of the pattern's other bits here; bit 26 on both sides is enough by
    // itself.
    game.setMaterialSig(1ull << 26);
    EXPECT_TRUE(game.canContainMaterial(pat, none));
}

TEST(GameSignature, DuplicateFilters)
{
    GameSignature a;
    a.setWhitePieces(0x3);
    a.setBlackPieces(0x10);
    a.setMaterialSig(0x1234);
    a.setMetadata(Result(1), 2500, 2400, 1990);
    a.setOpening(77);
    GameSignature b = a;
    // Result, ratings and attributes may differ between two copies of one game, so neither the
    // filter nor the hash may depend on them; the year, changed next, does separate games.
    b.setMetadata(Result(3), 1000, 1100, 1990);
    b.setAttribute(GameSignature::Comments, true);
    EXPECT_TRUE(a.canBeSameGame(b));
    EXPECT_EQ(a.gameHash(), b.gameHash());
    b.setMetadata(Result(3), 1000, 1100, 1991);
    EXPECT_FALSE(a.canBeSameGame(b));
    b = a;
    b.setWhitePieces(0x7);
    EXPECT_FALSE(a.canBeSameGame(b));
    EXPECT_TRUE(a.canBeSimilarGame(b)); // 0x3 is within 0x7
    // 0x4 and 0x3 have no bit in common, so neither set lies within the other.
    b.setWhitePieces(0x4);
    EXPECT_FALSE(a.canBeSimilarGame(b));
    b.setWhitePieces(0);
    EXPECT_TRUE(a.canBeSimilarGame(b)); // an empty set passes
    EXPECT_EQ(GameSignature::bitCount(0xF0F0), 8);
    // Without an opening index every opening number is 0: no game is then trivial, or the
    // duplicate search would skip them all.
    GameSignature trivial;
    EXPECT_FALSE(trivial.isTrivialGame());
    OpeningIndex::setChildLookup([](quint32, quint64, quint16) -> quint32 { return 0; });
    // With a lookup installed the opening numbers count: 0 and 1 are trivial, 2 is the first that
    // is not.
    EXPECT_TRUE(trivial.isTrivialGame());
    trivial.setOpening(1);
    EXPECT_TRUE(trivial.isTrivialGame());
    trivial.setOpening(2);
    EXPECT_FALSE(trivial.isTrivialGame());
    // The lookup is shared state that outlives this test, so it is taken out again for the tests
    // that follow.
    OpeningIndex::setChildLookup(nullptr);
}

} // namespace
