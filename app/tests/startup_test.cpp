/*
 * Runs the real program as child processes and judges it from outside, by its exit code, its error
 * output, the files it makes and the settings file under a home folder made for the test.
 * Installation builds a small tree that can be damaged, and the settings helpers read or age what
 * a run has stored. A child works at its own pace, so the tests poll with a time limit before they
 * look, and end it with SIGTERM where an orderly quit matters. The remaining tests call the
 * application's static functions inside the test process, where configuration and translators are
 * shared state. The last two need root, because they act as a second user.
 */
#include "programprocess.h"
#include "shellmessages.h"
#include "shelltestsupport.h"
#include "zerezapplication.h"

#include <applicationenvironment.h>
#include <appenvironment.h>
#include <configuration.h>
#include <openingindexsize.h>
#include <services.h>
#include <test_paths.h>

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace shelltest;

namespace {

QString binDir()
{
    return QString::fromStdString(testpaths::binDir());
}

// A copy of the installation (hard links into the build tree) that a test may damage.
class Installation
{
public:
    // The folder is made next to the build's bin folder rather than in the temporary folder,
    // because a hard link cannot cross file systems. The folders must exist before the files are
    // put into them.
    Installation()
        : m_root(binDir() + QStringLiteral("/../install-test-XXXXXX"))
    {
        QDir().mkpath(bin());
        QDir().mkpath(data() + QStringLiteral("/eco"));
        QDir().mkpath(data() + QStringLiteral("/helper"));
        // A hard link (a symbolic one would lead the program back to the build's data folder) to
        // the build that answers every box "no", under the program's own name.
        const QString program = bin() + QStringLiteral("/QuillonPro");
        if (::link(QFile::encodeName(binDir() + QStringLiteral("/QuillonPro-scripted")).constData(),
                QFile::encodeName(program).constData())
            != 0) {
            // Linking can fail where the file system does not offer it; a copy under the same name
            // then takes its place, at the price of its size on disk.
            EXPECT_TRUE(QFile::copy(binDir() + QStringLiteral("/QuillonPro-scripted"), program));
        }
        QFile::copy(binDir() + QStringLiteral("/torvex-qn2"), bin() + QStringLiteral("/torvex-qn2"));
        // Only the size of the index and the presence of the book are set up here. The index holds
        // no openings and the book stays empty, so this installation suits checks of the files,
        // not of their content.
        setIndexSize(OpeningIndexFileSize);
        QFile book(data() + QStringLiteral("/helper/TQPPro-LocalBook.qlb"));
        EXPECT_TRUE(book.open(QIODevice::WriteOnly));
    }

    QString bin() const { return m_root.path() + QStringLiteral("/bin"); }
    QString data() const { return m_root.path() + QStringLiteral("/share/quillonpro"); }
    QString program() const { return bin() + QStringLiteral("/QuillonPro"); }
    void setIndexSize(qint64 size)
    {
        // Opening for writing truncates the file, and the resize then extends it from zero with
        // null bytes. The function can therefore be called again on an existing index, to make it
        // shorter or longer.
        QFile index(data() + QStringLiteral("/eco/openings.idx"));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        EXPECT_TRUE(index.resize(size));
    }

private:
    // Removes the whole tree when the object goes. For the linked program that takes away one name
    // only, and the build keeps its own. Writing into the linked file would change the build's
    // program too, so a test must remove or replace it, not edit it.
    QTemporaryDir m_root;
};

QString settingsFileOf(const QString &home)
{
    return home + QStringLiteral("/.config/torvex/QuillonPro.conf");
}

// Whether the program's stored session names the file.
bool sessionNames(const QString &home, const QString &file)
{
    // A new QSettings object on each call lets a polling test see what the other process has
    // written in the meantime. The comparison is by the whole string, so the file must be given
    // with the same path that the program stores.
    return QSettings(settingsFileOf(home), QSettings::IniFormat).value(QStringLiteral("Recent/Session")).toStringList().contains(file);
}

// The times of the recent files put back to a day long gone, so that the next run's opening of
// each shows in the settings.
void ageRecentFiles(const QString &home)
{
    // To be called between runs, as a running program writes the same file.
    QSettings settings(settingsFileOf(home), QSettings::IniFormat);
    QStringList lines = settings.value(QStringLiteral("Recent/Files")).toStringList();
    // An entry ends in a semicolon and its time. Cutting at the last semicolon keeps names that
    // hold one: "a;b.pgn;2020-05-05T10:00:00" becomes "a;b.pgn;2000-01-01T00:00:00".
    for (QString &line : lines)
        line = line.left(line.lastIndexOf(QLatin1Char(';')) + 1) + QStringLiteral("2000-01-01T00:00:00");
    // The object's destructor writes the change to disk, so the file is ready when the function
    // returns and the next run can start.
    settings.setValue(QStringLiteral("Recent/Files"), lines);
}

// Whether the run has opened every recent file again and stored its session since: each file's
// time is new once its tab exists, and the program stores the session with it.
bool recentFilesReopened(const QString &home)
{
    // An empty list counts as not reopened, so settings that are missing or not yet written do not
    // end the wait. A single entry with the old time also keeps the answer false. The time
    // compared here must stay the one that ageRecentFiles writes.
    const QStringList lines = QSettings(settingsFileOf(home), QSettings::IniFormat).value(QStringLiteral("Recent/Files")).toStringList();
    return !lines.isEmpty() && std::none_of(lines.begin(), lines.end(), [](const QString &line) { return line.endsWith(QLatin1String("2000-01-01T00:00:00")); });
}

} // namespace

using StartupTest = ShellTest;

// Each case breaks a fresh installation in one way, runs it with a home folder of its own and
// expects the exit code, the general sentence and the particular reason. The two wrong sizes lie
// one byte below and one byte above the right one, so a check for a minimum or a maximum alone
// would not pass.
TEST_F(StartupTest, ADamagedInstallationExitsWithItsReason)
{
    const struct
    {
        const char *damage;
        QString reason;
    } cases[] = {
        {"book", QStringLiteral("Local book is missing.")},
        {"helper", QStringLiteral("Helper file is missing.")},
        {"short", QStringLiteral("Opening index file has wrong size (%1 bytes).").arg(OpeningIndexFileSize - 1)},
        {"long", QStringLiteral("Opening index file has wrong size (%1 bytes).").arg(OpeningIndexFileSize + 1)},
        {"index", QStringLiteral("Opening index file is missing.")},
        {"data", QStringLiteral("Data folder is missing.")},
    };
    for (const auto &c : cases) {
        Installation installation;
        const QString damage = QString::fromLatin1(c.damage);
        // The last branch removes the data folder with the index and the book in it. The expected
        // reason is still the folder's, so the missing folder must be reported even though its
        // files are missing too.
        if (damage == QLatin1String("book"))
            QFile::remove(installation.data() + QStringLiteral("/helper/TQPPro-LocalBook.qlb"));
        else if (damage == QLatin1String("helper"))
            QFile::remove(installation.bin() + QStringLiteral("/torvex-qn2"));
        else if (damage == QLatin1String("short"))
            installation.setIndexSize(OpeningIndexFileSize - 1);
        else if (damage == QLatin1String("long"))
            installation.setIndexSize(OpeningIndexFileSize + 1);
        else if (damage == QLatin1String("index"))
            QFile::remove(installation.data() + QStringLiteral("/eco/openings.idx"));
        else
            QDir(installation.data()).removeRecursively();
        Program program(path(QStringLiteral("home-") + damage), installation.program());
        EXPECT_EQ(program.run(), 255) << c.damage;
        QString errors = program.errors();
        // The size in the message may be written with thousands separators, while the expected
        // text has plain digits: "1,234" becomes "1234". The expected sentences hold no comma, so
        // removing all of them does no harm.
        errors.remove(QLatin1Char(','));
        EXPECT_TRUE(errors.contains(QStringLiteral("The installation of TORVEX Quillon Pro is damaged.")))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.reason)) << c.damage << ": " << errors.toStdString();
    }
}

// Both programs get the same home and therefore look for the same socket. The second run ends with
// 0 instead of staying open, and the file it was given turns up in the session of the first.
TEST_F(StartupTest, ASecondStartHandsItsFileToTheFirst)
{
    const QString home = path(QStringLiteral("home"));
    const QString file = writeDatabase(path(QStringLiteral("handed.tqp")), {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4"))});
    Program first(home);
    first.start();
    const QString socket = home + QStringLiteral("/run/QuillonPro-scripted-%1").arg(::getuid());
    const QString workBase = home + QStringLiteral("/Documents/TORVEX Zerez/Databases/WorkBase.tqp");
    // Waiting for the socket alone would show only that the channel exists; the work base shows
    // that the first instance has also got as far as opening its databases.
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(socket) && QFile::exists(workBase); }, 60000))
        << "the work base is opened: " << first.errors().toStdString();

    Program second(home);
    EXPECT_EQ(second.run({file}), 0);
    // The first instance opens it and notes it in its session; the session saved at the end names it.
    const QString settings = settingsFileOf(home);
    // The second process may be gone before the first has opened the file, so the session is
    // polled rather than read once.
    EXPECT_TRUE(processEventsUntil([&] { return sessionNames(home, file); }, 60000)) << first.errors().toStdString();
    ::kill(first.process().processId(), SIGTERM);
    // FAIL leaves the test at once, so a program that does not react is killed and waited for
    // before that.
    if (!first.process().waitForFinished(60000)) {
        first.process().kill();
        first.process().waitForFinished();
        FAIL() << "no orderly end after SIGTERM: " << first.errors().toStdString();
    }
    // An exit code of 0 means that the program handled the signal and quit by itself; the default
    // action of SIGTERM would have ended it as a crash.
    EXPECT_EQ(first.process().exitCode(), 0) << first.errors().toStdString();
    // Read again after the end, because quitting stores the session once more and must not lose
    // the file.
    QSettings stored(settings, QSettings::IniFormat);
    EXPECT_TRUE(stored.value(QStringLiteral("Recent/Session")).toStringList().contains(file))
        << stored.allKeys().join(QLatin1Char(' ')).toStdString();
}

TEST_F(StartupTest, APgnFileOnTheCommandLineOpensInItsTab)
{
    const QString home = path(QStringLiteral("home"));
    // A name with a non-ASCII letter and the hand-over's separator.
    const QString file = path(QStringLiteral("Partien ä;b.pgn"));
    {
        // The inner scope closes the file, which flushes it to disk before the program is started
        // on it.
        QFile pgn(file);
        ASSERT_TRUE(pgn.open(QIODevice::WriteOnly));
        pgn.write("[White \"Anna\"]\n[Black \"Bert\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                  "[White \"Carl\"]\n[Black \"Dora\"]\n[Result \"*\"]\n\n1. d4 *\n");
    }
    Program program(home);
    program.start({file});
    // The working copy of a PGN file is made in the cache when it is opened.
    const QString copies = home + QStringLiteral("/.cache");
    // The name and the subfolder of the working copy are left open; any .tqp file below the cache
    // folder will do. The home is new, so such a file can only come from this run.
    ASSERT_TRUE(processEventsUntil(
        [&] { return QDirIterator(copies, {QStringLiteral("*.tqp")}, QDir::Files, QDirIterator::Subdirectories).hasNext(); },
        60000))
        << program.errors().toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return sessionNames(home, file); }, 60000)) << program.errors().toStdString();
    ::kill(program.process().processId(), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(60000));
    EXPECT_EQ(program.process().exitCode(), 0) << program.errors().toStdString();
    QSettings stored(home + QStringLiteral("/.config/torvex/QuillonPro.conf"), QSettings::IniFormat);
    EXPECT_TRUE(stored.value(QStringLiteral("Recent/Session")).toStringList().contains(file))
        << stored.value(QStringLiteral("Recent/Session")).toStringList().join(QLatin1Char('|')).toStdString();
}

TEST_F(StartupTest, HandedArgumentsOpenOnlyFilesAndAddresses)
{
    const QString file = writeDatabase(path(QStringLiteral("a.tqp")), {});
    // Six fields go in: the existing file, an empty one, a path that does not exist, an option, a
    // web address and an ftp address. Only the first and the https address come out, in their
    // order.
    EXPECT_EQ(SingleApplication::acceptedArguments(QStringLiteral("%1;;/no/such/file;-n;https://x.example/a.pgn;ftp://x").arg(file)),
        QStringList({file, QStringLiteral("https://x.example/a.pgn")}));
}

TEST_F(StartupTest, MinusNTurnsTheLowerPriorityOff)
{
    // The first call, without the option, must leave the setting on, so the false after the second
    // call comes from -n. There the option stands behind a file name, which shows that it need not
    // come first.
    ZerezApplication::applyCommandLine({QStringLiteral("QuillonPro"), QStringLiteral("a.tqp")});
    EXPECT_TRUE(Services::configuration()->boolValue(Configuration::lowerEnginePriority));
    ZerezApplication::applyCommandLine({QStringLiteral("QuillonPro"), QStringLiteral("a.tqp"), QStringLiteral("-n")});
    EXPECT_FALSE(Services::configuration()->boolValue(Configuration::lowerEnginePriority));
    ZerezApplication::applyCommandLine({QStringLiteral("-n")});
}

// The window icon is the program's picture in sizes up to 128 pixels: an X server takes a
// window's icons in one request of at most 65535 words (without big requests).
TEST_F(StartupTest, TheWindowIconFitsInOneRequestOfTheWindowSystem)
{
    const QIcon icon = ZerezApplication::programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(128, 128)));
    // Each size costs two words for width and height and one word per pixel: 16 by 16 takes 258
    // words and 128 by 128 takes 16386. A picture of 256 by 256 would need 65538 and break the
    // limit alone.
    qint64 words = 0;
    for (const QSize &size : sizes)
        words += 2 + qint64(size.width()) * size.height();
    EXPECT_LE(words, 65535);
    // An opaque middle and a transparent corner show that a picture was really drawn on a clear
    // background, not a blank or a filled square.
    const QImage picture = icon.pixmap(64, 64).toImage();
    EXPECT_EQ(qAlpha(picture.pixel(32, 32)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
}

TEST_F(StartupTest, ALanguageWithoutTextsOfItsOwnGetsTheEnglishPlurals)
{
    for (const char *language : {"C", "de", "en"}) {
        Services::configuration()->setValue(Configuration::advancedLanguage, QString::fromLatin1(language));
        ZerezApplication::loadTranslations();
        // Without a translation Qt merely puts the number in for %n, which would give "1 lines".
        // The singular therefore proves that the English plural forms are loaded for this
        // language.
        EXPECT_EQ(QCoreApplication::translate("AnalysisExplorer", "%n lines", nullptr, 1), QStringLiteral("1 line"))
            << language;
        EXPECT_EQ(QCoreApplication::translate("AnalysisExplorer", "%n lines", nullptr, 2), QStringLiteral("2 lines"));
        // The translators are children of the application object and outlive the pass. Left
        // installed, those of one language could answer for the next and hide a missing text.
        // findChildren returns a list of its own, so deleting inside the loop is allowed.
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    // The configuration belongs to the whole test process, so the last language of the loop is not
    // left behind for other tests.
    Services::configuration()->setValue(Configuration::advancedLanguage, QString());
}

TEST_F(StartupTest, ServerTextsWaitForTheModalDialog)
{
    // The short interval lets several retries fall into the wait below, so that an empty list
    // means the dialog held the texts back, not that no attempt was due yet.
    ZerezApplication::setRetryInterval(20);
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ShellMessages::script({QVariant(), QVariant()});
    ZerezApplication::showServerMessage(QStringLiteral("maintenance tonight"));
    ZerezApplication::showServerError(QStringLiteral("<b>bad</b>"));
    QTest::qWait(100);
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty()) << "nothing while the dialog is open";
    dialog.close();
    // Waits for both texts and then looks each up by content, so the order in which they appear
    // does not matter.
    ASSERT_TRUE(processEventsUntil([] { return ShellMessages::shownTexts().size() == 2; }));
    EXPECT_TRUE(ShellMessages::shownTexts().contains(QStringLiteral("maintenance tonight")));
    // value(0) yields an empty string when no text matches, so a missing message fails the next
    // check instead of reading past the list.
    const QString error = ShellMessages::shownTexts().filter(QStringLiteral("online server")).value(0);
    EXPECT_TRUE(error.contains(QStringLiteral("&lt;b&gt;bad&lt;/b&gt;"))) << "the server's markup is escaped";
    ZerezApplication::setRetryInterval(10000);
}

// A whole run as the user has it: two files opened and the program ended in order, a bare start
// that restores them, and a killed run noticed at the next start.
TEST_F(StartupTest, TheSessionOutlivesTheRunAndAKilledRunIsNoticed)
{
    const QString home = path(QStringLiteral("home"));
    const QString a = writeDatabase(path(QStringLiteral("a.tqp")), {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4"))});
    const QString b = path(QStringLiteral("b.pgn"));
    {
        QFile pgn(b);
        ASSERT_TRUE(pgn.open(QIODevice::WriteOnly));
        pgn.write("[White \"C\"]\n[Black \"D\"]\n[Result \"*\"]\n\n1. d4 *\n");
    }
    const QString settingsFile = settingsFileOf(home);
    // Reads the file anew for every key, because another process changes it between the calls.
    auto stored = [&](const char *key) { return QSettings(settingsFile, QSettings::IniFormat).value(QLatin1String(key)); };
    // Ends the program as closing its window would, and waits for it.
    auto endInOrder = [](Program &program) {
        ::kill(program.process().processId(), SIGTERM);
        // A program that does not end in time is killed, and the false return then fails the
        // caller's assertion.
        const bool ended = program.process().waitForFinished(60000);
        if (!ended)
            program.process().kill();
        return ended;
    };
    // Reduces the session to bare file names, still in stored order, so the checks cover which
    // files are named and in what sequence.
    auto sessionOf = [&] {
        QStringList names;
        for (const QString &file : stored("Recent/Session").toStringList())
            names.append(QFileInfo(file).fileName());
        return names;
    };

    Program first(home);
    first.start({a, b});
    ASSERT_TRUE(processEventsUntil([&] { return stored("Recent/Session").toStringList().size() == 2; }, 60000))
        << first.errors().toStdString();
    ASSERT_TRUE(endInOrder(first)) << first.errors().toStdString();
    EXPECT_EQ(sessionOf(), (QStringList {QStringLiteral("a.tqp"), QStringLiteral("b.pgn")}));
    EXPECT_EQ(QFileInfo(stored("Recent/currentFile").toString()).fileName(), QStringLiteral("b.pgn"));
    EXPECT_TRUE(stored("Recent/quitDate").toDateTime().isValid());
    // The first quit's clean-up of cached engine lines reached the analysis cache.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.cache/torvex/QuillonPro/engine.cache")));

    // A bare start reopens both, b current; then the run is killed.
    ageRecentFiles(home);
    Program second(home);
    second.start();
    // A start date later than the quit date can only be the second run's, as the first run's start
    // came before its quit. The aged times are needed as well: the session still holds both names
    // from the first run and would prove nothing.
    ASSERT_TRUE(processEventsUntil([&] {
        return stored("Recent/startDate").toDateTime() > stored("Recent/quitDate").toDateTime() && recentFilesReopened(home);
    }, 60000)) << second.errors().toStdString();
    second.process().kill();
    second.process().waitForFinished();
    // The first run ended in order, so its successor must not complain.
    EXPECT_FALSE(second.errors().contains(QStringLiteral("terminated last time")));

    // SIGKILL cannot be handled, so the second run left no quit date of its own. Its start already
    // lies after the stored quit, and comparing with that would succeed before the third run had
    // written anything; hence the comparison with the killed run's start.
    const QDateTime killedStart = stored("Recent/startDate").toDateTime();
    ageRecentFiles(home);
    Program third(home);
    third.start();
    ASSERT_TRUE(processEventsUntil([&] { return stored("Recent/startDate").toDateTime() > killedStart && recentFilesReopened(home); }, 60000))
        << third.errors().toStdString();
    ASSERT_TRUE(endInOrder(third));
    const QString errors = third.errors();
    EXPECT_TRUE(errors.contains(QStringLiteral("TORVEX Quillon Pro was terminated last time."))) << errors.toStdString();
    EXPECT_EQ(sessionOf(), (QStringList {QStringLiteral("a.tqp"), QStringLiteral("b.pgn")}));
    EXPECT_EQ(QFileInfo(stored("Recent/currentFile").toString()).fileName(), QStringLiteral("b.pgn"));
}

namespace {

// Used as user id and group id alike. The tests that use it run as root only, so it always differs
// from their own user.
constexpr uid_t otherUser = 65534;

// Ends a child process the test started, by its own id.
void endProcess(QProcess &process)
{
    // Needed for more than speed: processId() is 0 for a process that is not running, and kill
    // with 0 would signal the whole process group, the test included.
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

// Another user's socket where the channel should be: this start neither hands it the file
// names nor stops; it runs on its own.
TEST_F(StartupTest, AListenerOfAnotherUserGetsNoFileNames)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root to start it";
    const QString home = path(QStringLiteral("home"));
    const QString file = writeDatabase(path(QStringLiteral("secret.tqp")), {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4"))});
    Program program(home);
    // The other user binds its socket in a folder it may write; it is then put where the
    // channel is looked for.
    QTemporaryDir spot(QDir::tempPath() + QStringLiteral("/listener-XXXXXX"));
    // Gives reading, writing and entering to everyone. QTemporaryDir makes its folder private, and
    // the listener could otherwise create neither its socket nor its output file there.
    ASSERT_TRUE(QFile::setPermissions(spot.path(), QFileDevice::Permissions(0x7777)));
    const QString bound = spot.path() + QStringLiteral("/socket");
    const QString received = spot.path() + QStringLiteral("/received");
    QProcess listener;
    // setpriv changes the ids and then becomes socat, so the signal sent at the end reaches the
    // listener itself. With -u data flows one way only, from the socket into the file, which would
    // thus hold whatever the program sent.
    listener.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(otherUser), QStringLiteral("--regid=%1").arg(otherUser),
        QStringLiteral("--clear-groups"), QStringLiteral("socat"), QStringLiteral("-u"), QStringLiteral("UNIX-LISTEN:%1").arg(bound),
        QStringLiteral("CREATE:%1").arg(received)});
    ASSERT_TRUE(listener.waitForStarted());
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(bound); }, 10000)) << listener.readAllStandardError().toStdString();
    const QString channel = home + QStringLiteral("/run/QuillonPro-scripted-%1").arg(::getuid());
    // A bound socket stays tied to its file when that is renamed, so a connection by the new name
    // reaches the same listener. Both folders must lie on one file system, since a socket cannot
    // be copied.
    ASSERT_TRUE(QFile::rename(bound, channel));

    program.start({file});
    const QString workBase = home + QStringLiteral("/Documents/TORVEX Zerez/Databases/WorkBase.tqp");
    // The outcome is gathered first and judged after both processes have ended, so a failed
    // expectation leaves nothing running.
    const bool started = processEventsUntil([&] { return QFile::exists(workBase); }, 60000);
    const QString errors = program.errors();
    endProcess(program.process());
    endProcess(listener);
    EXPECT_TRUE(started) << "the program runs on its own: " << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("served by another user"))) << errors.toStdString();
    QFile got(received);
    // A file that was never created and one that is empty mean the same: no file name arrived.
    EXPECT_TRUE(!got.open(QIODevice::ReadOnly) || got.readAll().isEmpty());
}

// Without a runtime folder, the fallback folder in the temporary folder is used only when it is
// this user's own and private; another user's is refused with a message, and the program starts.
TEST_F(StartupTest, AFallbackFolderOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make it";
    const QString home = path(QStringLiteral("home"));
    const QString temporary = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    // The toolkit's own runtime folder and the fallback, both made by the other user.
    const QString fallback = temporary + QStringLiteral("/quillonpro-%1").arg(::getuid());
    for (const QString &folder : {temporary + QStringLiteral("/runtime-root"), fallback}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        // The folder is open to everyone, so if the program leaves it empty, that is its decision
        // and not a lack of access.
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), otherUser, otherUser), 0);
    }
    Program program(home);
    // The environment is changed before the start, as a running process no longer takes it over.
    // Without the runtime folder variable the fallback applies, and TMPDIR leads it to the folder
    // prepared above.
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    program.process().setProcessEnvironment(environment);
    program.start();
    const QString workBase = home + QStringLiteral("/Documents/TORVEX Zerez/Databases/WorkBase.tqp");
    const bool started = processEventsUntil([&] { return QFile::exists(workBase); }, 60000);
    QString errors;
    // The text is appended at each poll, so that output taken by an earlier read is kept if a
    // later read returns only what is new.
    const bool refused = processEventsUntil([&] {
        errors += program.errors();
        return errors.contains(QStringLiteral("no single-instance channel"));
    }, 60000);
    endProcess(program.process());
    EXPECT_TRUE(started) << errors.toStdString();
    EXPECT_TRUE(refused) << errors.toStdString();
    // QDir::System is essential here: without it the listing would leave out sockets, the very
    // thing that must not have been made.
    EXPECT_TRUE(QDir(fallback).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}
