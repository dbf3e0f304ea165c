/*
 * Drives a real PreferencesDialog through its named child widgets and checks what reaches the
 * settings. Most tests change a control, press OK, Apply or Cancel, and compare Configuration, in
 * places also the settings file, with the expected value. The table from bindings serves both the
 * OK test and the Cancel and Apply test, so a plain setting needs just one row to be covered by
 * both. Colour choice, memory size, engine options, Bluetooth and the shortcut map are replaced
 * through process-wide hooks, which must be put back before the next test; scope guards, pickColor
 * and TearDown do that.
 */
#include "preferencesdialog.h"

#include <analysiscache.h>
#include <appenvironment.h>
#include <colorlist.h>
#include <dialogrunners.h>
#include <eboarddiscovery.h>
#include <eboardplatform.h>
#include <eboardtestsupport.h>
#include <enginelistwidget.h>
#include <configuration.h>
#include <enginelist.h>
#include <gameboardview.h>
#include <messagescript.h>
#include <os.h>
#include <palette.h>
#include <pathedit.h>
#include <paths.h>
#include <piecetheme.h>
#include <services.h>
#include <shellmessages.h>
#include <shortcutmap.h>
#include <shortcuttablewidget.h>
#include <webpage.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <qstringprinter.h>

#include <functional>

namespace {

// Looks a widget up by object name and type, where a base class of the real widget also matches,
// as QListWidget does for the engine list. A missing widget gives null after a failure that prints
// the name, so renaming a control in the dialog shows up here first.
template<class T>
T *child(PreferencesDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The box is found by type alone, so this relies on the dialog's button box being the first one in
// its object tree. The buttons work without showing the dialog, because click() needs an enabled
// button but not a visible one.
QPushButton *preferencesButton(PreferencesDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

// One control changed away from its default, and what its key then holds.
struct Binding
{
    // Object name of the control, used by the rows mostly as a label in failure messages; change
    // does its own lookup.
    const char *name;
    std::function<void(PreferencesDialog &)> change;
    int key;
    // The value expected under the key, which need not be the control's own: the animation slider
    // at 10 is stored as 0, and the last board theme as an empty text.
    QVariant stored;
};

// Every row must pick a value that differs from the default after resetSettings, because the tests
// also check that the key does not hold it before OK. When a default changes to a value used here,
// the row needs another value.
QList<Binding> bindings()
{
    // The returned functions outlive this call, so they capture by copy. The copied name pointer
    // stays valid because the rows pass string literals.
    const auto comboAt = [](const char *name, int index) {
        return [=](PreferencesDialog &d) { child<QComboBox>(d, name)->setCurrentIndex(index); };
    };
    const auto checkTo = [](const char *name, bool on) {
        return [=](PreferencesDialog &d) { child<QCheckBox>(d, name)->setChecked(on); };
    };
    const auto spinTo = [](const char *name, int value) {
        return [=](PreferencesDialog &d) { child<QSpinBox>(d, name)->setValue(value); };
    };
    using C = Configuration;
    return {
        {"pieceCombo", comboAt("pieceCombo", 2), C::advancedPieceFormat, 2},
        {"columnViewCheck", checkTo("columnViewCheck", true), C::gameViewColumnView, true},
        {"exportPieceCombo", comboAt("exportPieceCombo", 1), C::exportPieceFormat, 1},
        {"moveAutocompleteCombo", comboAt("moveAutocompleteCombo", 0), C::boardGuessMove, 0},
        {"moveQualityCombo", comboAt("moveQualityCombo", 1), C::boardShowMoveQuality, 1},
        {"variationCombo", comboAt("variationCombo", 1), C::boardShowVariations, 1},
        {"soundCombo", comboAt("soundCombo", 3), C::soundEffects, 3},
        {"replayDelaySpinBox", spinTo("replayDelaySpinBox", 7), C::advancedReplayDelay, 7},
        {"animationSpeedSlider", [](PreferencesDialog &d) { child<QSlider>(d, "animationSpeedSlider")->setValue(10); },
         C::advancedReplayAnimationSpeed, 0},
        {"evaluationEdgeSpin", spinTo("evaluationEdgeSpin", 40), C::evaluationEdge, 40},
        {"evaluationAdvantageSpin", spinTo("evaluationAdvantageSpin", 150), C::engineMatchAdvantage, 150},
        {"evaluationWinSpin", spinTo("evaluationWinSpin", 400), C::evaluationWin, 400},
        {"evaluationEasyWinSpin", spinTo("evaluationEasyWinSpin", 900), C::evaluationEasyWin, 900},
        {"hashSpin", spinTo("hashSpin", 256), C::enginesHash, 256},
        {"nalimovCacheSpin", spinTo("nalimovCacheSpin", 64), C::enginesTablebaseCache, 64},
        {"analysisCombo", comboAt("analysisCombo", 1), C::analysisAutostart, 1},
        {"tablebasePathEdit", [](PreferencesDialog &d) { child<PathEdit>(d, "tablebasePathEdit")->setPath(QStringLiteral("/tb/a:/tb/b")); },
         C::enginesTablebasePath, QStringLiteral("/tb/a:/tb/b")},
        {"syzygyPathEdit", [](PreferencesDialog &d) { child<PathEdit>(d, "syzygyPathEdit")->setPath(QStringLiteral("/syzygy")); },
         C::enginesSyzygyPath, QStringLiteral("/syzygy")},
        {"analysisTimeSpin", spinTo("analysisTimeSpin", 30), C::analysisTimeLimit, 30},
        {"onlineCheck", checkTo("onlineCheck", false), C::advancedOnlineInformation, false},
        {"overwriteEcoCheck", checkTo("overwriteEcoCheck", false), C::advancedOverwriteEco, false},
        {"copyImageSizeSpin", spinTo("copyImageSizeSpin", 800), C::copyImageWidth, 800},
        {"copyCoordinatesCheck", checkTo("copyCoordinatesCheck", true), C::copyImageCoordinates, true},
        {"bestMoveCheck", checkTo("bestMoveCheck", false), C::boardShowBestMove, false},
        {"highlightCheck", checkTo("highlightCheck", true), C::boardShowLastMove, true},
        {"materialBalanceCheck", checkTo("materialBalanceCheck", false), C::boardMaterialBalance, false},
        {"coordinateCheck", checkTo("coordinateCheck", false), C::boardShowCoordinates, false},
        {"boardFrameCheck", checkTo("boardFrameCheck", true), C::boardShowFrame, true},
        {"pieceEffect", comboAt("pieceEffect", 2), C::boardPieceEffect, 2},
        {"blindCombo", comboAt("blindCombo", 1), C::boardBlindMode, 1},
        {"boardThemeCombo", [](PreferencesDialog &d) {
             auto *themes = child<QComboBox>(d, "boardThemeCombo");
             // The last entry is taken by count, since the number of themes before it depends on
             // the installed data. It is the entry that uses the user's own square colours, and it
             // is stored as an empty theme name.
             themes->setCurrentIndex(themes->count() - 1);
         }, C::boardBoardTheme, QString()},
    };
}

// Asks Configuration, the way the program reads a setting, while onDisk goes past it.
QVariant stored(int key)
{
    return Services::configuration()->value(key);
}

// What the settings file itself holds for a key.
QVariant onDisk(int key)
{
    // Configuration supplies only the name of the key here. The value comes from a separate
    // QSettings object, so a setting that was changed in Configuration but never saved makes the
    // comparison fail.
    QSettings settings;
    return settings.value(Services::configuration()->key(key));
}

// Compares as text, because a settings file may return a number or a truth value as a string: 7
// equals "7" and true equals "true". A missing value and an empty string count as equal too.
bool same(const QVariant &a, const QVariant &b)
{
    return a.toString() == b.toString();
}

// Starts each test from reset settings and leaves none of its values for the next one.
class PreferencesDialogTest : public testing::Test
{
protected:
    void SetUp() override { apptest::resetSettings(); }
    void TearDown() override
    {
        // An empty function removes the lookup set by the memory test, whose lambda refers to a
        // local table that is gone by now.
        OS::setPhysicalMemoryLookup({});
        apptest::resetSettings();
        // Saving comes after the reset, so the file receives the reset state and not the values of
        // the test.
        Services::configuration()->saveSettings();
    }
};

// Picks a colour on a row as the colour dialog would.
void pickColor(ColorList *list, Configuration::Key key, const QString &name)
{
    // The lambda refers to the name parameter and must not outlive this call. The chooser is
    // therefore cleared again as soon as the row has been edited.
    ColorList::setChooser([&](QWidget *, const QColor &) { return QColor(name); });
    list->editItemColor(list->itemFor(key));
    ColorList::setChooser({});
}

} // namespace

TEST_F(PreferencesDialogTest, OkStoresEveryKeyAndWritesItToDisk)
{
    PreferencesDialog dialog;
    const QList<Binding> table = bindings();
    for (const Binding &binding : table)
        binding.change(dialog);
    // This loop checks two things: that no control writes its key before OK, and that each row of
    // the table really differs from the default. Without it a row that equals its default would
    // pass below even if OK stored nothing.
    for (const Binding &binding : table)
        EXPECT_FALSE(same(stored(binding.key), binding.stored)) << binding.name << " changed before OK";
    preferencesButton(dialog, QDialogButtonBox::Ok)->click();
    for (const Binding &binding : table) {
        // Both places are checked, since OK has to update the running program and also save the
        // file.
        EXPECT_TRUE(same(stored(binding.key), binding.stored)) << binding.name;
        EXPECT_TRUE(same(onDisk(binding.key), binding.stored)) << binding.name << " on disk";
    }
}

TEST_F(PreferencesDialogTest, CancelKeepsTheStoredKeysAndApplyKeepsWhatItStored)
{
    const QList<Binding> table = bindings();
    {
        // The first dialog lives in its own block, so it is gone before the second one reads the
        // settings.
        PreferencesDialog dialog;
        for (const Binding &binding : table)
            binding.change(dialog);
        preferencesButton(dialog, QDialogButtonBox::Cancel)->click();
    }
    for (const Binding &binding : table)
        EXPECT_FALSE(same(stored(binding.key), binding.stored)) << binding.name;

    PreferencesDialog dialog;
    QSignalSpy reconfigured(&dialog, &PreferencesDialog::reconfigure);
    // The dialog is shown so that the later visibility check proves something: Apply must leave it
    // open.
    dialog.show();
    for (const Binding &binding : table)
        binding.change(dialog);
    preferencesButton(dialog, QDialogButtonBox::Apply)->click();
    // One Apply announces the change once, however many keys it has stored.
    EXPECT_EQ(reconfigured.size(), 1);
    EXPECT_TRUE(dialog.isVisible());
    for (const Binding &binding : table)
        EXPECT_TRUE(same(onDisk(binding.key), binding.stored)) << binding.name;
    // Cancel after Apply drops only what was changed since, so the applied values must still be
    // there.
    preferencesButton(dialog, QDialogButtonBox::Cancel)->click();
    for (const Binding &binding : table)
        EXPECT_TRUE(same(stored(binding.key), binding.stored)) << binding.name;
}

TEST_F(PreferencesDialogTest, HashMaximaFollowPhysicalMemory)
{
    const struct
    {
        // The two cases show different shares: 8192 allows three quarters, 6144, while 3000 allows
        // half, 1500. The tablebase cache gets an eighth of the hash maximum in both, rounded
        // down: 1500 / 8 gives 187.
        qint64 memory;
        int hash;
        int endgame;
    } cases[] = {{8192, 6144, 768}, {3000, 1500, 187}};
    for (const auto &c : cases) {
        // The lookup is set before the dialog is built, and each case gets a new dialog, so its
        // limits come from the memory size of that case.
        OS::setPhysicalMemoryLookup([&] { return c.memory; });
        PreferencesDialog dialog;
        EXPECT_EQ(child<QSpinBox>(dialog, "hashSpin")->maximum(), c.hash) << c.memory;
        EXPECT_EQ(child<QSpinBox>(dialog, "nalimovCacheSpin")->maximum(), c.endgame) << c.memory;
    }
}

// Three dialogs in a row share the stored settings: the first changes the language, the second
// changes nothing, and the third goes back to the system's language. The restart message must come
// for the first and the third only.
TEST_F(PreferencesDialogTest, SliderUnlimitedTimeAndTheLanguageWarningOnce)
{
    {
        PreferencesDialog dialog;
        EXPECT_EQ(child<QSlider>(dialog, "animationSpeedSlider")->value(), 5);
        EXPECT_EQ(child<QSpinBox>(dialog, "analysisTimeSpin")->text(), QStringLiteral("unlimited"));
        // The slider runs against the stored number: position 0 is stored as 100, as checked
        // below, and position 10 as 0.
        child<QSlider>(dialog, "animationSpeedSlider")->setValue(0);
        auto *languages = child<QComboBox>(dialog, "languageCombo");
        EXPECT_EQ(languages->itemText(0), QStringLiteral("System default"));
        // Entries carry the language code as item data, so the lookup does not depend on the order
        // or the wording of the list.
        languages->setCurrentIndex(languages->findData(QStringLiteral("de")));
        MessageScript script;
        // The answer has to be scripted before the click, because the message box opens while OK
        // is being handled.
        script.press(QMessageBox::Ok);
        preferencesButton(dialog, QDialogButtonBox::Ok)->click();
        ASSERT_EQ(script.requests().size(), 1);
        EXPECT_EQ(script.requests()[0].text, QStringLiteral("The language will be changed after restarting TORVEX Quillon Pro."));
    }
    EXPECT_EQ(stored(Configuration::advancedReplayAnimationSpeed).toInt(), 100);
    EXPECT_EQ(stored(Configuration::advancedLanguage).toString(), QStringLiteral("de"));
    {
        PreferencesDialog dialog;
        EXPECT_EQ(child<QComboBox>(dialog, "languageCombo")->currentData().toString(), QStringLiteral("de"));
        // No answer is scripted here, since pressing OK with an unchanged language must not ask
        // anything.
        MessageScript script;
        preferencesButton(dialog, QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(script.requests().isEmpty());
    }
    PreferencesDialog dialog;
    // The first entry stands for the system's language and is stored as an empty code. Going back
    // to it is a change as well, so the message returns.
    child<QComboBox>(dialog, "languageCombo")->setCurrentIndex(0);
    MessageScript script;
    script.press(QMessageBox::Ok);
    preferencesButton(dialog, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(stored(Configuration::advancedLanguage).toString().isEmpty());
}

TEST_F(PreferencesDialogTest, ActionsFollowTheEngineList)
{
    // Engines saved in the settings would otherwise fill the list, and the test needs it to start
    // empty.
    QSettings().remove(EngineList::settingsGroup);
    PreferencesDialog dialog;
    auto *engines = child<QListWidget>(dialog, "engineList");
    auto *actions = child<QPushButton>(dialog, "actionButton");
    EXPECT_EQ(engines->count(), 0);
    EXPECT_FALSE(actions->isEnabled());
    // The list takes executables dropped from a file manager, and its rows move by dragging.
    EXPECT_TRUE(engines->viewport()->acceptDrops());
    EXPECT_EQ(engines->dragDropMode(), QAbstractItemView::DragDrop);
    EXPECT_EQ(engines->defaultDropAction(), Qt::MoveAction);
    MessageScript script;
    // The scripted path answers the file choice that addEngine asks for.
    script.choose(QStringLiteral("/usr/games/stockfish"));
    dialog.addEngine();
    ASSERT_EQ(engines->count(), 1);
    EXPECT_TRUE(actions->isEnabled());
    // The button offers the list's own menu (rename, copy, change executable, open folder).
    EXPECT_EQ(actions->menu(), qobject_cast<EngineListWidget *>(engines)->menu());

    // A double click opens the engine's options, not the rename editor.
    int opened = 0;
    // Counts the calls in place of opening the options dialog, and returns no engine data.
    DialogRunners::setEngineOptions([&opened](QWidget *, const EngineData &, DialogRunners::EngineOptionsMode) {
        ++opened;
        return std::optional<EngineData>();
    });
    // The runner refers to the local counter. The guard is declared after the counter and so runs
    // before it goes out of scope.
    const auto restore = qScopeGuard([] { DialogRunners::setEngineOptions({}); });
    dialog.show();
    // The list must be on the current tab of a shown dialog; otherwise it is not visible and its
    // item has no dependable place to click on.
    child<QTabWidget>(dialog, "tabWidget")->setCurrentWidget(child<QWidget>(dialog, "tabEngines"));
    ASSERT_TRUE(engines->isVisible());
    engines->setCurrentRow(0);
    // A double click as the window system delivers it: press, release, press, double click.
    QWidget *viewport = engines->viewport();
    const QPoint at = engines->visualItemRect(engines->item(0)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    // The double-click event is built by hand so that the whole sequence is under the test's
    // control. sendEvent delivers it before returning, which is why the count can be checked
    // without waiting.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // Exactly one call is expected: the single click and the extra press before the double click
    // must not open the options too.
    EXPECT_EQ(opened, 1);
    // An item editor would be a line edit inside the viewport, so finding none means that renaming
    // did not start.
    EXPECT_TRUE(engines->viewport()->findChildren<QLineEdit *>().isEmpty());

    engines->setCurrentRow(0);
    // Removing the only engine empties the list again, and the button must follow at once.
    dialog.removeEngine();
    EXPECT_FALSE(actions->isEnabled());
}

TEST_F(PreferencesDialogTest, ClearingTheCacheHoldsAfterCancel)
{
    // The test registers a cache of its own and keeps the pointer for direct checks. It may be
    // used only until the registration is replaced by null at the end.
    auto *cache = new AnalysisCache;
    Services::add(cache);
    ASSERT_GE(cache->engineIndex(QStringLiteral("Stockfish"), AnalysisCache::CreateEngine), 0);
    // Finding the engine without creating it proves that the entry exists. The -1 after clearing
    // can then come only from the clearing.
    ASSERT_GE(cache->engineIndex(QStringLiteral("Stockfish"), AnalysisCache::FindOnly), 0);
    PreferencesDialog dialog;
    child<QPushButton>(dialog, "clearCacheButton")->click();
    // Clearing acts at once and is not one of the pending changes that Cancel throws away.
    preferencesButton(dialog, QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(cache->engineIndex(QStringLiteral("Stockfish"), AnalysisCache::FindOnly), -1);
    // The cache's database closes while the application still exists.
    Services::add(static_cast<AnalysisCache *>(nullptr));
}

TEST_F(PreferencesDialogTest, BoardPageColourRowsThemesAndPreview)
{
    // The shipped chess set and board style.
    Paths::setDataRoot(apptest::shippedDataRoot());
    // Other tests expect the test data folder, so it is put back even when an ASSERT leaves this
    // test early.
    const auto restore = qScopeGuard([] { Paths::setDataRoot(apptest::dataRoot()); });
    // An unknown set makes the dialog choose one itself: the fallback set if it is installed,
    // otherwise the first in the list.
    apptest::setSetting(Configuration::boardPieceTheme, QStringLiteral("No such set"));
    PreferencesDialog dialog;
    auto *colors = child<ColorList>(dialog, "boardColorsList");
    auto *themes = child<QComboBox>(dialog, "boardThemeCombo");
    const auto rowHidden = [&](int row) { return colors->item(row)->isHidden(); };
    EXPECT_EQ(child<QComboBox>(dialog, "pieceThemeCombo")->currentText(),
              PieceTheme::themes().contains(PieceTheme::FallbackTheme) ? PieceTheme::FallbackTheme : PieceTheme::themes().value(0));
    ASSERT_EQ(colors->count(), 6);
    // The first part needs a ready-made theme, because the first two colour rows are hidden only
    // while one is selected.
    ASSERT_NE(themes->currentIndex(), themes->count() - 1);
    EXPECT_TRUE(rowHidden(0));
    EXPECT_TRUE(rowHidden(1));

    // Reset skips the hidden rows.
    pickColor(colors, Configuration::boardLightColor, QStringLiteral("#123456"));
    pickColor(colors, Configuration::boardFrameColor, QStringLiteral("#654321"));
    // The light colour was picked while its row was hidden, so it keeps #123456, while the visible
    // frame colour returns to its default, black.
    child<QPushButton>(dialog, "boardColorsButton")->click();
    EXPECT_EQ(colors->color(Configuration::boardLightColor).name(), QStringLiteral("#123456"));
    EXPECT_EQ(colors->color(Configuration::boardFrameColor).name(), QStringLiteral("#000000"));

    // Selecting the last entry brings the hidden rows back, and the preview takes over the colour
    // that was picked while they were hidden.
    themes->setCurrentIndex(themes->count() - 1);
    EXPECT_FALSE(rowHidden(0));
    EXPECT_FALSE(rowHidden(1));
    auto *preview = child<GameBoardView>(dialog, "boardView");
    EXPECT_EQ(preview->color(BoardView::LightSquare).name(), QStringLiteral("#123456"));
    // With the user's own colours in force, a new choice must reach the preview at once, before
    // OK.
    pickColor(colors, Configuration::boardDarkColor, QStringLiteral("#0000ff"));
    EXPECT_EQ(preview->color(BoardView::DarkSquare).name(), QStringLiteral("#0000ff"));

    // A move on the preview is played there only.
    const Board before = preview->board();
    // The move is parsed on a copy of the preview's position. The legality check makes sure that a
    // changed preview position fails here and not in the comparisons below.
    const Move move = before.parseMove(QStringLiteral("Qc8"));
    ASSERT_TRUE(move.isLegal());
    // Emitting the signal takes the place of dragging a piece on the board.
    emit preview->moveMade(move, Qt::NoModifier);
    EXPECT_EQ(preview->lastMove(), move);
    EXPECT_FALSE(preview->board().isPositionSame(before, ComparePlacement));
    preferencesButton(dialog, QDialogButtonBox::Ok)->click();
    // The empty theme name is what marks the user's own colours, so it has to be stored together
    // with them.
    EXPECT_TRUE(stored(Configuration::boardBoardTheme).toString().isEmpty());
    EXPECT_EQ(stored(Configuration::boardLightColor).toString(), QStringLiteral("#123456"));
    EXPECT_EQ(stored(Configuration::boardDarkColor).toString(), QStringLiteral("#0000ff"));
    // The name of the missing set must be replaced by the set that the dialog actually selected.
    EXPECT_EQ(stored(Configuration::boardPieceTheme).toString(), child<QComboBox>(dialog, "pieceThemeCombo")->currentText());
}

TEST_F(PreferencesDialogTest, NotationColoursGoToTheKeysOfTheActivePalette)
{
    // The test takes the palette as it finds it, so it holds in light and dark mode alike and
    // checks the mode that is active.
    const bool dark = Palette::isDark();
    PreferencesDialog dialog;
    EXPECT_EQ(child<QLabel>(dialog, "notationColorLabel")->text(),
              dark ? QStringLiteral("Colors for Dark mode:") : QStringLiteral("Colors for Light mode:"));
    auto *colors = child<ColorList>(dialog, "notationColorList");
    // Turns the general key into the one that belongs to the active palette. The list has its row
    // under that key, so pickColor must use it as well.
    const auto mainline = Palette::colorKey(Configuration::gameViewMainlineColor);
    pickColor(colors, mainline, QStringLiteral("#112233"));
    preferencesButton(dialog, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(stored(mainline).toString(), QStringLiteral("#112233"));
    // The key of the other mode must keep its default; a change made in dark mode may not alter
    // the light colours, nor the reverse.
    const int other = dark ? Configuration::gameViewMainlineColor : Configuration::gameViewMainlineColorDark;
    EXPECT_EQ(stored(other), Services::configuration()->defaultValue(other));
}

// The help link beside "No electronic boards found." tells why its page did not open.
TEST_F(PreferencesDialogTest, TheBoardHelpLinkSaysWhyItsPageDidNotOpen)
{
    PreferencesDialog dialog;
    auto *label = child<QLabel>(dialog, "eboardLabel");
    // The address is taken from the label's own text, so the test follows the same link that a
    // user would click.
    const QRegularExpressionMatch link
        = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(label->text());
    ASSERT_TRUE(link.hasMatch()) << qPrintable(label->text());
    // One scripted answer is enough for the single message expected. The script has to be in place
    // before the link is activated.
    ShellMessages::script({QVariant()});
    const auto end = qScopeGuard([] { ShellMessages::endScript(); });
    // Emitting linkActivated does what a click on the link would do, without having to find its
    // place in the label.
    emit label->linkActivated(link.captured(1));
    // Offscreen no browser takes a real address either, so a message comes in both cases.
    const QStringList shown = ShellMessages::shownTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(PreferencesDialog::eboardHelpAddress())) << qPrintable(shown[0]);
    // Which reason is expected depends on the kind of address, and WebPage itself is asked about
    // it, so the test holds for both kinds.
    EXPECT_TRUE(
        shown[0].contains(WebPage::isPlaceholder(QUrl(link.captured(1))) ? QStringLiteral("placeholder")
                                                                         : QStringLiteral("no web browser")))
        << qPrintable(shown[0]);
}

// The electronic-board group follows the board manager: a search, the board found, and the
// board disconnected with the same button.
TEST_F(PreferencesDialogTest, TheBoardGroupFollowsDetectionAndDisconnection)
{
    eboardtest::FakeBluetooth bluetooth;
    // Runs for a transport that the fake creates and gives it one board to find, by name and
    // address.
    bluetooth.setUp = [](eboardtest::FakeTransport &transport) {
        transport.devices = {{QStringLiteral("MILLENNIUM CHESS"), QStringLiteral("00:11:22:33:44:55")}};
    };
    // An empty port list keeps boards plugged into the test machine out of the result, so only the
    // fake Bluetooth can supply one.
    EboardPlatform::setPortLister([] { return QList<UsbBoardInfo>(); });
    EboardDiscovery *manager = EboardDiscovery::instance();
    // The manager is shared by the whole process, so a board left connected would show up in later
    // dialogs. The guard is declared after the fake and therefore runs while the fake still
    // exists.
    const auto restore = qScopeGuard([manager] {
        EboardPlatform::reset();
        manager->disconnectEboard();
    });
    // A driver made with the board's transport.
    manager->disconnectEboard();

    PreferencesDialog dialog;
    auto *label = child<QLabel>(dialog, "eboardLabel");
    auto *button = child<QPushButton>(dialog, "detectButton");
    const QString none = QStringLiteral("No electronic boards found. <a href=\"%1\">Help</a>")
                             .arg(PreferencesDialog::eboardHelpAddress());
    const QString detecting = QStringLiteral("Detecting electronic board. This may take some time.");
    EXPECT_EQ(label->text(), none);
    EXPECT_EQ(button->text(), QStringLiteral("Detect"));

    button->click();
    // The search must still be running after the click; the checks of the texts in between would
    // mean nothing if it had already ended.
    ASSERT_TRUE(manager->inDiscovery());
    EXPECT_EQ(label->text(), detecting);
    EXPECT_EQ(button->text(), QStringLiteral("Detect"));
    // A second press while the search runs starts nothing (a new search would first drop
    // the links, which the manager reports).
    QSignalSpy dropped(manager, &EboardDiscovery::disconnected);
    button->click();
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(label->text(), detecting);

    // The search goes on in the event loop, so the test waits for the button text, which changes
    // once a board is found. The label text is printed if that takes longer than five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == QStringLiteral("Disconnect"); }, 5000))
        << qPrintable(label->text());
    ASSERT_TRUE(manager->isDetected());
    EXPECT_EQ(label->text(), QStringLiteral("MILLENNIUM CHESS (Bluetooth)"));

    // The same button now disconnects. This takes effect within the click, so the texts are
    // checked without another wait.
    button->click();
    EXPECT_FALSE(manager->isDetected());
    EXPECT_EQ(label->text(), none);
    EXPECT_EQ(button->text(), QStringLiteral("Detect"));
}

// The shortcuts page is there but not offered; its button puts every default back in force.
TEST_F(PreferencesDialogTest, TheHiddenShortcutsPageRestoresTheDefaults)
{
    // A map of the test's own takes the changed shortcut, so the application's real map is never
    // altered.
    ShortcutMap map;
    map.setShortcut(Action(ActionKey::FlipBoard), QKeySequence(QStringLiteral("Ctrl+F3")));
    ShortcutMap *before = ShortcutMap::application();
    ShortcutMap::setApplication(&map);
    // The dialog is declared after this guard and so is destroyed first. Then the former map
    // returns, and only then does the local map go away.
    const auto restore = qScopeGuard([before] { ShortcutMap::setApplication(before); });
    PreferencesDialog dialog;
    auto *tabs = child<QTabWidget>(dialog, "tabWidget");
    const int page = tabs->indexOf(child<QWidget>(dialog, "tabShortcuts"));
    ASSERT_GE(page, 0);
    EXPECT_EQ(tabs->tabText(page), QStringLiteral("&Shortcuts"));
    // A hidden tab keeps its index and its widgets, which is why the page can be found and its
    // button pressed although users do not see it.
    EXPECT_FALSE(tabs->isTabVisible(page));

    child<QPushButton>(dialog, "restoreShortcutsButton")->click();
    // The changed key must be gone from the installed map itself, not just from the table on the
    // page.
    EXPECT_EQ(map.shortcut(Action(ActionKey::FlipBoard)), QKeySequence(QStringLiteral("Ctrl+B")));
    EXPECT_GT(child<ShortcutTableWidget>(dialog, "shortcutTable")->rowCount(), 100) << "the table shows them";
}
