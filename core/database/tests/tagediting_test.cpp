// Editing the common tags of a set of games, and finding and removing extra tags across
// a database.
#include "databasetestsupport.h"

#include <database.h>
#include <edittags.h>
#include <extratags.h>
#include <gameset.h>
#include <nativedecoder.h>
#include <nativeencoder.h>
#include <nativeextradecoder.h>
#include <nativerecord.h>
#include <sqldatabase.h>

#include <QSignalSpy>
#include <QSqlQuery>

namespace {

using namespace databasetest;

const char *const taggedGames
    = "[Event \"Open\"]\n[Site \"Riga\"]\n[Date \"1960.03.15\"]\n[Round \"3\"]\n[White \"Tal\"]\n[Black "
      "\"Botvinnik\"]\n"
      "[Result \"1-0\"]\n[WhiteElo \"2700\"]\n[MyTag \"x\"]\n[Other \"y\"]\n\n1. e4 e5 1-0\n\n"
      "[Event \"Open\"]\n[Site \"Riga\"]\n[Date \"1960.03.16\"]\n[Round \"3\"]\n[White \"Tal\"]\n[Black "
      "\"Smyslov\"]\n"
      "[Result \"0-1\"]\n[WhiteElo \"2700\"]\n[MyTag \"z\"]\n\n1. d4 d5 0-1\n\n"
      "[Event \"Cup\"]\n[White \"Keres\"]\n[Black \"Tal\"]\n[Result \"*\"]\n\n1. c4 *\n";

class TagEditing : public DatabaseTest
{
protected:
    void SetUp() override
    {
        database = std::make_unique<Database>(path(QStringLiteral("tags.tqp")));
        ASSERT_TRUE(database->create());
        ASSERT_TRUE(waitForIndexing(*database));
        ASSERT_TRUE(importAll(*database, gamesFromPgn(QString::fromLatin1(taggedGames))));
    }
    // Finds the common tags of games 1 and 2, lets the edit change them and writes them.
    void edit(const std::function<void(TagList &)> &change)
    {
        const GameSet set(database.get(), {1, 2});
        EditTags editTags;
        TagList edited = editTags.findCommonTags(set);
        change(edited);
        editTags.setCommonTags(edited);
        editTags.updateTags(set);
    }
    QString tag(int game, const QString &name) { return database->game(game).tag(name); }

    std::unique_ptr<Database> database;
};

TEST_F(TagEditing, CommonTagsHoldEqualValuesOnly)
{
    EditTags editTags;
    const TagList common = editTags.findCommonTags(GameSet(database.get(), {1, 2}));
    EXPECT_EQ(common.value(TagEvent), QStringLiteral("Open"));
    EXPECT_EQ(common.value(TagWhite), QStringLiteral("Tal"));
    EXPECT_FALSE(common.contains(TagBlack));
    EXPECT_FALSE(common.contains(TagDate));
    EXPECT_FALSE(common.contains(QStringLiteral("MyTag")));
    EXPECT_FALSE(editTags.findCommonTags(GameSet(database.get(), {1, 3})).contains(TagWhite));
}

TEST_F(TagEditing, EditedTagsReachEveryGameOfTheSet)
{
    edit([](TagList &tags) { tags.setValue(TagEvent, QStringLiteral("Riga Open")); });
    EXPECT_EQ(tag(1, "Event"), QStringLiteral("Riga Open"));
    EXPECT_EQ(tag(2, "Event"), QStringLiteral("Riga Open"));
    EXPECT_EQ(tag(3, "Event"), QStringLiteral("Cup"));

    // A common White is a player name: every game's record and name column change.
    edit([](TagList &tags) { tags.setValue(TagWhite, QStringLiteral("Tal, M.")); });
    EXPECT_EQ(tag(1, "White"), QStringLiteral("Tal, M."));
    EXPECT_EQ(tag(2, "White"), QStringLiteral("Tal, M."));
    EXPECT_EQ(database->gameHeader(2).tag(TagWhite), QStringLiteral("Tal, M."));
    EXPECT_EQ(tag(1, "Black"), QStringLiteral("Botvinnik"));

    // Emptying Round removes it; an extra tag added lands in each game.
    edit([](TagList &tags) {
        tags.remove(TagRound);
        tags.setValue(QStringLiteral("Annotator"), QStringLiteral("Me"));
    });
    EXPECT_EQ(tag(1, "Round"), QString());
    EXPECT_EQ(tag(2, "Round"), QString());
    EXPECT_EQ(tag(1, "Annotator"), QStringLiteral("Me"));
    EXPECT_EQ(tag(2, "Annotator"), QStringLiteral("Me"));
    EXPECT_EQ(tag(2, "MyTag"), QStringLiteral("z"));
}

TEST_F(TagEditing, PlaceholdersAndPerGameTagsAreNotWritten)
{
    EditTags editTags;
    editTags.findCommonTags(GameSet(database.get(), {1, 2}));
    TagList edited;
    edited.setValue(QStringLiteral("Date"), QStringLiteral("????.??.??"));
    edited.setValue(QStringLiteral("WhiteElo"), QStringLiteral("0"));
    edited.setValue(QStringLiteral("Black"), QStringLiteral("Nobody"));
    edited.setValue(QStringLiteral("Result"), QStringLiteral("1/2-1/2"));
    edited.setValue(QStringLiteral("Event"), QStringLiteral("Open"));
    const TagList written = editTags.removeEmptyTags(edited);
    EXPECT_EQ(written.tags(), QList<QString>({"Event"}));

    Game game = database->game(1);
    game.setModified(false);
    editTags.setCommonTags(edited);
    editTags.updateTags(&game);
    EXPECT_FALSE(game.isModified());
    EXPECT_EQ(game.tag(TagBlack), QStringLiteral("Botvinnik"));
    // Common tags missing from the edited list are cleared.
    EXPECT_TRUE(editTags.namesToClear().contains(QStringLiteral("White")));
    EXPECT_EQ(game.tag(TagWhite), QString());
}

TEST_F(TagEditing, ExtraTagsFoundCountedAndRemoved)
{
    ExtraTags extra(database.get());
    QSignalSpy scanned(&extra, &ExtraTags::scanned);
    QSignalSpy removed(&extra, &ExtraTags::removed);
    extra.scan();
    EXPECT_EQ(scanned.count(), 1);
    EXPECT_EQ(extra.games().toList(), QList<int>({1, 2}));
    const QMap<QString, int> expected {{QStringLiteral("MyTag"), 2}, {QStringLiteral("Other"), 1}};
    EXPECT_EQ(extra.tags(), expected);

    extra.remove({QStringLiteral("MyTag")});
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().first().toStringList(), QStringList({"MyTag"}));
    EXPECT_TRUE(database->isReadable());
    EXPECT_EQ(tag(1, "MyTag"), QString());
    EXPECT_EQ(tag(2, "MyTag"), QString());
    EXPECT_EQ(tag(1, "Other"), QStringLiteral("y"));
    EXPECT_EQ(tag(1, "White"), QStringLiteral("Tal"));
    extra.scan();
    EXPECT_EQ(extra.tags(), (QMap<QString, int> {{QStringLiteral("Other"), 1}}));

    // A tag that no game holds changes nothing and still reports its removal.
    extra.remove({QStringLiteral("Absent")});
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(tag(1, "Other"), QStringLiteral("y"));
}

TEST_F(TagEditing, ScanOfADatabaseWithoutExtraTags)
{
    Database plain(path(QStringLiteral("plain.tqp")));
    ASSERT_TRUE(plain.create());
    ASSERT_TRUE(waitForIndexing(plain));
    ASSERT_TRUE(importAll(plain, gamesFromPgn(QStringLiteral("[White \"A\"]\n\n1. e4 *\n"))));
    ExtraTags extra(&plain);
    QSignalSpy scanned(&extra, &ExtraTags::scanned);
    extra.scan();
    EXPECT_EQ(scanned.count(), 1);
    EXPECT_TRUE(extra.tags().isEmpty());
    EXPECT_TRUE(extra.games().isEmpty());
}

// Earlier versions stored a header row without a name as an extra tag with an empty name,
// which sorts first in the "T" section; its readers took that name for the section's end and
// lost every tag after it. Such a record, as those versions wrote it, is read in full now,
// and a nameless tag is never stored again.
TEST_F(TagEditing, RecordsWithANamelessTagKeepTheTagsAfterIt)
{
    // Earlier encoders wrote a row whose name was never typed as a null name (the header
    // editor's new row), and a name read from text as an empty one; the value followed.
    for (const QString &nameless : {QString(), QString(QLatin1String(""))}) {
        SCOPED_TRACE(nameless.isNull() ? "null name" : "empty name");
        QByteArray record;
        NativeRecord::Writer writer(record);
        writer.int8(NativeRecord::ExtraTags);
        writer.string(nameless);
        for (const char *text : {"orphan", "MyNote", "keep me", "Zeta", "last"})
            writer.string(QString::fromLatin1(text));
        writer.string(QString());
        {
            QSqlQuery update = database->connection().database()->prepare(QStringLiteral("UPDATE games SET game=? WHERE game_id=3"));
            update.addBindValue(record);
            ASSERT_TRUE(update.exec());
        }
        database.reset();
        database = std::make_unique<Database>(path(QStringLiteral("tags.tqp")));
        ASSERT_TRUE(database->open());
        takeLogLines();

        const Game game = database->game(3);
        EXPECT_EQ(game.tag(QStringLiteral("MyNote")), QStringLiteral("keep me"));
        EXPECT_EQ(game.tag(QStringLiteral("Zeta")), QStringLiteral("last"));
        EXPECT_EQ(game.tags().extraTags(), QStringList({"MyNote", "Zeta"}));
        EXPECT_EQ(game.tag(QStringLiteral("White")), QStringLiteral("Keres"));
        EXPECT_FALSE(takeLogLines().join(QLatin1Char('\n')).contains(QStringLiteral("unknown annotation type")));
        const NativeExtraDecoder scanner(record);
        EXPECT_EQ(scanner.tags(), QStringList({"MyNote", "Zeta"}));
        EXPECT_TRUE(scanner.containsExtraTag(QStringLiteral("Zeta"), QStringLiteral("LAST")));

        // Stored again, the game keeps its named tags and drops the nameless one.
        Game named = game;
        named.setTag(nameless, QStringLiteral("orphan"));
        EXPECT_EQ(named.tags().extraTags(), QStringList({"MyNote", "Zeta"}));
        EXPECT_EQ(NativeExtraDecoder(NativeEncoder(named).annotations()).tags(), QStringList({"MyNote", "Zeta"}));
    }

    // The null name that ends the section stays its end when another section follows it.
    Game commented = database->game(3);
    commented.setTag(QStringLiteral("MyNote"), QStringLiteral("kept"));
    QByteArray record = NativeEncoder(commented).rawAnnotations();
    NativeRecord::Writer after(record);
    after.int8(NativeRecord::Comments);
    after.int16(1);
    after.string(QStringLiteral("Good"));
    after.int16(-1);
    Game read = database->game(3);
    NativeDecoder::decodeAnnotations(read, record);
    EXPECT_EQ(read.tag(QStringLiteral("MyNote")), QStringLiteral("kept"));
    EXPECT_EQ(read.comment(1), QStringLiteral("Good"));
}

} // namespace
