// The signature of a whole game: its main line as the compact game gives it,
// plus the header's metadata and the annotation attributes.
#include "game.h"
#include "openingindex.h"
#include "signaturebuilder.h"
#include "simplegame.h"

#include <gtest/gtest.h>

namespace {

class GameSignatureBuild : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Board::initialize(); }
};

Game signatureGameOf(const char *sans)
{
    Game game;
    for (const QString &san : QString::fromLatin1(sans).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_NE(game.addMove(san), Game::NoNode) << qPrintable(san);
    return game;
}

QByteArray storedMainLine(const Game &game)
{
    QByteArray bytes;
    for (unsigned short node = game.nextMove(0); node != Game::NoNode; node = game.nextMove(node)) {
        const quint16 stored = game.move(node).getSmallMove();
        bytes.append(char(stored >> 8));
        bytes.append(char(stored & 0xFF));
    }
    return bytes;
}

const char *const Line = "d4 Nf6 c4 e6 Nc3 Bb4 e3 O-O Bd3 d5 Nf3 c5 O-O dxc4 Bxc4 Nc6 a3 Bxc3 bxc3 Qc7";

TEST_F(GameSignatureBuild, MainLineAsTheCompactGameGivesIt)
{
    Game game = signatureGameOf(Line);
    game.setResult(Draw);
    game.setTag(TagWhiteElo, QStringLiteral("2650"));
    game.setTag(TagBlackElo, QStringLiteral("x"));
    game.setTag(TagDate, QStringLiteral("1987.??.??"));
    const GameSignature sig = game.signature();
    EXPECT_EQ(sig, SimpleGame(storedMainLine(game)).signature(Draw, 2650, 0, 1987));
    EXPECT_EQ(sig.whiteElo(), 2650);
    EXPECT_EQ(sig.blackElo(), 0);
    EXPECT_EQ(sig.year(), 1987);
    EXPECT_EQ(sig.result(), Draw);

    // Variations are not part of the main line's signature.
    Game withVariation = game;
    withVariation.goToNode(withVariation.nextMove(0));
    withVariation.addVariation(QStringLiteral("d5"));
    GameSignature expected = sig;
    expected.setAttribute(GameSignature::Variations, true);
    EXPECT_EQ(withVariation.signature(), expected);
}

TEST_F(GameSignatureBuild, YearFromTheDateTag)
{
    struct Case
    {
        const char *date;
        int year;
    };
    const Case cases[] = {{"2021.03.07", 2021}, {"1999.??.??", 1999}, {"????.03.07", 0}, {"", 0}, {"abcd", 0},
        {"1987", 1987}, {" 1987 .01.02", 1987}};
    for (const Case &c : cases) {
        Game game = signatureGameOf("e4");
        game.setTag(TagDate, QString::fromLatin1(c.date));
        EXPECT_EQ(game.signature().year(), c.year) << c.date;
    }
}

TEST_F(GameSignatureBuild, RatingFromItsTag)
{
    // Plain digits take a short way; the rest is read as a trimmed decimal number.
    struct Case
    {
        const char *elo;
        int rating;
    };
    const Case cases[] = {{"2650", 2650}, {"0", 0}, {"000002650", 2650}, {"0000002650", 2650},
        {" 2650 ", 2650}, {"+2650", 2650}, {"-5", 0}, {"26 50", 0}, {"2650x", 0}, {"", 0}, {"9999", 4095},
        {"999999999", 4095}, {"99999999999", 0}};
    for (const Case &c : cases) {
        Game game = signatureGameOf("e4");
        game.setTag(TagWhiteElo, QString::fromLatin1(c.elo));
        EXPECT_EQ(game.signature().whiteElo(), c.rating) << c.elo;
    }
}

TEST_F(GameSignatureBuild, StartSignatureFollowsTheStart)
{
    // The last start's signature is kept: a different start, or the same men with other
    // material words, must not reuse it.
    Board other;
    ASSERT_TRUE(other.fromFen(QStringLiteral("4k3/pp6/8/8/8/8/6PP/4K3 w - - 0 1")));
    Board bishops;
    ASSERT_TRUE(bishops.fromFen(QStringLiteral("4k3/pp6/8/8/8/8/6PP/2B1KB2 w - - 0 1")));
    const Board starts[] = {Board::p_standardBoard, other, Board::p_standardBoard, bishops, other, other};
    for (const Board &start : starts)
        EXPECT_EQ(SignatureBuilder(start).signature(), start.buildSignatures());
}

TEST_F(GameSignatureBuild, AnnotationAttributes)
{
    const Game plain = signatureGameOf(Line);
    EXPECT_FALSE(plain.signature().containsAttribute(GameSignature::Variations));
    EXPECT_FALSE(plain.signature().containsAttribute(GameSignature::Comments));
    EXPECT_FALSE(plain.signature().containsAttribute(GameSignature::ExtraTags));

    EXPECT_FALSE(plain.signature().containsAttribute(GameSignature::Nags));

    // Any NAG sets the NAG bit that the NAG search tests; NAGs on two moves or more also set the
    // variations flag, as variations do, and the game list shows it.
    const struct
    {
        std::initializer_list<unsigned short> nagged;
        bool nags;
        bool flagged;
    } cases[] = {
        {{3}, true, false},
        {{5, 5}, true, false}, // two NAGs of one move
        {{3, 5}, true, true},
        {{2, 4, 6}, true, true},
    };
    for (const auto &c : cases) {
        Game game = plain;
        Nag nag = Nag(1);
        for (unsigned short node : c.nagged)
            game.addNag(node, nag = Nag(nag + 1));
        const GameSignature sig = game.signature();
        EXPECT_TRUE(sig.containsAttribute(GameSignature::Nags));
        EXPECT_EQ(sig.containsAttribute(GameSignature::Variations), c.flagged) << c.nagged.size();
        EXPECT_EQ(sig.attributesToString(), c.flagged ? QStringLiteral("V") : QString()) << c.nagged.size();
        // Attribute bits never part same games.
        EXPECT_TRUE(plain.signature().canBeSameGame(sig));
        EXPECT_EQ(plain.signature().gameHash(), sig.gameHash());
    }

    Game commented = plain;
    commented.setComment(4, QStringLiteral("a comment"));
    EXPECT_TRUE(commented.signature().containsAttribute(GameSignature::Comments));
    Game precommented = plain;
    precommented.setPrecomment(4, QStringLiteral("before"));
    EXPECT_TRUE(precommented.signature().containsAttribute(GameSignature::Comments));
    EXPECT_EQ(precommented.signature().attributesToString(), QStringLiteral("C"));

    Game tagged = plain;
    tagged.setTag(QStringLiteral("Annotator"), QStringLiteral("Someone"));
    EXPECT_TRUE(tagged.signature().containsAttribute(GameSignature::ExtraTags));
}

TEST_F(GameSignatureBuild, SetUpGamesHaveNoOpeningNumber)
{
    OpeningIndex::setChildLookup([](quint32 parent, quint64, quint16) -> quint32 { return parent + 1; });
    const Game game = signatureGameOf("e4 e5 Nf3");
    EXPECT_EQ(game.signature().opening(), 4u); // three moves, then the end of the game
    Game setUp;
    setUp.setStartingBoard(Board(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")));
    setUp.addMove(QStringLiteral("e4"));
    EXPECT_EQ(setUp.signature().opening(), 0u);
    EXPECT_TRUE(setUp.signature().canContain(setUp.position().buildSignatures()));
    OpeningIndex::setChildLookup(nullptr);
    EXPECT_EQ(game.signature().opening(), 0u);
}

} // namespace
