/*
 * Drives a GameBoardView with synthetic mouse, wheel and modifier input and checks what it
 * reports: moves made, questions for merits and threats, steps through the game. The fixture puts
 * the view on the starting position and records moveMade; the view only reports a move, so its
 * position stays until a test sets another. Suggestions come from merits, which a test either
 * hands in itself or lets a helper process deliver. Settings and the preset answer to the
 * promotion question outlive a test and are put back in TearDown. The dialog itself is tested
 * without the fixture, so that its real buttons and keys decide.
 */
#include "boardtestsupport.h"

#include <gameboardview.h>
#include <promotiondialog.h>

#include <appenvironment.h>
#include <configuration.h>
#include <helperprocess.h>

#include <QSignalSpy>
#include <QTimer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <piecethemecache.h>

#include <functional>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// The standard position, which the model builds once its tables exist.
const Board &start()
{
    return Board::p_standardBoard;
}

// Takes only the two squares, with no position behind them, so a test can name a move to compare
// with the one the view reports.
Move coordinate(const char *text)
{
    return Move::fromAlgebraic(QString::fromLatin1(text));
}

// Merits as the helper lists them for the starting position, best first.
MeritList startMerits()
{
    // Parsed on the starting position, so the moves fit that board alone. e4 and d4 share the top
    // merit; on g1 there are two candidates, Nf3 with 3 and Nh3 with 1, which the cycling and the
    // quality marks rely on.
    MeritList merits;
    for (const auto &[san, merit] : {std::pair {"e4", 4}, {"d4", 4}, {"Nf3", 3}, {"e3", 3}, {"Nh3", 1}, {"f3", 0}})
        merits.addEvaluation({start().parseMove(QString::fromLatin1(san)), Move(), Merit(merit)});
    return merits;
}

// Members carry the state between a test body and the promotion question: a test sets
// promotionAnswer before it moves the pawn and reads promotionQuestions afterwards.
class GameBoardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        prepare(view);
        view.setBoard(start());
        // Replaces the dialog by a function, since a real one would wait for a user. The function
        // captures this fixture, so it must not outlive it.
        PromotionDialog::setAnswer([this](Color color) {
            ++promotionQuestions;
            EXPECT_EQ(color, askedColor);
            return promotionAnswer;
        });
    }
    void TearDown() override
    {
        // Without this the next test, or a dialog test outside the fixture, would call a function
        // whose fixture is gone.
        PromotionDialog::setAnswer(nullptr);
        apptest::resetSettings();
    }
    // Both features share the scale: 0 turns them off, 1 allows them in database mode but not in
    // play mode, 2 allows them in play mode. The tests here never call configure() afterwards, so
    // the change has to reach the view by itself.
    void guessing(int setting)
    {
        apptest::setSetting(Configuration::boardGuessMove, setting);
        apptest::setSetting(Configuration::boardShowMoveQuality, setting);
    }
    // The pointer comes to rest on the square from outside the board.
    void hover(const char *name)
    {
        // Starting from the margin makes the second move enter the square anew, even if the
        // pointer already rested there; otherwise no new suggestion need appear.
        move(view, QPoint(view.width() - 2, 2), Qt::NoButton);
        move(view, centre(view, square(name)), Qt::NoButton);
    }
    QList<Move> movesMade() const
    {
        QList<Move> moves;
        for (const QList<QVariant> &arguments : made)
            moves.append(arguments.at(0).value<Move>());
        return moves;
    }

    GameBoardView view;
    // Declared after the view, because members are built in this order and the spy connects to the
    // finished view.
    QSignalSpy made {&view, &GameBoardView::moveMade};
    PieceType promotionAnswer = Queen;
    Color askedColor = White;
    int promotionQuestions = 0;
};

} // namespace

TEST_F(GameBoardTest, DragPlaysOneMove)
{
    drag(view, centre(view, square("e2")), centre(view, square("e4")));
    ASSERT_EQ(made.count(), 1);
    EXPECT_EQ(movesMade().at(0), coordinate("e2e4"));
    EXPECT_EQ(made.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::NoModifier);
    EXPECT_EQ(view.board().pieceAt(square("e2")), WhitePawn) << "the tab plays the move, not the view";
    // Illegal targets and pieces of the side not to move give nothing.
    drag(view, centre(view, square("e2")), centre(view, square("e5")));
    drag(view, centre(view, square("e7")), centre(view, square("e5")));
    drag(view, centre(view, square("g1")), QPoint(view.width() - 2, 100));
    EXPECT_EQ(made.count(), 1);
}

TEST_F(GameBoardTest, ClickClickWithoutGuessing)
{
    guessing(0);
    click(view, centre(view, square("e4")));
    EXPECT_TRUE(view.highlightedSquares().isEmpty()) << "an empty square is not picked";
    click(view, centre(view, square("g1")));
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("g1")}));
    click(view, centre(view, square("f3")));
    EXPECT_EQ(movesMade(), QList<Move>({coordinate("g1f3")}));
    EXPECT_TRUE(view.highlightedSquares().isEmpty());
    // An illegal second click drops the selection without a move.
    click(view, centre(view, square("b1")));
    click(view, centre(view, square("b4")));
    EXPECT_EQ(made.count(), 1);
    EXPECT_TRUE(view.highlightedSquares().isEmpty());
    click(view, centre(view, square("e2")), Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(view.highlightedSquares().isEmpty()) << "Alt clicks are ignored";
}

TEST_F(GameBoardTest, ClickClickWithTheDefaultGuessing)
{
    // The default setting guesses in every tab; without merits (no helper, or no answer yet)
    // a piece and its target still make the move, in a database and in a play tab.
    for (const InteractiveBoardView::Mode mode : {InteractiveBoardView::DatabaseMode, InteractiveBoardView::PlayMode}) {
        view.setCurrentMode(mode);
        view.setBoard(start());
        made.clear();
        ASSERT_TRUE(view.isSuggestionEnabled(GameBoardView::Guessing));
        // Hovering brings no merits here, as nothing answers for them, so the click on g1 must
        // fall back to picking the piece.
        hover("g1");
        click(view, centre(view, square("g1")));
        hover("f3");
        EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("g1")}));
        click(view, centre(view, square("f3")));
        EXPECT_EQ(movesMade(), QList<Move>({coordinate("g1f3")})) << int(mode);
        // Clicking the picked piece again puts it down.
        hover("b1");
        click(view, centre(view, square("b1")));
        click(view, centre(view, square("b1")));
        EXPECT_TRUE(view.highlightedSquares().isEmpty());
        // c3 is a legal target from b1, so a pick that had survived the second click would add a
        // move here.
        click(view, centre(view, square("c3")));
        EXPECT_EQ(made.count(), 1);
        // A new position drops a pick.
        click(view, centre(view, square("d2")));
        // After a move by each side White is to move again and d2-d4 is still legal; only the
        // dropped pick keeps the click on d4 from playing it.
        view.setBoard(start().after(coordinate("g1f3")).after(coordinate("g8f6")));
        click(view, centre(view, square("d4")));
        EXPECT_EQ(made.count(), 1);
    }
}

TEST_F(GameBoardTest, GuessingFollowsTheSettingAndTheMode)
{
    const struct
    {
        int setting;
        InteractiveBoardView::Mode mode;
        bool enabled;
    } cases[] = {{0, InteractiveBoardView::DatabaseMode, false}, {1, InteractiveBoardView::DatabaseMode, true},
        {1, InteractiveBoardView::PlayMode, false}, {2, InteractiveBoardView::PlayMode, true}};
    for (const auto &c : cases) {
        guessing(c.setting);
        view.setCurrentMode(c.mode);
        EXPECT_EQ(view.isSuggestionEnabled(GameBoardView::Guessing), c.enabled) << c.setting << " " << int(c.mode);
        EXPECT_EQ(view.isSuggestionEnabled(GameBoardView::MoveQuality), c.enabled);
    }
    // A lock overrides setting and mode: the last case left setting 2 in play mode, where guessing
    // was on.
    view.setLocked(true);
    EXPECT_FALSE(view.isSuggestionEnabled(GameBoardView::Guessing));
    view.setLocked(false);
    // With guessing off in a play tab, clicks pick pieces.
    guessing(1);
    click(view, centre(view, square("e2")));
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("e2")}));
}

TEST_F(GameBoardTest, SuggestionsFromTheHelpersMerits)
{
    QSignalSpy asked(&view, &GameBoardView::meritsRequested);
    hover("e2");
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<Board>().toFen(), start().toFen());
    hover("d2");
    EXPECT_EQ(asked.count(), 1) << "the question runs already";

    // An answer for another position is dropped.
    view.setMerits(start().after(start().parseMove(QStringLiteral("e4"))), startMerits());
    EXPECT_TRUE(view.merits().isEmpty());
    // The pointer still rests on d2, so the arriving merits show a suggestion at once, without
    // another mouse move.
    view.setMerits(start(), startMerits());
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("d2"), square("d4")}));
    // Two listed moves start on e2; e4 with merit 4 comes before e3 with 3.
    hover("e2");
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("e2"), square("e4")}));

    // A click on the suggested target plays the suggestion.
    click(view, centre(view, square("e4")));
    EXPECT_EQ(movesMade(), QList<Move>({coordinate("e2e4")}));
    EXPECT_TRUE(view.highlightedSquares().isEmpty());

    // The suggested piece to a third square it reaches.
    hover("e2");
    click(view, centre(view, square("e3")));
    EXPECT_EQ(movesMade().last(), coordinate("e2e3"));
    // A click on a piece picks it, suggested or not: g1 is suggested to f3, the knight goes to h3.
    hover("g1");
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("g1"), square("f3")}));
    click(view, centre(view, square("g1")));
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("g1")}));
    hover("h3");
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("g1")})) << "the pick stays while the pointer moves";
    click(view, centre(view, square("h3")));
    EXPECT_EQ(movesMade().last(), coordinate("g1h3"));
    // A click elsewhere clears the suggestion without a move.
    hover("g1");
    click(view, centre(view, square("a6")));
    EXPECT_EQ(made.count(), 3);

    // The engine's best move comes first when it touches the square.
    view.setBestMove(coordinate("g1h3"));
    hover("h3");
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("g1"), square("h3")}));
}

TEST_F(GameBoardTest, ShiftAndRightClicksCycleThroughSuggestions)
{
    // Play mode matters for the right click below, which in database mode would draw a mark
    // instead.
    view.setCurrentMode(InteractiveBoardView::PlayMode);
    view.setMerits(start(), startMerits());
    hover("g1");
    EXPECT_EQ(view.suggestion(), coordinate("g1f3"));
    // Only Nf3 and Nh3 touch g1, so the second press is already back at the first. The view gets
    // the modifier by a direct call, not by a key event.
    view.modifierPressed(Qt::ShiftModifier);
    EXPECT_EQ(view.suggestion(), coordinate("g1h3"));
    view.modifierPressed(Qt::ShiftModifier);
    EXPECT_EQ(view.suggestion(), coordinate("g1f3")) << "wrapping to the first";
    view.modifierPressed(Qt::ControlModifier);
    EXPECT_EQ(view.suggestion(), coordinate("g1f3"));

    // A right click on g1 while g1-f3 shows moves on to the next move touching g1.
    click(view, centre(view, square("g1")), Qt::RightButton);
    EXPECT_EQ(view.highlightedSquares(), QList<Square>({square("g1"), square("h3")}));
    EXPECT_EQ(made.count(), 0);
}

TEST_F(GameBoardTest, PromotionAsksForThePiece)
{
    guessing(0);
    const Board promotion(QStringLiteral("8/4P3/8/8/8/8/k7/4K3 w - - 0 1"));
    view.setBoard(promotion);
    promotionAnswer = Knight;
    drag(view, centre(view, square("e7")), centre(view, square("e8")));
    ASSERT_EQ(made.count(), 1);
    EXPECT_EQ(movesMade().at(0).promotedPiece(), Knight);
    EXPECT_EQ(promotionQuestions, 1);

    // Cancelled: nothing, by drop or by click.
    promotionAnswer = NoPieceType;
    drag(view, centre(view, square("e7")), centre(view, square("e8")));
    click(view, centre(view, square("e7")));
    click(view, centre(view, square("e8")));
    EXPECT_EQ(made.count(), 1);
    // One answered question plus two cancelled ones, by drop and by click: a cancelled promotion
    // is asked again at the next attempt.
    EXPECT_EQ(promotionQuestions, 3);
}

TEST(PromotionDialog, ButtonsAndLettersChooseEscapeCancels)
{
    // One dialog serves all cases, so each selectPiece() call must start without the choice left
    // by the one before.
    PromotionDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Promote to"));
    const struct
    {
        Color color;
        // What the user does while the dialog is open. Letters work with the modifiers tried here
        // and also when a button, not the dialog, receives the key.
        std::function<void()> answer;
        PieceType expected;
    } cases[] = {
        {Black, [&dialog] { dialog.findChild<QPushButton *>(QStringLiteral("rookButton"))->click(); }, Rook},
        {White, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); }, NoPieceType},
        {White, [&dialog] { dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click(); }, NoPieceType},
        {White, [&dialog] { dialog.close(); }, NoPieceType},
        {White, [&dialog] { QTest::keyClick(&dialog, Qt::Key_N); }, Knight},
        {Black, [&dialog] { QTest::keyClick(&dialog, Qt::Key_N, Qt::ShiftModifier); }, Knight},
        {White, [&dialog] { QTest::keyClick(&dialog, Qt::Key_N, Qt::ControlModifier); }, Knight},
        {White, [&dialog] { QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier); }, Knight},
        {White, [&dialog] { QTest::keyClick(&dialog, Qt::Key_N, Qt::MetaModifier); }, Knight},
        {Black, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Q); }, Queen},
        {White, [&dialog] { QTest::keyClick(dialog.findChild<QPushButton *>(QStringLiteral("queenButton")), Qt::Key_B); }, Bishop},
        // Another letter does nothing; Escape then cancels.
        {White, [&dialog] { QTest::keyClick(&dialog, Qt::Key_K); QTest::keyClick(&dialog, Qt::Key_Escape); }, NoPieceType},
    };
    for (const auto &c : cases) {
        // Queued before the call because selectPiece() returns only after an answer; the timer
        // fires inside the dialog's event loop.
        QTimer::singleShot(0, &dialog, c.answer);
        EXPECT_EQ(dialog.selectPiece(c.color), c.expected) << int(c.color) << ' ' << int(c.expected);
    }
}

TEST(PromotionDialog, ShowsThePiecesOfTheSideToMove)
{
    PieceThemeCache cache;
    PromotionDialog dialog;
    const char *names[] = {"queenButton", "rookButton", "bishopButton", "knightButton"};
    const PieceType types[] = {Queen, Rook, Bishop, Knight};
    const auto image = [](const QPixmap &pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); };
    for (Color color : {White, Black}) {
        dialog.showPieces(color);
        for (int i = 0; i < 4; ++i) {
            auto *button = dialog.findChild<QPushButton *>(QLatin1String(names[i]));
            EXPECT_EQ(image(button->icon().pixmap(QSize(60, 60))),
                      image(cache.pixmap(Pieces::pieceOfColor(types[i], color), 60, 1.0)))
                << names[i] << ' ' << int(color);
        }
    }
}

TEST_F(GameBoardTest, WheelStepsThroughTheGame)
{
    // The view reads time through this variable, so pauses are made by adding to it and the test
    // never has to wait.
    qint64 now = 10000;
    view.setClock([&now] { return now; });
    QSignalSpy steps(&view, &GameBoardView::moveBy);
    const auto wheel = [this](QPoint delta, Qt::KeyboardModifiers modifiers = {}, QPoint at = QPoint()) {
        const QPointF point = at.isNull() ? QPointF(centre(view, square("d4"))) : QPointF(at);
        QWheelEvent event(point, view.mapToGlobal(point), QPoint(), delta, Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        // Cleared first, so that a true result shows the event was taken during delivery; a
        // refused one is left for the parent.
        event.setAccepted(false);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    };
    const auto taken = [&steps] {
        QList<int> plies;
        for (const QList<QVariant> &arguments : steps)
            plies.append(arguments.at(0).toInt());
        steps.clear();
        return plies;
    };

    for (int notch = 0; notch < 4; ++notch) {
        EXPECT_TRUE(wheel(QPoint(0, -120)));
        now += 30;
    }
    EXPECT_EQ(taken(), QList<int>({1, 1, 1, 1}));

    // Small deltas add up within half a second.
    now += 1000;
    // The pause cuts off anything left from the notches. Then -30 twice, 100 ms apart, sums to
    // -60, enough for one step forward.
    wheel(QPoint(0, -30));
    now += 100;
    wheel(QPoint(0, -30));
    EXPECT_EQ(taken(), QList<int>({1}));
    // ... but not across a pause, nor across a change of direction.
    now += 1000;
    // The first -30 is forgotten after 600 ms, and the 40 upwards cannot join the second -30, so
    // neither sum reaches a step.
    wheel(QPoint(0, -30));
    now += 600;
    wheel(QPoint(0, -30));
    now += 100;
    wheel(QPoint(0, 40));
    EXPECT_EQ(taken(), QList<int>());

    // Turning the wheel up goes back, so 120 gives -1. Control makes a notch count 10 plies and
    // Alt 1000, while the direction keeps its meaning.
    now += 1000;
    wheel(QPoint(0, 120));
    now += 1000;
    wheel(QPoint(0, -120), Qt::ControlModifier);
    now += 1000;
    wheel(QPoint(0, 120), Qt::AltModifier);
    EXPECT_EQ(taken(), QList<int>({-1, 10, -1000}));

    // Horizontal scrolls, tiny deltas and the strip at the right edge go to the parent.
    EXPECT_FALSE(wheel(QPoint(-120, 40)));
    EXPECT_FALSE(wheel(QPoint(0, 1)));
    EXPECT_FALSE(wheel(QPoint(0, -120), {}, QPoint(view.width() - 5, 100)));
    EXPECT_TRUE(wheel(QPoint(0, -120), {}, QPoint(view.width() - 15, 100)));
    EXPECT_EQ(taken(), QList<int>({1}));
}

TEST_F(GameBoardTest, ThreatIsShownForTheOpponent)
{
    QSignalSpy asked(&view, &GameBoardView::threatRequested);
    view.showThreat();
    ASSERT_EQ(asked.count(), 1);
    const Board question = asked.at(0).at(0).value<Board>();
    EXPECT_EQ(question.sideToMove(), Black);
    // getKey() does not tell the sides to move apart, so the answer below for White would match by
    // key alone; the side has to be compared too.
    EXPECT_EQ(question.getKey(), start().getKey());

    view.setThreat(start(), coordinate("e7e5"));
    EXPECT_FALSE(view.isAnimated()) << "an answer for White to move is not the threat";
    view.setThreat(question, Move());
    EXPECT_FALSE(view.isAnimated());
    view.setThreat(question, coordinate("e7e5"));
    EXPECT_TRUE(view.isAnimated());
    // A shown move takes 300 ms per square at normal speed, and e7-e5 spans two.
    EXPECT_EQ(view.animationDuration(), 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isAnimated(); }, 3000));
    EXPECT_EQ(view.board().toFen(), start().toFen()) << "a shown move changes nothing";
}

TEST_F(GameBoardTest, TheHelperProcessAnswersSuggestionsAndTheThreat)
{
    // Started before the first hover and alive until the test ends, since both questions below go
    // to it.
    const apptest::HelperProcess helper;

    // 1.e4 e5 2.Bc4 Nc6 3.Qh5, Black to move: White threatens Qxf7 mate.
    const Board position(QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3"));
    view.setBoard(position);
    hover("g7");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.merits().isEmpty(); }, 60000));
    EXPECT_TRUE(view.highlightedSquares().contains(square("g7"))) << "the suggestion for the hovered pawn";
    EXPECT_FALSE(view.merits().meritsFor(square("d8")).isEmpty()) << "marks for a dragged queen";

    view.showThreat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isAnimated(); }, 60000));
    EXPECT_EQ(view.board().toFen(), position.toFen());
}

TEST_F(GameBoardTest, QualityMarksOnTheTargetsOfADraggedPiece)
{
    view.setMerits(start(), startMerits());
    const QPoint from = centre(view, square("g1"));
    press(view, Qt::LeftButton, from);
    // 20 pixels turn the press into a drag; the marks are for the dragged piece, so the picture is
    // taken before the release.
    move(view, from + QPoint(20, 0), Qt::LeftButton);
    ASSERT_TRUE(view.isDragging());
    const QImage image = paint(view);
    release(view, Qt::LeftButton, from + QPoint(20, 0));
    // f3 gets a translucent green disc (class 3), h3 an orange one (class 1); no mark elsewhere.
    const QRgb f3 = pixelAt(image, centre(view, square("f3")));
    const QRgb h3 = pixelAt(image, centre(view, square("h3")));
    // The discs are translucent, so the light square mixes in and only the differences between
    // channels are compared. e3 must keep its exact colour.
    EXPECT_GT(qGreen(f3), qRed(f3) + 20);
    EXPECT_GT(qRed(h3), qBlue(h3) + 60);
    EXPECT_GT(qGreen(h3), qBlue(h3) + 20);
    EXPECT_EQ(pixelAt(image, centre(view, square("e3"))), DarkSquareColor);
    // The disc is a disc: a square's corner stays clear.
    EXPECT_EQ(pixelAt(image, view.squareRect(square("f3")).topLeft() + QPoint(2, 2)), LightSquareColor);
}

TEST_F(GameBoardTest, PendingTurnsTheBackgroundRed)
{
    view.setPending(true);
    EXPECT_TRUE(view.autoFillBackground());
    EXPECT_EQ(view.palette().color(QPalette::Window), QColor(0xaf, 0x00, 0x00));
    // Three pixels from the right edge lies beside the board, so the red is seen as painted, not
    // merely set in the palette.
    EXPECT_EQ(paint(view, 1.0, false).pixel(view.width() - 3, view.height() / 2), qRgb(0xaf, 0, 0));
    view.setPending(false);
    EXPECT_FALSE(view.autoFillBackground());
}

