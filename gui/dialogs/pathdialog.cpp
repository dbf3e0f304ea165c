/*
 * Builds a window around a list view that holds both the paths and the folder or file mode; the
 * dialog itself keeps only the extension, its description and the category it hands to the
 * choosers. Callers set mode, mask and category, fill the list, and read the result back through
 * paths(). Changing the mode or the mask recomputes the window title. Both ways of removing an
 * entry make a neighbouring row current when the current one is gone.
 */
#include "pathdialog.h"

#include "messagedialog.h"

#include <addremovebutton.h>
#include <filelistview.h>

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <algorithm>

PathDialog::PathDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("PathDialog"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_listView = new FileListView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setUniformItemSizes(true);
    layout->addWidget(m_listView);
    m_addRemoveWidget = new AddRemoveButton(this);
    m_addRemoveWidget->setObjectName(QStringLiteral("addRemoveWidget"));
    layout->addWidget(m_addRemoveWidget);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &PathDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &PathDialog::reject);

    m_listView->setAllowReorder(true);
    connect(m_addRemoveWidget, &AddRemoveButton::add, this, &PathDialog::addPath);
    connect(m_addRemoveWidget, &AddRemoveButton::remove, this, &PathDialog::removeCurrentPath);
    // The title depends on the mode held by the list view, so this must come after the view is
    // created.
    updateTitle();
}

void PathDialog::setPaths(const QStringList &paths)
{
    m_listView->addPaths(paths);
}

QStringList PathDialog::paths() const
{
    return m_listView->paths();
}

QString PathDialog::currentPath() const
{
    return m_listView->currentPath();
}

void PathDialog::setCurrentPath(const QString &key)
{
    // Without a colon indexOf gives -1 and mid(0) keeps the whole key; "list:/data/a" gives
    // "/data/a". A path that is not listed leaves the current row as it was.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    const int row = m_listView->indexOfPath(key.mid(colon + 1));
    if (row >= 0)
        makeCurrent(row);
}

void PathDialog::setFolderMode(bool on)
{
    m_listView->setFolderMode(on);
    updateTitle();
}

bool PathDialog::isFolderMode() const
{
    return m_listView->isFolderMode();
}

void PathDialog::setMask(const QString &extension, const QString &description)
{
    m_extension = extension;
    m_description = description;
    // An empty extension lets any file name through as "*"; "txt" becomes "*.txt".
    m_listView->setDropMask(extension.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.%1").arg(extension));
    updateTitle();
}

QString PathDialog::mask() const
{
    if (m_extension.isEmpty())
        return QString();
    return QStringLiteral("%1 (*.%2)").arg(m_description, m_extension);
}

void PathDialog::setCategory(const QString &category)
{
    m_category = category;
}

void PathDialog::updateTitle()
{
    // Folder mode wins over the description, so the mask set by selectFolders does not show in the
    // title.
    if (isFolderMode())
        setWindowTitle(tr("Select folders"));
    else
        setWindowTitle(m_description.isEmpty() ? tr("Select files") : m_description);
}

void PathDialog::addPath()
{
    QString path;
    if (isFolderMode()) {
        path = MessageDialog::selectDirectory(tr("Select folder"), m_category);
    } else if (!m_extension.isEmpty()) {
        //: %1 is the file extension in uppercase
        path = MessageDialog::selectFile(mask(), tr("Select %1 file").arg(m_extension.toUpper()), m_category, QString());
    } else {
        path = MessageDialog::selectFile(QString(), tr("Select file"), m_category, QString());
    }
    // An empty path means nothing was chosen: the list stays as it is and pathAdded is not
    // emitted.
    if (path.isEmpty())
        return;
    m_listView->addPath(path);
    emit pathAdded(path);
}

void PathDialog::makeCurrent(int row)
{
    const QModelIndex index = m_listView->model()->index(row, 0);
    m_listView->setCurrentIndex(index);
}

void PathDialog::removeCurrentPath()
{
    const int row = m_listView->currentIndex().row();
    if (row < 0)
        return;
    m_listView->removePath(row);
    const int rows = m_listView->model()->rowCount();
    // The entry that moved up becomes current, or else the new last one: removing row 2 of 3
    // leaves 2 rows, and min(2, 1) selects row 1.
    if (rows > 0)
        makeCurrent(std::min(row, rows - 1));
}

void PathDialog::removePath(const QString &path)
{
    // Read before the removal because the current index may be invalid afterwards. The row is used
    // only in that case; a current entry that survives is left alone.
    const int row = m_listView->currentIndex().row();
    m_listView->removePath(path);
    const int rows = m_listView->model()->rowCount();
    if (!m_listView->currentIndex().isValid() && rows > 0 && row >= 0)
        makeCurrent(std::min(row, rows - 1));
}

std::optional<QStringList> PathDialog::selectFolders(QWidget *parent, const QString &category,
    const QString &extension, const QString &description, const QStringList &folders)
{
    PathDialog dialog(parent);
    dialog.setFolderMode(true);
    dialog.setCategory(category);
    dialog.setMask(extension, description);
    QStringList present = folders;
    // A null QString equals an empty one, so this drops blank entries before they reach the list.
    present.removeAll(QString());
    dialog.setPaths(present);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.paths();
}
