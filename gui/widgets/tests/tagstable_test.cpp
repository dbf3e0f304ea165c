/*
 * Drives the table of extra tags by pasting text, adding rows one by one or handing it a whole tag
 * list, then reads the rows back as text. Values entered under a tag name are remembered in the
 * configuration, which outlives a single table, so some tests let a table go out of scope before
 * they look there. The remembered values in turn feed the lists that the delegates offer.
 */
#include "completionitemdelegate.h"
#include "tagstablewidget.h"

#include <appenvironment.h>

#include <configuration.h>
#include <services.h>
#include <taglist.h>

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace {

class TagsTable : public testing::Test
{
protected:
    // The configuration is shared by all the tests, so remembered values are emptied on both sides
    // of each one; a leftover Annotator value would upset the exact counts checked below.
    void SetUp() override { Services::configuration()->setExtraTags({}); }
    void TearDown() override { Services::configuration()->setExtraTags({}); }

    // Gives each row as name=value. A cell without an item reads "?", so "Source=" proves that an
    // item with empty text was made.
    static QStringList rows(const TagsTableWidget &table)
    {
        QStringList list;
        for (int row = 0; row < table.rowCount(); ++row) {
            const QTableWidgetItem *name = table.item(row, 0);
            const QTableWidgetItem *value = table.item(row, 1);
            list.append((name ? name->text() : QStringLiteral("?")) + QLatin1Char('=')
                        + (value ? value->text() : QStringLiteral("?")));
        }
        return list;
    }
    // pasteTags() takes no text, so it has to travel through the application's clipboard, whose
    // former content is lost.
    static void paste(TagsTableWidget &table, const QString &text)
    {
        QApplication::clipboard()->setText(text);
        table.pasteTags();
    }
};

} // namespace

TEST_F(TagsTable, PastedLines)
{
    const struct
    {
        const char *name;
        QString text;
        QStringList rows;
    } cases[] = {
        {"a PGN header: fixed tags skipped", QStringLiteral("[Event \"Club \\\"A\\\"\"]\n[Annotator \"Fritz, M.\"]"),
         {QStringLiteral("Annotator=Fritz, M.")}},
        {"a tab-separated line", QStringLiteral("WhiteTeam\tHamburg SK"), {QStringLiteral("WhiteTeam=Hamburg SK")}},
        {"a bare word", QStringLiteral("Source"), {QStringLiteral("Source=")}},
        {"lines of each kind, an empty one", QStringLiteral("[Round \"3\"]\n\nWhiteTeam\tA\nRemark"),
         {QStringLiteral("WhiteTeam=A"), QStringLiteral("Remark=")}},
    };
    for (const auto &c : cases) {
        // A new table for each case keeps rows from piling up, and rows() needs both columns to
        // exist.
        TagsTableWidget table;
        table.setColumnCount(2);
        paste(table, c.text);
        EXPECT_EQ(rows(table), c.rows) << c.name;
    }
}

TEST_F(TagsTable, PasteReplacesTheEmptyNewRow)
{
    TagsTableWidget table;
    table.setColumnCount(2);
    table.addTag(QStringLiteral("Source"), QStringLiteral("Club bulletin"));
    table.addEmptyTag();
    EXPECT_EQ(table.emptyCount(), 1);
    // The paste leaves two rows, not three: the empty one is gone and the count falls from 1 to 0.
    paste(table, QStringLiteral("Annotator\tTal"));
    EXPECT_EQ(rows(table), (QStringList{QStringLiteral("Source=Club bulletin"), QStringLiteral("Annotator=Tal")}));
    EXPECT_EQ(table.emptyCount(), 0);

    // removeTag() works on the current cell. The row below then moves up to index 0 and becomes
    // current, with the column kept at 1.
    table.setCurrentCell(0, 1);
    table.removeTag();
    EXPECT_EQ(rows(table), QStringList{QStringLiteral("Annotator=Tal")});
    EXPECT_EQ(table.currentRow(), 0);
    EXPECT_EQ(table.currentColumn(), 1);
}

TEST_F(TagsTable, TwentyLatestValuesAreRememberedAndOfferedSorted)
{
    // Writes A01 to A21, one more than the twenty that are kept, so A01 is the one to drop out.
    // The padding to two digits makes text order agree with number order.
    for (int i = 1; i <= 21; ++i) {
        TagsTableWidget table;
        table.setColumnCount(2);
        table.addTag(QStringLiteral("Annotator"), QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')));
        table.addTag(QStringLiteral("Empty"), QString());
    }
    QStringList remembered = Services::configuration()->extraTags().value(QStringLiteral("Annotator"));
    ASSERT_EQ(remembered.size(), 20);
    EXPECT_EQ(remembered.first(), QStringLiteral("A02"));
    EXPECT_EQ(remembered.last(), QStringLiteral("A21"));
    EXPECT_FALSE(Services::configuration()->extraTags().contains(QStringLiteral("Empty")));
    {
        TagsTableWidget table;
        table.setColumnCount(2);
        // A05 is already held: it moves to the end as the latest value, and the size stays 20.
        table.addTag(QStringLiteral("Annotator"), QStringLiteral("A05"));
    }
    remembered = Services::configuration()->extraTags().value(QStringLiteral("Annotator"));
    EXPECT_EQ(remembered.size(), 20);
    EXPECT_EQ(remembered.count(QStringLiteral("A05")), 1);
    EXPECT_EQ(remembered.last(), QStringLiteral("A05"));

    TagsTableWidget table;
    table.setColumnCount(2);
    // Names: the known extra tags and the names used before.
    EXPECT_TRUE(table.nameDelegate()->items().contains(QStringLiteral("Annotator")));
    table.addTag(QStringLiteral("Annotator"), QString());
    // The values offered belong to the tag name in the current row, so a cell of the Annotator row
    // must be current first. The stored order now ends A21, A05, which makes the sorted list
    // differ from it.
    table.setCurrentCell(0, 1);
    QStringList sorted = remembered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(table.valueDelegate()->items(), sorted);
}

TEST_F(TagsTable, SetTagsShowsTheExtraTagsOnly)
{
    TagList tags;
    tags.setValue(QStringLiteral("Event"), QStringLiteral("Club"));
    tags.setValue(QStringLiteral("Annotator"), QStringLiteral("Tal"));
    tags.setValue(QStringLiteral("Source"), QStringLiteral("Bulletin"));
    TagsTableWidget table;
    table.setColumnCount(2);
    // This row must vanish: setTags() replaces what the table held and does not append.
    table.addEmptyTag();
    table.setTags(tags);
    EXPECT_EQ(rows(table), (QStringList{QStringLiteral("Annotator=Tal"), QStringLiteral("Source=Bulletin")}));
}
