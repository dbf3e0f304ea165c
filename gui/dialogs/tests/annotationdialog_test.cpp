/*
 * Operates the dialog through its named child widgets and compares what configuration() returns,
 * or what accept() writes to the settings. The widgets depend on each other: the mode decides
 * which editor page is current and whether the inaccuracies box is enabled, and the moves combo
 * decides whether the typed range counts. Defaults are part of what is checked, so the fixture
 * resets the settings before each test.
 */
#include "annotationdialog.h"

#include <appenvironment.h>
#include <configuration.h>
#include <services.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

template<class T>
T *child(AnnotationDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

// Switches the dialog to fixed depth as a side effect, so callers change the mode just by asking
// for the editor. currentWidget() is read after the switch because the stack shows another page
// before it; the result is null if that page is not a spin box.
QSpinBox *depthSpin(AnnotationDialog &dialog)
{
    auto *editors = dialog.findChild<QStackedWidget *>();
    child<QComboBox>(dialog, "timeWidget")->setCurrentIndex(AnnotationDialog::FixedDepth);
    return qobject_cast<QSpinBox *>(editors->currentWidget());
}

class AnnotationDialogTest : public testing::Test
{
protected:
    // Needed because accept() stores values such as depth 22, which would otherwise become the
    // starting values of a later test.
    void SetUp() override { apptest::resetSettings(); }
};

} // namespace

TEST_F(AnnotationDialogTest, DefaultsAreABlunderCheckOfAllMovesOfBothSides)
{
    AnnotationDialog dialog;
    // Children of a hidden window report isVisible() as false, so without this the check on
    // movesEdit would prove nothing.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Analyze games"));
    EXPECT_EQ(child<QComboBox>(dialog, "timeWidget")->currentText(), QStringLiteral("Blunder check"));
    EXPECT_FALSE(child<QCheckBox>(dialog, "inaccuraciesCheck")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, "colorCombo")->currentText(), QStringLiteral("Both sides"));
    EXPECT_EQ(child<QComboBox>(dialog, "movesCombo")->currentText(), QStringLiteral("All"));
    EXPECT_FALSE(child<QLineEdit>(dialog, "movesEdit")->isVisible());
    EXPECT_EQ(child<QLineEdit>(dialog, "movesEdit")->text(), QStringLiteral("15-200"));

    const AnnotatorConfiguration configuration = dialog.configuration();
    EXPECT_EQ(configuration.color(), NoColor);
    // With "All" chosen the range is 0 to 10000, and the "15-200" waiting in the hidden edit is
    // ignored.
    EXPECT_EQ(configuration.startMove(), 0);
    EXPECT_EQ(configuration.endMove(), 10000);
    EXPECT_EQ(configuration.timePerMove(), 250);
    EXPECT_FALSE(configuration.isFixedDepth());
    // Checked but meaningless in a blunder check.
    EXPECT_TRUE(child<QCheckBox>(dialog, "inaccuraciesCheck")->isChecked());
    EXPECT_FALSE(configuration.showInaccuracies());
}

TEST_F(AnnotationDialogTest, InaccuraciesBoxAndTimeFollowTheMode)
{
    AnnotationDialog dialog;
    auto *mode = child<QComboBox>(dialog, "timeWidget");
    auto *inaccuracies = child<QCheckBox>(dialog, "inaccuraciesCheck");
    // Fixed depth counts as enabled here only because its depth starts at 15; the steps further
    // down show that the depth matters too.
    const struct
    {
        int mode;
        bool enabled;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
    for (const auto &c : cases) {
        mode->setCurrentIndex(c.mode);
        EXPECT_EQ(inaccuracies->isEnabled(), c.enabled) << c.mode;
    }

    mode->setCurrentIndex(AnnotationDialog::TimePerMove);
    EXPECT_EQ(dialog.configuration().timePerMove(), 5000);
    EXPECT_TRUE(dialog.configuration().showInaccuracies());
    mode->setCurrentIndex(AnnotationDialog::TimePerGame);
    EXPECT_EQ(dialog.configuration().timePerGame(), 5 * 60000);

    QSpinBox *depth = depthSpin(dialog);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->value(), 15);
    EXPECT_TRUE(inaccuracies->isEnabled());
    EXPECT_EQ(dialog.configuration().depth(), 15);
    // 15 is the lowest depth that enables the box: 14 disables it and going back to 15 enables it
    // again.
    depth->setValue(14);
    EXPECT_FALSE(inaccuracies->isEnabled());
    // The box's state counts, not whether it can be changed.
    EXPECT_TRUE(dialog.configuration().showInaccuracies());
    depth->setValue(15);
    EXPECT_TRUE(inaccuracies->isEnabled());
}

TEST_F(AnnotationDialogTest, RangesAreNormalisedWhenLeftAndReadLeniently)
{
    // A missing or unusable end becomes 10000 and a missing start 0. An end before the start is
    // dropped, so "15-10" reads as "15-". 4294967296 is 2 to the 32nd, too large for an int, and
    // must leave the edit empty like "abc" instead of wrapping around.
    const struct
    {
        const char *typed;
        const char *normalized;
        int first;
        int last;
    } cases[] = {
        {"15", "15-", 15, 10000},
        {"15-10", "15-", 15, 10000},
        {"20\u201340", "20-40", 20, 40},
        {"20 : 40", "20-40", 20, 40},
        {"-20", "0-20", 0, 20},
        {"abc", "", 0, 10000},
        {"4294967296", "", 0, 10000},
        {" 7 - 9 ", "7-9", 7, 9},
    };
    AnnotationDialog dialog;
    dialog.show();
    child<QComboBox>(dialog, "movesCombo")->setCurrentIndex(1);
    auto *edit = child<QLineEdit>(dialog, "movesEdit");
    EXPECT_TRUE(edit->isVisible());
    // Focus can be demanded only if the window system made the dialog active, which a test run
    // cannot count on.
    EXPECT_TRUE(edit->hasFocus() || !dialog.isActiveWindow());
    for (const auto &c : cases) {
        edit->setText(QString::fromUtf8(c.typed));
        // setText() does not emit this signal, which normally comes with Return or loss of focus,
        // so the normalising is triggered by hand.
        emit edit->editingFinished();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.normalized)) << c.typed;
        const AnnotatorConfiguration configuration = dialog.configuration();
        EXPECT_EQ(configuration.startMove(), c.first) << c.typed;
        EXPECT_EQ(configuration.endMove(), c.last) << c.typed;
    }
}

TEST_F(AnnotationDialogTest, ScopesWithoutASelectionAndSettingsWrittenOnOk)
{
    AnnotationDialog dialog;
    dialog.hideScope(AnnotationDialog::SelectedGames);
    auto *scopes = child<QComboBox>(dialog, "scopeCombo");
    // With one scope hidden the second row is the filtered games, and scope() has to report that
    // scope for it.
    ASSERT_EQ(scopes->count(), 2);
    EXPECT_EQ(scopes->itemText(0), QStringLiteral("Current game"));
    EXPECT_EQ(scopes->itemText(1), QStringLiteral("All games in filter"));
    EXPECT_EQ(dialog.scope(), AnnotationDialog::CurrentGame);
    scopes->setCurrentIndex(1);
    EXPECT_EQ(dialog.scope(), AnnotationDialog::FilteredGames);

    child<QComboBox>(dialog, "colorCombo")->setCurrentIndex(0);
    child<QCheckBox>(dialog, "storeAllCheck")->setChecked(true);
    depthSpin(dialog)->setValue(22);
    Configuration *configuration = Services::configuration();
    // Still the old depth although the spin box shows 22: edits reach the settings only through
    // accept().
    EXPECT_EQ(configuration->intValue(Configuration::analysisDepth), 15);
    dialog.accept();
    EXPECT_EQ(configuration->intValue(Configuration::analysisTimeMode), 3);
    EXPECT_EQ(configuration->intValue(Configuration::analysisDepth), 22);
    EXPECT_EQ(configuration->intValue(Configuration::analysisColor), 0);
    EXPECT_TRUE(configuration->boolValue(Configuration::analysisStoreAll));
}
