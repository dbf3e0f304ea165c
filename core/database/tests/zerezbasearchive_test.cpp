// ZerezBase archives through the project's own archive tool, run as a child process:
// archives from the tool's test writer holding a database from the ZerezBase test
// writer, passwords, a missing tool, an archive without a database, and a cancel.
#include "databasetestsupport.h"

#include <zerezbasedatabase.h>
#include <zerezbasedecompress.h>
#include <zerezbaseimport.h>
#include <zerezbasewriter.h>

#include <cbvencoder.h>

#include <extension.h>
#include <paths.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <services.h>
#include <log.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtConcurrent>

#include <csignal>
#include <sys/types.h>

namespace {

using namespace databasetest;
using namespace ostrel::testenc;

// The archives are enciphered with this text, and the log is later searched for it in clear.
const QString password = QStringLiteral("Sicilian 1.e4 c5");

// Each test works on a copy of the tool in the tool directory, so it may delete or replace that
// copy without touching the built program. Requests for a password are answered from m_password; a
// test sets it before opening an archive.
class ZerezBaseArchiveTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        installTool();
        ZerezBaseDecompress::setPasswordProvider([this](const QString &) { return m_password; });
    }
    // The provider outlives a single test and its lambda holds this fixture's address, so it must
    // be gone before the fixture is destroyed.
    void TearDown() override { ZerezBaseDecompress::setPasswordProvider(nullptr); }

    QString toolPath() const { return QDir(Paths::toolDirectory()).filePath(QStringLiteral("ostrel")); }

    void installTool()
    {
        QDir().mkpath(Paths::toolDirectory());
        QFile::remove(toolPath());
        const QString bin = qEnvironmentVariable("TQP_BIN_DIR",
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        // The assertion leaves only this helper, but googletest does not run a test's body after a
        // fatal failure during SetUp().
        ASSERT_TRUE(QFile::copy(bin + QStringLiteral("/ostrel"), toolPath()));
    }

    // The files of a small database, every file coded with every block method in turn.
    Buffer archive(bool withDatabase = true) const
    {
        zerezbasetest::Writer writer;
        const QList<Game> games = gamesFromPgn(QStringLiteral("1. e4 e5 2. Nf3 *\n\n1. d4 {solid} d5 *\n"));
        for (const Game &game : games)
            writer.addGame(zerezbasetest::Header(), game);
        const auto file = [](const char *name, const QByteArray &bytes) {
            return PlainFile {name, Buffer(bytes.cbegin(), bytes.cend())};
        };
        std::vector<PlainFile> files = {file("GAMES.CBG", writer.gameFile()),
            file("GAMES.CBA", writer.annotationFile()), file("GAMES.CBP", writer.playerFile()),
            file("GAMES.CBT", writer.tournamentFile()), file("GAMES.CBC", writer.annotatorFile()),
            file("notes\\readme.txt", QByteArray("not a database"))};
        // Without the .cbh file the companions are still there, so such an archive unpacks well
        // and fails only in the search for a database.
        if (withDatabase)
            files.push_back(file("GAMES.CBH", writer.headerFile()));
        return buildArchive(files, {Method::Stored, Method::Lz, Method::Huffman, Method::HuffmanLz},
            ArchiveOptions {});
    }

    QString save(const QString &name, const Buffer &bytes)
    {
        // The file is closed on return, so the tool, another process, finds the whole content on
        // disk. ASSERT_TRUE cannot be used here because it needs a function returning void.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return file.fileName();
    }

    // The opening's outcome and the number of games.
    std::pair<IOStatus, qint64> open(const QString &file)
    {
        ZerezBaseDatabase database(file);
        const IOStatus status = database.open();
        return {status, database.size()};
    }

    QString m_password;
};

TEST_F(ZerezBaseArchiveTest, ArchivesOpenAsDatabases)
{
    const QString cbv = save(QStringLiteral("club.cbv"), archive());
    auto [status, games] = open(cbv);
    EXPECT_TRUE(status) << qPrintable(status.errorMessage());
    EXPECT_EQ(games, 2);

    // The suffix is in capitals, so this also checks that an archive is recognised whatever the
    // case of its extension.
    const QString cbz = save(QStringLiteral("club.CBZ"), encipher(archive(), password.toStdString()));
    m_password = password;
    std::tie(status, games) = open(cbz);
    EXPECT_TRUE(status) << qPrintable(status.errorMessage());
    EXPECT_EQ(games, 2);
    for (const QString &line : Services::log()->messages())
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
}

TEST_F(ZerezBaseArchiveTest, ALinkedDatabaseIsNotFollowed)
{
    // A stand-in tool that leaves only a symbolic link named like a database.
    const QString target = save(QStringLiteral("outside.cbh"), Buffer(46, 0));
    {
        // The block ends before the importer starts the script: closing writes out the buffered
        // text, and the system may refuse to run a file still open for writing.
        QFile::remove(toolPath());
        QFile script(toolPath());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The shell strips the prefix from the third argument to find the output folder, so this
        // test depends on the order in which the tool's arguments are passed.
        script.write(QStringLiteral("#!/bin/sh\nln -s '%1' \"${3#--output=}/GAMES.CBH\"\n").arg(target).toUtf8());
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    ZerezBaseImport importer;
    const IOStatus status = importer.open(save(QStringLiteral("club.cbv"), archive()), QString());
    EXPECT_TRUE(status.errorMessage().contains(QStringLiteral("The archive holds no ZerezBase database")))
        << qPrintable(status.errorMessage());
}

TEST_F(ZerezBaseArchiveTest, FailuresSaySo)
{
    const QString cbz = save(QStringLiteral("club.cbz"), encipher(archive(), password.toStdString()));
    struct Case
    {
        const char *what;
        QString file;
        QString password;
        QString reason;
    };
    // The reasons are the start of the importer's message. For the junk file only the fixed part
    // is given, since what follows it comes from the failed run.
    const Case cases[] = {
        {"wrong password", cbz, QStringLiteral("French 1.e4 e6"), QStringLiteral("The password of the archive is wrong.")},
        {"no password", cbz, QString(), QStringLiteral("The archive is protected by a password, and none was given.")},
        {"no database inside", save(QStringLiteral("other.cbv"), archive(false)), QString(),
            QStringLiteral("The archive holds no ZerezBase database (no .cbh file).")},
        {"not an archive", save(QStringLiteral("junk.cbv"), Buffer(100, 7)), QString(),
            QStringLiteral("The archive tool failed: ")},
    };
    for (const Case &c : cases) {
        // Set for every case, so that no password is left over from the one before.
        m_password = c.password;
        ZerezBaseImport importer;
        const IOStatus status = importer.open(c.file, QString());
        EXPECT_TRUE(status.isError()) << c.what;
        // importDatabase() reports a cancel whenever the importer says it was cancelled, so a
        // plain failure must not look like one.
        EXPECT_FALSE(status.isCancelled()) << c.what;
        EXPECT_TRUE(status.errorMessage().contains(c.reason)) << c.what << ": " << qPrintable(status.errorMessage());
        EXPECT_TRUE(importer.lastError().startsWith(c.reason)) << c.what << ": " << qPrintable(importer.lastError());
        EXPECT_FALSE(importer.isCancelled()) << c.what;
        EXPECT_TRUE(open(c.file).first.isError()) << c.what;
    }

    // Without the tool archives are not supported at all.
    QFile::remove(toolPath());
    // The archive itself is good, which leaves the missing tool as the only reason to refuse it.
    const QString cbv = save(QStringLiteral("club.cbv"), archive());
    EXPECT_EQ(Extension::format(cbv), Extension::Unsupported);
    ZerezBaseImport importer;
    const IOStatus status = importer.open(cbv, QString());
    EXPECT_TRUE(status.errorMessage().contains(QStringLiteral("The archive tool is not installed.")));
}

TEST_F(ZerezBaseArchiveTest, CancelEndsTheTool)
{
    // A stand-in that blocks and ignores SIGTERM: the cancel must end it by force.
    const QString pidFile = path(QStringLiteral("tool.pid"));
    {
        QFile::remove(toolPath());
        QFile script(toolPath());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\ntrap '' TERM\nwhile true; do sleep 0.05; done\n")
                         .arg(pidFile)
                         .toUtf8());
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QString cbv = save(QStringLiteral("club.cbv"), archive());
    QObject receiver;
    // The receiver lives on this thread, so a signal sent from the background task is queued until
    // events are processed here. It also ends the connection when the test returns.
    QObject::connect(ProgressOperation::manager(), &ProgressManager::started, &receiver,
        [](int id, const QString &description, bool) {
            // Only the extraction is cancelled, by the id it started with; other operations run
            // on.
            if (description.startsWith(QStringLiteral("Extracting ZerezBase database club")))
                ProgressOperation::manager()->cancel(id);
        });
    // Opening runs on a background task, as the shell runs it.
    QFuture<IOStatus> opening = QtConcurrent::run([cbv] {
        ZerezBaseDatabase database(cbv);
        return database.open();
    });
    // Waiting on the future directly would block this thread and the queued cancel would never be
    // delivered. The limit of 20 seconds turns a hang into a failure.
    ASSERT_TRUE(processEventsUntil([&opening] { return opening.isFinished(); }, 20000));
    EXPECT_TRUE(opening.result().isCancelled());
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(file.readAll().trimmed().toInt());
    // Unreadable text gives 0, and kill(0, 0) would address the test's own process group and
    // succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for still counts as existing, so this also checks that it was reaped.
    EXPECT_NE(::kill(pid, 0), 0);
}

} // namespace
