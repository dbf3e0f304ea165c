/*
 * Fills a working copy from PGN text handed in by the caller, and refuses the inherited ways to
 * import and save. The copy is created first, then given its source settings, then filled; a
 * failure to create or parse is returned at once as an error status.
 */
#include "livedatabase.h"

#include <pgnimport.h>

#include <QFileInfo>

LiveDatabase::LiveDatabase(const QUrl &url, QObject *parent)
    : ConvertedDatabase(publicUrl(url).toString(), parent)
    , m_url(publicUrl(url))
{ }

QUrl LiveDatabase::publicUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo);
}

IOStatus LiveDatabase::importContent(const QString &pgnText)
{
    const IOStatus created = Database::create();
    if (!created)
        return created;
    setConfiguration(ConfigSourceFile, filename());
    setConfiguration(ConfigLiveSource, m_url.toString());
    PgnImport importer;
    // The text is read as pasted text is: the error names it so.
    if (!importer.parseText(this, pgnText))
        return IOStatus::error(IOStatus::IncorrectFormat, QStringLiteral("clipboard content"));
    setModified(false);
    return IOStatus::ok();
}

IOStatus LiveDatabase::importDatabase()
{
    return IOStatus::error(IOStatus::NotSupported, QStringLiteral("import database"));
}

IOStatus LiveDatabase::save()
{
    return IOStatus::error(IOStatus::NotSupported, QStringLiteral("save database"));
}

bool LiveDatabase::isFileWritable() const
{
    // A copy that does not exist yet counts as writable.
    const QFileInfo copy(workingCopy());
    return !copy.exists() || copy.isWritable();
}
