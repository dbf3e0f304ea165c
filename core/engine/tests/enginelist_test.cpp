/*
 * Checks how the engine list is filled from numbered groups in the settings and from builds found
 * in the engine folder. restore() reads the groups, drops invalid records and renumbers the rest
 * without gaps. autoAdd() then adds builds that are newer than a stored version stamp and whose
 * path is not listed yet. Both write their result to the settings at once, so the tests check it
 * through a second list or the stored groups. The fixture empties the list and the folder before
 * each test.
 */
#include "enginelist.h"
#include "enginetestsupport.h"

#include "configuration.h"
#include "services.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// An empty file in the engine folder stands for a shipped build: nothing runs it here.
QString placeBuild(const QString &name)
{
    // The returned path is compared as text with the executables in the list, so it has to be
    // spelled the way the list builds it.
    const QString path = enginetest::engineFolder() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

void writeRecord(int number, const QString &label, const QString &command)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Engines/%1").arg(number));
    settings.setValue(QStringLiteral("Name"), label);
    // Without a command the key is left out altogether, which makes the record one that restore()
    // drops.
    if (!command.isEmpty())
        settings.setValue(QStringLiteral("Command"), command);
}

QList<QString> labels(const EngineList &list)
{
    QList<QString> result;
    for (const EngineData &data : list)
        result.append(data.label());
    return result;
}

QList<QString> storedGroups()
{
    // Only subgroups are returned, so settings stored directly under "Engines", such as the hash,
    // don't appear among the numbers.
    QSettings settings;
    settings.beginGroup(QStringLiteral("Engines"));
    return settings.childGroups();
}

class EngineListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        enginetest::clearEngineList();
        // Builds left by an earlier test would be found and added, so the folder is removed first.
        // It must then be made again, or placeBuild() could not create its files.
        QDir(enginetest::engineFolder()).removeRecursively();
        QDir().mkpath(enginetest::engineFolder());
    }
};

TEST_F(EngineListTest, AddsTheShippedBuildsOncePerVersionStamp)
{
    const QString deep154 = placeBuild(QStringLiteral("DeepTorvex15.4-engine"));
    placeBuild(QStringLiteral("Torvex15.4-engine"));
    placeBuild(QStringLiteral("DeepTorvex15.0-engine"));
    placeBuild(QStringLiteral("Torvex15.0-engine"));

    EngineList list;
    list.restore(EngineList::settingsGroup);
    list.autoAdd();
    // The builds were placed in another order: the list puts the newer version first and, within a
    // version, the Deep build.
    EXPECT_EQ(labels(list), QList<QString>({"Deep TORVEX 15.4", "TORVEX 15.4", "Deep TORVEX 15.0", "TORVEX 15.0"}));
    EXPECT_EQ(Services::configuration()->intValue(Configuration::recentTorvexVersion), 15400);
    EXPECT_EQ(list.at(0).executable(), deep154);
    // The files are empty and can't have been asked for their options, so the strength limit is
    // already known when a build is added.
    EXPECT_TRUE(list.at(0).supportsFeature(EngineData::StrengthLimit));
    EXPECT_EQ(list.at(0).option(QStringLiteral("UCI_Elo")).maximum(), 3000);

    // Nothing was saved explicitly, so a second list with the same labels shows that autoAdd()
    // stored its result. Running it again must not add the four builds twice.
    EngineList again;
    again.restore(EngineList::settingsGroup);
    EXPECT_EQ(labels(again), labels(list));
    again.autoAdd();
    EXPECT_EQ(again.size(), 4);
    EXPECT_EQ(EngineList::readEngineNames(), labels(list));
    EXPECT_EQ(EngineList::engineName(1), "TORVEX 15.4");
    EXPECT_EQ(EngineList::installedEngines(), QList<QString>({"Deep TORVEX 15.4", "TORVEX 15.4", "Deep TORVEX 15.0",
                                                  "TORVEX 15.0"}));
    // The flag chooses between the Deep build and the plain one. A version with no file in the
    // folder gives an empty path.
    EXPECT_EQ(EngineList::torvexEnginePath(QStringLiteral("15.4"), true), deep154);
    EXPECT_EQ(EngineList::torvexEnginePath(QStringLiteral("15.1"), true), "");
    EXPECT_EQ(EngineList::torvexEnginePath(QStringLiteral("14.0"), false), "");
}

TEST_F(EngineListTest, AddsOnlyWhatIsNewAndPresent)
{
    placeBuild(QStringLiteral("Torvex15.4-engine"));
    const QString deep154 = placeBuild(QStringLiteral("DeepTorvex15.4-engine"));
    placeBuild(QStringLiteral("Torvex15.0-engine"));
    // The user has the multi-threaded build already, under a label of his own.
    writeRecord(0, QStringLiteral("My Deep"), deep154);
    // The stamp 15000 goes with version 15.0, so that build is not offered again although it is
    // present and unlisted. Of the two 15.4 builds one is already listed by its path, which leaves
    // only "TORVEX 15.4" to add.
    Services::configuration()->setValue(Configuration::recentTorvexVersion, 15000);

    EngineList list;
    list.restore(EngineList::settingsGroup);
    list.autoAdd();
    EXPECT_EQ(labels(list), QList<QString>({"My Deep", "TORVEX 15.4"}));
    EXPECT_EQ(list.indexOfExecutable(deep154), 0);
    EXPECT_EQ(list.indexOf(QStringLiteral("TORVEX 15.4")), 1);
    EXPECT_EQ(list.indexOf(QStringLiteral("torvex 15.4")), -1);
    // False is returned both for a path already in the list, even under a new label, and for a
    // file that does not exist.
    EXPECT_FALSE(list.autoAdd(QStringLiteral("Again"), deep154));
    EXPECT_FALSE(list.autoAdd(QStringLiteral("Missing"), enginetest::engineFolder() + QStringLiteral("/none")));

    EngineData stored;
    stored.setExecutable(deep154);
    stored.setLabel(QStringLiteral("Match choice"));
    // The listed engine is found by its executable, and the label of the passed record wins over
    // "My Deep". A path not in the list gives an invalid record with defaults on.
    EXPECT_EQ(list.merge(stored).label(), "Match choice");
    EXPECT_EQ(list.merge(stored).executable(), deep154);
    stored.setExecutable(QStringLiteral("/elsewhere"));
    EXPECT_FALSE(list.merge(stored).isValid());
    EXPECT_TRUE(list.merge(stored).useDefaults());
}

TEST_F(EngineListTest, ReadsEveryNumberedGroupAndWritesTheListBackCompactly)
{
    // The numbers have a gap, and 10 would sort before 3 as text, so the expected order shows that
    // groups are read by number.
    writeRecord(0, QStringLiteral("Zero"), QStringLiteral("/opt/zero"));
    writeRecord(1, QStringLiteral("Invalid"), QString());
    writeRecord(3, QStringLiteral("Three"), QStringLiteral("/opt/three"));
    writeRecord(10, QStringLiteral("Ten"), QStringLiteral("/opt/ten"));
    // Settings of all engines share the group and survive the rewrite of the list.
    QSettings().setValue(QStringLiteral("Engines/hash"), 256);
    QSettings().setValue(QStringLiteral("Engines/syzygyPath"), QStringLiteral("/opt/syzygy"));

    EngineList list;
    list.restore(EngineList::settingsGroup);
    EXPECT_EQ(labels(list), QList<QString>({"Zero", "Three", "Ten"}));
    // restore() alone has rewritten the groups: "Three" moved from 3 to 1 and "Ten" from 10 to 2.
    EXPECT_EQ(storedGroups(), QList<QString>({"0", "1", "2"}));
    EXPECT_EQ(EngineList::engineName(2), "Ten");

    // Saving a record by its label now reaches its own group.
    EngineData ten = list.at(2);
    ten.setOptionValue(QStringLiteral("Contempt"), 5);
    // Without an argument the group is found by the label, so this must write to group 2 and not
    // to the former 10.
    ten.save();
    EngineData read;
    read.restore(2);
    EXPECT_EQ(read.configuredOptionValue(QStringLiteral("Contempt")), "5");

    EngineList again;
    // Reading a list that is already compact must change nothing, neither the groups nor the
    // shared settings.
    again.restore(EngineList::settingsGroup);
    EXPECT_EQ(labels(again), labels(list));
    EXPECT_EQ(storedGroups(), QList<QString>({"0", "1", "2"}));
    EXPECT_EQ(QSettings().value(QStringLiteral("Engines/hash")).toInt(), 256);
    EXPECT_EQ(QSettings().value(QStringLiteral("Engines/syzygyPath")).toString(), "/opt/syzygy");
}

} // namespace
