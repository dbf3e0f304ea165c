/*
 * Exercises a group of small list and table widgets and their models, each in tests of its own.
 * Models are filled and read back through their roles, some under a model tester that aborts on a
 * broken signal or index; widgets are shown and given real mouse and key events. Opened links are
 * caught by a UrlCatcher, and colours go through a replaceable chooser. The colour tests share a
 * fixture that writes known values into the configuration first and resets it afterwards.
 */
#include "colorlist.h"
#include "databasestablemodel.h"
#include "fitlistwidget.h"
#include "propertydialog.h"
#include "propertytableview.h"
#include "selectionlistview.h"
#include "stringfilterlistmodel.h"
#include "widgetstestsupport.h"

#include <appenvironment.h>
#include <recentfiles.h>
#include <services.h>

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Writes a file of one byte. The owner's execute bit is what separates a program from a plain file
// in the link test.
QString makeFile(const QTemporaryDir &dir, const QString &name, bool executable)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(PropertyTableView, ValuesByKind)
{
    PropertyTableView table;
    table.addProperty("Games", 1234567);
    table.addProperty("Errors", 0);
    table.addProperty("Name", "Book A");
    QStandardItemModel *model = table.propertyModel();
    EXPECT_EQ(model->item(0, 0)->text(), "Games:");
    EXPECT_EQ(model->item(0, 0)->font().weight(), QFont::Bold);
    // Numbers are shown with the locale's digit grouping, so the expectation is formatted the same
    // way instead of being spelled out.
    EXPECT_EQ(model->item(0, 1)->text(), QLocale().toString(1234567));
    EXPECT_EQ(model->item(1, 1)->text(), "0");
    EXPECT_EQ(model->item(2, 1)->text(), "Book A");

    table.updateProperty("Errors", 3);
    // Updating a name that has no row adds one, which takes the table from three rows to four.
    table.updateProperty("Moves", 12);
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->item(1, 1)->text(), "3");
    EXPECT_EQ(model->item(3, 0)->text(), "Moves:");
    table.clear();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST(PropertyTableView, FileLinksOpenOnlyPlainFiles)
{
    QTemporaryDir dir;
    const QString book = makeFile(dir, "book.ctg", false);
    const QString program = makeFile(dir, "run.sh", true);
    UrlCatcher catcher;
    PropertyTableView table;
    table.addProperty("File", "file://" + book);
    table.addProperty("Program", "file://" + program);
    table.addProperty("Missing", "file://" + dir.filePath("none.ctg"));
    QStandardItemModel *model = table.propertyModel();

    // A link that can be opened loses its scheme in the text and gains a tooltip and the link
    // colour.
    EXPECT_EQ(model->item(0, 1)->text(), book);
    EXPECT_EQ(model->item(0, 1)->toolTip(), "Click to open");
    EXPECT_EQ(model->item(0, 1)->foreground().color(), table.palette().color(QPalette::Link));
    // The program and the missing file keep their raw text and get no tooltip, so they do not look
    // clickable.
    for (int row : {1, 2}) {
        EXPECT_TRUE(model->item(row, 1)->text().startsWith("file://")) << row;
        EXPECT_TRUE(model->item(row, 1)->toolTip().isEmpty()) << row;
    }
    // Every value cell is activated, then the name cell of the good link. A single caught URL
    // shows that the other three calls opened nothing.
    for (int row = 0; row < 3; ++row)
        table.openItem(model->index(row, 1));
    table.openItem(model->index(0, 0));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.at(0), QUrl::fromLocalFile(book));

    // The book turned into a program after the row was made: no longer opened.
    QFile::setPermissions(book, QFile::permissions(book) | QFile::ExeOwner);
    // The permissions are looked at again on opening, so the state found when the row was built is
    // not enough.
    table.openItem(model->index(0, 1));
    EXPECT_EQ(catcher.urls.size(), 1);
}

TEST(PropertyDialog, ClosesWhenDeactivated)
{
    // The dialog deletes itself after closing, and the QPointer turns null when that happens.
    QPointer<PropertyDialog> dialog = new PropertyDialog;
    dialog->addProperties({{"Games", 10}, {"Name", "x"}});
    EXPECT_EQ(dialog->tableView()->model()->rowCount(), 2);
    EXPECT_EQ(dialog->size(), QSize(431, 291));
    dialog->show();
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent directly, so the test does not depend on a window system moving the focus.
    QCoreApplication::sendEvent(dialog.data(), &deactivate);
    EXPECT_EQ(finished.size(), 1);
    // No event loop runs here, so a deletion that was put off takes place only when such events
    // are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(DatabasesTableModel, RowsOfRecentFiles)
{
    // The model is given a pointer to this list, which is declared first so that it outlives the
    // model.
    RecentFiles files;
    files.addFilename("/data/games/Alpha.tqp", 1234567);
    files.addFilename("/data/other/beta.pgn", 12);
    DatabasesTableModel model(&files);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Marks the second row as open. Its cells turn grey and report true in the role after the user
    // role, while the first row reports false.
    model.setOpenFiles({"/data/other/beta.pgn"});

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Alpha");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "TQP");
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QLocale().toString(1234567));
    // The edit role gives the plain number, while the display role above gives the grouped text.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toInt(), 1234567);
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), "/data/games");
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toInt(), 2);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::UserRole + 1).toBool());
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(model.data(model.index(1, column), Qt::ForegroundRole).value<QColor>(), QColor(0xa0, 0xa0, 0xa4));
        EXPECT_TRUE(model.data(model.index(1, column), Qt::UserRole + 1).toBool());
        EXPECT_EQ(model.data(model.index(1, column), Qt::UserRole).toString(), "/data/other/beta.pgn");
    }

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.renameDatabase("/data/other/beta.pgn", "/elsewhere/Gamma.tqp"));
    ASSERT_EQ(changed.size(), 1);
    // One signal covers the row up to column 4, because a new path can change the name, the type
    // and the folder at once.
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().column(), 4);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "Gamma");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "TQP");
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), "/elsewhere");
    EXPECT_FALSE(model.renameDatabase("/nothing.tqp", "/x.tqp"));

    // A copy becomes a new last row and takes over the game count of its source.
    EXPECT_TRUE(model.copyDatabase("/data/games/Alpha.tqp", "/copy/Alpha.tqp"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 2), Qt::EditRole).toInt(), 1234567);
    // The target is already listed, so its row is updated and none is added. Its count goes from
    // 1234567 to 12, the value of the renamed second file.
    EXPECT_TRUE(model.copyDatabase("/elsewhere/Gamma.tqp", "/copy/Alpha.tqp"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 2), Qt::EditRole).toInt(), 12);
    EXPECT_FALSE(model.copyDatabase("/nothing.tqp", "/x.tqp"));
    EXPECT_TRUE(model.removeDatabase("/data/games/Alpha.tqp"));
    // The row is already gone, so a second removal reports failure and leaves the list as it is.
    EXPECT_FALSE(model.removeDatabase("/data/games/Alpha.tqp"));
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(StringFilterListModel, SmartCaseFilterAndCodes)
{
    StringFilterListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setStrings({"Alpha", "Beta", "Gala", "Ängel"});
    struct Case { QString filter; QStringList shown; };
    // A filter in lower case ignores case, and one capital makes it exact: "al" finds Alpha and
    // Gala, "Al" only Alpha. The same holds beyond ASCII, so "äng" finds Ängel but "ÄN" does not,
    // since the second letter differs in case.
    for (const Case &c : {Case{"al", {"Alpha", "Gala"}}, Case{"Al", {"Alpha"}}, Case{"", {"Alpha", "Beta", "Gala", "Ängel"}},
                          Case{"äng", {"Ängel"}}, Case{"Än", {"Ängel"}}, Case{"ÄN", {}}}) {
        model.setFilter(c.filter);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.data(model.index(row, 0)).toString();
        EXPECT_EQ(shown, c.shown) << c.filter.toStdString();
    }
    // Codes follow the strings, not the rows.
    model.setFilter("ga");
    // With "ga" as the filter, row 0 is Gala, the string at index 2. Once the filter is cleared,
    // the code must therefore turn up in row 2 and not in row 0.
    EXPECT_TRUE(model.setData(model.index(0, 0), 7, Qt::UserRole));
    EXPECT_FALSE(model.setData(model.index(0, 0), 7, Qt::ToolTipRole));
    model.setFilter("");
    EXPECT_EQ(model.data(model.index(2, 0), Qt::UserRole).toInt(), 7);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::UserRole).toInt(), 0);
    // A new list drops the filter and the codes.
    model.setFilter("al");
    model.setStrings({"Alpha", "Gala", "Zeta"});
    // The old filter would have hidden Zeta, so three rows prove that it is gone. Gala is in the
    // new list too, but without its earlier code.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::UserRole).toInt(), 0);
}

TEST(SelectionListView, HeightFollowsTheRows)
{
    SelectionListView view;
    view.resize(200, 300);
    view.show();
    view.setStringList({"one", "two"});
    const int two = view.height();
    // What remains of the height without the viewport is the frame, the least the view can shrink
    // to.
    const int frame = view.height() - view.viewport()->height();
    EXPECT_GT(two, frame);
    const QRect last = view.visualRect(view.model()->index(1, 0));
    // A click close to the right edge of a row removes it, and the view shrinks to match.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(last.right() - 2, last.center().y()));
    EXPECT_EQ(view.stringList(), QStringList({"one"}));
    EXPECT_LT(view.height(), two);
    // The first removal changed the layout, so the position is asked for again.
    const QRect first = view.visualRect(view.model()->index(0, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(first.right() - 2, first.center().y()));
    EXPECT_TRUE(view.stringList().isEmpty());
    EXPECT_EQ(view.height(), frame) << "only the frame";
}

TEST(FitListWidget, HeightOfItsRows)
{
    FitListWidget list;
    list.addItems({"a", "b", "c"});
    list.show();
    list.adjustHeight();
    // QRect::bottom() is the top plus the height minus one, so one is added to get a height. The
    // frame counts twice, above and below the rows.
    EXPECT_EQ(list.height(), list.visualItemRect(list.item(2)).bottom() + 2 * list.frameWidth() + 1);
}

class ColorListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Known colours are stored before the rows are added, because each row takes its colour
        // from the configuration under its key.
        apptest::resetSettings();
        apptest::setSetting(Configuration::boardLightColor, "#111111");
        apptest::setSetting(Configuration::boardDarkColor, "#222222");
        apptest::setSetting(Configuration::boardFrameColor, "#333333");
        list.addItem("Light squares", Configuration::boardLightColor);
        list.addItem("Dark squares", Configuration::boardDarkColor);
        list.addItem("Frame", Configuration::boardFrameColor);
        list.resize(200, 120);
        list.show();
    }
    void TearDown() override
    {
        // The chooser is static, and a test sets one that refers to its locals, so it must not
        // stay behind for the next test.
        ColorList::setChooser({});
        apptest::resetSettings();
    }
    // Reads the configuration and not the list, which shows whether a colour has really been
    // saved. Going through QColor brings every notation to the same #rrggbb form.
    QString stored(Configuration::Key key) const
    {
        return QColor::fromString(Services::configuration()->textValue(key)).name();
    }
    ColorList list;
};

TEST_F(ColorListTest, ResetAndSaveOnlyVisibleRows)
{
    EXPECT_EQ(list.color(Configuration::boardDarkColor), QColor("#222222"));
    // A key without a row gives an invalid colour instead of some default.
    EXPECT_FALSE(list.color(Configuration::boardHighlightColor).isValid());
    EXPECT_EQ(list.itemKey(nullptr), ColorList::noKey);
    EXPECT_EQ(list.iconSize().width(), 40);

    list.setColorVisible(Configuration::boardLightColor, false);
    QSignalSpy changed(&list, &ColorList::colorChanged);
    list.resetColors();
    // Two rows are reset, yet the change is signalled once for the whole operation. The hidden row
    // keeps its colour.
    EXPECT_EQ(changed.size(), 1);
    const auto defaults = [](Configuration::Key key) {
        return QColor::fromString(Services::configuration()->defaultValue(key).toString());
    };
    EXPECT_EQ(list.color(Configuration::boardLightColor), QColor("#111111"));
    EXPECT_EQ(list.color(Configuration::boardDarkColor), defaults(Configuration::boardDarkColor));
    EXPECT_EQ(list.color(Configuration::boardFrameColor), defaults(Configuration::boardFrameColor));
    EXPECT_EQ(stored(Configuration::boardDarkColor), "#222222") << "nothing stored before saving";

    // The hidden row gets a colour that differs from the stored one; otherwise saving it by
    // mistake would go unnoticed.
    list.setItemColor(list.itemFor(Configuration::boardLightColor), QColor("#454545"));
    list.saveColors();
    EXPECT_EQ(stored(Configuration::boardDarkColor), defaults(Configuration::boardDarkColor).name());
    EXPECT_EQ(stored(Configuration::boardLightColor), "#111111") << "hidden rows are not saved";
}

TEST_F(ColorListTest, ClickThenEditAndCancel)
{
    int asked = 0;
    // A default QColor is invalid, which is how the chooser reports a cancel.
    QColor answer;
    ColorList::setChooser([&](QWidget *, const QColor &) {
        ++asked;
        return answer;
    });
    QSignalSpy changed(&list, &ColorList::colorChanged);
    // Starts on another row, so the first click below merely selects. Only a click on the row that
    // is already current opens the chooser.
    list.setCurrentRow(0);
    const QPoint second = list.visualItemRect(list.item(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(list.currentRow(), 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(asked, 1) << "a second click edits";
    EXPECT_EQ(changed.size(), 0) << "cancelled";
    EXPECT_EQ(list.color(Configuration::boardDarkColor), QColor("#222222"));

    answer = QColor("#abcdef");
    // Return edits the current row without a click, and this time the chooser gives a valid
    // colour, so the change is taken and signalled.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(list.color(Configuration::boardDarkColor), answer);
    // The right button does not edit, even on the current row.
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, second);
    EXPECT_EQ(asked, 2);
}

