/*
 * Keeps the strings and their codes in two lists with matching positions, and in m_visible the
 * positions that pass the filter. A row is an index into m_visible, so data() and setData()
 * translate it first, and codes stay with their strings while the filter changes.
 */
#include "stringfilterlistmodel.h"

namespace {

// ASCII is decided by range, other characters by their Unicode category.
bool hasUpperCase(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128 ? (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                              : c.category() == QChar::Letter_Uppercase)
            return true;
    }
    return false;
}

} // namespace

// Sets all codes to 0 and drops the filter; call setFilter() again to narrow the new list.
void StringFilterListModel::setStrings(const QStringList &strings)
{
    beginResetModel();
    m_strings = strings;
    m_codes = QList<int>(strings.size(), 0);
    m_visible.clear();
    for (int i = 0; i < strings.size(); ++i)
        m_visible << i;
    endResetModel();
}

// With "Anand", "Kasparov" and "Karpov", the filter "kar" ignores case and leaves position 2; "Ka"
// respects it and leaves 1 and 2. The model reset invalidates indexes held by views.
void StringFilterListModel::setFilter(const QString &text)
{
    beginResetModel();
    m_visible.clear();
    const Qt::CaseSensitivity sensitivity = hasUpperCase(text) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < m_strings.size(); ++i)
        if (text.isEmpty() || m_strings.at(i).contains(text, sensitivity))
            m_visible << i;
    endResetModel();
}

int StringFilterListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant StringFilterListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const int i = m_visible.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_strings.at(i);
    if (role == Qt::UserRole)
        return m_codes.at(i);
    return {};
}

// The filter is not run again, so an edited string stays visible even if it no longer matches.
bool StringFilterListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return false;
    const int i = m_visible.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_strings[i] = value.toString();
    else if (role == Qt::UserRole)
        m_codes[i] = value.toInt();
    else
        return false;
    emit dataChanged(index, index);
    return true;
}

// Rows are numbered from 1 among the visible strings, so the numbers shift with the filter.
QVariant StringFilterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractListModel::headerData(section, orientation, role);
}
