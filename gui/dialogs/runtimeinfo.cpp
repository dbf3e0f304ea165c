/*
 * Builds a plain-text report section by section as a list of lines that are joined at the end. The
 * information method gathers system, network and resource values itself and calls the other
 * methods for file states, search indexes, tablebase folders and engines. Those helpers return
 * finished text, with faults written as bracketed suffixes instead of being raised as errors, so
 * one missing file or folder does not stop the report. The data is read afresh on each call,
 * including an engine list restored from the settings.
 */
#include "runtimeinfo.h"

#include <bookquery.h>
#include <configuration.h>
#include <database.h>
#include <enginelist.h>
#include <onlineserver.h>
#include <os.h>
#include <paths.h>
#include <resourcemonitor.h>
#include <services.h>
#include <torvexhelper.h>
#include <version.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStorageInfo>
#include <QSysInfo>

namespace {

// Typed as qint64 so that dividing byte counts stays in 64 bits: 5368709120 bytes give 5120 MB.
constexpr qint64 megabyte = 1024 * 1024;

} // namespace

// The first failing test decides, so a missing file is not also reported as unreadable. The suffix
// begins with a space and is empty when nothing is wrong, which lets callers append it directly to
// a path.
QString RuntimeInfo::writableFileStatus(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral(" [missing!]");
    if (!info.isReadable())
        return QStringLiteral(" [not readable!]");
    if (!info.isWritable())
        return QStringLiteral(" [not writable!]");
    return QString();
}

// Does without the write test, since an engine executable only has to be there and be readable.
QString RuntimeInfo::fileStatus(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral(" [missing!]");
    if (!info.isReadable())
        return QStringLiteral(" [not readable!]");
    return QString();
}

// Compares the number of indexed games with the size of the database: 900 of 1000 gives
// "[incomplete!: 900 games]". Any difference counts, so an index with more games than the database
// is reported in the same way. The database must not be null.
QString RuntimeInfo::indexStatus(Database *database)
{
    const QString name = QFileInfo(database->indexFilename()).fileName();
    const int indexed = database->indexedGames();
    if (indexed <= 0)
        return name + QStringLiteral(" [missing!]");
    if (indexed != database->size())
        return QStringLiteral("%1 [incomplete!: %2 games]").arg(name).arg(indexed);
    return name;
}

QString RuntimeInfo::dirSearch(const QString &paths, const QRegularExpression &suffixPattern)
{
    if (paths.isEmpty())
        return QStringLiteral("<not set>");
    QStringList parts;
    for (const QString &folder : paths.split(OS::pathSeparator(), Qt::SkipEmptyParts)) {
        // A missing folder gets its own entry and the loop goes on, so the remaining folders are
        // still counted.
        if (!QFileInfo(folder).isDir()) {
            parts.append(folder + QStringLiteral(" [missing!]"));
            continue;
        }
        int files = 0;
        // Names only: one directory read, no file status per entry.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QString fileName = it.fileName();
            const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
            // Tests what follows the last dot, so "kqk.rtbw" is matched by "rtbw" and a name
            // without a dot is skipped. The pattern is case-sensitive and not anchored: a suffix
            // that merely contains it counts too.
            if (dot >= 0 && suffixPattern.match(fileName.mid(dot + 1)).hasMatch())
                ++files;
        }
        parts.append(QStringLiteral("%1 (%2 files)").arg(folder).arg(files));
    }
    return parts.join(QStringLiteral(", "));
}

QList<QString> RuntimeInfo::engines()
{
    EngineList list;
    // Fills a fresh list from the stored settings, so engine changes that have not been saved do
    // not show up here.
    list.restore(EngineList::settingsGroup);
    QList<QString> lines;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const EngineData &engine = list.at(i);
        QStringList options;
        // An unset or non-numeric option converts to 0 and is left out. With hash 128 and 4
        // threads the line shows "[128 MB hash, 4 thread(s)]"; with neither, the brackets
        // disappear as well.
        const int hash = engine.configuredOptionValue(QStringLiteral("Hash")).toInt();
        if (hash != 0)
            options.append(QStringLiteral("%1 MB hash").arg(hash));
        const int threads = engine.configuredOptionValue(QStringLiteral("Threads")).toInt();
        if (threads != 0)
            options.append(QStringLiteral("%1 thread(s)").arg(threads));
        const QString optionPart
            = options.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(options.join(QStringLiteral(", ")));
        // The number is filled in first and the four texts then in a single call, so a "%2" inside
        // an engine name or path is not taken for a placeholder.
        lines.append(QStringLiteral("Engine %1: %2%3 (%4)%5")
                         .arg(i + 1)
                         .arg(engine.originalName(), optionPart, engine.executable(), fileStatus(engine.executable())));
    }
    return lines;
}

QList<QString> RuntimeInfo::torvexEngines()
{
    QList<QString> lines;
    // Tries each version with the deep variant first. An empty path means there is nothing to
    // list, so the result has between zero and six lines.
    for (const char *version : {"15.4", "15.0", "14.0"}) {
        for (const bool deep : {true, false}) {
            const QString path = EngineList::torvexEnginePath(QString::fromLatin1(version), deep);
            if (!path.isEmpty())
                lines.append(QStringLiteral("%1TORVEX %2: %3")
                                 .arg(deep ? QStringLiteral("Deep ") : QString(), QString::fromLatin1(version), path));
        }
    }
    return lines;
}

QString RuntimeInfo::information(const QList<std::pair<QString, Database *>> &tabs)
{
    // Static, so the patterns are built on the first call and reused afterwards. The second one
    // covers both "rtbw" and "rtbz".
    static const QRegularExpression nalimov(QStringLiteral("emd"));
    static const QRegularExpression syzygy(QStringLiteral("rtb[wz]"));
    Configuration *configuration = Services::configuration();

    QStringList lines;
    lines << QStringLiteral("[TQP]") << QStringLiteral("Version: TORVEX Quillon Pro %1").arg(Version().text());
    TorvexHelper *helper = Services::helper();
    // The helper may be null; the line then stays in the report with an empty version.
    lines << QStringLiteral("Helper version: %1").arg(helper ? helper->version() : QString());
    lines << QStringLiteral("OS: %1").arg(QSysInfo::prettyProductName());

    // The newline in front of a heading leaves a blank line between sections once the lines are
    // joined.
    lines << QStringLiteral("\n[Hardware]") << QStringLiteral("Physical memory: %1 MB").arg(OS::physicalMemory());
    // Measures the volume that holds the database directory, which need not be the system volume.
    const QStorageInfo storage(Paths::databaseDirectory());
    lines << QStringLiteral("Free disk space: %1/%2 MB")
                 .arg(storage.bytesAvailable() / megabyte)
                 .arg(storage.bytesTotal() / megabyte);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Without a screen the null rectangle yields "0x0", and first() is not called on an empty
    // list.
    const QRect screen = screens.isEmpty() ? QRect() : screens.first()->geometry();
    lines << QStringLiteral("Screen resolution: %1x%2").arg(screen.width()).arg(screen.height());
    lines << QStringLiteral("Pixels per device pixel: %1").arg(qApp->devicePixelRatio());

    lines << QStringLiteral("\n[Network]");
    // With online information switched off, neither the server nor the book query is touched; the
    // report just says "disabled".
    if (configuration->boolValue(Configuration::advancedOnlineInformation)) {
        lines << QStringLiteral("Server: %1")
                     .arg(OnlineServer::service()->isConnected() ? QStringLiteral("connected")
                                                                  : QStringLiteral("not connected"));
        lines << QStringLiteral("Books: %1").arg(BookQuery().bookNames().join(QStringLiteral(", ")));
    } else
        lines << QStringLiteral("Server: disabled");

    lines << QStringLiteral("\n[Databases]");
    lines << QStringLiteral("Document path: %1%2").arg(Paths::documentRoot(), writableFileStatus(Paths::documentRoot()));
    lines << QStringLiteral("Cache path: %1%2").arg(Paths::cacheRoot(), writableFileStatus(Paths::indexDirectory()));
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        Database *database = tabs[i].second;
        // A tab without a database has a null pointer and is listed by its title alone. Tab
        // numbers start at 1.
        if (database)
            // One multi-argument fill, so that a "%3" in a name or path stays as it is.
            lines << QStringLiteral("Tab %1: %2 (%3 games, %4, search index %5)%6")
                         .arg(QString::number(i + 1), database->name(), QString::number(database->size()),
                             database->filename(), indexStatus(database), writableFileStatus(database->filename()));
        else
            lines << QStringLiteral("Tab %1: %2").arg(i + 1).arg(tabs[i].first);
    }

    ResourceMonitor *monitor = Services::resourceMonitor();
    lines << QStringLiteral("\n[Engines]");
    lines << QStringLiteral("Threads used: %1/%2").arg(monitor->threadsUsed()).arg(monitor->threadLimit());
    lines << QStringLiteral("Memory used: %1 MB").arg(monitor->memoryUsed());
    lines << QStringLiteral("Default hash size: %1 MB").arg(configuration->textValue(Configuration::enginesHash));
    lines << QStringLiteral("Default tablebase cache: %1 MB")
                 .arg(configuration->textValue(Configuration::enginesTablebaseCache));
    lines << QStringLiteral("Nalimov: %1").arg(dirSearch(configuration->textValue(Configuration::enginesTablebasePath), nalimov));
    lines << QStringLiteral("Syzygy: %1").arg(dirSearch(configuration->textValue(Configuration::enginesSyzygyPath), syzygy));
    lines << engines();

    lines << QStringLiteral("\n[TORVEX Engines]");
    lines << QStringLiteral("TORVEX engine folder: %1").arg(Paths::engineDirectory());
    lines << torvexEngines();
    // The empty last entry makes the joined text end with a newline.
    lines << QString();
    return lines.join(QLatin1Char('\n'));
}
