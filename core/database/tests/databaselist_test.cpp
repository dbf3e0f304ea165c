// The list of open databases over stand-ins for the shell's database tabs.
#include "databasetestsupport.h"

#include <database.h>
#include <databaselist.h>
#include <pgndatabase.h>

#include <QFile>
#include <QSignalSpy>

namespace {

using namespace databasetest;

class DatabaseListTest : public DatabaseTest
{
};

TEST_F(DatabaseListTest, FindsTheOpenDatabases)
{
    Database native(path(QStringLiteral("club.tqp")));
    ASSERT_TRUE(native.create());
    {
        // The block closes the file, so its text is on disk before PgnDatabase opens it.
        QFile file(path(QStringLiteral("games.pgn")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1. e4 *\n");
    }
    PgnDatabase pgn(path(QStringLiteral("games.pgn")));
    ASSERT_TRUE(pgn.open());
    // Declared after the databases and before the list, so destruction runs backwards: list, tabs,
    // databases. Nothing is left pointing at a destroyed object.
    StandInTab nativeTab(&native);
    StandInTab pgnTab(&pgn);

    DatabaseList list;
    QSignalSpy opened(&list, &DatabaseList::opened);
    list.add(&nativeTab);
    list.add(&pgnTab);
    list.add(&pgnTab);
    EXPECT_EQ(opened.size(), 3); // adding a tab again signals again ...
    EXPECT_EQ(list.databases().size(), 2); // ... and keeps one entry
    EXPECT_EQ(opened.at(2).at(0).value<Database *>(), &pgn);

    EXPECT_TRUE(list.isOpen(path(QStringLiteral("games.pgn"))));
    // A PGN database is listed under the name it was opened with, not under that of its working
    // copy.
    EXPECT_FALSE(list.isOpen(pgn.workingCopy()));
    EXPECT_FALSE(list.isOpen(path(QStringLiteral("./games.pgn")))); // names are compared exactly
    EXPECT_EQ(list.findFilename(path(QStringLiteral("club.tqp"))), &native);
    // Names are matched without directory and extension.
    EXPECT_EQ(list.findName(QStringLiteral("games")), &pgn);
    EXPECT_EQ(list.findName(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(list.tab(path(QStringLiteral("games.pgn"))), &pgnTab);
    EXPECT_EQ(list.tab(&native), &nativeTab);
    const QStringList names = list.filenames();
    // Compared as sets, because the order of the names is not part of the check.
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()),
        (QSet<QString> {path(QStringLiteral("club.tqp")), path(QStringLiteral("games.pgn"))}));

    // Closing a tab takes its entry out without a call to remove(), though pgn itself still
    // exists.
    pgnTab.close();
    EXPECT_EQ(list.databases(), QList<Database *> {&native});
    EXPECT_EQ(list.tab(&pgn), nullptr);
    list.remove(&nativeTab);
    // Removing a tab that is no longer listed does nothing.
    list.remove(&nativeTab);
    EXPECT_TRUE(list.databases().isEmpty());
}

} // namespace
