/*
 * Checks when the save panel marks a game for saving and what it remembers for the next panel. A
 * partly checked box does not count as saved; it becomes checked once the game is no longer short
 * or a result is picked in the combo box, but not through setResult(). The choice is kept in the
 * configuration, so each test relies on the fixture resetting the settings.
 */
#include "saveexplorer.h"
#include "faketab.h"
#include "shelltestsupport.h"

#include <appenvironment.h>
#include <configuration.h>
#include <services.h>

#include <QCheckBox>
#include <QComboBox>

using namespace shelltest;

namespace {

using SaveExplorerTest = ShellTest;

// Searches by type alone, so it relies on the panel having a single check box.
QCheckBox *box(SaveExplorer &panel)
{
    return panel.findChild<QCheckBox *>();
}

bool storedChoice()
{
    return Services::configuration()->boolValue(Configuration::gamePlaySaveGame);
}

} // namespace

TEST_F(SaveExplorerTest, PartlyCheckedUntilTheGameIsNoLongerShort)
{
    FakeTab tab(4);
    SaveExplorer panel(&tab);
    EXPECT_EQ(box(panel)->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(panel.isGameSaved());
    panel.setShortGame(true);
    EXPECT_FALSE(panel.isGameSaved());
    panel.setShortGame(false);
    EXPECT_EQ(box(panel)->checkState(), Qt::Checked);
    EXPECT_TRUE(panel.isGameSaved());
    // Clicking no longer passes through the partly checked state.
    box(panel)->click();
    EXPECT_EQ(box(panel)->checkState(), Qt::Unchecked);
    panel.setShortGame(false);
    EXPECT_EQ(box(panel)->checkState(), Qt::Unchecked) << "unchecking is never undone";
}

TEST_F(SaveExplorerTest, TheUsersResultChoiceChecksTheBoxTheProgramsProposalsDoNot)
{
    FakeTab tab(4);
    SaveExplorer panel(&tab);
    panel.setResult(WhiteWins);
    EXPECT_EQ(panel.result(), WhiteWins);
    panel.setResult(ResultUnknown);
    EXPECT_EQ(box(panel)->checkState(), Qt::PartiallyChecked);
    auto *results = panel.findChild<QComboBox *>();
    EXPECT_EQ(results->itemText(2), QStringLiteral("½-½"));
    // Changing the index stands for the user's pick, unlike setResult() above.
    results->setCurrentIndex(3);
    EXPECT_EQ(panel.result(), BlackWins);
    EXPECT_TRUE(panel.isGameSaved());
}

TEST_F(SaveExplorerTest, TheNextPanelStartsFromWhetherTheBoxWasCheckedAtAll)
{
    FakeTab tab(4);
    {
        SaveExplorer panel(&tab);
        EXPECT_TRUE(storedChoice());
        box(panel)->setCheckState(Qt::Unchecked);
    }
    // The first panel is gone by now, so the value can only come from the configuration.
    EXPECT_FALSE(storedChoice());
    {
        SaveExplorer panel(&tab);
        EXPECT_EQ(box(panel)->checkState(), Qt::Unchecked);
        // Only a partly checked box is raised by this call, not one that started unchecked.
        panel.setShortGame(false);
        EXPECT_FALSE(panel.isGameSaved());
    }
    EXPECT_FALSE(storedChoice());
}
