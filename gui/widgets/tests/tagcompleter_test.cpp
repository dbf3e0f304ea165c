// Completion over a real native database made by dbtool from a small PGN file.
#include "searchedit.h"
#include "tagcompleter.h"

#include <appenvironment.h>
#include <test_paths.h>

#include <configuration.h>
#include <database.h>
#include <services.h>

#include <QAbstractItemView>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The values overlap on purpose: "Kas" starts two players and an event but not the site Kazan, and
// "Lon" starts an event, a site and a player. The results show whether a tag narrows the search.
const char *const Fixture = R"([Event "London Classic"]
[Site "London"]
[Date "2012.12.01"]
[Round "1"]
[White "Kasparov, Garry"]
[Black "Kasimdzhanov"]
[Result "1-0"]

1. e4 c5 1-0

[Event "Kasan Open"]
[Site "Kazan"]
[Date "2013.05.02"]
[Round "2"]
[White "O"Neil, Pat"]
[Black "Lonergan"]
[Result "0-1"]

1. d4 d5 0-1
)";

class TagCompletion : public testing::Test
{
protected:
    // GoogleTest runs this once for each suite, and SearchLine inherits it, so each of the two
    // suites imports its own database and sets the static pointers anew. The import runs as a
    // separate process that must end with exit code 0 before the database is opened.
    static void SetUpTestSuite()
    {
        s_root = new QTemporaryDir;
        const QString pgn = s_root->filePath(QStringLiteral("games.pgn"));
        QFile file(pgn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The double quote inside a tag value stands escaped in PGN.
        file.write(QByteArray(Fixture).replace("\"O\"Neil", "\"O\\\"Neil"));
        file.close();
        const QString tool = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/dbtool");
        const QString database = s_root->filePath(QStringLiteral("games.tqp"));
        ASSERT_EQ(QProcess::execute(tool, {QStringLiteral("--cache"), s_root->filePath(QStringLiteral("cache")),
                                           QStringLiteral("import"), database, pgn}),
                  0);
        // The tests only read, so one read-only database can serve the whole suite.
        s_database = new Database(database);
        ASSERT_TRUE(s_database->openReadonly());
    }
    static void TearDownTestSuite()
    {
        // The database goes first, because deleting the temporary directory removes the file it
        // has open.
        delete s_database;
        delete s_root;
    }
    void SetUp() override
    {
        // The history is written again before each test, since searching changes it. Only the
        // first entry matches "Kas"; "1-0" is there to be filtered out.
        Services::configuration()->setValue(Configuration::searchHistory,
                                            QStringList{QStringLiteral("Kasparov 1990"), QStringLiteral("1-0")});
    }
    void TearDown() override { Services::configuration()->setValue(Configuration::searchHistory, QStringList()); }

    struct Row
    {
        QString value;
        TagCompletionModel::TagCategory category;
        QString query;
    };
    // Copies what the model offers into plain rows: the display text is the value, the user role
    // holds the query to insert, and rowToTag names the category.
    static QList<Row> rows(const TagCompletionModel &model)
    {
        QList<Row> list;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            list.append({index.data().toString(), model.rowToTag(row), index.data(Qt::UserRole).toString()});
        }
        return list;
    }

    static QTemporaryDir *s_root;
    static Database *s_database;
};

QTemporaryDir *TagCompletion::s_root = nullptr;
Database *TagCompletion::s_database = nullptr;

} // namespace

TEST_F(TagCompletion, WithoutAFixedTagEveryCategoryInOrderWithItsIcon)
{
    TagCompletionModel model(s_database);
    model.setPrefix(QStringLiteral("Kas"));
    const QList<Row> found = rows(model);
    QStringList values;
    QList<int> categories;
    for (const Row &row : found) {
        values.append(row.value);
        categories.append(row.category);
    }
    // History, players, sites (none), events; openings as the shipped names have them.
    ASSERT_GE(found.size(), 4);
    // Matches are sorted within their category, so Kasimdzhanov comes before Kasparov, while the
    // history entry stays in front of both. Only the first four rows are compared, as openings may
    // follow.
    EXPECT_EQ(values.mid(0, 4), (QStringList{QStringLiteral("Kasparov 1990"), QStringLiteral("Kasimdzhanov"),
                                             QStringLiteral("Kasparov, Garry"), QStringLiteral("Kasan Open")}));
    // Category 2, the sites, is skipped because Kazan doesn't start with "Kas".
    EXPECT_EQ(categories.mid(0, 4), (QList<int>{0, 1, 1, 3}));
    // A history entry is an earlier query and goes back as it was searched.
    EXPECT_EQ(found[0].query, QStringLiteral("Kasparov 1990"));
    // A value with a space is put in quotes. A player's name needs no tag in front, but an event
    // does, as the next check shows.
    EXPECT_EQ(found[2].query, QStringLiteral("\"Kasparov, Garry\""));
    EXPECT_EQ(found[3].query, QStringLiteral("Event:\"Kasan Open\""));
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_FALSE(model.index(row).data(Qt::DecorationRole).value<QPixmap>().isNull());
}

TEST_F(TagCompletion, PrefixesAndTags)
{
    // The tag can come from the constructor or from the prefix itself, where a space after the
    // colon doesn't matter. A leading minus is not part of the name searched for, but is put back
    // in front of each query. A tag with no matching value gives an empty list, not matches from
    // other categories.
    const struct
    {
        const char *name;
        QString tag;
        QString prefix;
        QStringList queries;
    } cases[] = {
        {"White: players only, bare names", QStringLiteral("White"), QStringLiteral("Kas"),
         {QStringLiteral("Kasimdzhanov"), QStringLiteral("\"Kasparov, Garry\"")}},
        {"Event and a colon", QString(), QStringLiteral("Event: Lon"), {QStringLiteral("Event:\"London Classic\"")}},
        {"Site and a colon", QString(), QStringLiteral("Site:Lon"), {QStringLiteral("Site:London")}},
        {"a minus: players with it", QString(), QStringLiteral("-Kas"),
         {QStringLiteral("-Kasimdzhanov"), QStringLiteral("-\"Kasparov, Garry\"")}},
        {"a tag without values", QString(), QStringLiteral("Date:1990"), {}},
        // A double quote in a name is escaped inside the quotes.
        {"a double quote", QStringLiteral("Black"), QStringLiteral("O"), {QStringLiteral("\"O\\\"Neil, Pat\"")}},
    };
    for (const auto &c : cases) {
        TagCompletionModel model(s_database, c.tag);
        model.setPrefix(c.prefix);
        QStringList queries;
        for (const Row &row : rows(model))
            queries.append(row.query);
        EXPECT_EQ(queries, c.queries) << c.name;
    }
}

TEST_F(TagCompletion, CompleterMatches)
{
    // The field is declared before the completer, so it is destroyed after it.
    QWidget field;
    TagCompleter completer(s_database, &field);
    completer.setPrefix(QStringLiteral("Lonerg"));
    EXPECT_TRUE(completer.hasMatches());
    completer.setPrefix(QStringLiteral("Zzz"));
    EXPECT_FALSE(completer.hasMatches());
    // In this mode QCompleter shows each row the model has and filters nothing itself; the model
    // has already chosen the rows from the prefix.
    EXPECT_EQ(completer.completionMode(), QCompleter::UnfilteredPopupCompletion);
    EXPECT_EQ(completer.widget(), &field);
}

// The quick-search line over the same database.
namespace {

class SearchLine : public TagCompletion
{
protected:
    // Types the text, then takes the completion row holding the value.
    void choose(SearchEdit &edit, const QString &typed, const QString &value)
    {
        // The typed keys are added to what is in the field, so text left from an earlier call has
        // to go first.
        edit.setEditText(QString());
        QTest::keyClicks(&edit, typed);
        // The popup shows the completer's own model, so the rows are looked up there and the index
        // fits the popup.
        QAbstractItemModel *rows = edit.tagCompleter()->completionModel();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 0).data().toString() == value) {
                // insertCompletion takes the popup's current row, so the row must be made current
                // first.
                edit.tagCompleter()->popup()->setCurrentIndex(rows->index(row, 0));
                edit.insertCompletion();
                return;
            }
        }
        // Reached only when no row holds the value. The failure is not fatal, so the caller's own
        // check still runs.
        ADD_FAILURE() << "no row " << value.toStdString() << " for " << typed.toStdString();
    }
};

} // namespace

TEST_F(SearchLine, LastWord)
{
    SearchEdit edit(s_database);
    // A tag with its value counts as one word, even with a space after the colon or in quotes, and
    // so does a name with a comma. Asking for two words never reaches back over a finished tag or
    // result: "Site:Kazan Tal" gives just "Tal". After a trailing space a new word has begun, so
    // the last word of "Tal " is empty.
    const struct
    {
        QString text;
        QString two;
        QString one;
    } cases[] = {
        {QStringLiteral("Kasparov, Garry"), QStringLiteral("Kasparov, Garry"), QStringLiteral("Kasparov, Garry")},
        {QStringLiteral("1-0 Site: London"), QStringLiteral("Site: London"), QStringLiteral("Site: London")},
        {QStringLiteral("Event:\"London Classic\""), QStringLiteral("Event:\"London Classic\""),
         QStringLiteral("Event:\"London Classic\"")},
        {QStringLiteral("Garry Kasparov"), QStringLiteral("Garry Kasparov"), QStringLiteral("Kasparov")},
        {QStringLiteral("Kasparov Garry"), QStringLiteral("Kasparov Garry"), QStringLiteral("Garry")},
        {QStringLiteral("Tal "), QStringLiteral("Tal "), QString()},
        {QStringLiteral("Site:Kazan Tal"), QStringLiteral("Tal"), QStringLiteral("Tal")},
        {QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        edit.setEditText(c.text);
        EXPECT_EQ(edit.lastWord(SearchEdit::LastTwoWords), c.two) << c.text.toStdString();
        EXPECT_EQ(edit.lastWord(SearchEdit::LastWord), c.one) << c.text.toStdString();
    }
}

TEST_F(SearchLine, CompletionsInsertTheQueryForm)
{
    SearchEdit edit(s_database);
    choose(edit, QStringLiteral("Kasp"), QStringLiteral("Kasparov, Garry"));
    // The typed part is replaced by the query form, and the space after it lets the next word be
    // typed at once.
    EXPECT_EQ(edit.currentText(), QStringLiteral("\"Kasparov, Garry\" "));
    // A result typed before the name stays in front.
    choose(edit, QStringLiteral("1-0 Kasp"), QStringLiteral("Kasparov, Garry"));
    EXPECT_EQ(edit.currentText(), QStringLiteral("1-0 \"Kasparov, Garry\" "));
    choose(edit, QStringLiteral("Site: Lon"), QStringLiteral("London"));
    // The space typed after the colon is gone, and London stands without quotes because it is a
    // single word.
    EXPECT_EQ(edit.currentText(), QStringLiteral("Site:London "));
    choose(edit, QStringLiteral("-Kasi"), QStringLiteral("Kasimdzhanov"));
    EXPECT_EQ(edit.currentText(), QStringLiteral("-Kasimdzhanov "));
}

TEST_F(SearchLine, SearchingAndTheHistory)
{
    SearchEdit edit(s_database);
    QSignalSpy searched(&edit, &SearchEdit::search);
    edit.show();
    // Blank text counts as empty: Return must not start a search.
    edit.setEditText(QStringLiteral("   "));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(searched.count(), 0);

    // The entries from SetUp are removed so that the count below comes from these searches alone.
    Services::configuration()->setValue(Configuration::searchHistory, QStringList());
    for (int i = 1; i <= 11; ++i) {
        // The field hides itself after each search and has to be shown again for the next one.
        edit.show();
        edit.setEditText(QStringLiteral(" Tal %1 ").arg(i));
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_FALSE(edit.isVisible());
    }
    ASSERT_EQ(searched.count(), 11);
    // The spaces around the text are cut off before it is sent and stored.
    EXPECT_EQ(searched.last().at(0).toString(), QStringLiteral("Tal 11"));
    QStringList stored = Services::configuration()->value(Configuration::searchHistory).toStringList();
    // The history keeps the ten newest entries with the latest in front, so the eleventh search
    // pushes out "Tal 1" and "Tal 2" becomes the last.
    ASSERT_EQ(stored.size(), 10);
    EXPECT_EQ(stored.first(), QStringLiteral("Tal 11"));
    EXPECT_EQ(stored.last(), QStringLiteral("Tal 2"));
    // Repeating an entry moves it to the front and leaves no second copy behind.
    edit.updateHistory(QStringLiteral("Tal 5"));
    stored = Services::configuration()->value(Configuration::searchHistory).toStringList();
    EXPECT_EQ(stored.count(QStringLiteral("Tal 5")), 1);
    EXPECT_EQ(stored.first(), QStringLiteral("Tal 5"));

    // A pick from the history menu fills the field without searching.
    std::unique_ptr<QMenu> menu(edit.historyMenu());
    // The entries start at action 0. "Tal 5" has just moved to the front, so action 1 is "Tal 11".
    menu->actions().at(1)->trigger();
    EXPECT_EQ(edit.currentText(), QStringLiteral("Tal 11"));
    EXPECT_EQ(searched.count(), 11);
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Clear history"));
}

TEST_F(SearchLine, ReturnSearchesWhatWasTypedUnlessTheUserPickedARow)
{
    SearchEdit edit(s_database);
    QSignalSpy searched(&edit, &SearchEdit::search);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("Kasp"));
    ASSERT_TRUE(edit.tagCompleter()->popup()->isVisible());
    EXPECT_FALSE(edit.hasCompletion()) << "no row is picked by the completer itself";
    // The key goes straight to the field although the popup is open. With no row picked, Return
    // searches for "Kasp" as typed and not for the first suggestion.
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_EQ(searched.count(), 1);
    EXPECT_EQ(searched.last().at(0).toString(), QStringLiteral("Kasp"));

    // Down picks the first row (the history entry), Return takes it as it was stored.
    Services::configuration()->setValue(Configuration::searchHistory,
                                        QStringList{QStringLiteral("\"Kasparov, Garry\" 1-0")});
    // The search above hid the field, so it is shown and emptied before typing again.
    edit.show();
    edit.setEditText(QString());
    QTest::keyClicks(&edit, QStringLiteral("Kasp"));
    // Down is sent to the popup, since that is where the current row is moved.
    QTest::keyClick(edit.tagCompleter()->popup(), Qt::Key_Down);
    EXPECT_TRUE(edit.hasCompletion());
    QTest::keyClick(&edit, Qt::Key_Return);
    // With a row picked, Return only fills the field and adds a space; the count stays at 1 until
    // Return is pressed without a pick.
    EXPECT_EQ(searched.count(), 1);
    EXPECT_EQ(edit.currentText(), QStringLiteral("\"Kasparov, Garry\" 1-0 "));
}

TEST_F(SearchLine, EscapeHidesAndCancels)
{
    SearchEdit edit(s_database);
    QSignalSpy cancelled(&edit, &SearchEdit::editingCancelled);
    QSignalSpy searched(&edit, &SearchEdit::search);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("Kas"));
    // One press is enough even after typing that has matches: the field hides, the cancel signal
    // comes once and no search starts.
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(searched.count(), 0);
}
