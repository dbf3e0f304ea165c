/*
 * Tests the evaluation chart from two sides. The first tests play the helper themselves: they
 * change the game through setMoves and feed made-up reply lines to analyzed, then compare the
 * chart's labels and status. The later ones register a real helper process and wait until each
 * position has a value. A reply fits when it has one line per position, which is one more than the
 * number of moves. Known values are kept as long as the main line before them stays the same.
 */
#include "evaluationexplorer.h"
#include "faketab.h"
#include "shelltestsupport.h"

#include <appenvironment.h>
#include <applicationenvironment.h>
#include <configuration.h>
#include <evaluationwidget.h>
#include <helperrequest.h>
#include <services.h>
#include <titlebar.h>
#include <torvexhelper.h>

#include "test_paths.h"

#include <QFile>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

const FontAwesomeIcon EvaluationMenuIcon = FontAwesomeIcon(0xF0C9);

QStringList labels(const EvaluationExplorer &panel)
{
    QStringList list;
    for (const Evaluation &entry : panel.chart()->evaluations())
        list << entry.label();
    return list;
}

class EvaluationTest : public ShellTest
{
protected:
    // Replaces the whole game, then emits the signal by which an existing panel learns of the
    // change. Called before a panel is made, it just prepares the game the panel will find.
    void setMoves(const QString &moves)
    {
        tab.setGame(makeGame(QStringLiteral("A"), QStringLiteral("B"), moves));
        emit tab.gameModified();
    }
    // The reply lines of the helper: one per position, the value third from the end.
    static QList<QString> reply(const QList<int> &values)
    {
        QList<QString> lines;
        for (const int value : values)
            lines << QStringLiteral("e2e4 depth 8 time 10 score cp %1 resp e7e5").arg(value);
        return lines;
    }

    FakeTab tab {1};
};

TEST_F(EvaluationTest, AKeptBeginningAndUnknownRest)
{
    EvaluationExplorer panel(&tab);
    EXPECT_EQ(panel.chart()->status(), EvaluationWidget::NoMoves);
    EXPECT_FALSE(panel.isWaiting()) << "no request without moves";

    setMoves(QStringLiteral("e4"));
    EXPECT_EQ(panel.gameText(), "position startpos moves e2e4");
    EXPECT_EQ(panel.chart()->status(), EvaluationWidget::Empty);
    EXPECT_TRUE(panel.isWaiting()) << "asked 500 ms after the change";
    // Asks at once instead of letting the 500 ms run out.
    panel.analyzeGame();
    EXPECT_EQ(panel.chart()->status(), EvaluationWidget::Analyzing);
    // Two values for one move: the starting position and the position after e4. Hundredths become
    // pawns, so 35 is shown as +0.35.
    panel.analyzed(reply({20, 35}));
    EXPECT_EQ(labels(panel), (QStringList {"Starting position: +0.20", "1.e4: +0.35"}));

    // Appending keeps the known values; the new position is unknown until the reply.
    setMoves(QStringLiteral("e4 e5"));
    EXPECT_EQ(labels(panel), (QStringList {"Starting position: +0.20", "1.e4: +0.35", "1...e5: ???"}));
    EXPECT_TRUE(panel.isWaiting());
    // A reply for another version of the game is ignored; a field that is no number is 0.
    panel.analyzed(reply({1, 2}));
    // The game has three positions by now and the reply had two lines, so nothing was taken from
    // it.
    EXPECT_EQ(labels(panel).last(), "1...e5: ???");
    // The third field from the end is read in each line: "a" is no number and 99999999999 does not
    // fit an int, so both become 0, while -40 becomes -0.40.
    panel.analyzed({QStringLiteral("a b c"), QStringLiteral("x 99999999999 y z"), QStringLiteral("e7e5 score cp -40 resp x")});
    EXPECT_EQ(labels(panel), (QStringList {"Starting position: +0.00", "1.e4: +0.00", "1...e5: -0.40"}));

    // Replacing the last move keeps the values up to it; a change further back empties the chart.
    setMoves(QStringLiteral("e4 c5"));
    EXPECT_EQ(labels(panel), (QStringList {"Starting position: +0.00", "1.e4: +0.00", "1...c5: ???"}));
    setMoves(QStringLiteral("d4 c5"));
    EXPECT_EQ(panel.chart()->status(), EvaluationWidget::Empty);
    EXPECT_TRUE(panel.chart()->evaluations().isEmpty());
    // The same main line again asks nothing.
    panel.analyzeGame();
    setMoves(QStringLiteral("d4 c5"));
    // A changed game would have set the status back to Empty; that it is still Analyzing shows
    // that the request was left alone.
    EXPECT_EQ(panel.chart()->status(), EvaluationWidget::Analyzing);
}

TEST_F(EvaluationTest, TheCurrentPointFollowsTheMainLineOnly)
{
    // The game is set before the panel exists, so the panel has to pick it up when it is built;
    // four positions then match the four values.
    setMoves(QStringLiteral("e4 e5 Nf3"));
    EvaluationExplorer panel(&tab);
    panel.analyzed(reply({0, 10, 20, 30}));
    tab.game().forward(2);
    panel.updatePosition();
    EXPECT_EQ(panel.chart()->current(), tab.game().current());
    tab.game().backward(1);
    // 1...c5 branches off beside 1...e5. A position in a variation has no point on the chart,
    // hence NoNode.
    tab.game().addVariation(QStringLiteral("c5"));
    panel.updatePosition();
    EXPECT_EQ(panel.chart()->current(), Game::NoNode);

    // A click on the chart moves the game there.
    emit panel.chart()->clicked(2);
    ASSERT_FALSE(tab.handled.isEmpty());
    EXPECT_EQ(tab.handled.last().key(), ActionKey::MoveTo);
    EXPECT_EQ(tab.handled.last().value(), 2);
}

TEST_F(EvaluationTest, LevelsAndTheFirstPly)
{
    // 2450 is not one of the menu's levels. The menu falls back to its first entry, but the stored
    // value stays until the user picks a level.
    apptest::setSetting(Configuration::evaluationRating, 2450);
    Game game;
    game.setStartingBoard(Board(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 b - - 0 12")));
    game.addMove(QStringLiteral("Kd7"));
    tab.setGame(game);
    EvaluationExplorer panel(&tab);
    EXPECT_EQ(panel.titleBar()->currentMenuIndex(EvaluationMenuIcon), 0) << "a stored value outside the levels";
    EXPECT_EQ(panel.titleBar()->currentMenuItem(EvaluationMenuIcon), "2000");
    panel.analyzed(reply({0, 5}));
    // Black moves first at move 12, and eleven full moves make 22 plies, so the first move played
    // is ply 23.
    EXPECT_EQ(panel.chart()->startPly(), 23);
    EXPECT_EQ(labels(panel), (QStringList {"Starting position: +0.00", "12...Kd7: +0.05"}));
    EXPECT_EQ(Services::configuration()->value(Configuration::evaluationRating).toInt(), 2450);

    // Picking a level stores it, throws away the values of the old level and asks again without
    // the usual delay.
    panel.titleBar()->setCurrentMenuItem(EvaluationMenuIcon, 3);
    EXPECT_EQ(Services::configuration()->value(Configuration::evaluationRating).toInt(), 2600);
    EXPECT_EQ(panel.chart()->status(), EvaluationWidget::Analyzing) << "asked at once";
    EXPECT_TRUE(panel.chart()->evaluations().isEmpty());
    EXPECT_FALSE(panel.isWaiting());
}

// Our helper as the text client.
class HelperEvaluationTest : public EvaluationTest
{
protected:
    void SetUp() override
    {
        EvaluationTest::SetUp();
        const QString bin = QString::fromStdString(testpaths::binDir());
        // Both variables are saved because they are changed just around the making of the helper.
        // A process started there inherits them; processes started later should not.
        const QByteArray savedPreload = qgetenv("LD_PRELOAD");
        const QByteArray savedAsan = qgetenv("ASAN_OPTIONS");
        qputenv("TORVEX_TEST_HOME", QFile::encodeName(home.path()));
        qputenv("LD_PRELOAD", QFile::encodeName(bin + QStringLiteral("/libtorvex-testhome.so")));
        // Options already set are kept and the new one is added after a colon. AddressSanitizer
        // otherwise refuses to run when a preloaded library comes before its runtime.
        qputenv("ASAN_OPTIONS", savedAsan + (savedAsan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        Services::addAnnotator(new TorvexHelper(nullptr, TorvexHelper::TextRequests, bin + QStringLiteral("/torvex-qn2")));
        qunsetenv("TORVEX_TEST_HOME");
        // qgetenv gives an empty result for an unset variable, so empty means unset here and the
        // variable is removed instead of being set to nothing.
        savedPreload.isEmpty() ? qunsetenv("LD_PRELOAD") : qputenv("LD_PRELOAD", savedPreload);
        savedAsan.isEmpty() ? qunsetenv("ASAN_OPTIONS") : qputenv("ASAN_OPTIONS", savedAsan);
    }
    void TearDown() override
    {
        // Takes the helper out before the base class cleans up, so no later test finds it
        // registered.
        Services::addAnnotator(static_cast<TorvexHelper *>(nullptr));
        EvaluationTest::TearDown();
    }
    static bool waitForValues(EvaluationExplorer &panel)
    {
        return processEventsUntil([&] {
            return panel.chart()->status() == EvaluationWidget::Ready && !labels(panel).join(' ').contains("???")
                && !panel.chart()->evaluations().isEmpty();
        }, 120000);
    }

    QTemporaryDir home;
};

TEST_F(HelperEvaluationTest, TheHelperJudgesEveryPosition)
{
    setMoves(QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7"));
    EvaluationExplorer panel(&tab);
    ASSERT_EQ(tab.game().plyCount(), 20);
    ASSERT_TRUE(waitForValues(panel));
    const QStringList texts = labels(panel);
    // Twenty plies give 21 positions, and the last one follows Black's tenth move.
    ASSERT_EQ(texts.size(), 21);
    EXPECT_TRUE(texts.first().startsWith("Starting position: ")) << texts.first().toStdString();
    EXPECT_TRUE(texts.at(1).startsWith("1.e4: ")) << texts.at(1).toStdString();
    EXPECT_TRUE(texts.last().startsWith("10...Nbd7: ")) << texts.last().toStdString();
    // The opening is quiet, so a value of ten pawns or more would point to a misread reply.
    for (const Evaluation &entry : panel.chart()->evaluations())
        EXPECT_LT(std::abs(entry.evaluation()), 1000) << entry.label().toStdString();
}

TEST_F(HelperEvaluationTest, AMateIsLabelledAsAMate)
{
    // Fool's mate.
    setMoves(QStringLiteral("f3 e5 g4 Qh4#"));
    EvaluationExplorer panel(&tab);
    ASSERT_TRUE(waitForValues(panel));
    const QStringList texts = labels(panel);
    ASSERT_EQ(texts.size(), 5);
    // Entry 3 is the position after 2.g4, where Black mates in one; entry 4 is the mate itself.
    EXPECT_TRUE(texts.at(3).contains('#') || texts.at(3).contains("Mate")) << texts.join(" | ").toStdString();
    for (const QString &text : texts) {
        const QString value = text.section(QStringLiteral(": "), 1);
        // Mate labels are no numbers, so the limit is applied to the other values alone.
        if (!value.contains('#') && value != "Mate") {
            EXPECT_LT(std::abs(value.toDouble()), 100.0) << text.toStdString();
        }
    }
}

} // namespace
