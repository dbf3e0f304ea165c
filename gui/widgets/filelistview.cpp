/*
 * Keeps an ordered list of paths in a one-column item model; the full path is stored under
 * PathRole and the visible text is derived from it. Adding and removing look rows up by the exact
 * path, so adding a path again moves it instead of duplicating it. URLs dropped from outside pass
 * through allowedFiles before they are added, while other drags are left to QListView. The reorder
 * flag and the drop mask together decide whether drag and drop is on.
 */
#include "filelistview.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QStandardItemModel>

FileListView::FileListView(QWidget *parent)
    : QListView(parent)
    , m_model(new QStandardItemModel(0, 1, this))
{
    // Rows may be dropped between rows, never onto one.
    auto *prototype = new QStandardItem;
    // The model clones this prototype for items it creates itself; addPath clears the same flag on
    // the items it builds.
    prototype->setFlags(prototype->flags() & ~Qt::ItemIsDropEnabled);
    m_model->setItemPrototype(prototype);
    setModel(m_model);
    updateDragDropMode();
}

void FileListView::setAllowReorder(bool allow)
{
    m_allowReorder = allow;
    updateDragDropMode();
}

void FileListView::setDropMask(const QString &mask)
{
    m_dropMask = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    updateDragDropMode();
}

void FileListView::updateDragDropMode()
{
    // Both setters feed this one condition, so each has to call this method after changing its
    // field.
    const bool on = m_allowReorder || !m_dropMask.isEmpty();
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
    setDragEnabled(on);
    setDropIndicatorShown(on);
    setDefaultDropAction(Qt::MoveAction);
}

void FileListView::setFolderMode(bool on)
{
    if (on == m_folderMode)
        return;
    m_folderMode = on;
    // Labels are rebuilt from the stored path, since a base name could not be turned back into
    // one.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        item->setText(displayedPath(item->data(PathRole).toString()));
    }
}

QString FileListView::displayedPath(const QString &path) const
{
    // Only the last suffix is cut: "/data/book.v2.bin" shows as "book.v2".
    return m_folderMode ? path : QFileInfo(path).completeBaseName();
}

void FileListView::addPath(const QString &path)
{
    if (path.isEmpty())
        return;
    // Removing an equal path first keeps rows unique and moves a repeated path to the end: adding
    // a to [a, b] gives [b, a].
    removePath(path);
    auto *item = new QStandardItem(displayedPath(path));
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    item->setData(path, PathRole);
    m_model->appendRow(item);
    setCurrentIndex(m_model->indexFromItem(item));
}

void FileListView::addPaths(const QStringList &paths)
{
    for (const QString &path : paths)
        addPath(path);
    // Also covers an empty argument list, after which the last existing row becomes current.
    if (m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
}

void FileListView::removePath(const QString &path)
{
    removePath(indexOfPath(path));
}

void FileListView::removePath(int row)
{
    // The range check absorbs the -1 that indexOfPath returns for an unknown path, so removing one
    // does nothing.
    if (row >= 0 && row < m_model->rowCount())
        m_model->removeRow(row);
}

int FileListView::indexOfPath(const QString &path) const
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->item(row)->data(PathRole).toString() == path)
            return row;
    return -1;
}

QString FileListView::currentPath() const
{
    return currentIndex().isValid() ? currentIndex().data(PathRole).toString() : QString();
}

QStringList FileListView::paths() const
{
    QStringList all;
    for (int row = 0; row < m_model->rowCount(); ++row)
        all.append(m_model->item(row)->data(PathRole).toString());
    return all;
}

QStringList FileListView::allowedFiles(const QList<QUrl> &urls) const
{
    QStringList allowed;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (m_folderMode) {
            // A dropped file stands for its folder, and the mask is not consulted. Several files
            // from one folder repeat it here; addPath reduces them to one row.
            allowed.append(info.isDir() ? info.filePath() : info.absoluteDir().canonicalPath());
            continue;
        }
        for (const QString &pattern : m_dropMask) {
            const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern),
                QRegularExpression::CaseInsensitiveOption);
            if (wildcard.match(info.fileName()).hasMatch()) {
                allowed.append(info.filePath());
                // One matching pattern is enough; going on would list a file once per matching
                // pattern.
                break;
            }
        }
    }
    return allowed;
}

void FileListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
        QListView::dragEnterEvent(event);
        return;
    }
    if (allowedFiles(event->mimeData()->urls()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void FileListView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
        QListView::dropEvent(event);
        return;
    }
    addPaths(allowedFiles(event->mimeData()->urls()));
    event->acceptProposedAction();
}
