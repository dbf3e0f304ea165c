/*
 * Drives the play-game dialog and the rated-users dialog through their child widgets, then checks
 * what comes out: the tags and positions of the built game, the stored configuration and the saved
 * rating list. A test stores its settings and ratings before it constructs a dialog, because the
 * dialog takes its starting state from them. Accepting writes the choices back, which is why
 * several tests open a second dialog or reload a list to see what was kept. Configuration, rating
 * list, last colour and random generator live outside the dialog object, so the fixture and the
 * tests set the ones they depend on.
 */
#include "playdialog.h"
#include "playtestsupport.h"
#include "ratedplayerdialog.h"
#include "shellmessages.h"
#include "timecontrolwidget.h"

#include <bookcombobox.h>
#include <enginecombobox.h>
#include <gameboardview.h>
#include <enginelist.h>
#include <optionwidget.h>
#include <playerrating.h>
#include <services.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace playtest;
using namespace shelltest;

namespace {

class PlayDialogTest : public ShellTest
{
protected:
    // The base set-up has to run first; the lists saved here then replace what is stored. With
    // Stockfish as the sole engine, tests can expect its name in the game without choosing an
    // engine.
    void SetUp() override
    {
        ShellTest::SetUp();
        // No rated users from an earlier test.
        PlayerRatingList().save();
        EngineList engines;
        engines.append(stockfish());
        engines.save(EngineList::settingsGroup);
    }

    // Looks a widget up by its Qt object name and type, so the strings in the tests must match the
    // names given in the dialog. findChild returns null when either one differs.
    template<typename T>
    static T *child(const QObject &dialog, const char *name)
    {
        return dialog.findChild<T *>(QLatin1String(name));
    }
    // Builds a record by playing the games one by one as White against opponents rated 1600, so
    // BlackWins counts as a loss for the player. With three zeros the record has a name but no
    // games.
    static PlayerRating rated(const QString &name, int wins, int draws, int losses)
    {
        PlayerRating record(name);
        for (int i = 0; i < wins; ++i)
            record.addResult(WhiteWins, White, 1600);
        for (int i = 0; i < draws; ++i)
            record.addResult(Draw, White, 1600);
        for (int i = 0; i < losses; ++i)
            record.addResult(BlackWins, White, 1600);
        return record;
    }
};

} // namespace

TEST_F(PlayDialogTest, WithoutTimeControlTheEngineGetsHalfASecondAMove)
{
    apptest::setSetting(Configuration::gamePlayTimeControl, QStringLiteral("600+5"));
    PlayDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Play game"));
    // Unchecking the group replaces the clock with a fixed time per move: m500 is 500
    // milliseconds.
    child<QGroupBox>(dialog, "timeControlGroup")->setChecked(false);
    EXPECT_EQ(dialog.game().tag(QStringLiteral("TimeControl")), QStringLiteral("m500"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(Services::configuration()->boolValue(Configuration::gamePlayTimeEnabled));
    // The on/off choice is stored apart from the time control itself, so 600+5 is still there when
    // the clock is switched on again.
    EXPECT_EQ(Services::configuration()->textValue(Configuration::gamePlayTimeControl), QStringLiteral("600+5"));
}

TEST_F(PlayDialogTest, ExtraMinutesGoToTheUsersSideOnly)
{
    apptest::setSetting(Configuration::gamePlayTimeControl, QStringLiteral("300"));
    // Colour 1 gives the user Black, so the extra time must land in the second half of the tag.
    apptest::setSetting(Configuration::gamePlayColor, 1);
    {
        PlayDialog dialog;
        // The setting counts seconds and the spin box minutes: 300 s for the engine, 300 + 10 * 60
        // = 900 s for the user, written White first as 300:900.
        child<QSpinBox>(dialog, "humanBonusSpin")->setValue(10);
        const Game game = dialog.game();
        EXPECT_EQ(game.tag(QStringLiteral("TimeControl")), QStringLiteral("300:900"));
        EXPECT_EQ(game.tag(QStringLiteral("Human")), QStringLiteral("Black"));
        EXPECT_EQ(game.tag(QStringLiteral("White")), QStringLiteral("Stockfish"));
        EXPECT_EQ(game.tag(QStringLiteral("Black")), QStringLiteral("Player"));
        dialog.accept();
    }
    EXPECT_EQ(Services::configuration()->textValue(Configuration::gamePlayTimeControl), QStringLiteral("300:900"));
    PlayDialog again;
    // Reading 300:900 back must split it again: 300 / 60 = 5 base minutes and (900 - 300) / 60 =
    // 10 extra ones.
    EXPECT_EQ(child<QSpinBox>(again, "timeSpin")->value(), 5);
    EXPECT_EQ(child<QSpinBox>(again, "humanBonusSpin")->value(), 10);
}

TEST_F(PlayDialogTest, TheRandomColourChangesThreeTimesInFour)
{
    apptest::setSetting(Configuration::gamePlayColor, 2);
    // The last colour is the reference for the random choice. It has to stay White during the
    // whole loop, since the expectation below never switches sides.
    PlayDialog::setLastColor(White);
    PlayDialog dialog;
    // Seeded after the dialog is constructed, so that numbers drawn during construction cannot
    // shift the sequence against the twin generator.
    PlayDialog::random().seed(38);
    QRandomGenerator same(38);
    int black = 0;
    for (int i = 0; i < 400; ++i) {
        dialog.selectColor();
        // Of the draws 0 to 99, the 25 from 75 up keep White and the other 75 change to Black.
        // selectColor must take exactly one bounded(100) per call, or the two generators drift
        // apart.
        const Color expected = same.bounded(100) >= 75 ? White : Black;
        ASSERT_EQ(dialog.humanColor(), expected) << i;
        black += dialog.humanColor() == Black ? 1 : 0;
    }
    // Three quarters of 400 is 300; the bounds allow 40 either way.
    EXPECT_GT(black, 260);
    EXPECT_LT(black, 340);
}

TEST_F(PlayDialogTest, OneZerez960NumberServesPreviewAndGame)
{
    apptest::setSetting(Configuration::gamePlayStartPosition, 3);
    apptest::setSetting(Configuration::gamePlayZerez960, -1);
    PlayDialog dialog;
    // With -1 stored the dialog settles on a number itself. Calling game() again must not draw a
    // new one, or the board shown would differ from the one played.
    const Game game = dialog.game();
    EXPECT_EQ(game.tag(QStringLiteral("Variant")), QStringLiteral("Zerez960"));
    EXPECT_EQ(dialog.game().startingPosition().toFen(), game.startingPosition().toFen());
    EXPECT_EQ(dialog.findChild<GameBoardView *>()->board().toFen(), game.position().toFen());

    // Number 518 is the ordinary chess set-up, so the game must carry neither a variant tag nor a
    // special starting position.
    child<QSpinBox>(dialog, "zerez960Spin")->setValue(518);
    EXPECT_TRUE(dialog.game().tag(QStringLiteral("Variant")).isEmpty());
    EXPECT_FALSE(dialog.game().hasNonstandardPosition());
}

TEST_F(PlayDialogTest, EloTagsForTheUserAndTheEngineStrength)
{
    PlayerRatingList::save(rated(QStringLiteral("Rated"), 0, 0, 0));
    PlayerRating strong(QStringLiteral("Strong"));
    // The final number, 1850, is the rating that the tags show further down.
    strong.fromString(QStringLiteral("1800+3-1=0+1850"));
    PlayerRatingList::save(strong);
    apptest::setSetting(Configuration::gamePlayColor, 0);

    PlayDialog dialog;
    // This name is not in the rating list, and such a user starts at 1600.
    child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Newbie"));
    child<QCheckBox>(dialog, "ratedGameCheck")->setChecked(true);
    EXPECT_EQ(child<QCheckBox>(dialog, "ratedGameCheck")->text(), QStringLiteral("Rate game: rating 1600"));
    EXPECT_EQ(dialog.game().tag(QStringLiteral("WhiteElo")), QStringLiteral("1600"));
    EXPECT_TRUE(dialog.game().tag(QStringLiteral("BlackElo")).isEmpty()) << "maximum strength";

    auto *rating = child<OptionWidget>(dialog, "ratingWidget");
    ASSERT_TRUE(rating->isEnabled()) << "stockfish offers UCI_Elo";
    child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Strong"));
    // The engine takes the rating of the user named at that moment, so both sides show 1850.
    rating->setCurrentIndex(PlayDialog::MatchPlayerStrength);
    EXPECT_EQ(dialog.game().tag(QStringLiteral("BlackElo")), QStringLiteral("1850"));
    EXPECT_EQ(dialog.game().tag(QStringLiteral("WhiteElo")), QStringLiteral("1850"));

    // The custom spin box spans the engine's own range.
    const EngineOption elo = stockfish().option(QStringLiteral("UCI_Elo"));
    ASSERT_LT(elo.minimum(), elo.maximum());
    const QList<QSpinBox *> spins = rating->findChildren<QSpinBox *>();
    // constFirst needs a non-empty list, and a second spin box would make it unclear which one is
    // tested.
    ASSERT_EQ(spins.size(), 1);
    QSpinBox *custom = spins.constFirst();
    EXPECT_EQ(custom->minimum(), elo.minimum());
    EXPECT_EQ(custom->maximum(), elo.maximum());
    // Editing the number is enough to switch the choice to the custom rating. QSpinBox clamps
    // values, so 2000 has to lie within the engine's range.
    custom->setValue(2000);
    EXPECT_EQ(rating->currentIndex(), int(PlayDialog::CustomRating));
    EXPECT_EQ(dialog.game().tag(QStringLiteral("BlackElo")), QStringLiteral("2000"));
}

TEST_F(PlayDialogTest, AFinalCurrentPositionCannotBePlayed)
{
    Game stalemate;
    // Black is to move and not in check, but the queen on f7 and the king on g6 cover g8, g7 and
    // h7: stalemate.
    stalemate.setStartingBoard(Board(QStringLiteral("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")));
    PlayDialog dialog;
    dialog.setGame(stalemate);
    dialog.startFromCurrent();
    EXPECT_EQ(dialog.humanColor(), Black);
    // The answer must be queued before accept(), which brings up the message.
    ShellMessages::script({true});
    dialog.accept();
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList {QStringLiteral("Current position is final and cannot be played")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(PlayDialogTest, RatedUsersListTheirScoreAndRemovalsNeedOk)
{
    PlayerRatingList::save(rated(QStringLiteral("Alice"), 5, 3, 2));
    PlayerRatingList::save(rated(QStringLiteral("Bob"), 0, 0, 0));
    {
        RatedPlayerDialog dialog;
        QTableWidget *table = dialog.table();
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Alice"));
        EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("10"));
        // Five wins and three draws make 6.5 points out of 10, hence 65%.
        EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("65% (+5-2=3)"));
        EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("0"));
        // Without games there is no percentage to work out, so the cell stays empty.
        EXPECT_TRUE(table->item(1, 3)->text().isEmpty());
        EXPECT_TRUE(dialog.selectedName().isEmpty());
        dialog.removeUser();
        EXPECT_EQ(table->rowCount(), 2) << "no current row";
        // Bob's row goes first, so Alice is still in row 0 for the next removal.
        table->setCurrentCell(1, 0);
        EXPECT_EQ(dialog.selectedName(), QStringLiteral("Bob"));
        dialog.removeUser();
        table->setCurrentCell(0, 0);
        dialog.removeUser();
        EXPECT_EQ(table->rowCount(), 0);
        // Removals touch just the table until the dialog is accepted; rejecting leaves the saved
        // list as it was.
        dialog.reject();
    }
    PlayerRatingList kept;
    kept.restore();
    EXPECT_EQ(kept.size(), 2) << "cancelled";

    RatedPlayerDialog dialog;
    dialog.table()->setCurrentCell(0, 0);
    dialog.removeUser();
    // Selected anew, so the second removal does not depend on where the table moves its current
    // cell.
    dialog.table()->setCurrentCell(0, 0);
    dialog.removeUser();
    dialog.accept();
    EXPECT_TRUE(dialog.selectedName().isEmpty());
    PlayerRatingList left;
    left.restore();
    EXPECT_TRUE(left.isEmpty());
}

// The choices of an accepted dialog come back in the next one: the engine by its label, the
// strength choice, the book, pondering and the bound fields. Each kind of start position shows
// its own chooser; the extra time is offered only with clocks that run per game.
TEST_F(PlayDialogTest, ChoicesComeBackAndEachStartShowsItsChooser)
{
    {
        PlayDialog dialog;
        // isVisible() is true only if the parents are shown as well, so the checks below need the
        // dialog on screen.
        dialog.show();
        auto *position = child<QComboBox>(dialog, "positionCombo");
        const struct
        {
            int start;
            bool opening;
            bool zerez960;
        } starts[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}};
        for (const auto &c : starts) {
            position->setCurrentIndex(c.start);
            EXPECT_EQ(child<QComboBox>(dialog, "openingCombo")->isVisible(), c.opening) << c.start;
            EXPECT_EQ(child<QSpinBox>(dialog, "zerez960Spin")->isVisible(), c.zerez960) << c.start;
        }
        auto *timeGroup = child<QGroupBox>(dialog, "timeControlGroup");
        timeGroup->setChecked(true);
        auto *modes = child<QComboBox>(dialog, "timeModeCombo");
        QWidget *bonus = child<QWidget>(dialog, "humanBonusWidget");
        modes->setCurrentIndex(GameTimeWithIncrement);
        EXPECT_TRUE(bonus->isVisible());
        modes->setCurrentIndex(TimePerMove);
        EXPECT_FALSE(bonus->isVisible()) << "an average time per move has no extra time";
        modes->setCurrentIndex(GameTime);
        timeGroup->setChecked(false);
        EXPECT_FALSE(child<TimeControlWidget>(dialog, "timeControlWidget")->isVisible());
        EXPECT_FALSE(bonus->isVisible());
        timeGroup->setChecked(true);

        // The opening's moves, up to its end, are the game's.
        position->setCurrentIndex(2);
        child<QComboBox>(dialog, "openingCombo")->setCurrentIndex(3);
        const Game opening = dialog.game();
        EXPECT_GT(opening.plyCount(), 0);
        // The game stands at the end of the opening, so play goes on from there and not from the
        // first move.
        EXPECT_EQ(opening.current(), opening.lastMove());
        EXPECT_EQ(dialog.findChild<GameBoardView *>()->board().toFen(), opening.position().toFen()) << "the preview";

        child<QCheckBox>(dialog, "ponderingCheck")->setChecked(true);
        EXPECT_EQ(dialog.game().tag(QStringLiteral("Ponder")), QStringLiteral("1"));
        child<OptionWidget>(dialog, "ratingWidget")->setCurrentIndex(PlayDialog::MatchPlayerStrength);
        child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Carol"));
        child<QComboBox>(dialog, "colorCombo")->setCurrentIndex(1);
        EXPECT_TRUE(dialog.findChild<GameBoardView *>()->isFlipped()) << "the user's side at the bottom";
        child<BookComboBox>(dialog, "bookCombo")->setCurrentIndex(0);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    AbstractConfiguration *settings = Services::configuration();
    EXPECT_EQ(settings->textValue(Configuration::gamePlayEngine), QStringLiteral("Stockfish"));
    EXPECT_EQ(settings->intValue(Configuration::gamePlayLimit), int(PlayDialog::MatchPlayerStrength));
    EXPECT_TRUE(settings->textValue(Configuration::gamePlayBook).isEmpty()) << "no book";
    // Accepting also records the colour played, the reference for a later random choice.
    EXPECT_EQ(PlayDialog::lastColor(), Black);

    PlayDialog again;
    EXPECT_EQ(child<QLineEdit>(again, "nameEdit")->text(), QStringLiteral("Carol"));
    EXPECT_TRUE(child<QCheckBox>(again, "ponderingCheck")->isChecked());
    EXPECT_EQ(child<OptionWidget>(again, "ratingWidget")->currentIndex(), int(PlayDialog::MatchPlayerStrength));
    EXPECT_EQ(child<BookComboBox>(again, "bookCombo")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(again, "positionCombo")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(again, "openingCombo")->currentIndex(), 3);
    EXPECT_EQ(child<QComboBox>(again, "colorCombo")->currentIndex(), 1);
    EXPECT_EQ(again.engineData().label(), QStringLiteral("Stockfish"));
    EXPECT_EQ(again.game().tag(QStringLiteral("White")), QStringLiteral("Stockfish"));
}

// The "..." button picks the user's name from the rated users.
TEST_F(PlayDialogTest, TheNameComesFromTheRatedUsers)
{
    PlayerRatingList::save(rated(QStringLiteral("Alice"), 1, 0, 0));
    PlayDialog dialog;
    // Queued before the click because the click opens a modal dialog and blocks; the timer then
    // fires inside that dialog's event loop.
    QTimer::singleShot(0, [] {
        auto *users = qobject_cast<RatedPlayerDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(users, nullptr);
        users->table()->setCurrentCell(0, 0);
        users->accept();
    });
    child<QToolButton>(dialog, "showUsersButton")->click();
    EXPECT_EQ(child<QLineEdit>(dialog, "nameEdit")->text(), QStringLiteral("Alice"));
    EXPECT_TRUE(child<QCheckBox>(dialog, "ratedGameCheck")->text().startsWith(QStringLiteral("Rate game: rating ")));
    // One win against a 1600 opponent has moved Alice off the starting value, so the label must
    // follow the picked name.
    EXPECT_NE(child<QCheckBox>(dialog, "ratedGameCheck")->text(), QStringLiteral("Rate game: rating 1600")) << "Alice's own";
}
