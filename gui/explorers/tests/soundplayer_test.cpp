#include "shelltestsupport.h"
#include "soundplayer.h"

#include <appenvironment.h>
#include <configuration.h>
#include <log.h>
#include <os.h>
#include <services.h>
#include <test_paths.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace shelltest;

namespace {

using SoundPlayerTest = ShellTest;

// Processes events until the test holds; false when it never did.
bool waitFor(const std::function<bool()> &test)
{
    QDeadlineTimer deadline(20000);
    while (!test()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

TEST_F(SoundPlayerTest, TwoQuickSoundsRunSideBySide)
{
    // Each player notes that it started and then holds until the test lets it go, so the
    // second can only have started while the first was still playing.
    const QString player = path(QStringLiteral("player.sh"));
    const QString started = path(QStringLiteral("started"));
    const QString release = path(QStringLiteral("release"));
    QDir().mkpath(started);
    {
        QFile script(player);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1/'$$\nwhile [ ! -e '%2' ] && [ -d '%1' ]; do sleep 0.05; done\n")
                         .arg(started, release)
                         .toLocal8Bit());
    }
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString sound = path(QStringLiteral("Move.wav"));
    QFile(sound).open(QIODevice::WriteOnly);

    PlaySound::setPlayer(player);
    SoundPlayer sounds;
    sounds.play(sound);
    sounds.play(sound);
    const bool both = waitFor([&] { return QDir(started).entryList(QDir::Files).size() == 2; });
    QFile(release).open(QIODevice::WriteOnly);
    EXPECT_TRUE(both);

    // Nothing to play: no player starts.
    sounds.play(QString());
    sounds.play(path(QStringLiteral("missing.wav")));
    PlaySound::setPlayer(QString());
    EXPECT_EQ(QDir(started).entryList(QDir::Files).size(), 2);
}

// Without a sound device every player fails: after the first failure no sound is tried, and
// one line says why, until the sound setting changes.
TEST_F(SoundPlayerTest, AFailedPlaybackSilencesTheSoundsUntilTheSettingChanges)
{
    const QString player = path(QStringLiteral("player.sh"));
    const QString started = path(QStringLiteral("started"));
    QDir().mkpath(started);
    {
        QFile script(player);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1/'$$\n"
                                    "echo 'aplay: main:831: audio open error: No such file or directory' >&2\nexit 1\n")
                         .arg(started)
                         .toLocal8Bit());
    }
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString sound = path(QStringLiteral("Move.wav"));
    QFile(sound).open(QIODevice::WriteOnly);
    Services::add(new Log); // the fixture's log keeps nothing
    const auto silencedLines = [] {
        return Services::log()->messages().filter(QStringLiteral("Move sounds are off")).size();
    };
    const qsizetype linesBefore = silencedLines();

    PlaySound::setPlayer(player);
    SoundPlayer sounds;
    sounds.play(sound);
    ASSERT_TRUE(waitFor([&] { return sounds.isSilenced(); }));
    ASSERT_EQ(silencedLines(), linesBefore + 1);
    EXPECT_TRUE(Services::log()->messages().last().contains(QStringLiteral("audio open error")))
        << Services::log()->messages().last().toStdString();
    for (int move = 0; move < 5; ++move)
        sounds.play(sound);
    // The preferences accepted with the same level leave the sounds off.
    apptest::setSetting(Configuration::soundEffects, 2);
    EXPECT_TRUE(sounds.isSilenced());
    sounds.play(sound);

    // Another level tries them again.
    apptest::setSetting(Configuration::soundEffects, 3);
    EXPECT_FALSE(sounds.isSilenced());
    const QString capture = path(QStringLiteral("Capture.wav"));
    QFile(capture).open(QIODevice::WriteOnly);
    sounds.play(capture);
    ASSERT_TRUE(waitFor([&] { return sounds.isSilenced(); }));
    PlaySound::setPlayer(QString());
    EXPECT_EQ(QDir(started).entryList(QDir::Files).size(), 2) << "started once before and once after the change";
    EXPECT_EQ(silencedLines(), linesBefore + 2);
    Services::add(static_cast<AbstractLog *>(new NullLog));
}

TEST_F(SoundPlayerTest, ARealPlayerReadsTheMoveSoundOnTheNullDevice)
{
    const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (aplay.isEmpty())
        GTEST_SKIP() << "aplay (alsa-utils) is not installed";
    const QString folder = path(QStringLiteral("sounds"));
    const QString script = QString::fromStdString(testpaths::sourceDir()) + QStringLiteral("/resources/sounds/make-sounds.py");
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {script, folder}), 0);
    const QString sound = folder + QStringLiteral("/Move.wav");
    // The player the program starts, on ALSA's null device; it must accept the file.
    EXPECT_EQ(QProcess::execute(aplay, {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("null"), sound}), 0);
    PlaySound::setPlayer(aplay, {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("null")});
    SoundPlayer().play(sound);
    PlaySound::setPlayer(QString());
}

} // namespace
