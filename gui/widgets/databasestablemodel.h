// The known database files of the recent-files list as a table (name, type, games, last use,
// folder); the files that are open are shown in grey.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class RecentFiles;

class DatabasesTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, TypeColumn = 1, GamesColumn = 2, LastUsedColumn = 3, PathColumn = 4, ColumnCount = 5 };

    DatabasesTableModel(RecentFiles *files, QObject *parent = nullptr);

    void setOpenFiles(const QStringList &paths);
    bool isOpen(const QString &path) const;
    bool copyDatabase(const QString &from, const QString &to);
    bool removeDatabase(const QString &path);
    bool renameDatabase(const QString &from, const QString &to);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int rowOf(const QString &path) const;

    RecentFiles *m_files;
    QStringList m_openFiles;
};
