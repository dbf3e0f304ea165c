// The one place that knows the application's folders and the names of its files.
//
// Layout on disk, the same in the build tree and in an installation:
//   <root>/bin                 the application, the helper, the archive tool, the engines
//   <root>/share/quillonpro    the shipped data ("eco", "lang", "helper", "sounds", "themes")
// so the data root follows from the executable's folder and the tool folder from
// the data root; a test program in <build>/tests finds <build>/bin the same way.
#pragma once

#include <QList>
#include <QString>

class Paths
{
public:
    enum Tool { Helper = 0, ArchiveTool = 1 };
    enum SpecialType { WorkBase = 0, PlayedGames = 1, EngineGames = 2 };

    // Roots
    static QString dataRootFor(const QString &executableDirectory);
    static void setDataRoot(const QString &path);
    static void setDocumentRoot(const QString &path);
    static void setCacheRoot(const QString &path);
    static QString dataRoot();
    static QString documentRoot();
    static QString cacheRoot();
    static QString configDirectory();
    static QString oldDocumentRoot();

    // General operations
    static QString canonical(const QString &path);
    static QString ensureDirectoryExists(const QString &path);
    static QString hashPath(const QString &path);
    static QString movedFilename(const QString &oldRoot, const QString &newRoot, const QString &path);

    // Folders and files
    static QString toolDirectory();
    static QString engineDirectory();
    static QString toolPath(Tool tool);
    static QString databaseDirectory();
    static QString liveDatabaseDirectory();
    static QString logDirectory();
    static QString databasePath(SpecialType type);
    static bool isSpecialDatabase(SpecialType type, const QString &path);
    static QString cacheDirectory(const QString &name = QString());
    static QString autoconvertedDirectory();
    static QString indexDirectory();
    static QString convertedFilename(const QString &path);
    static QString indexForDatabase(QString path);
    static void cleanAutoconvertedFiles(const QList<QString> &keep);
    static QString logFile();
    static QString openingIndex();
    static QString sessionsFile();
    static QString backupForDatabase(const QString &path);

    // Test hook: the default document, cache and configuration roots that setDataRoot
    // installs, in place of the user's standard locations. Empty texts restore those.
    static void overrideDefaultRoots(const QString &documents, const QString &cache, const QString &config);
};
