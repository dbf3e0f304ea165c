/*
 * Drives an EngineListWidget through its calls, item edits, drops, menu and delegate, and compares
 * the rows, the stored engine list and the messages that result. The fixture clears the stored
 * list around each test and shows a widget configured for drag and drop. MessageScript objects
 * queue chooser answers and record requests, while DialogRunners takes a replacement for the
 * options dialog, so no test waits for a user. Tests of persistence save from one widget and
 * restore into a second one, so what they compare has passed through the settings.
 */
#include "dialogrunners.h"
#include "enginelistwidget.h"
#include "widgetstestsupport.h"

#include <enginelist.h>
#include <messagescript.h>

#include <QMenu>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <gtest/gtest.h>

using namespace enginewidgetstest;

namespace {

// Texts in row order, so one comparison checks the labels, their order and the row count together.
QStringList labels(const EngineListWidget &list)
{
    QStringList result;
    for (int row = 0; row < list.count(); ++row)
        result << list.item(row)->text();
    return result;
}

// Drags the URLs onto the list and drops them as a file manager would; whether the drag was
// accepted on entering, and whether the drop was.
std::pair<bool, bool> drop(EngineListWidget &list, const QList<QUrl> &urls)
{
    // The events keep a pointer to this object and do not own it, so it has to outlive both
    // sendEvent calls.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Item views take drag and drop events on their viewport, not on the widget itself. The drop
    // below is sent even when entering was refused, so the two results are checked independently.
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &event);
    return {enter.isAccepted(), event.isAccepted()};
}

class EngineListWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stored list outlives a single test, so rows saved by one would otherwise be restored
        // by the next.
        clearEngineList();
        list.resize(400, 300);
        // As the preferences configure it.
        list.setDragDropMode(QAbstractItemView::DragDrop);
        list.setDefaultDropAction(Qt::MoveAction);
        list.show();
    }
    void TearDown() override
    {
        // The runner is shared by all tests, and one of them installs a lambda that refers to its
        // own locals. Dropping it here keeps a later call from reaching locals that no longer
        // exist.
        DialogRunners::setEngineOptions({});
        clearEngineList();
    }
    // Adds one engine the way a user does: the script queues the path, and addEngine takes it as
    // the chooser's answer. Exactly one request means the chooser was asked and no error message
    // followed.
    void addStockfish()
    {
        MessageScript script;
        script.choose(stockfishPath());
        list.addEngine();
        EXPECT_EQ(script.requests().size(), 1);
    }
    EngineListWidget list;
};

} // namespace

TEST_F(EngineListWidgetTest, AddingAndRenamingKeepsLabelsUnique)
{
    for (int i = 0; i < 3; ++i)
        addStockfish();
    // The same program may be listed repeatedly. The first row gets the plain name, and later ones
    // get a counter that starts at 1.
    ASSERT_EQ(labels(list), QStringList({"Stockfish 15.1", "Stockfish 15.1 (copy 1)", "Stockfish 15.1 (copy 2)"}));
    // The row just added becomes the current one.
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toString(), "") << "the label holds the own name";

    // The cases run in order on the same three rows, so each one starts from the labels the
    // previous ones left. The ownName field is what the user role must hold: the engine's own name
    // if the label does not contain it, otherwise an empty string.
    struct Case { int row; QString typed; QString label; QString ownName; };
    // Row 1 is trimmed and capitalised, which frees "(copy 1)". Row 2, emptied, falls back to the
    // own name; row 0 still holds the plain one, so it takes the freed "(copy 1)". Row 0 then
    // collides with "My engine" in row 1 and gets a counter. The last label contains the own name
    // when case is ignored, so the user role is empty again.
    const Case cases[] = {
        {1, "  my engine ", "My engine", "Stockfish 15.1"},
        {2, "", "Stockfish 15.1 (copy 1)", ""},
        {0, "My engine", "My engine (copy 1)", "Stockfish 15.1"},
        {0, "STOCKFISH 15.1 fast", "STOCKFISH 15.1 fast", ""},
    };
    for (const Case &c : cases) {
        // Setting the text acts as an inline edit. The widget writes the corrected label back into
        // the item before setText returns, and the engine data must carry the same label.
        list.item(c.row)->setText(c.typed);
        EXPECT_EQ(list.item(c.row)->text(), c.label) << c.typed.toStdString();
        EXPECT_EQ(list.engineData(list.item(c.row)).label(), c.label);
        EXPECT_EQ(list.item(c.row)->data(Qt::UserRole).toString(), c.ownName) << c.typed.toStdString();
    }

    // A cancelled chooser adds nothing.
    MessageScript script;
    script.cancel();
    list.addEngine();
    EXPECT_EQ(list.count(), 3);
}

// A shipped engine is listed before it ever ran, so its own name comes from its label: a
// rename keeps it, saved, and a rename to nothing brings the label back.
TEST_F(EngineListWidgetTest, RenamingAShippedEngineKeepsItsOwnName)
{
    EngineList shipped;
    ASSERT_TRUE(shipped.autoAdd(QStringLiteral("Deep TORVEX 15.4"), ourEnginePath()));
    // The engine was stored after the fixture built its list, so the row appears only once the
    // settings are read again.
    list.restoreSettings();
    ASSERT_EQ(list.count(), 1);
    list.item(0)->setText(QStringLiteral("Analyser 2 fast"));
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toString(), "Deep TORVEX 15.4");
    list.saveSettings();
    // The installed engines are reported by their own names, so the new label must not show up
    // here.
    EXPECT_EQ(EngineList::installedEngines(), QList<QString>({"Deep TORVEX 15.4"}));

    // A second widget knows just what was saved. If the own name had not been stored, the empty
    // rename below would have nothing to fall back to.
    EngineListWidget restored;
    restored.restoreSettings();
    ASSERT_EQ(labels(restored), QStringList({"Analyser 2 fast"}));
    restored.item(0)->setText(QString());
    EXPECT_EQ(restored.item(0)->text(), "Deep TORVEX 15.4");
    EXPECT_EQ(restored.item(0)->data(Qt::UserRole).toString(), "");
}

TEST_F(EngineListWidgetTest, ShortcutHintsOnTheFirstNineRows)
{
    EngineData data;
    data.setExecutable(stockfishPath());
    data.setOriginalName("Stockfish 15.1");
    // Ten equal entries give one row more than the nine that carry a hint; unique labels are
    // requested because all share the same data.
    for (int i = 0; i < 10; ++i)
        list.addEngineData(data, EngineListWidget::MakeUniqueLabel);
    list.show();
    EngineItemDelegate delegate;
    // The right quarter of a row holds only the hint.
    auto hasHint = [&](int row) {
        // The delegate paints straight into a white image, so the result does not depend on what
        // is on screen. Black text makes the hint stand out, and one pixel that is not white
        // between x 300 and 399 counts as a hint.
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.rect = QRect(0, 0, 400, 24);
        option.font = list.font();
        option.palette.setColor(QPalette::WindowText, Qt::black);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, list.model()->index(row, 0));
        painter.end();
        for (int x = 300; x < 400; ++x)
            for (int y = 0; y < 24; ++y)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    EXPECT_TRUE(hasHint(0));
    // Row 8 is the ninth and the last with a hint; row 9 is the tenth.
    EXPECT_TRUE(hasHint(8));
    EXPECT_FALSE(hasHint(9));
}

TEST_F(EngineListWidgetTest, DroppedProgramsBecomeEngines)
{
    MessageScript script;
    // A plain file or a web address adds nothing, silently, and the drop is refused.
    EXPECT_EQ(drop(list, {QUrl::fromLocalFile(plainFilePath())}), std::make_pair(false, false));
    EXPECT_EQ(drop(list, {QUrl("http://127.0.0.1/engine")}), std::make_pair(false, false));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(script.requests().isEmpty());

    // One bad program does not spoil the drop: the two engines are added in the order of their
    // URLs, and the file between them gives a single error. Unlike the plain file above, it is
    // tried as an engine before it is rejected.
    EXPECT_EQ(drop(list, {QUrl::fromLocalFile(stockfishPath()), QUrl::fromLocalFile(notAnEnginePath()),
                          QUrl::fromLocalFile(ourEnginePath())}),
              std::make_pair(true, true));
    EXPECT_EQ(labels(list), QStringList({"Stockfish 15.1", "Deep TORVEX 15.4"}));
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests().at(0).title, "Error");
    EXPECT_EQ(script.requests().at(0).text, QStringLiteral("The file:\n%1\nis not a valid UCI engine.").arg(notAnEnginePath()));
}

TEST_F(EngineListWidgetTest, ChangingTheExecutableKeepsLabelAndSharedOptions)
{
    // A row as the stored list gives it: the values chosen, the options not yet probed.
    EngineData stockfish;
    stockfish.setExecutable(stockfishPath());
    stockfish.setOriginalName("Stockfish 15.1");
    stockfish.setUseDefaults(false);
    stockfish.setLabel("Analyser");
    stockfish.setOptionValue("Hash", 64);
    stockfish.setOptionValue("Threads", 2);
    stockfish.setOptionValue("MultiPV", 3);
    stockfish.setOptionValue("Skill Level", 5);
    QListWidgetItem *item = list.addEngineData(stockfish, EngineListWidget::MakeUniqueLabel);

    {
        MessageScript script;
        script.choose(stockfishPath());
        list.changeExecutable(item);
        EXPECT_EQ(list.engineData(item), stockfish) << "the same file changes nothing";
    }
    MessageScript script;
    script.choose(ourEnginePath());
    list.changeExecutable(item);
    // The new program replaces the old one, but the label stays, even though it belongs to the row
    // and not to the engine file. Values of options both engines know are carried over, and "Skill
    // Level", which the new one lacks, is dropped.
    const EngineData changed = list.engineData(item);
    EXPECT_EQ(changed.executable(), ourEnginePath());
    EXPECT_EQ(changed.label(), "Analyser");
    EXPECT_EQ(item->text(), "Analyser");
    EXPECT_EQ(changed.configuredOptionValue("Hash").toInt(), 64);
    EXPECT_EQ(changed.configuredOptionValue("Threads").toInt(), 2);
    EXPECT_EQ(changed.configuredOptionValue("MultiPV").toInt(), 3);
    EXPECT_FALSE(changed.configuredOptions().contains("Skill Level"));
}

TEST_F(EngineListWidgetTest, ConfigureErrorsCancelAndAccept)
{
    // Two different failures: this path does not exist, while the next file exists but does not
    // answer as an engine. Each must give its own message.
    EngineData missing;
    missing.setExecutable("/nonexistent/engine");
    missing.setLabel("Gone");
    EngineData silent;
    silent.setExecutable(notAnEnginePath());
    silent.setLabel("Silent");
    EngineData stockfish;
    stockfish.detectEngine(stockfishPath());
    QListWidgetItem *gone = list.addEngineData(missing, EngineListWidget::KeepLabel);
    QListWidgetItem *mute = list.addEngineData(silent, EngineListWidget::KeepLabel);
    QListWidgetItem *real = list.addEngineData(stockfish, EngineListWidget::KeepLabel);

    int opened = 0;
    // Empty means the dialog was cancelled. The lambda captures it by reference, so assigning it
    // later changes the outcome of the next call.
    std::optional<EngineData> answer;
    DialogRunners::setEngineOptions([&](QWidget *, const EngineData &data, DialogRunners::EngineOptionsMode mode) {
        ++opened;
        EXPECT_EQ(mode, DialogRunners::ListMode);
        EXPECT_TRUE(data.optionsRetrieved());
        return answer;
    });
    MessageScript script;
    list.configureEngine(gone);
    list.configureEngine(mute);
    ASSERT_EQ(script.requests().size(), 2);
    EXPECT_EQ(script.requests().at(0).text, "Cannot find the engine file:\n/nonexistent/engine");
    EXPECT_EQ(script.requests().at(1).text, "Cannot retrieve a list of options.");
    // Both failures stop before the dialog, since it must not open without a list of options.
    EXPECT_EQ(opened, 0);

    list.configureEngine(real);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(list.engineData(real), stockfish) << "cancelled";

    EngineData edited = stockfish;
    // This label is already taken by another row, so accepting the dialog must make it unique,
    // just as a rename does.
    edited.setLabel("Silent");
    edited.setOptionValue("MultiPV", 4);
    answer = edited;
    list.configureEngine(real);
    EXPECT_EQ(list.engineData(real).optionValue("MultiPV").toInt(), 4);
    EXPECT_EQ(real->text(), "Silent (copy 1)");
    // A null item is ignored, so the counter stays at the two openings above.
    list.configureEngine(nullptr);
    EXPECT_EQ(opened, 2);
}

TEST_F(EngineListWidgetTest, SavedInRowOrderAfterADrag)
{
    EngineData data;
    data.detectEngine(stockfishPath());
    for (const char *label : {"One", "Two", "Three"}) {
        data.setLabel(label);
        list.addEngineData(data, EngineListWidget::KeepLabel);
    }
    list.saveSettings();
    ASSERT_EQ(EngineList::readEngineNames(), QList<QString>({"One", "Two", "Three"}));
    // Moving row 2 to the front gives Three, One, Two. The copy of One is appended at the end, so
    // item 2 is still Two when it is removed, leaving Three, One, One (copy 1).
    ASSERT_TRUE(list.model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    list.copyEngine(list.item(1));
    list.removeEngine(list.item(2));
    list.saveSettings();
    EXPECT_EQ(EngineList::readEngineNames(), QList<QString>({"Three", "One", "One (copy 1)"}));

    EngineListWidget restored;
    restored.restoreSettings();
    EXPECT_EQ(labels(restored), QStringList({"Three", "One", "One (copy 1)"}));
    EXPECT_EQ(restored.currentRow(), 0);
    EXPECT_EQ(restored.engineData(restored.item(0)).executable(), stockfishPath());
}

TEST_F(EngineListWidgetTest, MenuCopiesAndOpensTheFolder)
{
    UrlCatcher catcher;
    EngineData data;
    data.setExecutable(stockfishPath());
    data.setLabel("SF");
    list.addEngineData(data, EngineListWidget::KeepLabel);
    list.setCurrentRow(0);
    const QList<QAction *> actions = list.menu()->actions();
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    // The indexes used below rely on this order. The empty text is the separator, which also
    // counts as an action.
    EXPECT_EQ(texts, QStringList({"Configure...", "Rename", "Copy engine", "", "Change executable...", "Open folder"}));
    // The copy is appended with a unique label and becomes the current row.
    actions.at(2)->trigger();
    EXPECT_EQ(labels(list), QStringList({"SF", "SF (copy 1)"}));
    EXPECT_EQ(list.currentRow(), 1);
    // Opens the directory that holds the executable, not the executable itself.
    actions.at(5)->trigger();
    EXPECT_EQ(catcher.urls, QList<QUrl>({QUrl::fromLocalFile("/usr/games")}));
}
