/*
 * Chains one importer per file into a single stream: openMany builds the list, hasNext moves
 * m_current past exhausted files, and next and progress use the importer it stands at. Call
 * hasNext before each next, since next itself does not move on to the following file.
 */
#include "multipleimport.h"

#include "importfactory.h"

#include <game.h>

#include <QFileInfo>

MultipleImport::MultipleImport(QObject *parent)
    : AbstractImport(parent)
{ }

IOStatus MultipleImport::openMany(const QList<QString> &files, const QString &description)
{
    // The import runs under this importer's description, not under those of its parts.
    setDescription(description);
    for (const QString &file : files) {
        AbstractImport *importer = ImportFactory::importer(file, description);
        // Importers made for earlier files stay in the list, owned by this object, when a later
        // file gets none.
        if (!importer)
            return ImportFactory::lastError();
        importer->setParent(this);
        const QString name = QFileInfo(file).fileName();
        // Direct: the files are read on the import's threads, none of which runs this
        // importer's event loop; queued, the errors would never be counted.
        connect(
            importer, &AbstractImport::error, this,
            [this, name](const QString &message) {
                const QString text = name + QStringLiteral(": ") + message;
                m_errors << text;
                setError(text);
            },
            Qt::DirectConnection);
        m_importers.append(importer);
    }
    return IOStatus::ok();
}

bool MultipleImport::hasNext()
{
    while (m_current < m_importers.size()) {
        if (m_importers.at(m_current)->hasNext())
            return true;
        // Stays on the last importer instead of running past it, so progress keeps reporting from
        // there and does not drop back to 0.
        if (m_current == m_importers.size() - 1)
            return false;
        ++m_current;
    }
    return false;
}

Game MultipleImport::next()
{
    if (m_current >= m_importers.size())
        return Game();
    return m_importers.at(m_current)->next();
}

int MultipleImport::progress() const
{
    if (m_importers.isEmpty() || m_current >= m_importers.size())
        return 0;
    // Each file weighs the same whatever its size: with four files, the second at 50 gives (100 +
    // 50) / 4 = 37.
    return (m_current * 100 + m_importers.at(m_current)->progress()) / static_cast<int>(m_importers.size());
}

bool MultipleImport::isLargeFile() const
{
    for (const AbstractImport *importer : m_importers) {
        if (importer->isLargeFile())
            return true;
    }
    return false;
}

IOStatus MultipleImport::prepare()
{
    return IOStatus::error(IOStatus::CannotOpen, filename());
}
