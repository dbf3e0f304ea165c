/*
 * Holds the constructors of a book description and builds the labelled rows a view shows for it,
 * in a fixed order, with name and type first.
 */
#include "bookdescription.h"

BookDescription::BookDescription()
    : m_type(tr("Book"))
{ }

// The type stays empty here until setType() is called.
BookDescription::BookDescription(const QString &name)
    : m_id(name)
    , m_name(name)
{ }

QList<std::pair<QString, QVariant>> BookDescription::properties() const
{
    QList<std::pair<QString, QVariant>> rows;
    // Without a name there are no rows at all, whatever else is set.
    if (m_name.isEmpty())
        return rows;
    rows.append({tr("Name"), m_name});
    rows.append({tr("Type"), m_type});
    if (!m_version.isEmpty())
        rows.append({tr("Version"), m_version});
    if (m_games > 0)
        rows.append({tr("Games"), m_games});
    if (m_positions > 0)
        rows.append({tr("Positions"), m_positions});
    if (m_variations > 0)
        rows.append({tr("Variations"), m_variations});
    if (!m_location.isEmpty())
        rows.append({tr("Path"), m_location});
    if (m_lastModified.isValid())
        rows.append({tr("Last modified"), m_lastModified});
    return rows;
}
