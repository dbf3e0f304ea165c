/*
 * Serves a stored list of game groups to a table view as a flat, read-only table. setResults swaps
 * the whole list under a model reset; data() then answers from it by role, including the search
 * text that a view reads back through SearchRole when a row is clicked.
 */
#include "playertablemodel.h"

PlayerTableModel::PlayerTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

int PlayerTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_results.size());
}

int PlayerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant PlayerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_results.size())
        return {};
    const PlayerResult &row = m_results.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == DescriptionColumn)
            return row.description;
        // %L1 groups the digits by the default locale: 12345 reads 12,345 in an English one.
        if (index.column() == GamesColumn)
            return QStringLiteral("%L1").arg(row.results.games());
        return row.results.toString();
    case Qt::ToolTipRole:
        if (index.column() == ResultColumn)
            return row.results.text(m_tooltips);
        if (row.ecoRange.isEmpty())
            return {};
        return row.ecoRange;
    case Qt::TextAlignmentRole:
        return int((index.column() == GamesColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case SearchRole:
        return row.query;
    default:
        return {};
    }
}

QVariant PlayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DescriptionColumn:
        return tr("Description");
    case GamesColumn:
        return tr("Games");
    case ResultColumn:
        return tr("Result");
    default:
        return {};
    }
}

void PlayerTableModel::setResults(const PlayerResults &results)
{
    // The reset makes attached views drop their indexes and selection, so no old row number is
    // used on the new list.
    beginResetModel();
    m_results = results;
    endResetModel();
}

Results PlayerTableModel::result(int row) const
{
    return row >= 0 && row < m_results.size() ? m_results.at(row).results : Results();
}
