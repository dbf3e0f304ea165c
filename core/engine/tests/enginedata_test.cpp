/*
 * Checks that an engine's record keeps its names, options and values consistent from the first
 * label to a reload from the settings. Options enter as UCI announcement lines, while values for
 * them may be set earlier and are held by name until then. Several tests therefore compare the
 * value configured for an option with the value the option itself holds. save() and restore() pass
 * the record through QSettings, which the tests also read and write directly to pin down the
 * stored keys. Settings and configuration outlive a single test, so tests clear what they depend
 * on or undo what they changed.
 */
#include "enginedata.h"
#include "enginelist.h"
#include "enginetestsupport.h"

#include "configuration.h"
#include "services.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

EngineOption option(const char *line)
{
    return EngineOption::fromUciString(QString::fromLatin1(line));
}

// The keys of one settings group with their values as text.
QMap<QString, QString> group(const QString &name)
{
    // A default QSettings reads the same store the records are saved to. childKeys() gives only
    // the keys directly in the group, and as all values become text, a stored true is compared as
    // "true" and 256 as "256".
    QSettings settings;
    settings.beginGroup(name);
    QMap<QString, QString> values;
    for (const QString &key : settings.childKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

TEST(EngineData, NamesLabelsAndOwnNames)
{
    // Without an own name, the name is cut from the label after its version number.
    const struct
    {
        const char *label;
        const char *stored;
        const char *ownName;
    } labels[] = {
        {"fritz 3.1 (64 bit) extra", "Fritz 3.1 (64 bit) extra", "Fritz 3.1"},
        {"Plain Label Only", "Plain Label Only", "Plain Label Only"},
        {"Engine2 Pro", "Engine2 Pro", "Engine2 Pro"},
        {"Deep TORVEX 15.4", "Deep TORVEX 15.4", "Deep TORVEX 15.4"},
    };
    // The label is stored with its first letter raised, and the own name is cut from that: "fritz
    // 3.1 (64 bit) extra" gives "Fritz 3.1". Without a version number the whole label is the own
    // name, and the digit inside "Engine2" does not count as one.
    for (const auto &c : labels) {
        EngineData data;
        data.setLabel(QString::fromLatin1(c.label));
        EXPECT_EQ(data.label(), c.stored);
        EXPECT_EQ(data.originalName(), c.ownName) << c.label;
        EXPECT_TRUE(data.labelContainsOriginalName()) << c.label;
    }
    EngineData cut;
    cut.setLabel(QStringLiteral("Deep TORVEX 15.4 analysis"));
    // An empty label falls back to the own name, so "analysis" is lost: it was part of the label
    // only.
    cut.setLabel(QString());
    EXPECT_EQ(cut.label(), "Deep TORVEX 15.4");

    // A shipped engine, never run, is renamed: its own name stays its own, is saved as such,
    // and a rename to nothing brings it back.
    EngineData shipped;
    // With the executable known, the first label settles the own name, and the second one changes
    // only what is displayed.
    shipped.setExecutable(QStringLiteral("/engines/DeepTorvex15.4-engine"));
    shipped.setLabel(QStringLiteral("Deep TORVEX 15.4"));
    shipped.setLabel(QStringLiteral("my analyser 2 fast"));
    EXPECT_EQ(shipped.originalName(), "Deep TORVEX 15.4");
    EXPECT_FALSE(shipped.labelContainsOriginalName());
    shipped.save(QStringLiteral("Renamed"));
    // The stored key is read directly because the label alone could not bring the name back after
    // a reload.
    EXPECT_EQ(group(QStringLiteral("Renamed")).value(QStringLiteral("OriginalName")), "Deep TORVEX 15.4");
    EngineData restored;
    restored.restore(QStringLiteral("Renamed"));
    EXPECT_EQ(restored.label(), "My analyser 2 fast");
    restored.setLabel(QString());
    EXPECT_EQ(restored.label(), "Deep TORVEX 15.4");
    QSettings().remove(QStringLiteral("Renamed"));

    EngineData named;
    // A name set explicitly is kept as given, in lower case, while the label made from it is
    // capitalised.
    named.setOriginalName(QStringLiteral("stockfish 15.1"));
    EXPECT_EQ(named.label(), "Stockfish 15.1");
    EXPECT_EQ(named.originalName(), "stockfish 15.1");
    named.setLabel(QStringLiteral("Mine"));
    EXPECT_FALSE(named.labelContainsOriginalName());
    // It has names but no executable, and names alone don't make a record valid.
    EXPECT_FALSE(named.isValid());

    // The eleventh text pushes out the oldest one, leaving "text 2" to "text 11", so the limit is
    // ten.
    for (int i = 1; i <= 11; ++i)
        named.appendInfoString(QStringLiteral("text %1").arg(i));
    ASSERT_EQ(named.infoStrings().size(), EngineData::maxInfoStrings);
    EXPECT_EQ(named.infoStrings().constFirst(), "text 2");
    EXPECT_EQ(named.infoStrings().constLast(), "text 11");
}

TEST(EngineData, KeepsValuesOfUnknownOptionsUntilTheyAreAnnounced)
{
    EngineData data;
    // False means that no such option is announced yet, not that the value is lost: 256 is kept as
    // configured, while there is no current value to report.
    EXPECT_FALSE(data.setOptionValue(QStringLiteral("Hash"), 256));
    EXPECT_EQ(data.configuredOptionValue(QStringLiteral("Hash")), 256);
    EXPECT_FALSE(data.currentValue(QStringLiteral("Hash")).isValid());
    data.addOption(option("option name Hash type spin default 64 min 1 max 1024"));
    data.addOption(option("option name Threads type spin default 1 min 1 max 8"));
    data.addOption(option("option name Ponder type check default false"));
    data.addOption(option("option name UCI_Chess960 type check default false"));
    // A line without a name adds no option, so four names remain. They come back in alphabetical
    // order, not in the order of announcement.
    data.addOption(option("option name"));
    EXPECT_EQ(data.optionNames(), QList<QString>({"Hash", "Ponder", "Threads", "UCI_Chess960"}));
    // Announcing Hash does not apply the waiting value by itself: the option still holds its
    // default of 64 beside the configured 256.
    EXPECT_EQ(data.configuredOptionValue(QStringLiteral("Hash")), 256);
    EXPECT_EQ(data.optionValue(QStringLiteral("Hash")), 64);
    // Now that the range is known, the value is limited to it: 2000 becomes the maximum of 1024.
    EXPECT_TRUE(data.setOptionValue(QStringLiteral("Hash"), 2000));
    EXPECT_EQ(data.configuredOptionValue(QStringLiteral("Hash")), 1024);
    // The second argument is the answer for an option that does not exist.
    EXPECT_EQ(data.optionValue(QStringLiteral("Missing"), 7), 7);

    EXPECT_TRUE(data.setOptionValue(QStringLiteral("Threads"), 4));
    EXPECT_TRUE(data.setOptionValue(QStringLiteral("Ponder"), true));
    // Contempt is not announced, yet it must show up among the configured options, or a value set
    // before the engine's first run would be dropped.
    data.setOptionValue(QStringLiteral("Contempt"), 20);
    // Hash follows the program settings; Ponder is hidden.
    EXPECT_EQ(data.configuredOptions(), (QMap<QString, QVariant> {{"Contempt", 20}, {"Threads", 4}}));
    // Once the record no longer uses the program's defaults, its own Hash counts and is listed
    // with the rest.
    data.setUseDefaults(false);
    EXPECT_EQ(data.configuredOptions().value(QStringLiteral("Hash")), 1024);

    EngineData pending = data;
    // This drops the announced options but keeps the configured values by name, as if the engine
    // had yet to introduce itself. It works on a copy, since data is still needed with its options
    // below.
    pending.convertToPending();
    EXPECT_TRUE(pending.optionNames().isEmpty());
    EXPECT_EQ(pending.configuredOptionValue(QStringLiteral("Threads")), 4);

    // Features are read from the names of the announced options: Ponder and UCI_Chess960 are
    // there, while the options for limiting the strength are not.
    EXPECT_EQ(data.threadOption(), "Threads");
    EXPECT_TRUE(data.supportsFeature(EngineData::Pondering));
    EXPECT_TRUE(data.supportsFeature(EngineData::Zerez960));
    EXPECT_FALSE(data.supportsFeature(EngineData::StrengthLimit));
    EXPECT_FALSE(data.supportsFeature(EngineData::Feature(9)));

    EngineData other = data;
    EXPECT_TRUE(other == data);
    other.setOptionValue(QStringLiteral("Threads"), 2);
    EXPECT_FALSE(other == data);
    // The operands can't be swapped freely: a left record without options has nothing that could
    // differ.
    EXPECT_TRUE(EngineData() == data);
}

// Equal when every option of the left record has its value in the right one, an option the
// right one lacks counting as empty there.
TEST(EngineData, AMissingOptionComparesAsAnEmptyValue)
{
    EngineData empty;
    EngineData full;
    for (const char *line : {"option name Book type string default <empty>", "option name Clear Hash type button",
             "option name Style type string default Solid", "option name Hash type spin default 64 min 1 max 1024"})
        full.addOption(option(line));
    // Book has an empty default and a button carries no value, so both equal a missing option.
    // "Solid" and 64 are real values and make the records differ.
    const struct
    {
        const char *line;
        bool equalToNone;
    } cases[] = {
        {"option name Book type string default <empty>", true},
        {"option name Clear Hash type button", true},
        {"option name Style type string default Solid", false},
        {"option name Hash type spin default 64 min 1 max 1024", false},
    };
    for (const auto &c : cases) {
        EngineData one;
        one.addOption(option(c.line));
        EXPECT_EQ(one == empty, c.equalToNone) << c.line;
        EXPECT_TRUE(one == full) << c.line;
        EXPECT_TRUE(empty == one) << "no option of its own to differ";
    }
}

TEST(EngineData, TakesProgramSettingsIntoItsOptions)
{
    Configuration *configuration = Services::configuration();
    configuration->setValue(Configuration::enginesHash, 512);
    configuration->setValue(Configuration::enginesSyzygyPath, QStringLiteral("/tables"));
    EngineData data;
    data.addOption(option("option name Hash type spin default 64 min 1 max 1024"));
    // Hash has to be announced first to take the 512 into the option itself. The Syzygy folder
    // needs no announcement here and waits among the configured values.
    data.restoreCommonOptions();
    EXPECT_EQ(data.optionValue(QStringLiteral("Hash")), 512);
    EXPECT_EQ(data.configuredOptionValue(QStringLiteral("SyzygyPath")), "/tables");
    EXPECT_FALSE(data.configuredOptions().contains(QStringLiteral("NalimovCache")));

    EngineData own;
    // With its own settings in use, the record keeps the engine's 64 although the program asks for
    // 512.
    own.setUseDefaults(false);
    own.addOption(option("option name Hash type spin default 64 min 1 max 1024"));
    own.restoreCommonOptions();
    EXPECT_EQ(own.optionValue(QStringLiteral("Hash")), 64);

    // The tablebase cache follows a tablebase folder; a hash of 0 leaves the engine's own.
    configuration->setValue(Configuration::enginesHash, 0);
    configuration->setValue(Configuration::enginesTablebasePath, QStringLiteral("/nalimov"));
    configuration->setValue(Configuration::enginesTablebaseCache, 48);
    EngineData tables;
    tables.addOption(option("option name Hash type spin default 64 min 1 max 1024"));
    tables.addOption(option("option name NalimovCache type spin default 16 min 1 max 256"));
    // A hash of 0 leaves the default of 64 alone, while the cache goes from 16 to 48 because a
    // tablebase folder is now set.
    tables.restoreCommonOptions();
    EXPECT_EQ(tables.optionValue(QStringLiteral("Hash")), 64);
    EXPECT_EQ(tables.optionValue(QStringLiteral("NalimovCache")), 48);
    EXPECT_EQ(tables.configuredOptionValue(QStringLiteral("NalimovPath")), "/nalimov");
    // Folders reach even an engine with its own settings, but sizes such as the cache do not.
    own.restoreCommonOptions();
    EXPECT_EQ(own.configuredOptionValue(QStringLiteral("NalimovPath")), "/nalimov");
    EXPECT_FALSE(own.configuredOptions().contains(QStringLiteral("NalimovCache"))) << "the engine's own settings";
    // The configuration is shared with other tests, so each key changed here goes back to its
    // default.
    for (const int key : {Configuration::enginesHash, Configuration::enginesSyzygyPath,
             Configuration::enginesTablebasePath, Configuration::enginesTablebaseCache})
        configuration->resetValue(key);
}

TEST(EngineData, RoundTripsThroughTheSettings)
{
    enginetest::clearEngineList();
    EngineData data;
    data.setLabel(QStringLiteral("Fake 1.0"));
    data.setExecutable(QStringLiteral("/opt/fake"));
    data.setOriginalName(QStringLiteral("Fake Engine 1.0"));
    data.addOption(option("option name Hash type spin default 64 min 1 max 1024"));
    data.addOption(option("option name Path/Sub type string default <empty>"));
    data.addOption(option("option name UCI_LimitStrength type check default false"));
    data.addOption(option("option name UCI_Elo type spin default 1500 min 1000 max 2800"));
    data.addOption(option("option name Style type combo default Solid var Solid var Risky"));
    data.setOptionValue(QStringLiteral("Hash"), 256);
    data.setOptionValue(QStringLiteral("Path/Sub"), QStringLiteral("a/b"));
    data.setOptionValue(QStringLiteral("UCI_Elo"), 2000);
    data.setOptionValue(QStringLiteral("Later"), QStringLiteral("x"));
    data.setRemote(true);
    data.save(QStringLiteral("Engines/0"));
    // The comparison covers the whole group, so what is left out matters too. Hash is absent
    // because it follows the program's settings, Style because it was never changed, and the Elo
    // value of 2000 because only the range is stored, as "1000-2800". Later is kept although no
    // option announced it. The slash in "Path/Sub" is written as %2F, since QSettings would take a
    // plain one as the start of a subgroup.
    EXPECT_EQ(group(QStringLiteral("Engines/0")),
        (QMap<QString, QString> {{"Name", "Fake 1.0"}, {"Command", "/opt/fake"}, {"OriginalName", "Fake Engine 1.0"},
            {"Remote", "true"}, {"EloLimit", "1000-2800"}, {"OptionLater", "x"}, {"OptionPath%2FSub", "a/b"}}));

    // With defaults off, Hash belongs to the engine and is stored, and the switch gets a key of
    // its own. That key was absent above, so a missing one stands for true.
    data.setUseDefaults(false);
    data.save(QStringLiteral("Engines/0"));
    EXPECT_EQ(group(QStringLiteral("Engines/0")).value(QStringLiteral("OptionHash")), "256");
    EXPECT_EQ(group(QStringLiteral("Engines/0")).value(QStringLiteral("UseDefaults")), "false");

    EngineData read;
    // The number selects the group "Engines/0" written above. No option is announced to this
    // record yet, so the values of Path/Sub, Hash and Later wait by name.
    read.restore(0);
    EXPECT_EQ(read.label(), "Fake 1.0");
    EXPECT_EQ(read.executable(), "/opt/fake");
    EXPECT_EQ(read.originalName(), "Fake Engine 1.0");
    EXPECT_TRUE(read.isRemote());
    EXPECT_FALSE(read.useDefaults());
    EXPECT_EQ(read.configuredOptionValue(QStringLiteral("Path/Sub")), "a/b");
    EXPECT_EQ(read.configuredOptionValue(QStringLiteral("Hash")), "256");
    EXPECT_EQ(read.configuredOptionValue(QStringLiteral("Later")), "x");
    // The strength limit is there before any probe: maximum as default.
    ASSERT_TRUE(read.supportsFeature(EngineData::StrengthLimit));
    // Both options are rebuilt from the stored "1000-2800". The default is therefore 2800, not the
    // 1500 the engine announced, and the limit itself starts switched off.
    EXPECT_EQ(read.option(QStringLiteral("UCI_Elo")).minimum(), 1000);
    EXPECT_EQ(read.option(QStringLiteral("UCI_Elo")).defaultValue(), 2800);
    EXPECT_EQ(read.option(QStringLiteral("UCI_LimitStrength")).current(), false);

    // Options take their stored values once announced.
    read.addOption(option("option name Path/Sub type string default <empty>"));
    // Adding the option leaves it at its own default, as with Hash in the earlier test, so the
    // value is expected only after the merge.
    read.merge(data);
    EXPECT_EQ(read.optionValue(QStringLiteral("Path/Sub")), "a/b");

    struct EloCase
    {
        const char *text;
        bool offered;
    };
    // A usable limit needs two numbers with a minimum above 0 and below the maximum. The rejected
    // texts break this one by one: a zero minimum, an empty range, a word for a number, and no
    // range at all.
    for (const EloCase &c : {EloCase {"750-3000", true}, EloCase {"0-3000", false}, EloCase {"3000-3000", false},
             EloCase {"x-3000", false}, EloCase {"3000", false}}) {
        SCOPED_TRACE(c.text);
        QSettings().setValue(QStringLiteral("Engines/1/EloLimit"), QString::fromLatin1(c.text));
        QSettings().setValue(QStringLiteral("Engines/1/Command"), QStringLiteral("/opt/other"));
        EngineData limited;
        limited.restore(1);
        EXPECT_EQ(limited.supportsFeature(EngineData::StrengthLimit), c.offered);
        // Neither key was written to this group, so these are the values a record takes when they
        // are missing: defaults on and not remote.
        EXPECT_TRUE(limited.useDefaults());
        EXPECT_FALSE(limited.isRemote());
    }
}

} // namespace
