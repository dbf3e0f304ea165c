/*
 * Checks the plain-text system details meant for a problem report, from single path suffixes and
 * engine lines up to the complete sectioned text. Temporary folders provide files that surely
 * exist and names that surely do not, and expected lines are built from those paths. Some input
 * travels through shared state, namely the saved settings and the document root, so those tests
 * set it before the call, keep the result and restore or clear the state before checking.
 */
#include "runtimeinfo.h"

#include <appenvironment.h>
#include <configuration.h>
#include <database.h>
#include <enginelist.h>
#include <paths.h>
#include <services.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

// Creates an empty file, or empties an existing one. A failed ASSERT leaves this helper only, and
// the calling test carries on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Returns the lines after a heading up to the next blank line or the end of the text. "[Network]",
// "Server: disabled", "" gives the single server line. A missing heading and an empty section both
// give an empty list. The heading must be the whole line, so "[Engines]" does not stop at "[TORVEX
// Engines]".
QStringList section(const QString &text, const QString &head)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList found;
    qsizetype i = lines.indexOf(head);
    if (i < 0)
        return found;
    for (++i; i < lines.size() && !lines[i].isEmpty(); ++i)
        found << lines[i];
    return found;
}

} // namespace

TEST(RuntimeInfo, DirSearchCountsMatchingFilesAndMarksMissingFolders)
{
    QTemporaryDir folder;
    // Three names match rtb[wz] and one matches emd; notes.txt matches neither. This gives the
    // counts 3 and 1 expected below.
    for (const char *name : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "notes.txt", "KQvK.emd"})
        touch(folder.filePath(QString::fromLatin1(name)));
    QDir(folder.path()).mkdir(QStringLiteral("more.rtbw")); // a folder is not counted
    const QString missing = folder.filePath(QStringLiteral("gone"));
    const QRegularExpression syzygy(QStringLiteral("rtb[wz]"));
    EXPECT_EQ(RuntimeInfo::dirSearch(QString(), syzygy), QStringLiteral("<not set>"));
    // The doubled colon puts an empty entry between the two folders. It must vanish, not show up
    // as a third, missing folder.
    EXPECT_EQ(RuntimeInfo::dirSearch(folder.path() + QStringLiteral("::") + missing, syzygy),
              QStringLiteral("%1 (3 files), %2 [missing!]").arg(folder.path(), missing));
    EXPECT_EQ(RuntimeInfo::dirSearch(folder.path(), QRegularExpression(QStringLiteral("emd"))),
              QStringLiteral("%1 (1 files)").arg(folder.path()));
}

TEST(RuntimeInfo, FileStatusSuffixes)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("engine"));
    touch(file);
    EXPECT_EQ(RuntimeInfo::fileStatus(file), QString());
    EXPECT_EQ(RuntimeInfo::writableFileStatus(file), QString());
    // The added "x" names a file that was never created. The writable variant must also call it
    // missing, not unwritable.
    EXPECT_EQ(RuntimeInfo::fileStatus(file + QStringLiteral("x")), QStringLiteral(" [missing!]"));
    EXPECT_EQ(RuntimeInfo::writableFileStatus(file + QStringLiteral("x")), QStringLiteral(" [missing!]"));
    // Readable and unwritable even for the superuser.
    EXPECT_EQ(RuntimeInfo::writableFileStatus(QStringLiteral("/proc/sys")), QStringLiteral(" [not writable!]"));
}

TEST(RuntimeInfo, EngineLinesShowConfiguredHashAndThreadsOnly)
{
    // Engines saved earlier would shift the numbering and the count, so the group is removed
    // first, and again once the lines have been read.
    QSettings().remove(EngineList::settingsGroup);
    QTemporaryDir folder;
    const QString present = folder.filePath(QStringLiteral("fast-engine"));
    touch(present);
    EngineList list;
    EngineData plain;
    plain.setLabel(QStringLiteral("Plain"));
    plain.setOriginalName(QStringLiteral("Plain 1.0"));
    // This file is never created, which produces the [missing!] suffix. The engine also keeps its
    // defaults, so its line has no bracket with hash and threads.
    plain.setExecutable(folder.filePath(QStringLiteral("missing-engine")));
    list.append(plain);
    EngineData tuned;
    tuned.setLabel(QStringLiteral("Tuned"));
    tuned.setOriginalName(QStringLiteral("Tuned 2.0"));
    tuned.setExecutable(present);
    tuned.setUseDefaults(false); // the hash size is the engine's own
    tuned.setOptionValue(QStringLiteral("Hash"), 256);
    tuned.setOptionValue(QStringLiteral("Threads"), 4);
    list.append(tuned);
    // engines() takes no list as argument; the entries reach it through the saved settings, so
    // saving has to come first.
    list.save(EngineList::settingsGroup);

    const QList<QString> lines = RuntimeInfo::engines();
    QSettings().remove(EngineList::settingsGroup);
    ASSERT_EQ(lines.size(), 2);
    // The lines carry the original name, "Plain 1.0", and not the label "Plain". Numbering starts
    // at 1.
    EXPECT_EQ(lines[0], QStringLiteral("Engine 1: Plain 1.0 (%1) [missing!]").arg(plain.executable()));
    EXPECT_EQ(lines[1], QStringLiteral("Engine 2: Tuned 2.0 [256 MB hash, 4 thread(s)] (%1)").arg(present));
}

TEST(RuntimeInfo, InformationSectionsInOrderEndingWithALineBreak)
{
    apptest::resetSettings();
    QTemporaryDir tablebases;
    touch(tablebases.filePath(QStringLiteral("KQvK.rtbw")));
    apptest::setSetting(Configuration::enginesSyzygyPath, tablebases.path());
    apptest::setSetting(Configuration::advancedOnlineInformation, false);
    // The document root is shared by the whole process. It is put back as soon as the text is
    // built, ahead of the ASSERTs, which could otherwise end the test with /proc/sys still set.
    const QString documents = Paths::documentRoot();
    Paths::setDocumentRoot(QStringLiteral("/proc/sys"));
    // A tab without a database is passed as null and must appear by its title alone.
    const QString text = RuntimeInfo::information({{QStringLiteral("Play"), nullptr}});
    Paths::setDocumentRoot(documents);
    // Besides cleaning up, this brings back the default for online information, on which the
    // network check at the end depends.
    apptest::resetSettings();

    EXPECT_TRUE(text.startsWith(QStringLiteral("[TQP]\nVersion: TORVEX Quillon Pro ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n")));
    EXPECT_FALSE(text.endsWith(QStringLiteral("\n\n")));
    // With online information off, the section is just this one line, with no line for books.
    EXPECT_EQ(section(text, QStringLiteral("[Network]")), QStringList {QStringLiteral("Server: disabled")});
    const QStringList databases = section(text, QStringLiteral("[Databases]"));
    ASSERT_EQ(databases.size(), 3);
    EXPECT_EQ(databases[0], QStringLiteral("Document path: /proc/sys [not writable!]"));
    EXPECT_EQ(databases[2], QStringLiteral("Tab 1: Play"));
    // A database whose name holds "%3" keeps it: the line is filled in one go.
    QTemporaryDir folder;
    // The placeholders in the name would be replaced if the line were built by successive arg()
    // calls. The expected text also shows the name without its .tqp ending.
    Database named(folder.filePath(QStringLiteral("Games %3 %5.tqp")));
    ASSERT_FALSE(named.create().isError());
    const QStringList tabs = section(RuntimeInfo::information({{QStringLiteral("Games"), &named}}), QStringLiteral("[Databases]"));
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_TRUE(tabs[2].startsWith(QStringLiteral("Tab 1: Games %3 %5 (0 games, "))) << qPrintable(tabs[2]);
    const QStringList engines = section(text, QStringLiteral("[Engines]"));
    EXPECT_TRUE(engines.contains(QStringLiteral("Nalimov: <not set>")));
    EXPECT_TRUE(engines.contains(QStringLiteral("Syzygy: %1 (1 files)").arg(tablebases.path())));
    const QStringList shipped = section(text, QStringLiteral("[TORVEX Engines]"));
    // The ASSERT guards the access to the first entry, the folder line. That line is also the one
    // subtracted in the size comparison.
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(shipped[0], QStringLiteral("TORVEX engine folder: %1").arg(Paths::engineDirectory()));
    // Only the builds that exist are listed.
    EXPECT_EQ(shipped.size() - 1, RuntimeInfo::torvexEngines().size());

    // With the online services on, the server's state and the online books.
    const QStringList network = section(RuntimeInfo::information({}), QStringLiteral("[Network]"));
    ASSERT_EQ(network.size(), 2);
    EXPECT_EQ(network[0], QStringLiteral("Server: not connected"));
    EXPECT_TRUE(network[1].startsWith(QStringLiteral("Books: ")));
}
