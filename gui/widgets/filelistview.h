// The list of the path list dialog: file or folder paths in order, files shown by their base
// name, the full path as tool tip; rows can be reordered and files dropped from outside.
#pragma once

#include <QListView>
#include <QStringList>
#include <QUrl>

class QStandardItemModel;

class FileListView : public QListView
{
    Q_OBJECT
    Q_PROPERTY(bool allowReorder READ allowReorder WRITE setAllowReorder)

public:
    // Each row's full path sits in the tool-tip role, so hovering shows it.
    static constexpr int PathRole = Qt::ToolTipRole;

    explicit FileListView(QWidget *parent = nullptr);

    bool allowReorder() const { return m_allowReorder; }
    void setAllowReorder(bool allow);
    // Patterns separated by ";".
    void setDropMask(const QString &mask);
    QString dropMask() const { return m_dropMask.join(QLatin1Char(';')); }
    void updateDragDropMode();
    bool isFolderMode() const { return m_folderMode; }
    void setFolderMode(bool on);
    QString displayedPath(const QString &path) const;

    void addPath(const QString &path);
    void addPaths(const QStringList &paths);
    void removePath(const QString &path);
    void removePath(int row);
    int indexOfPath(const QString &path) const;
    QString currentPath() const;
    QStringList paths() const;
    QStringList allowedFiles(const QList<QUrl> &urls) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QStandardItemModel *m_model;
    bool m_allowReorder = false;
    QStringList m_dropMask;
    bool m_folderMode = false;
};
