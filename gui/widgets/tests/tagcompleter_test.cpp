// Completion over a real native database made by dbtool from a small PGN file.
#include "tagcompleter.h"

#include <appenvironment.h>
#include <test_paths.h>

#include <configuration.h>
#include <database.h>
#include <services.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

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
        s_database = new Database(database);
        ASSERT_TRUE(s_database->openReadonly());
    }
    static void TearDownTestSuite()
    {
        delete s_database;
        delete s_root;
    }
    void SetUp() override
    {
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
    EXPECT_EQ(values.mid(0, 4), (QStringList{QStringLiteral("Kasparov 1990"), QStringLiteral("Kasimdzhanov"),
                                             QStringLiteral("Kasparov, Garry"), QStringLiteral("Kasan Open")}));
    EXPECT_EQ(categories.mid(0, 4), (QList<int>{0, 1, 1, 3}));
    EXPECT_EQ(found[0].query, QStringLiteral("\"Kasparov 1990\""));
    EXPECT_EQ(found[2].query, QStringLiteral("\"Kasparov, Garry\""));
    EXPECT_EQ(found[3].query, QStringLiteral("Event:\"Kasan Open\""));
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_FALSE(model.index(row).data(Qt::DecorationRole).value<QPixmap>().isNull());
}

TEST_F(TagCompletion, PrefixesAndTags)
{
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
    QWidget field;
    TagCompleter completer(s_database, &field);
    completer.setPrefix(QStringLiteral("Lonerg"));
    EXPECT_TRUE(completer.hasMatches());
    completer.setPrefix(QStringLiteral("Zzz"));
    EXPECT_FALSE(completer.hasMatches());
    EXPECT_EQ(completer.completionMode(), QCompleter::UnfilteredPopupCompletion);
    EXPECT_EQ(completer.widget(), &field);
}
