/*
 * Adds a star to the marked games of the game list and leaves the other data to FilterModel.
 */
#include "livefiltermodel.h"

LiveFilterModel::LiveFilterModel(Database *database, QObject *parent)
    : FilterModel(database, parent)
{ }

QVariant LiveFilterModel::data(const QModelIndex &index, int role) const
{
    if (index.column() == 1) {
        if (role == Qt::DecorationRole) {
            // Marks are looked up by the game number shown in the cell, not by row, so they stay
            // with their game when rows change.
            const int game = FilterModel::data(index, Qt::DisplayRole).toInt();
            return m_marked.contains(game) ? QVariant(m_star) : QVariant();
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return FilterModel::data(index, role);
}

void LiveFilterModel::mark(const QSet<int> &games)
{
    if (&games == &m_marked)
        return;
    m_marked.unite(games);
}

void LiveFilterModel::unmark(int game)
{
    // Removing a number that is not marked, such as 0 for a new game, does nothing.
    m_marked.remove(game);
}
