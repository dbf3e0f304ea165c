// The online tablebase dialog over a loopback service server: the moves of a won and a drawn
// position with their marks and the best line, navigation through the positions visited, late
// answers, no service, and what the notation makes of a service text with markup.
#include "tablebasedialog.h"

#include <applicationenvironment.h>
#include <appenvironment.h>
#include <configuration.h>
#include <game.h>
#include <gameboardview.h>
#include <loopbackserviceserver.h>
#include <networkmanager.h>
#include <onlineserver.h>
#include <services.h>
#include <tablebasequery.h>
#include <zerezbrowser.h>

#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

// One answer line: a move in coordinates, its result word and distance.
struct Line
{
    const char *move;
    const char *word;
    int distance;
};

QString answer(const Board &board, const QList<Line> &lines)
{
    QStringList text {QStringLiteral("moves ") + board.toFen()};
    for (const Line &line : lines) {
        const Move move = board.parseMove(QString::fromLatin1(line.move));
        text << QStringLiteral("%1 %2 %3 %4")
                    .arg(QLatin1String(line.move), board.moveToSan(move), QLatin1String(line.word))
                    .arg(line.distance);
    }
    return text.join(QLatin1Char('\n'));
}

// The answers are kept for the whole run, so each test has positions of its own.
class TablebaseDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::resetSettings();
        Services::add(new NetworkManager);
        session = new OnlineServer;
        Services::add(session);
        ASSERT_TRUE(session->setServerAddress(server.address()));
        server.setAnswerHandler([this](const LoopbackServiceServer::Query &query) {
            const QString fen = query.path.section(QLatin1Char('/'), 5);
            if (query.path.startsWith(QLatin1String("/api/tbs/line/")))
                return lines.value(fen, QStringLiteral("Position not found"));
            return answers.value(fen, QStringLiteral("Position not found"));
        });
    }

    void TearDown() override
    {
        // Later tests get the built-in service address again.
        Services::add(static_cast<OnlineServer *>(nullptr));
        Services::add(static_cast<NetworkManager *>(nullptr));
    }

    // Lets replies that may still come arrive.
    static void settle() { processEventsUntil([] { return false; }, 50); }
    bool logIn()
    {
        session->log();
        return processEventsUntil([&] { return session->isConnected(); });
    }
    int asked(const QString &kind) const
    {
        int count = 0;
        for (const QString &path : server.queryPaths())
            count += path.startsWith(QStringLiteral("/api/tbs/%1/").arg(kind));
        return count;
    }
    static QStringList mainLine(const Game &game)
    {
        QStringList moves;
        for (unsigned short node = game.nextMove(0); node != Game::NoNode; node = game.nextMove(node))
            moves.append(game.move(node).toAlgebraic());
        return moves;
    }

    LoopbackServiceServer server;
    OnlineServer *session = nullptr;
    QHash<QString, QString> answers;
    QHash<QString, QString> lines;
};

} // namespace

// A won position: the best move as the main line followed by the best line, winning moves of
// the best distance "!", drawing moves "?", losing ones "??", each with its evaluation.
TEST_F(TablebaseDialogTest, ShowsTheMovesOfAWonPositionWithTheBestLine)
{
    const Board won(QStringLiteral("8/8/8/4k3/8/8/8/3QK3 w - - 0 60"));
    answers.insert(won.toFen(), answer(won, {{"d1d4", "Win", 9}, {"d1d5", "Win", 9}, {"d1g4", "Win", 11},
                                            {"e1e2", "Draw", 0}, {"d1d6", "Loss", 3}}));
    lines.insert(won.toFen(), QStringLiteral("d1d4 e5e6 e1e2 e6f5"));
    ASSERT_TRUE(logIn());
    TablebaseDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Online tablebase results"));
    dialog.setPosition(won);
    ASSERT_TRUE(processEventsUntil([&] { return mainLine(dialog.game()).size() == 4; }));
    const Game &game = dialog.game();
    EXPECT_EQ(game.result(), WhiteWins);
    EXPECT_EQ(mainLine(game), (QStringList{"d1d4", "e5e6", "e1e2", "e6f5"}));
    const unsigned short best = game.nextMove(0);
    QList<unsigned short> moves {best};
    moves += game.variations(0);
    ASSERT_EQ(moves.size(), 5);
    const struct
    {
        const char *move;
        Nag nag;
        const char *comment;
    } expected[] = {
        {"d1d4", GoodMove, "White wins in 9 moves"},
        {"d1d5", GoodMove, "White wins in 9 moves"},
        {"d1g4", NullNag, "White wins in 11 moves"},
        {"e1e2", PoorMove, "Draw"},
        {"d1d6", VeryPoorMove, "Black wins in 3 moves"},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(game.move(moves[i]).toAlgebraic(), QLatin1String(expected[i].move));
        const NagSet nags = game.nags(moves[i]);
        EXPECT_EQ(nags.isEmpty(), expected[i].nag == NullNag) << expected[i].move;
        if (expected[i].nag != NullNag) {
            EXPECT_TRUE(nags.contains(expected[i].nag)) << expected[i].move;
        }
        EXPECT_EQ(game.comment(moves[i]), QLatin1String(expected[i].comment));
    }
    EXPECT_EQ(game.current(), 0);
    const QString text = dialog.findChild<ZerezBrowser *>(QStringLiteral("zerezView"))->toPlainText();
    EXPECT_TRUE(text.contains(QLatin1String("White wins in 11 moves"))) << text.toStdString();
    EXPECT_EQ(asked(QStringLiteral("moves")), 1);
    EXPECT_EQ(asked(QStringLiteral("line")), 1);
}

// A drawn position marks the losing moves "?" and nothing "!"; no best line is asked for. A
// position where the game is over is not asked about.
TEST_F(TablebaseDialogTest, ShowsADrawnPositionWithoutALine)
{
    const Board drawn(QStringLiteral("8/8/8/3k4/8/8/3Q4/4K3 b - - 0 60"));
    answers.insert(drawn.toFen(), answer(drawn, {{"d5e4", "Draw", 0}, {"d5c4", "Draw", 0}, {"d5e6", "Loss", 5}}));
    ASSERT_TRUE(logIn());
    TablebaseDialog dialog;
    dialog.setPosition(drawn);
    ASSERT_TRUE(processEventsUntil([&] { return dialog.game().nodeCount() > 1; }));
    const Game &game = dialog.game();
    EXPECT_EQ(game.result(), Draw);
    EXPECT_EQ(mainLine(game), QStringList{"d5e4"});
    const QList<unsigned short> others = game.variations(0);
    ASSERT_EQ(others.size(), 2);
    EXPECT_TRUE(game.nags(game.nextMove(0)).isEmpty());
    EXPECT_TRUE(game.nags(others[0]).isEmpty());
    EXPECT_TRUE(game.nags(others[1]).contains(PoorMove));
    EXPECT_EQ(game.comment(others[1]), QStringLiteral("White wins in 5 moves"));

    const Board mate(QStringLiteral("3k4/3Q4/3K4/8/8/8/8/8 b - - 0 61"));
    dialog.setPosition(mate);
    settle();
    EXPECT_EQ(asked(QStringLiteral("moves")), 1);
    EXPECT_EQ(asked(QStringLiteral("line")), 0);
    EXPECT_EQ(dialog.game().nodeCount(), 1);
}

// Moves on the board, the buttons and clicks in the notation walk through the history; a way
// back to the first position always stays.
TEST_F(TablebaseDialogTest, WalksThroughThePositionsVisited)
{
    const Board first(QStringLiteral("8/8/8/8/2k5/8/8/1Q2K3 w - - 0 70"));
    const Board afterQb5 = first.after(first.parseMove(QStringLiteral("b1b5")));
    const Board afterKd4 = afterQb5.after(afterQb5.parseMove(QStringLiteral("c4d4")));
    answers.insert(first.toFen(), answer(first, {{"b1b5", "Win", 8}, {"e1e2", "Win", 9}}));
    answers.insert(afterQb5.toFen(), answer(afterQb5, {{"c4d4", "Loss", 7}, {"c4c3", "Loss", 6}}));
    answers.insert(afterKd4.toFen(), answer(afterKd4, {{"e1d2", "Win", 7}}));
    lines.insert(first.toFen(), QStringLiteral("b1b5 c4d4 e1d2"));
    lines.insert(afterKd4.toFen(), QStringLiteral("e1d2"));
    ASSERT_TRUE(logIn());
    TablebaseDialog dialog;
    auto *board = dialog.findChild<GameBoardView *>(QStringLiteral("boardView"));
    const auto shown = [&] { return board->board().toFen(); };
    const auto click = [&](const char *name) { dialog.findChild<QToolButton *>(QLatin1String(name))->click(); };

    // Back and Start at the first position keep it.
    dialog.setPosition(first);
    click("game_previous");
    click("game_start");
    EXPECT_EQ(dialog.history().size(), 1);
    EXPECT_EQ(shown(), first.toFen());
    ASSERT_TRUE(processEventsUntil([&] { return mainLine(dialog.game()).size() == 3; }));

    // End walks the best line into the history; Back steps through it from the cache.
    click("game_end");
    EXPECT_EQ(dialog.history().size(), 4);
    EXPECT_EQ(shown(), afterKd4.after(afterKd4.parseMove(QStringLiteral("e1d2"))).toFen());
    click("game_previous");
    EXPECT_EQ(shown(), afterKd4.toFen());
    ASSERT_TRUE(processEventsUntil([&] { return dialog.game().nodeCount() > 1; }));
    click("game_start");
    EXPECT_EQ(dialog.history().size(), 1);
    EXPECT_EQ(shown(), first.toFen());
    // Answered from the run's cache this time.
    EXPECT_EQ(mainLine(dialog.game()).size(), 3);
    EXPECT_EQ(asked(QStringLiteral("moves")), 3);

    // Forward plays the best move; a move on the board adds one entry; Back returns.
    click("game_next");
    EXPECT_EQ(shown(), afterQb5.toFen());
    emit board->moveMade(afterQb5.parseMove(QStringLiteral("c4c3")), Qt::NoModifier);
    EXPECT_EQ(dialog.history().size(), 3);
    click("game_previous");
    EXPECT_EQ(shown(), afterQb5.toFen());
    EXPECT_EQ(dialog.history().size(), 2);

    // A click on a move of the notation shows the position there; other links do nothing.
    click("game_start");
    auto *notation = dialog.findChild<ZerezBrowser *>(QStringLiteral("zerezView"));
    emit notation->anchorClicked(QUrl(QStringLiteral("cmt:2")));
    EXPECT_EQ(shown(), first.toFen());
    const unsigned short kd4 = dialog.game().nextMove(dialog.game().nextMove(0)); // of the best line
    emit notation->anchorClicked(QUrl(QStringLiteral("move:%1").arg(kd4)));
    EXPECT_EQ(shown(), afterKd4.toFen());
    EXPECT_EQ(dialog.history().size(), 2);
    emit notation->anchorClicked(QUrl(QStringLiteral("move:70000")));
    EXPECT_EQ(shown(), afterKd4.toFen()); // node 0 of the game shown
}

// An answer for a position the user has left changes nothing; the answer for the shown one
// fills the notation.
TEST_F(TablebaseDialogTest, IgnoresALateAnswer)
{
    const Board left(QStringLiteral("8/8/8/8/8/2k5/8/R3K3 w - - 0 80"));
    const Board shown = left.after(left.parseMove(QStringLiteral("a1a3")));
    answers.insert(left.toFen(), answer(left, {{"a1a3", "Win", 15}}));
    answers.insert(shown.toFen(), answer(shown, {{"c3b4", "Loss", 14}, {"c3d4", "Loss", 13}}));
    lines.insert(left.toFen(), QStringLiteral("a1a3 c3b4"));
    ASSERT_TRUE(logIn());
    TablebaseDialog dialog;
    dialog.setPosition(left);
    dialog.makeMove(left.parseMove(QStringLiteral("a1a3")));
    ASSERT_TRUE(processEventsUntil([&] { return dialog.game().nodeCount() > 1; }));
    settle();
    EXPECT_EQ(dialog.game().startingPosition().toFen(), shown.toFen());
    EXPECT_EQ(mainLine(dialog.game()), QStringList{"c3b4"});
    EXPECT_EQ(dialog.game().result(), WhiteWins);

    // The query's answer for the position left, arriving now.
    auto *query = dialog.findChild<TablebaseQuery *>();
    ASSERT_NE(query, nullptr);
    query->setTablebaseContent(answers.value(left.toFen()), left);
    emit query->updated();
    EXPECT_EQ(mainLine(dialog.game()), QStringList{"c3b4"});
    auto *line = dialog.findChild<TablebaseLineQuery *>();
    ASSERT_NE(line, nullptr);
    line->query(left); // a line of another position
    ASSERT_TRUE(processEventsUntil([&] { return !line->moves().isEmpty(); }));
    EXPECT_EQ(mainLine(dialog.game()), QStringList{"c3b4"});
}

// Without the service the notation stays empty and the history still works; a service text
// with markup is never shown, let alone as markup.
TEST_F(TablebaseDialogTest, WorksWithoutTheServiceAndShowsNoServiceMarkup)
{
    const Board first(QStringLiteral("8/8/8/8/8/5k2/8/5QK1 w - - 0 90"));
    const Board second = first.after(first.parseMove(QStringLiteral("f1f2")));
    TablebaseDialog offline;
    offline.setPosition(first);
    offline.makeMove(first.parseMove(QStringLiteral("f1f2")));
    settle();
    EXPECT_EQ(offline.game().nodeCount(), 1);
    EXPECT_EQ(offline.history().size(), 2);
    offline.back();
    EXPECT_EQ(offline.findChild<GameBoardView *>(QStringLiteral("boardView"))->board().toFen(), first.toFen());
    EXPECT_EQ(server.queries().size(), 0);

    answers.insert(second.toFen(), QStringLiteral("<b>Position not found</b>"));
    answers.insert(first.toFen(), answer(first, {{"f1f2", "<i>Win</i>", 4}}));
    ASSERT_TRUE(logIn());
    TablebaseDialog dialog;
    dialog.setPosition(second);
    ASSERT_TRUE(processEventsUntil([&] { return server.queries().size() == 1; }));
    settle();
    auto *notation = dialog.findChild<ZerezBrowser *>(QStringLiteral("zerezView"));
    EXPECT_FALSE(notation->toPlainText().contains(QLatin1String("not found")));
    dialog.setPosition(first);
    ASSERT_TRUE(processEventsUntil([&] { return dialog.game().nodeCount() > 1; }));
    EXPECT_EQ(dialog.game().comment(dialog.game().nextMove(0)), QStringLiteral("Unknown result"));
    EXPECT_FALSE(notation->toHtml().contains(QLatin1String("<i>")));
}

TEST_F(TablebaseDialogTest, TheNotationIsThreeHundredPixelsWideAtLeastByDefault)
{
    const struct
    {
        bool columns;
        int fontSize;
        int width;
    } cases[] = {{false, 0, 300}, {true, 0, 400}, {false, 19, 400}, {true, 24, 500}};
    for (const auto &c : cases) {
        apptest::setSetting(Configuration::gameViewColumnView, c.columns);
        apptest::setSetting(Configuration::advancedGameFontSize, c.fontSize);
        TablebaseDialog dialog;
        EXPECT_EQ(dialog.findChild<ZerezBrowser *>(QStringLiteral("zerezView"))->minimumWidth(), c.width);
    }
}
