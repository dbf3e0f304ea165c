// Pictures of the play tab, its panels and dialogs, for a look by eye: written to the folder named
// by TQP_SCREENSHOT_DIR (under Xvfb for real fonts), else to a temporary folder.
#include "clockexplorer.h"
#include "coachexplorer.h"
#include "forfeitdialog.h"
#include "playdialog.h"
#include "playtestsupport.h"
#include "ratedplayerdialog.h"
#include "saveexplorer.h"
#include "timecontrolwidget.h"

#include <enginelist.h>
#include <playerrating.h>

#include <QPixmap>

using namespace playtest;
using namespace shelltest;

namespace {

// Renders the dialogs and a play tab with a running game into PNG files. The test checks that each
// picture could be grabbed and written, not what it looks like. Engine and rating settings are
// stored first, so they are in place when the widgets are built, and the tab is brought to a
// settled position before its picture is taken.
class PlayPicturesTest : public ShellTest
{
protected:
    bool save(QWidget &widget, const QString &name)
    {
        widget.show();
        // Runs the event loop for a moment so that layout and pending updates are done before the
        // grab.
        QTest::qWait(50);
        const QString folder = qEnvironmentVariableIsSet("TQP_SCREENSHOT_DIR") ? qEnvironmentVariable("TQP_SCREENSHOT_DIR")
                                                                               : path(QStringLiteral("pictures"));
        // Creates missing parent folders as well and accepts a folder that already exists.
        QDir().mkpath(folder);
        const QPixmap picture = widget.grab();
        return !picture.isNull() && picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

} // namespace

TEST_F(PlayPicturesTest, DialogsAndTheTab)
{
    EngineList engines;
    engines.append(stockfish());
    engines.save(EngineList::settingsGroup);
    PlayerRating alice(QStringLiteral("Alice"));
    alice.fromString(QStringLiteral("1700+5-2=3+1712"));
    PlayerRatingList::save(alice);

    PlayDialog dialog;
    EXPECT_TRUE(save(dialog, QStringLiteral("playdialog")));
    RatedPlayerDialog users;
    EXPECT_TRUE(save(users, QStringLiteral("ratedusers")));
    ForfeitDialog forfeit;
    EXPECT_TRUE(save(forfeit, QStringLiteral("forfeit")));
    TimeControlWidget editor;
    EXPECT_TRUE(save(editor, QStringLiteral("timecontrol")));

    apptest::setSetting(Configuration::gamePlayBook, QString());
    PlayZerezTab tab;
    tab.resize(1000, 640);
    tab.show();
    Game game = setup(White, QStringLiteral("300+2"));
    ASSERT_TRUE(tab.start(game, stockfish()));
    // The action is a toggle, so it is triggered only when the panel is missing; otherwise it
    // would close it.
    if (!tab.coachPanel())
        tab.handleAction(Action(ActionKey::ToggleCoach));
    ASSERT_NE(tab.coachPanel(), nullptr);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->engine()->state() >= Engine::Ready; }));
    emit tab.boardView()->moveMade(tab.game().position().parseMove(QStringLiteral("f3")), Qt::NoModifier);
    // Two plies are the user's f3 and the engine's reply. Waiting for the animation too keeps a
    // piece from being caught between squares.
    ASSERT_TRUE(waitFor([&] { return tab.game().plyCount() == 2 && !tab.boardView()->isAnimated(); }));
    // Set by hand, so the picture does not depend on what the coach makes of f3.
    tab.coachPanel()->coach()->setMessage(CoachBlunder);
    EXPECT_TRUE(save(tab, QStringLiteral("playtab")));
}
