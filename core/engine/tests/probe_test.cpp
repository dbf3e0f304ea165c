/*
 * Starts engine programs and checks what EngineData learns from them: name, author, options and
 * the features they support. Real engines are compared with known values, while a fake engine
 * plays the odd cases, steered by a mode that is set before it is started. That mode and the probe
 * time limit outlive a single EngineData, so a test that changes them sets them again at its end.
 */
#include "enginedata.h"
#include "enginetestsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using enginetest::fakeEnginePath;
using enginetest::setFakeMode;

namespace {

struct ProbeCase
{
    QString path;
    const char *name;
    const char *author;
    QList<EngineData::Feature> features;
};

TEST(EngineProbe, LearnsNamesOptionsAndFeaturesOfRealEngines)
{
    using F = EngineData::Feature;
    const ProbeCase cases[] = {
        {enginetest::stockfishPath(), "Stockfish 15.1", "the Stockfish developers (see AUTHORS file)",
            {F::StrengthLimit, F::Pondering, F::SyzygyTablebases, F::ThreadCount, F::MultipleLines, F::Zerez960,
                F::WinDrawLoss}},
        {enginetest::deepEnginePath(), "Deep TORVEX 15.4", "the TORVEX team",
            {F::StrengthLimit, F::NalimovTablebases, F::Pondering, F::SyzygyTablebases, F::ThreadCount,
                F::MultipleLines, F::Zerez960, F::PauseEngine}},
        {enginetest::singleEnginePath(), "TORVEX 15.4", "the TORVEX team",
            {F::StrengthLimit, F::NalimovTablebases, F::Pondering, F::SyzygyTablebases, F::MultipleLines, F::Zerez960,
                F::PauseEngine}},
    };
    QList<EngineData> probed;
    for (const ProbeCase &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The reference points into the list and holds only until the next emplace_back, so it is
        // not used beyond its round of the loop.
        EngineData &data = probed.emplace_back();
        data.detectEngine(c.path);
        ASSERT_TRUE(data.isValid());
        EXPECT_EQ(data.originalName(), QString::fromLatin1(c.name));
        EXPECT_EQ(data.label(), QString::fromLatin1(c.name));
        EXPECT_EQ(data.author(), QString::fromLatin1(c.author));
        EXPECT_EQ(data.executable(), c.path);
        EXPECT_TRUE(data.optionsRetrieved());
        // Each number in the range is compared both ways, so a feature wrongly reported fails just
        // as one that was missed.
        for (int f = EngineData::StrengthLimit; f <= EngineData::PauseEngine; ++f)
            EXPECT_EQ(data.supportsFeature(F(f)), c.features.contains(F(f))) << "feature " << f;
        EXPECT_EQ(data.hasOption(QStringLiteral("Threads")), c.features.contains(F::ThreadCount));
        EXPECT_EQ(data.option(QStringLiteral("Hash")).type(), EngineOption::Spin);
        EXPECT_EQ(data.option(QStringLiteral("Clear Hash")).type(), EngineOption::Button);
    }
    ASSERT_EQ(probed.size(), 3);
    const EngineData &ours = probed.at(1);
    const EngineOption bookMode = ours.option(QStringLiteral("Book Mode"));
    EXPECT_EQ(bookMode.choices(), QStringList({"Wild", "Surprise", "Dynamic", "Tournament"}));
    EXPECT_EQ(bookMode.current(), "Tournament");
    EXPECT_EQ(ours.option(QStringLiteral("Playing Style")).choices().size(), 3);
    EXPECT_EQ(probed.at(0).option(QStringLiteral("Debug Log File")).type(), EngineOption::LogFile);
}

TEST(EngineProbe, AppliesConfiguredValuesAndFindsANameInsideABanner)
{
    setFakeMode(QStringLiteral("normal"));
    EngineData data;
    data.setExecutable(fakeEnginePath());
    // The value is set before the options are known. Reading the option list must keep it and not
    // put the engine's default in its place.
    data.setOptionValue(QStringLiteral("Hash"), 100);
    ASSERT_TRUE(data.retrieveOptionList());
    EXPECT_EQ(data.optionValue(QStringLiteral("Hash")), 100);
    EXPECT_EQ(data.originalName(), "Fake Engine 1.0");
    // A second call does not run the engine again.
    data.setExecutable(QStringLiteral("/nonexistent"));
    // The path leads nowhere now, so a true result can come only from the list already read.
    EXPECT_TRUE(data.retrieveOptionList());

    setFakeMode(QStringLiteral("banner"));
    EngineData banner;
    banner.detectEngine(fakeEnginePath());
    EXPECT_EQ(banner.originalName(), "Banner Engine 2.0");
    EXPECT_TRUE(banner.hasOption(QStringLiteral("Threads")));
    setFakeMode(QStringLiteral("normal"));
}

TEST(EngineProbe, RunsAProgramByAPathWithBlanksQuotesOrRelative)
{
    const QString folder = enginetest::root() + QStringLiteral("/a \"quoted\" folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/fake engine's \"copy\"");
    // QFile::copy doesn't overwrite an existing file, so a copy left by an earlier run has to go
    // first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(fakeEnginePath(), path));
    setFakeMode(QStringLiteral("normal"));
    EngineData data;
    data.detectEngine(path);
    EXPECT_TRUE(data.isValid());
    EXPECT_EQ(data.originalName(), "Fake Engine 1.0");
    EXPECT_EQ(data.directory(), folder);

    // A relative path is taken from the current folder, not from the program's own.
    EngineData relative;
    relative.detectEngine(QDir::current().relativeFilePath(path));
    EXPECT_EQ(relative.originalName(), "Fake Engine 1.0");
}

TEST(EngineProbe, FailsInTimeForAnEngineThatNeverSaysUciok)
{
    // The limit is static and applies to each EngineData. It is lowered here so that neither mode
    // holds up the tests for long, and it is set again after the loop.
    EngineData::setProbeTimeLimit(1500);
    for (const char *mode : {"chatter", "silent"}) {
        SCOPED_TRACE(mode);
        setFakeMode(QString::fromLatin1(mode));
        EngineData data;
        data.setExecutable(fakeEnginePath());
        EXPECT_FALSE(data.retrieveOptionList());
        data.detectEngine(fakeEnginePath());
        EXPECT_FALSE(data.isValid());
    }
    EngineData::setProbeTimeLimit(0);
    setFakeMode(QStringLiteral("normal"));

    // Without a path there is nothing to start, and with the path of a missing file the start
    // fails. Both give false.
    EngineData none;
    EXPECT_FALSE(none.retrieveOptionList());
    none.setExecutable(enginetest::root() + QStringLiteral("/missing"));
    EXPECT_FALSE(none.retrieveOptionList());
}

} // namespace
