/*
 * Presents the list held by `RecentFiles` as a table without a copy of its own: a row number is an
 * index into that list. The copy, remove and rename methods look up the row by path, change the
 * list and tell the views what changed. A change made to the list directly would bypass those
 * signals. Only the set of open paths is stored here, and it affects the colour and one data role.
 */
#include "databasestablemodel.h"

#include <recentfiles.h>

#include <QColor>

DatabasesTableModel::DatabasesTableModel(RecentFiles *files, QObject *parent)
    : QAbstractTableModel(parent)
    , m_files(files)
{
}

void DatabasesTableModel::setOpenFiles(const QStringList &paths)
{
    // Any row may change its colour, so the whole model is reset; views lose their selection and
    // current row by this.
    beginResetModel();
    m_openFiles = paths;
    endResetModel();
}

bool DatabasesTableModel::isOpen(const QString &path) const
{
    return m_openFiles.contains(path);
}

int DatabasesTableModel::rowOf(const QString &path) const
{
    // The probe carries only a path, with a zero count and a null time, so the lookup relies on
    // records being equal by path. The result is -1 for an unknown path.
    return int(m_files->files().indexOf(RecentFileInfo(path, 0, QDateTime())));
}

bool DatabasesTableModel::copyDatabase(const QString &from, const QString &to)
{
    const int source = rowOf(from);
    if (source < 0)
        return false;
    // The count is taken before the list changes, as the source's index may not hold afterwards.
    const int count = m_files->files().at(source).count();
    const int target = rowOf(to);
    if (target < 0) {
        // The new row is announced at the end: with 3 files it is row 3. This holds only while a
        // new file is appended to the list.
        beginInsertRows(QModelIndex(), rowCount(), rowCount());
        m_files->addFilename(to, count);
        endInsertRows();
    } else {
        m_files->addFilename(to, count);
        emit dataChanged(index(target, 0), index(target, ColumnCount - 1));
    }
    return true;
}

bool DatabasesTableModel::removeDatabase(const QString &path)
{
    const int row = rowOf(path);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_files->removeFilename(path);
    endRemoveRows();
    return true;
}

bool DatabasesTableModel::renameDatabase(const QString &from, const QString &to)
{
    const int row = rowOf(from);
    if (row < 0)
        return false;
    m_files->renameFilename(from, to);
    // The record is expected to keep its row, so a change of that row is enough.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}

int DatabasesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_files->size();
}

int DatabasesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DatabasesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files->size())
        return {};
    const RecentFileInfo &info = m_files->files().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn:
            return info.name();
        case TypeColumn:
            return info.extension().toUpper();
        case GamesColumn:
            // The edit role gives the plain number, which sorts by value; the display text has the
            // locale's digit grouping, such as 12,500 in English.
            if (role == Qt::EditRole)
                return info.count();
            return QStringLiteral("%L1").arg(info.count());
        case LastUsedColumn:
            return info.time().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        case PathColumn:
            return info.folder();
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == GamesColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if (isOpen(info.path()))
            return QColor(0xa0, 0xa0, 0xa4);
        return {};
    // The full path and the open flag are for callers that hold only an index, since the path
    // column shows just the folder.
    case Qt::UserRole:
        return info.path();
    case Qt::UserRole + 1:
        return isOpen(info.path());
    }
    return {};
}

QVariant DatabasesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case NameColumn:
        return tr("Name");
    case TypeColumn:
        return tr("Type");
    case GamesColumn:
        return tr("Games");
    case LastUsedColumn:
        return tr("Last used");
    case PathColumn:
        return tr("Path");
    }
    return {};
}
