/*
 * Exercises the settings store through the shared Configuration object that Services hands out:
 * defaults, typed reads, persistence, change signals, export and reads from a second thread. The
 * fixture owns temporary roots, and roots.restart() plays the part of ending the program and
 * starting it again, so a value counts as kept when it is read back after saveSettings() and a
 * restart. Where a test needs particular stored values, it plants them with a plain QSettings
 * before the restart; a plain QSettings also shows what has reached the store without going
 * through Configuration.
 */
#include "configuration.h"
#include "paths.h"
#include "services.h"
#include "servicestestsupport.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using servicestest::TemporaryRoots;

namespace {

// GoogleTest builds this fixture anew for each test, so roots is set up before the test body runs
// and torn down after it.
class ConfigurationTest : public testing::Test
{
protected:
    // Asks Services on every call, because a restart may replace the object. A test that keeps the
    // pointer in a local variable must not call roots.restart() while it still uses it.
    Configuration *configuration() { return Services::configuration(); }
    TemporaryRoots roots;
};

TEST_F(ConfigurationTest, FirstStartGivesEveryDefault)
{
    Configuration *c = configuration();
    // The count is pinned, so adding or removing a key means changing this number too. Keys run
    // from 0 to size() - 1, which lets the loop reach each of them by number.
    EXPECT_EQ(c->size(), 149);
    for (int key = 0; key < c->size(); ++key)
        EXPECT_EQ(c->value(key), c->defaultValue(key)) << "key " << key;
    EXPECT_EQ(c->intValue(Configuration::advancedSkipConfiguration), 0);
    EXPECT_EQ(c->key(Configuration::analysisDepth), "Analysis/depth");
    EXPECT_EQ(c->intValue(Configuration::analysisDepth), 15);
    EXPECT_EQ(c->textValue(Configuration::boardBoardTheme), "Light wood");
    EXPECT_TRUE(c->boolValue(Configuration::lowerEnginePriority));
    // A key may have an empty name and still hold a value: engineLogging is set, toggled and
    // monitored in the signal test below.
    EXPECT_TRUE(c->key(Configuration::engineLogging).isEmpty());
    EXPECT_FALSE(c->value(Configuration::recentQuitDate).toDateTime().isValid());
    EXPECT_TRUE(c->modified().isEmpty());
}

// Defaults whose type matters to their readers: the time-control texts, sizes,
// null dates, the square lists of the position search.
TEST_F(ConfigurationTest, DefaultsHaveTheirDeclaredTypes)
{
    struct Case
    {
        Configuration::Key key;
        const char *name;
        // The expected value is a QVariant so that it carries a type to compare as well as a
        // value.
        QVariant expected;
    };
    // QSize(-1, -1) equals a default-constructed, invalid QSize, and QDate() and QDateTime() are
    // null. These rows expect a typed "nothing yet", which is not the same as an empty QVariant.
    const Case cases[] = {
        {Configuration::engineMatchTime, "EngineMatch/time", QStringLiteral("300")},
        {Configuration::gamePlayTimeControl, "GamePlay/timeControl", QStringLiteral("300")},
        {Configuration::geometryGameList, "Geometry/gameList", QSize(200, 150)},
        {Configuration::geometryMainWindow, "Geometry/mainWindow", QSize(-1, -1)},
        {Configuration::recentTorvexVersion, "Recent/torvexVersion", 14000},
        {Configuration::recentEngineCacheCleanup, "Recent/engineCacheCleanup", QDate()},
        {Configuration::eboardLastSeen, "Eboard/lastSeen", QDateTime()},
        {Configuration::engineMatchBlackBook, "EngineMatch/blackBook", QStringLiteral("internal:")},
        {Configuration::enginesTablebaseCache, "Engines/tablebaseCache", 32},
        {Configuration::positionSearchFuzzyPawns, "", QVariant::fromValue(QList<quint8>())},
    };
    Configuration *c = configuration();
    for (const Case &row : cases) {
        EXPECT_EQ(c->key(row.key), row.name) << row.key;
        // The type needs a check of its own because QVariant equality lets numbers match across
        // types: an int 32 equals a qint64 32, so the value check below would not notice the
        // difference.
        EXPECT_EQ(c->defaultValue(row.key).metaType(), row.expected.metaType()) << row.name;
        EXPECT_EQ(c->defaultValue(row.key), row.expected) << row.name;
    }
}

// An int, a string list and a date come back after the restart. tournamentMode is set to true
// before the same save and still reads false afterwards, so a key of that kind lasts only for the
// run in which it is set.
TEST_F(ConfigurationTest, ValuesSurviveARestartButReadOnlyKeysDoNot)
{
    configuration()->setValue(Configuration::analysisDepth, 22);
    configuration()->setValue(Configuration::boardFlipPlayers, QStringList {"Carlsen", "Kasparov"});
    configuration()->setValue(Configuration::recentIndexCleanup, QDate(2026, 3, 4));
    configuration()->setValue(Configuration::tournamentMode, true);
    configuration()->saveSettings();
    roots.restart();
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth), 22);
    EXPECT_EQ(configuration()->list(Configuration::boardFlipPlayers), (QStringList {"Carlsen", "Kasparov"}));
    EXPECT_EQ(configuration()->value(Configuration::recentIndexCleanup).toDate(), QDate(2026, 3, 4));
    EXPECT_FALSE(configuration()->boolValue(Configuration::tournamentMode));
}

// The skip flag passes through three runs. It is saved as 1 together with depth 22; the next start
// works with defaults, so the depth reads 15 and the flag 3; the start after that reads 22 again
// and the flag is back at 0. The 9 set in the middle run is dropped although saveSettings() is
// called, otherwise the user's 22 would be lost.
TEST_F(ConfigurationTest, DefaultsForOneRunThenTheUsersSettingsAgain)
{
    configuration()->setValue(Configuration::analysisDepth, 22);
    configuration()->setValue(Configuration::advancedSkipConfiguration, 1);
    configuration()->saveSettings();

    roots.restart(); // the run with defaults
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth), 15);
    EXPECT_EQ(configuration()->intValue(Configuration::advancedSkipConfiguration), 3);
    configuration()->setValue(Configuration::analysisDepth, 9); // not kept
    configuration()->saveSettings();

    roots.restart(); // the next normal run
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth), 22);
    EXPECT_EQ(configuration()->intValue(Configuration::advancedSkipConfiguration), 0);
    // Reads the store itself, past the Configuration object. An absent entry also gives 0 here, so
    // either form of a cleared flag passes.
    EXPECT_EQ(QSettings().value("Advanced/skipConfiguration").toInt(), 0);
}

// With the flag at 2, saveSettings() empties the store instead of writing to it. That takes local
// values and extra tags along with the numbered keys, so one entry of each sort is set first.
TEST_F(ConfigurationTest, DiscardingClearsTheWholeStore)
{
    configuration()->setValue(Configuration::analysisDepth, 22);
    configuration()->setLocalValue("Layout/DatabaseZerezTab", "text");
    configuration()->setExtraTags({{"Annotator", {"Me"}}});
    configuration()->setValue(Configuration::advancedSkipConfiguration, 2);
    configuration()->saveSettings();
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
    roots.restart();
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth), 15);
    EXPECT_TRUE(configuration()->extraTags().isEmpty());
}

// skipSettings() switches the running object to defaults and makes the later save leave the store
// alone. Had that save written the current values, the last read would give 15 instead of 22.
TEST_F(ConfigurationTest, SkipSettingsUsesDefaultsAndKeepsTheStore)
{
    configuration()->setValue(Configuration::analysisDepth, 22);
    configuration()->saveSettings();
    configuration()->skipSettings();
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth), 15);
    configuration()->saveSettings();
    roots.restart();
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth), 22);
}

// A mode stored by a version before 201903 is raised by one, except 0, which stays 0. So 201902
// with mode 2 gives 3, 201903 with mode 2 keeps 2, and version 0 with mode 1 gives 2.
TEST_F(ConfigurationTest, AnalysisModeMovesUpAfterOldVersions)
{
    struct Case
    {
        int lastVersion;
        int mode;
        int expected;
    };
    for (const Case &c : {Case {201902, 2, 3}, Case {201903, 2, 2}, Case {201902, 0, 0}, Case {0, 1, 2}}) {
        // Both entries are written again in each round, because the start in the round before may
        // have changed them. sync() comes before the restart so that the new configuration finds
        // them.
        QSettings store;
        store.setValue("Advanced/lastVersionRun", c.lastVersion);
        store.setValue("Analysis/mode", c.mode);
        store.sync();
        roots.restart();
        EXPECT_EQ(configuration()->intValue(Configuration::analysisMode), c.expected)
            << c.lastVersion << " " << c.mode;
    }
}

TEST_F(ConfigurationTest, IntegerReads)
{
    QSettings store;
    // A stored text that is no number must read as 128, not as the 0 that a plain toInt() would
    // give.
    store.setValue("Engines/hash", "lots");
    store.sync();
    roots.restart();
    EXPECT_EQ(configuration()->intValue(Configuration::enginesHash), 128);
    configuration()->setValue(Configuration::analysisDepth, 7);
    // The two extra arguments are a lower and an upper bound. With 7 stored, 1 to 5 gives 5 and 1
    // to 50 leaves 7; when the bounds are crossed, as in 10 and 5, the lower one wins and the
    // result is 10.
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth, 10, 5), 10);
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth, 1, 5), 5);
    EXPECT_EQ(configuration()->intValue(Configuration::analysisDepth, 1, 50), 7);
}

// A key signals only while monitor() is switched on for it, and then on each setValue(), even if
// the value stays the same: two equal sets and one toggle make three signals. Resetting the key,
// resetting all defaults and setting a key that is not monitored add none.
TEST_F(ConfigurationTest, MonitoredKeysSignalEveryChange)
{
    Configuration *c = configuration();
    QSignalSpy spy(c, &AbstractConfiguration::changed);
    c->setValue(Configuration::engineLogging, true);
    EXPECT_EQ(spy.count(), 0);

    c->monitor(Configuration::engineLogging, true);
    c->setValue(Configuration::engineLogging, true);
    c->setValue(Configuration::engineLogging, true);
    c->toggleBoolValue(Configuration::engineLogging);
    // ASSERT ends the test here if signals are missing, since spy.at(2) below needs three of them.
    ASSERT_EQ(spy.count(), 3);
    // The signal carries the key first and the new value second; the toggle turned true into
    // false.
    EXPECT_EQ(spy.at(2).at(0).toInt(), int(Configuration::engineLogging));
    EXPECT_FALSE(spy.at(2).at(1).toBool());

    c->resetValue(Configuration::engineLogging);
    c->resetDefaults();
    c->setValue(Configuration::analysisDepth, 3);
    EXPECT_EQ(spy.count(), 3);

    c->monitor(Configuration::engineLogging, false);
    c->setValue(Configuration::engineLogging, true);
    EXPECT_EQ(spy.count(), 3);
}

// modified() gives one "name = value" line for a changed setting, newline included. The window
// geometry and tournamentMode are changed as well but must stay out of the list, so the depth line
// stands alone.
TEST_F(ConfigurationTest, ModifiedListsTheChangedSettings)
{
    configuration()->setValue(Configuration::analysisDepth, 20);
    configuration()->setValue(Configuration::geometryMainWindow, QByteArray("geometry"));
    configuration()->setValue(Configuration::tournamentMode, true);
    EXPECT_EQ(configuration()->modified(), QStringList {"Analysis/depth = 20\n"});
}

// The keys that must be absent from the export stand for separate rules: a key without a group, a
// group that starts with two capitals, names that count as secret, and an entry left over from an
// earlier file at the same path.
TEST_F(ConfigurationTest, ExportHoldsGroupedSettingsButNoSecrets)
{
    Configuration *c = configuration();
    c->setValue(Configuration::analysisDepth, 21);
    c->setLocalValue("topLevel", 1);
    c->setLocalValue("ABc/twoCapitals", 1);
    c->setLocalValue("Layout/DatabaseZerezTab", "layout text");
    c->setLocalValue("Server/password", "hunter2");
    c->setLocalValue("Network/proxyToken", "abc");
    c->setExtraTags({{"Annotator", {"Me", "You"}}});
    const QString path = roots.root() + "/Logs/settings.ini";
    QDir().mkpath(roots.root() + "/Logs");
    {
        // The inner block closes the file before the export starts. The export has to replace the
        // old content and not merge with it, or Old/stale would show up among the keys.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Old]\nstale=1\n");
    }
    c->exportSettings(path);

    QSettings exported(path, QSettings::IniFormat);
    const QStringList keys = exported.allKeys();
    EXPECT_EQ(exported.value("Analysis/depth").toInt(), 21);
    EXPECT_EQ(exported.value("Layout/DatabaseZerezTab").toString(), "layout text");
    EXPECT_EQ(exported.value("Advanced/skipConfiguration").toInt(), 0);
    // Extra tags are stored as a numbered array that counts from 1, as QSettings arrays do.
    EXPECT_TRUE(keys.contains("ExtraTags/1/tag"));
    for (const char *absent :
        {"topLevel", "ABc/twoCapitals", "Server/password", "Network/proxyToken", "Old/stale"})
        EXPECT_FALSE(keys.contains(absent)) << absent;
    EXPECT_TRUE(Configuration::isSecretKey("Server/password"));
    EXPECT_FALSE(Configuration::isSecretKey("Analysis/depth"));
}

// Each call replaces the whole map, so Annotator is gone after the second one. A tag with an empty
// list of values is still kept by its name.
TEST_F(ConfigurationTest, ExtraTagsRoundTrip)
{
    const QMap<QString, QStringList> tags {{"Annotator", {"Me", "You"}}, {"Source", {"Club"}}};
    configuration()->setExtraTags(tags);
    EXPECT_EQ(configuration()->extraTags(), tags);
    configuration()->setExtraTags({{"Source", {}}});
    EXPECT_EQ(configuration()->extraTags().keys(), QStringList {"Source"});
}

// Local values do not wait for saveSettings(): a separate QSettings object sees the size right
// after the call. A removed value reads back as an invalid QVariant.
TEST_F(ConfigurationTest, LocalValuesGoToTheStoreAtOnce)
{
    configuration()->setLocalValue("Geometry/PreferencesDialog", QSize(300, 200));
    EXPECT_EQ(QSettings().value("Geometry/PreferencesDialog").toSize(), QSize(300, 200));
    configuration()->removeLocalValue("Geometry/PreferencesDialog");
    EXPECT_FALSE(configuration()->localValue("Geometry/PreferencesDialog").isValid());
}

// The number 12 has to come back together with the file name. The last check shows that the
// document root was noted as pathsLastRoot, the value Paths::oldDocumentRoot() answers with.
TEST_F(ConfigurationTest, RecentFilesAreRestoredAndSaved)
{
    configuration()->recentFiles().addFilename("/nowhere/games.pgn", 12);
    configuration()->saveSettings();
    roots.restart();
    ASSERT_EQ(configuration()->recentFiles().size(), 1);
    EXPECT_EQ(configuration()->recentFiles().files().at(0).count(), 12);
    EXPECT_EQ(configuration()->textValue(Configuration::pathsLastRoot), Paths::documentRoot());
}

TEST_F(ConfigurationTest, LanguageCodeTakesTheChosenLanguage)
{
    configuration()->setValue(Configuration::advancedLanguage, "de");
    EXPECT_EQ(configuration()->languageCode(), "de");
    configuration()->setValue(Configuration::advancedLanguage, QString());
    // With no language chosen the result depends on the machine, so only its length is bounded: a
    // system name such as "en_US" allows up to five characters.
    EXPECT_LE(configuration()->languageCode().size(), QLocale::system().name().size());
}

// One text is switched 20000 times while another thread keeps reading it, and a read must give one
// of the two texts whole. The reader may run before the first write, so the default has to be one
// of the accepted texts too.
TEST_F(ConfigurationTest, WorkerThreadsReadWhileTheGuiThreadWrites)
{
    Configuration *c = configuration();
    std::atomic<bool> stop {false};
    std::atomic<int> bad {0};
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const QString text = c->textValue(Configuration::analysisMovesRange);
            if (text != "15-200" && text != "1-10")
                ++bad;
        }
    });
    reader->start();
    for (int i = 0; i < 20000; ++i)
        c->setValue(
            Configuration::analysisMovesRange, i % 2 ? QStringLiteral("1-10") : QStringLiteral("15-200"));
    // The reader leaves its loop only when it sees this flag, so it is set before wait(). The
    // thread must have ended before it is deleted and before bad is checked, as the lambda holds
    // references to the locals.
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_EQ(bad, 0);
}

} // namespace
