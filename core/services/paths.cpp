/*
 * Derives the folders and file names the application uses from four root folders held in
 * file-level variables. `setDataRoot` has to run first, since it fills all four; `setDocumentRoot`
 * and `setCacheRoot` then replace single roots, and a later `setDataRoot` would undo them. Most
 * folder getters create their folder on request, so asking for a path can change the disk.
 * Converted copies and search indexes are named by a hash of the path they belong to. The
 * variables have no lock.
 */
#include "paths.h"

#include "configuration.h"
#include "os.h"
#include "services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString g_dataRoot;
QString g_documentRoot;
QString g_cacheRoot;
QString g_configRoot;

// Read only by `setDataRoot`, so an override takes effect at the next call of it.
QString g_overrideDocuments;
QString g_overrideCache;
QString g_overrideConfig;

const char *const nativeSuffix = ".tqp";

QString firstStandardLocation(QStandardPaths::StandardLocation location)
{
    const QStringList locations = QStandardPaths::standardLocations(location);
    return locations.isEmpty() ? QString() : locations.constFirst();
}

bool isNative(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("tqp"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString Paths::dataRootFor(const QString &executableDirectory)
{
    // The path is folded as text and need not exist: "/opt/app/bin" gives
    // "/opt/app/share/quillonpro".
    return QDir::cleanPath(executableDirectory + QStringLiteral("/../share/quillonpro"));
}

void Paths::overrideDefaultRoots(const QString &documents, const QString &cache, const QString &config)
{
    g_overrideDocuments = documents;
    g_overrideCache = cache;
    g_overrideConfig = config;
}

void Paths::setDataRoot(const QString &path)
{
    g_dataRoot = canonical(path);
    g_documentRoot = !g_overrideDocuments.isEmpty()
        ? g_overrideDocuments
        : firstStandardLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/TORVEX Zerez");
    g_cacheRoot
        = !g_overrideCache.isEmpty() ? g_overrideCache : firstStandardLocation(QStandardPaths::CacheLocation);
    // Created at once because `configDirectory` and `sessionsFile` hand out paths without creating
    // anything. The document and cache roots come into being when a folder below them is first
    // requested.
    g_configRoot = ensureDirectoryExists(!g_overrideConfig.isEmpty()
            ? g_overrideConfig
            : firstStandardLocation(QStandardPaths::AppConfigLocation));
}

void Paths::setDocumentRoot(const QString &path)
{
    g_documentRoot = ensureDirectoryExists(path);
}

void Paths::setCacheRoot(const QString &path)
{
    g_cacheRoot = ensureDirectoryExists(path);
}

QString Paths::dataRoot()
{
    return g_dataRoot;
}

QString Paths::documentRoot()
{
    return g_documentRoot;
}

QString Paths::cacheRoot()
{
    return g_cacheRoot;
}

QString Paths::configDirectory()
{
    return g_configRoot;
}

QString Paths::oldDocumentRoot()
{
    const QString lastRoot = Services::configuration()->textValue(Configuration::pathsLastRoot);
    // With no recorded root the current one is returned, so a comparison of the two shows no move.
    return lastRoot.isEmpty() ? documentRoot() : lastRoot;
}

QString Paths::canonical(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist; such a path comes back as it was
    // given.
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return canonicalPath.isEmpty() ? path : canonicalPath;
}

QString Paths::ensureDirectoryExists(const QString &path)
{
    const QFileInfo info(path);
    // An existing folder comes back with its links resolved, a new one as it was given. The result
    // of mkpath is not checked, so the path is returned even if the folder could not be made.
    if (info.isDir())
        return info.canonicalFilePath();
    QDir().mkpath(path);
    return path;
}

// Gives 32 hex digits. A file reached through different links has one hash, but while it does not
// exist the text of the path decides.
QString Paths::hashPath(const QString &path)
{
    // UTF-8, so that names differing only outside Latin-1 keep apart.
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical(path).toUtf8(), QCryptographicHash::Md5).toHex());
}

// Looks for a file that went along when its root moved: with roots "/old" and "/new", "/old/a.tqp"
// becomes "/new/a.tqp" if only the latter exists. An empty result means there is nothing to
// replace.
QString Paths::movedFilename(const QString &oldRoot, const QString &newRoot, const QString &path)
{
    // Every path starts with the empty text, so an empty old root has to be ruled out separately.
    if (oldRoot.isEmpty() || !path.startsWith(oldRoot) || QFileInfo::exists(path))
        return {};
    QString moved = path;
    moved.replace(oldRoot, newRoot);
    return QFileInfo::exists(moved) ? moved : QString();
}

QString Paths::toolDirectory()
{
    // From "/opt/app/share/quillonpro" this leads to "/opt/app/bin".
    return canonical(QDir::cleanPath(g_dataRoot + QStringLiteral("/../../bin")));
}

QString Paths::engineDirectory()
{
    return toolDirectory();
}

QString Paths::toolPath(Tool tool)
{
    const QString name = tool == Helper ? QStringLiteral("torvex-qn2") : QStringLiteral("ostrel");
    const QString path = QStringLiteral("%1/%2%3").arg(toolDirectory(), name, OS::executableSuffix());
    // An empty result tells the caller that the tool is not installed.
    return QFileInfo::exists(path) ? path : QString();
}

QString Paths::databaseDirectory()
{
    return ensureDirectoryExists(g_documentRoot + QStringLiteral("/Databases"));
}

QString Paths::liveDatabaseDirectory()
{
    return ensureDirectoryExists(g_documentRoot + QStringLiteral("/Databases/Live"));
}

QString Paths::logDirectory()
{
    return ensureDirectoryExists(g_documentRoot + QStringLiteral("/Logs"));
}

QString Paths::databasePath(SpecialType type)
{
    static const char *const names[] = {"WorkBase", "PlayedGames", "EngineGames"};
    // Guards the array below, whose order must follow SpecialType.
    if (type < WorkBase || type > EngineGames)
        return QString();
    return QStringLiteral("%1/%2.tqp").arg(databaseDirectory(), QLatin1String(names[type]));
}

bool Paths::isSpecialDatabase(SpecialType type, const QString &path)
{
    // A link to the special database counts as that database. The comparison also creates the
    // Databases folder if it is absent.
    return canonical(path) == databasePath(type);
}

QString Paths::cacheDirectory(const QString &name)
{
    return ensureDirectoryExists(
        name.isEmpty() ? g_cacheRoot : QStringLiteral("%1/%2").arg(g_cacheRoot, name));
}

QString Paths::autoconvertedDirectory()
{
    return cacheDirectory(QStringLiteral("Autoconverted"));
}

QString Paths::indexDirectory()
{
    return cacheDirectory(QStringLiteral("SearchIndex"));
}

QString Paths::convertedFilename(const QString &path)
{
    // Hashing the whole path keeps "/a/x.pgn" and "/b/x.pgn" apart in one flat folder.
    return QStringLiteral("%1/%2.tqp").arg(autoconvertedDirectory(), hashPath(path));
}

QString Paths::indexForDatabase(QString path)
{
    // The index of a foreign file belongs to its converted copy, so the name is hashed twice:
    // first the source path, then the path of the copy.
    if (!isNative(path))
        path = convertedFilename(path);
    return QStringLiteral("%1/%2.cache").arg(indexDirectory(), hashPath(path));
}

void Paths::cleanAutoconvertedFiles(const QList<QString> &keep)
{
    QStringList kept;
    for (const QString &path : keep)
        if (!path.endsWith(QLatin1String(nativeSuffix)))
            kept << hashPath(path) + QLatin1String(nativeSuffix);
    // Built by hand because `autoconvertedDirectory` would create the folder just to clean it.
    QDir folder(g_cacheRoot + QStringLiteral("/Autoconverted"));
    if (!folder.exists())
        return;
    // The second star also finds companion files such as the "~" backup. With an empty `keep`,
    // every file found here is removed.
    const QStringList files = folder.entryList({QStringLiteral("*.tqp*")}, QDir::Files);
    for (const QString &file : files) {
        // A kept copy keeps its backup, journal and write-ahead files too.
        const bool isKept = std::any_of(
            kept.cbegin(), kept.cend(), [&file](const QString &name) { return file.startsWith(name); });
        if (!isKept)
            folder.remove(file);
    }
}

QString Paths::logFile()
{
    return QStringLiteral("%1/tqppro.log").arg(logDirectory());
}

QString Paths::openingIndex()
{
    return g_dataRoot + QStringLiteral("/eco/openings.idx");
}

QString Paths::sessionsFile()
{
    return QStringLiteral("%1/sessions.db").arg(configDirectory());
}

QString Paths::backupForDatabase(const QString &path)
{
    // The mark follows the full name, "a.tqp" becoming "a.tqp~", which the prefix test in
    // `cleanAutoconvertedFiles` relies on.
    return path + QLatin1Char('~');
}
