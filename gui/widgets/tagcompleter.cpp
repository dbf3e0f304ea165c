/*
 * Feeds a completer's popup with rows the model has filtered itself. TagCompleter::setPrefix()
 * hands the typed text to TagCompletionModel, which splits off a tag or a leading "-", collects
 * the matching values category by category and notes in m_boundaries where each category ends.
 * data() uses those ends to find a row's category, and from it the icon and the query text. The
 * list is empty until the first setPrefix(), so that call comes before hasMatches().
 */
#include "tagcompleter.h"

#include "fontawesome.h"

#include <database.h>
#include <openingnames.h>

#include <configuration.h>
#include <services.h>

#include <QListView>

QList<QPixmap> TagCompletionModel::m_icons;

namespace {

QStringList searchHistory()
{
    Configuration *configuration = Services::configuration();
    return configuration ? configuration->value(Configuration::searchHistory).toStringList() : QStringList();
}

} // namespace

TagCompletionModel::TagCompletionModel(const Database *database, QObject *parent)
    : TagCompletionModel(database, QString(), parent)
{ }

// White and Black become Player because names of both sides are completed from the same player
// cache.
TagCompletionModel::TagCompletionModel(const Database *database, const QString &tag, QObject *parent)
    : QAbstractListModel(parent)
    , m_database(database)
    , m_fixedTag(tag == QLatin1String("White") || tag == QLatin1String("Black") ? QStringLiteral("Player") : tag)
{
    initializeIcons();
}

void TagCompletionModel::initializeIcons()
{
    // The icons are shared by all models and made by the first one, not at program start, since a
    // pixmap needs the running GUI application.
    if (!m_icons.isEmpty())
        return;
    FontAwesome painter;
    painter.setPixelSize(14);
    // The order must follow TagCategory, NoCategory included, because data() uses the category as
    // the index into this list.
    for (char16_t glyph : {0xF1DA, 0xF007, 0xF041, 0xF0AC, 0xF02D, 0xF29C})
        m_icons.append(painter.pixmap(FontAwesomeIcon(glyph)));
}

void TagCompletionModel::setPrefix(QString prefix)
{
    // Starts again from the fixed tag, so a tag or "-" typed earlier does not linger. "Site: Lon"
    // gives the tag "Site" and the prefix "Lon".
    m_tag = m_fixedTag;
    m_modifier.clear();
    if (prefix.startsWith(QLatin1Char('-'))) {
        m_tag = QStringLiteral("Black");
        m_modifier = QStringLiteral("-");
        prefix = prefix.mid(1);
    } else if (const qsizetype colon = prefix.indexOf(QLatin1Char(':')); colon >= 0) {
        m_tag = prefix.left(colon).trimmed();
        prefix = prefix.mid(colon + 1).trimmed();
    }
    // An unknown tag gives NoCategory, which the loop below never reaches, so the list stays
    // empty; an empty tag lets every category in.
    const TagCategory category = tagToCategory(m_tag);
    beginResetModel();
    m_values.clear();
    for (int c = History; c <= Openings; ++c) {
        if (m_tag.isEmpty() || c == category)
            m_values += values(TagCategory(c), prefix);
        // Stores the end of the category, also for a skipped or empty one, which then repeats the
        // end before it.
        m_boundaries[c] = int(m_values.size());
    }
    endResetModel();
}

QStringList TagCompletionModel::history(const QString &prefix)
{
    QStringList entries;
    for (const QString &entry : searchHistory()) {
        if (entry.contains(prefix))
            entries.append(entry);
    }
    return entries;
}

// Without a database the three name categories are empty, while history and openings still work.
QStringList TagCompletionModel::values(TagCategory category, const QString &prefix) const
{
    switch (category) {
    case History:
        return history(prefix);
    case Players:
        return m_database ? m_database->tagCache().players().matchingValues(prefix) : QStringList();
    case Sites:
        return m_database ? m_database->tagCache().sites().matchingValues(prefix) : QStringList();
    case Events:
        return m_database ? m_database->tagCache().events().matchingValues(prefix) : QStringList();
    case Openings:
        return OpeningNames().matchingValues(prefix);
    default:
        return QStringList();
    }
}

TagCompletionModel::TagCategory TagCompletionModel::tagToCategory(const QString &tag)
{
    if (tag == QLatin1String("Player") || tag == QLatin1String("White") || tag == QLatin1String("Black"))
        return Players;
    if (tag == QLatin1String("Site"))
        return Sites;
    if (tag == QLatin1String("Event"))
        return Events;
    if (tag == QLatin1String("Opening"))
        return Openings;
    return NoCategory;
}

QString TagCompletionModel::categoryToTag(TagCategory category)
{
    switch (category) {
    case Players:
        return QStringLiteral("Player");
    case Sites:
        return QStringLiteral("Site");
    case Events:
        return QStringLiteral("Event");
    case Openings:
        return QStringLiteral("Opening");
    default:
        return QString();
    }
}

// Takes the first category whose end lies beyond the row. With ends 2, 5, 5, 6, 10, row 5 is an
// Events row: Sites, being empty, ends at 5 and is passed over.
TagCompletionModel::TagCategory TagCompletionModel::rowToTag(int row) const
{
    for (int c = History; c <= Openings; ++c) {
        if (m_boundaries[c] > row)
            return TagCategory(c);
    }
    return NoCategory;
}

QString TagCompletionModel::quoted(const QString &value)
{
    if (!value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('"')))
        return value;
    // The quick search's own rule: within double quotes, backslash and double quote escaped.
    QString escaped = value;
    // Backslashes go first; in the other order, those added before the double quotes would be
    // doubled too.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString TagCompletionModel::query(const QString &tag, const QString &value) const
{
    const QString v = quoted(value);
    // The "-" replaces the tag, so the "Black" that setPrefix() stored is not written out.
    if (!m_modifier.isEmpty())
        return m_modifier + v;
    const QString t = m_tag.isEmpty() ? tag : m_tag;
    if (t.isEmpty() || t == QLatin1String("Player"))
        return v;
    // Both texts go in by one arg() call, so a "%1" or "%2" inside a tag or value is left as it
    // is.
    return QStringLiteral("%1:%2").arg(t, v);
}

int TagCompletionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_values.size());
}

QVariant TagCompletionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_values.size())
        return QVariant();
    const QString &value = m_values.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return value;
    case Qt::DecorationRole:
        return m_icons.value(rowToTag(index.row()));
    case Qt::UserRole:
        // A history entry is a query already: quoting it again would search for its text.
        return rowToTag(index.row()) == History ? value : query(categoryToTag(rowToTag(index.row())), value);
    default:
        return QVariant();
    }
}

TagCompleter::TagCompleter(const Database *database, QWidget *widget)
    : QCompleter(widget)
    , m_model(new TagCompletionModel(database, this))
{
    configure(widget);
}

TagCompleter::TagCompleter(const Database *database, const QString &tag, QWidget *widget)
    : QCompleter(widget)
    , m_model(new TagCompletionModel(database, tag, this))
{
    configure(widget);
}

void TagCompleter::configure(QWidget *widget)
{
    auto *list = new QListView;
    list->setUniformItemSizes(true);
    list->setLayoutMode(QListView::Batched);
    setPopup(list);
    // The model's rows are already filtered. The completer's own filter would compare them with
    // the raw text, and no site begins with "Site: Lon".
    setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Being the completer's parent does not attach the widget; that takes setWidget().
    if (widget)
        setWidget(widget);
    setModel(m_model);
}

void TagCompleter::setPrefix(const QString &prefix)
{
    m_model->setPrefix(prefix);
}

bool TagCompleter::hasMatches() const
{
    return m_model->rowCount() > 0;
}
