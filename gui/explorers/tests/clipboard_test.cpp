/*
 * Checks the Clipboard class against the real system clipboard: what it recognises there, how the
 * paste and merge actions are worded, what copying puts there and how pasted text becomes a game.
 * Copying and recognising meet in the system clipboard, while parsing leaves its result in the
 * Clipboard object, where game() returns it until the next successful parse. The last test copies
 * a board image through a tab and compares it with a diagram drawn directly.
 */
#include "clipboard.h"
#include "faketab.h"
#include "shelltestsupport.h"

#include <appenvironment.h>
#include <configuration.h>
#include <diagramcreator.h>
#include <gameboardview.h>
#include <paths.h>
#include <piecetheme.h>
#include <squaretheme.h>

#include <QScopeGuard>

#include <database.h>
#include <gameset.h>
#include <log.h>
#include <services.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace shelltest;

namespace {

// gtest builds a new fixture for each test, so a parsed game never carries over to the next one.
// The system clipboard is shared by the whole process, so each test sets it before reading it.
class ClipboardTest : public ShellTest
{
protected:
    Clipboard clipboard;
};

} // namespace

TEST_F(ClipboardTest, RecognisesWhatPlainTextHolds)
{
    // Each row pairs a text with the type expected for it. A tag, a numbered move or a lone
    // castling is enough for a game, a FEN may lack its last fields, and text without any of these
    // is nothing.
    const struct
    {
        const char *text;
        ClipboardContent::Type type;
    } cases[] = {
        {"[Event \"x\"]\n1. e4", ClipboardContent::OneGame},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", ClipboardContent::Position},
        // The loose form still loads as FEN.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq", ClipboardContent::Position},
        // A board field that is no position, followed by a move-like word.
        {"rnbqkbnr/pppppppp/9/8/4P3/8/PPPP1PPP/RNBQKBNR then Nf3", ClipboardContent::OneGame},
        {"1. e4 e5 2. Nf3", ClipboardContent::OneGame},
        {"O-O", ClipboardContent::OneGame},
        {"hello world", ClipboardContent::None},
    };
    for (const auto &c : cases) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(clipboard.content().type, c.type) << c.text;
    }
    // An empty clipboard must give the same answer as text without chess in it.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(clipboard.content().type, ClipboardContent::None);

    QAction paste, merge;
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    // No target database is given here, and for a position or a single game none is needed for the
    // texts expected below.
    clipboard.configurePasteAction(&paste, nullptr);
    clipboard.configureMergeAction(&merge);
    EXPECT_FALSE(paste.isEnabled());
    EXPECT_EQ(paste.text(), QStringLiteral("No chess content in clipboard"));
    EXPECT_EQ(merge.text(), QStringLiteral("No single game to merge"));
    clipboard.copyPosition(QStringLiteral("8/8/8/8/8/8/8/K1k5 w - - 0 1"));
    clipboard.configurePasteAction(&paste, nullptr);
    EXPECT_EQ(paste.text(), QStringLiteral("Paste position from clipboard"));
    // Merging needs exactly one game, so the merge action becomes available only with this copy.
    clipboard.copy(makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4 e5")));
    clipboard.configurePasteAction(&paste, nullptr);
    clipboard.configureMergeAction(&merge);
    EXPECT_TRUE(paste.isEnabled());
    EXPECT_EQ(paste.text(), QStringLiteral("Paste game from clipboard"));
    EXPECT_TRUE(merge.isEnabled());
}

TEST_F(ClipboardTest, SetsOfGamesCarryPgnUpToAHundred)
{
    QList<Game> games;
    // One game more than the hundred that go out as text. White is named W0 to W100, so game
    // number n has the player W(n-1).
    for (int i = 0; i < 101; ++i)
        games.append(makeGame(QStringLiteral("W%1").arg(i), QStringLiteral("B"), QStringLiteral("e4 e5")));
    const QString file = writeDatabase(path(QStringLiteral("set.tqp")), games);
    std::unique_ptr<Database> database(openDatabase(file));
    // An empty second database, because games cannot be pasted into the one they were copied from.
    const QString other = writeDatabase(path(QStringLiteral("other.tqp")), {});
    std::unique_ptr<Database> target(openDatabase(other));

    // Game numbers start at 1, so 1 to 100 covers W0 to W99, and W99 in the text shows that the
    // last game was not dropped.
    QList<int> hundred;
    for (int n = 1; n <= 100; ++n)
        hundred.append(n);
    clipboard.copy(GameSet(database.get(), hundred));
    const ClipboardContent content = clipboard.content();
    EXPECT_EQ(content.type, ClipboardContent::Games);
    EXPECT_EQ(content.gameCount, 100);
    EXPECT_EQ(content.databaseFile, database->filename());
    EXPECT_TRUE(content.gameSet.startsWith(QStringLiteral("GameSet(1,2,3")));
    const QString text = QGuiApplication::clipboard()->text();
    // The space and the quote keep tags such as WhiteElo out of the count.
    EXPECT_EQ(text.count(QStringLiteral("[White \"")), 100);
    EXPECT_TRUE(text.contains(QStringLiteral("[White \"W99\"]")));

    QAction paste;
    clipboard.configurePasteAction(&paste, target.get());
    EXPECT_TRUE(paste.isEnabled());
    EXPECT_EQ(paste.text(), QStringLiteral("Paste 100 games from %1 database").arg(database->name()));
    clipboard.configurePasteAction(&paste, database.get());
    EXPECT_FALSE(paste.isEnabled());
    EXPECT_EQ(paste.text(), QStringLiteral("Cannot paste into the same database"));

    // The text holds the games in the set's order.
    clipboard.copy(GameSet(database.get(), {3, 1, 2}));
    const QString three = QGuiApplication::clipboard()->text();
    EXPECT_EQ(three.count(QStringLiteral("[White \"")), 3);
    EXPECT_LT(three.indexOf(QStringLiteral("[White \"W2\"]")), three.indexOf(QStringLiteral("[White \"W0\"]")));
    EXPECT_LT(three.indexOf(QStringLiteral("[White \"W0\"]")), three.indexOf(QStringLiteral("[White \"W1\"]")));

    clipboard.copy(GameSet::allGames(database.get()));
    // The count is still known without any text, as the set itself travels along as a reference.
    EXPECT_EQ(clipboard.content().gameCount, 101);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(Clipboard::pgnType()));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText()) << "101 games go only as a reference";
}

TEST_F(ClipboardTest, ParsingPastedText)
{
    // Both readings succeed: the one with more main-line plies wins, the PGN reading on a tie.
    EXPECT_TRUE(clipboard.parseGame(QStringLiteral("1. e4 e5 2. Nf3 Nc6")));
    EXPECT_EQ(clipboard.game().plyCount(), 4);
    // Figurines stop the PGN reading after two plies; the free-text reading knows them.
    const QString figurines = QStringLiteral("1. e4 e5 2. \u2658f3 Nc6");
    // Stopping early is still a success for the PGN reading, so its result alone cannot show that
    // moves were lost. Hence parseGame() compares the plies: here 2 against 4.
    EXPECT_TRUE(clipboard.parsePgn(figurines));
    EXPECT_EQ(clipboard.game().plyCount(), 2);
    // A log that keeps its messages is needed to show that none was written. The silent one is put
    // back after the check.
    Services::add(new Log); // the fixture's log keeps nothing
    EXPECT_TRUE(clipboard.parseGame(figurines));
    EXPECT_EQ(clipboard.game().plyCount(), 4);
    // Trying the readings is no import: what one of them cannot read is not logged.
    EXPECT_FALSE(Services::log()->messages().join(QLatin1Char('\n')).contains(QStringLiteral("PGN parse error")))
        << Services::log()->messages().join(QLatin1Char('\n')).toStdString();
    Services::add(static_cast<AbstractLog *>(new NullLog));
    EXPECT_TRUE(clipboard.parseGame(QStringLiteral("[White \"A\"]\n\n1. d4 d5 *")));
    EXPECT_EQ(clipboard.game().tag(QStringLiteral("White")), QStringLiteral("A"));
    EXPECT_EQ(clipboard.game().plyCount(), 2);

    // A copy of the two-ply game serves as the base for both appends, so the second starts from
    // the same place as the first.
    const Game before = clipboard.game();
    // Text with a tag is a game of its own and no continuation, so it is refused although Nf3
    // would be legal here.
    EXPECT_FALSE(clipboard.appendTo(before, QStringLiteral("[Event \"x\"] Nf3")));
    EXPECT_EQ(clipboard.game().plyCount(), 2) << "a failed append changes nothing";
    // Two plies from the base and two from the text make four.
    EXPECT_TRUE(clipboard.appendTo(before, QStringLiteral("Nf3 Nf6")));
    EXPECT_EQ(clipboard.game().plyCount(), 4);

    EXPECT_FALSE(clipboard.parsePosition(QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"))) << "no kings";
    // The rejected position leaves the game from the last append in place. An accepted one, below,
    // replaces it by a game without moves.
    EXPECT_EQ(clipboard.game().plyCount(), 4);
    EXPECT_TRUE(clipboard.parsePosition(QStringLiteral("8/8/8/8/8/8/8/K1k5 w - - 0 1")));
    EXPECT_EQ(clipboard.game().plyCount(), 0);
    EXPECT_EQ(clipboard.game().startingPosition().toFen(), QStringLiteral("8/8/8/8/8/8/8/K1k5 w - - 0 1"));
}

TEST_F(ClipboardTest, CopiedMovesAreTheLineToTheCurrentMove)
{
    Game game = makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4 e5 Nf3 Nc6"));
    // Two plies forward stands after 1...e5. The variation is added there and becomes the current
    // line, so the copy must read e4 e5 Bc4 and leave out the main line's Nf3.
    game.forward(2);
    game.setComment(QStringLiteral("a comment"));
    game.addVariation(QStringLiteral("Bc4"));
    clipboard.copyMoves(game);
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Bc4"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Nf3"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("comment")));
}

// "Copy position image" draws the diagram at the copy settings' size and with their
// coordinates, with the board's coloured squares, however large the board is on the screen.
TEST_F(ClipboardTest, PositionImageFollowsTheCopySettings)
{
    // The shipped piece set and board, as the program draws them.
    Paths::setDataRoot(apptest::shippedDataRoot());
    PieceTheme::defaultTheme()->restoreConfiguration();
    SquareTheme::defaultTheme()->restoreConfiguration();
    // The data root and the default themes are shared by the whole process, so they must go back
    // for later tests. The guard is declared before the tab and therefore runs after the tab is
    // destroyed.
    const auto restore = qScopeGuard([] {
        Paths::setDataRoot(apptest::dataRoot());
        PieceTheme::defaultTheme()->restoreConfiguration();
        SquareTheme::defaultTheme()->restoreConfiguration();
    });
    FakeTab tab(1);
    // Smaller than the 800 pixel image asked for below, so a size taken from the screen would be
    // noticed.
    tab.resize(500, 400);
    tab.game().addMove(QStringLiteral("e4"));
    tab.updateBoard();
    // The PGN notation for coloured squares: G for green on e4.
    const QString highlights = QStringLiteral("[%csl Ge4]");
    tab.boardView()->setHighligths(highlights);
    const auto copied = [&](int width, bool coordinates) {
        apptest::setSetting(Configuration::copyImageWidth, width);
        apptest::setSetting(Configuration::copyImageCoordinates, coordinates);
        // Without clearing, a copy that did nothing would pass with the previous image.
        QGuiApplication::clipboard()->clear();
        // The qualified call runs ZerezTab's own handling even if FakeTab overrides it.
        tab.ZerezTab::handleAction(Action(ActionKey::CopyPositionImage));
        return QGuiApplication::clipboard()->image();
    };
    struct Case
    {
        int width;
        bool coordinates;
    };
    for (const Case &c : {Case {400, false}, Case {800, false}, Case {800, true}}) {
        const QImage image = copied(c.width, c.coordinates);
        DiagramCreator expected(DiagramCreator::ThemedBoard);
        // The width setting covers the eight squares: 400 gives squares of 50 pixels, 800 squares
        // of 100. Border and coordinates come on top, so the full size is taken from the creator.
        expected.setSquareSize(c.width / 8);
        expected.setCoordinates(c.coordinates);
        expected.setBorderWidth(1);
        expected.setMargin(0);
        EXPECT_EQ(image.size(), expected.imageSize()) << c.width << c.coordinates;
        // The diagram of the board's position with its coloured squares.
        const QImage diagram = expected.create(tab.position(), BoardHighlights(highlights));
        // The clipboard may hand the image back in another pixel format, so it is converted first
        // and only the picture itself is compared.
        EXPECT_EQ(image.convertToFormat(diagram.format()), diagram) << c.width << c.coordinates;
    }
    // These two compare the copies with each other, so they would also catch a setting ignored by
    // both the copy and the expected diagram.
    EXPECT_NE(copied(800, false).width(), copied(400, false).width());
    EXPECT_GT(copied(600, true).height(), copied(600, false).height());
    apptest::resetSettings();
}
