/*
 * Keeps the path, description and error record shared by importers; open() stores the first two
 * before calling prepare(), so an implementation can read them there.
 */
#include "abstractimport.h"

#include <QFileInfo>

AbstractImport::AbstractImport(QObject *parent)
    : QObject(parent)
{ }

AbstractImport::~AbstractImport() = default;

IOStatus AbstractImport::open(const QString &path, const QString &description)
{
    m_filename = path;
    m_description = description;
    return prepare();
}

void AbstractImport::setError(const QString &message)
{
    m_lastError = message;
    ++m_errorCount;
    emit error(message);
}

bool AbstractImport::isLargeFile() const
{
    return !m_filename.isEmpty() && QFileInfo(m_filename).size() > largeFileSize;
}
