/*
 * Sorts file names and local URLs by the kind of game file they are, and builds the pattern of
 * files offered for opening.
 */
#include "extension.h"

#include <importfactory.h>
#include <paths.h>

#include <QFileInfo>

Extension::Format Extension::format(const QString &fileName)
{
    // The kind is cast by number, so Format must keep the same values as the factory's kinds.
    return Format(ImportFactory::kind(fileName));
}

Extension::Format Extension::format(const QUrl &url)
{
    if (!url.isLocalFile())
        return Unsupported;
    const QFileInfo file(url.toLocalFile());
    if (!file.exists() || !file.isFile())
        return Unsupported;
    return format(file.filePath());
}

bool Extension::isOpenable(const QString &fileName)
{
    const Format kind = format(fileName);
    return kind != Unsupported && kind != Epd;
}

QString Extension::openFilePattern()
{
    // Without the archive tool, *.cbv and *.cbz are left out.
    const bool archives = !Paths::toolPath(Paths::ArchiveTool).isEmpty();
    return tr("Zerez databases (%1)")
        .arg(archives ? QStringLiteral("*.tqp *.pgn *.cbh *.cbv *.cbz *.epd")
                      : QStringLiteral("*.tqp *.pgn *.cbh *.epd"));
}
