/*
 * Shows the recently used databases in a searchable, sortable list and lets the user open,
 * convert, copy, rename or forget one. The dialog opens nothing itself: it emits opened(path,
 * target), where an empty target means the file as it is and any other target names the converted
 * copy to make. The commands work on the view's current row, whose path filename() reads, so code
 * that reacts to a click sets that row first. The model also knows which files are open, and this
 * guards the operations that would pull a file away from a tab. setDatabaseList() supplies that
 * knowledge and the first sorting.
 */
#include "opendialog.h"

#include "zerezapplication.h"
#include "shortcutmap.h"

#include <combolineedit.h>
#include <configuration.h>
#include <configurationmapper.h>
#include <databasestablemodel.h>
#include <extension.h>
#include <indexfile.h>
#include <menuitemdelegate.h>
#include <messagedialog.h>
#include <modifierquery.h>
#include <notification.h>
#include <paths.h>
#include <recentfiles.h>
#include <services.h>
#include <tableview.h>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The role under which the model's first column must give the path of the row; pathAt() depends on
// it.
constexpr int PathRole = Qt::UserRole;

// Gives the configured key sequence of an action, or an empty one, meaning no shortcut, when there
// is no application instance.
QKeySequence shortcutOf(ActionKey key)
{
    const ZerezApplication *application = ZerezApplication::instance();
    return application ? application->shortcuts()->shortcut(Action(key)) : QKeySequence();
}

} // namespace

// Builds the list, the buttons and the shared action menu, then connects them. The current row is
// the common ground of all signals: search, mouse and menus move it, and the commands read it.
OpenDialog::OpenDialog(QWidget *parent)
    : Dialog(parent)
    , m_search(new ComboLineEdit(this))
    , m_view(new TableView(this))
    , m_proxy(new QSortFilterProxyModel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Close, this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("DatabasesDialog"));
    setWindowTitle(tr("Databases"));
    resize(713, 428);

    auto *layout = new QVBoxLayout(this);
    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(tr("Find:"), this));
    m_search->setObjectName(QStringLiteral("searchEdit"));
    find->addWidget(m_search);
    layout->addLayout(find);

    RecentFiles &files = Services::configuration()->recentFiles();
    // Done before the model is built on the list, so that files which have vanished do not appear
    // as rows.
    files.removeNonexistent();
    m_model = new DatabasesTableModel(&files, this);
    m_proxy->setSourceModel(m_model);
    // The search text is compared with the name column alone; a match in the path does not keep a
    // row.
    m_proxy->setFilterKeyColumn(DatabasesTableModel::NameColumn);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Sorting compares what the model gives for EditRole, which can be a number or a date, rather
    // than the text on display.
    m_proxy->setSortRole(Qt::EditRole);

    m_view->setObjectName(QStringLiteral("databaseView"));
    m_view->setModel(m_proxy);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    // Cuts long texts at the front, so that the end of a path with the file name stays readable.
    m_view->setTextElideMode(Qt::ElideLeft);
    m_view->setSortingEnabled(true);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->verticalHeader()->hide();
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setDefaultLineHeight(6);
    m_view->setColumnSizes(QStringLiteral("=,PGN+,99 999 999,2000-12-24 12:23:22,*"));
    m_view->setOptionalColumns({DatabasesTableModel::PathColumn, DatabasesTableModel::LastUsedColumn,
        DatabasesTableModel::GamesColumn, DatabasesTableModel::TypeColumn});
    m_delegate = new MenuItemDelegate(m_view);
    m_view->setItemDelegateForColumn(DatabasesTableModel::NameColumn, m_delegate);
    layout->addWidget(m_view);

    m_actions = m_buttons->addButton(tr("Actions"), QDialogButtonBox::ActionRole);
    m_another = m_buttons->addButton(tr("Open another database..."), QDialogButtonBox::ActionRole);
    m_actions->setMenu(m_menu);
    // Push buttons in a dialog are auto-default and may be pressed by Enter. Switching that off
    // for both extra buttons leaves Enter to Open.
    m_actions->setAutoDefault(false);
    m_another->setAutoDefault(false);
    layout->addWidget(m_buttons);

    const auto makeAction = [this](const char *name, const QString &text, const QString &tip) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (!tip.isEmpty())
            action->setToolTip(tip);
        return action;
    };
    m_convert = makeAction("actionConvert", tr("Convert to native format"), tr("Convert database to TQP format"));
    m_openFolder = makeAction("actionOpenFolder", tr("Open database folder"), tr("Open database folder"));
    m_copy = makeAction("actionCopy", tr("Copy database..."), QString());
    m_rename = makeAction("actionRename", tr("Rename database..."), QString());
    m_forget = makeAction("actionForget", tr("Forget database"), tr("Remove database from the list"));
    m_removeIndex = makeAction("actionRemoveIndex", tr("Remove index"), QString());
    m_menu->addActions({m_convert, m_openFolder, m_copy, m_rename, m_forget});
    m_menu->addSeparator();
    m_menu->addAction(m_removeIndex);
    // The row handle's menu is the same menu.
    m_delegate->menu()->addActions(m_menu->actions());
    configureActions();

    connect(m_buttons, &QDialogButtonBox::accepted, this, &OpenDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &OpenDialog::reject);
    connect(m_another, &QPushButton::clicked, this, &OpenDialog::selectAnotherFiles);
    connect(m_view, &QAbstractItemView::activated, this, &OpenDialog::accept);
    // Filtering can remove the current row, so a row is chosen again at once; Enter then opens a
    // match without a click in the list.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_proxy->setFilterFixedString(text);
        ensureSelected();
    });
    // Passes keys from the search box on to the list, so that the user can move through it while
    // typing.
    connect(m_search, &ComboLineEdit::keyPressed, m_view, &TableView::scrollKey);
    // The Open button depends on the number of rows the filter lets through, so it follows the
    // proxy and not the source model.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &OpenDialog::updateOpenButton);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &OpenDialog::updateOpenButton);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &OpenDialog::updateOpenButton);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &OpenDialog::updateOpenButton);
    // Visibility is worked out each time the menu opens, because the row, the open state and the
    // Alt key may have changed since.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { updateActions(m_view->currentIndex()); });
    connect(m_menu, &QMenu::triggered, this, &OpenDialog::modifyFile);
    connect(m_delegate, &MenuItemDelegate::menuAboutToOpen, this, &OpenDialog::menuRequested);
    connect(m_delegate, &MenuItemDelegate::actionSelected, this, &OpenDialog::modifyFile);
    // The point is in viewport coordinates, which both indexAt() and the mapping to the screen
    // need. A click below the last row leaves the current row as it is, and the menu then applies
    // to that one.
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const QModelIndex index = m_view->indexAt(point);
        if (index.isValid())
            m_view->setCurrentIndex(index);
        updateActions(m_view->currentIndex());
        m_menu->popup(m_view->viewport()->mapToGlobal(point));
    });
    new ConfigurationMapper(this);
    updateOpenButton();
    m_search->setFocus();
}

// A shortcut works just for widgets that hold its action, hence the addAction() on the dialog. The
// context covers the child widgets, so the keys also work while the search box or the list has the
// focus.
void OpenDialog::configureAction(QAction *action, ActionKey key)
{
    action->setShortcut(shortcutOf(key));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
}

// Gives keys to four of the menu's actions; converting and removing an index have none. Two more
// shortcuts press the button for other files and return to the search box.
void OpenDialog::configureActions()
{
    configureAction(m_openFolder, ActionKey::OpenFolder);
    configureAction(m_copy, ActionKey::CopyDatabase);
    configureAction(m_rename, ActionKey::RenameDatabase);
    configureAction(m_forget, ActionKey::ForgetDatabase);
    // Actions of the dialog itself (not of the menu) act on the current row.
    for (QAction *action : {m_openFolder, m_copy, m_rename, m_forget})
        connect(action, &QAction::triggered, this, [this, action] {
            if (!m_menu->isVisible() && !m_delegate->menu()->isVisible())
                modifyFile(action);
        });
    auto *another = new QShortcut(shortcutOf(ActionKey::OpenDatabase), this);
    connect(another, &QShortcut::activated, m_another, &QPushButton::click);
    auto *search = new QShortcut(shortcutOf(ActionKey::QuickSearch), this);
    connect(search, &QShortcut::activated, this, [this] { m_search->setFocus(); });
}

QPushButton *OpenDialog::openButton() const
{
    return m_buttons->button(QDialogButtonBox::Open);
}

// Looks at the filtered row count and not at the selection; ensureSelected() sees to it that a
// non-empty list has a current row.
void OpenDialog::updateOpenButton()
{
    openButton()->setEnabled(m_proxy->rowCount() > 0);
}

// The sort must come before ensureSelected(): with the last used database on top, row 0 is the
// most recent one and becomes the choice when nothing is selected yet.
void OpenDialog::setDatabaseList(const QStringList &openFiles)
{
    m_model->setOpenFiles(openFiles);
    m_view->sortByColumn(DatabasesTableModel::LastUsedColumn, Qt::DescendingOrder);
    ensureSelected();
}

// Keeps a valid current row and otherwise takes the first visible one. With no rows at all there
// is nothing to select and the Open button goes off.
void OpenDialog::ensureSelected()
{
    if (!m_view->currentIndex().isValid() && m_proxy->rowCount() > 0)
        m_view->setCurrentIndex(m_proxy->index(0, 0));
    updateOpenButton();
}

// The current cell may be in any column, so the path is read from column 0 of the same row. An
// invalid index gives an empty string, which the callers take as nothing selected.
QString OpenDialog::pathAt(const QModelIndex &index) const
{
    return index.isValid() ? index.siblingAtColumn(0).data(PathRole).toString() : QString();
}

QString OpenDialog::filename() const
{
    return pathAt(m_view->currentIndex());
}

bool OpenDialog::isOpen(const QString &path) const
{
    return m_model->isOpen(path);
}

// Reached from the Open button and from activating a row. It opens the file as it is, without the
// conversion question that selectAnotherFiles() asks.
void OpenDialog::accept()
{
    const QString path = filename();
    if (path.isEmpty())
        return;
    // The file may have gone since the dialog was built. Then its entry is forgotten after the
    // message, and the dialog stays open for another choice.
    if (QFileInfo::exists(path)) {
        emit opened(path, QString());
        Dialog::accept();
        return;
    }
    MessageDialog::error(tr("Error: cannot find file\n%1.").arg(path), tr("Error"));
    forgetDatabase(path);
}

// Decides whether the conversion question is worth asking: not for native files, yes for other
// formats, and for PGN files above the threshold. A PGN file of exactly ConversionThreshold bytes
// is opened without a question. The suffix is compared without regard to case, so "GAMES.PGN"
// counts as PGN.
bool OpenDialog::offerConversion(const QString &path) const
{
    if (Extension::isNative(path))
        return false;
    if (QFileInfo(path).suffix().compare(QLatin1String("pgn"), Qt::CaseInsensitive) != 0)
        return true;
    return QFileInfo(path).size() > ConversionThreshold;
}

// The answer is coded in the returned path: the same path means open the original, another path is
// the target of the conversion, and an empty one means cancelled. Formats that cannot be opened
// directly get a question without the choice of the original.
QString OpenDialog::askToConvert(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (Extension::isOpenable(path)) {
        const QString original = Extension::isReadOnly(path) ? tr("Open read-only") : tr("Open original file");
        switch (MessageDialog::questionCancel(
            tr("Do you want to convert the database %1 to native format?\nOriginal file will be unchanged.").arg(name),
            tr("Convert"), original, tr("Cancel"), tr("Question"))) {
        case QMessageBox::Yes:
            // Cancelling the file dialog gives an empty path too, so it counts as cancelling the
            // whole question.
            return convertedFilename(path);
        case QMessageBox::No:
            return path;
        default:
            return QString();
        }
    }
    if (MessageDialog::question(
            tr("Database %1 needs to be converted to native format.\nOriginal file will be unchanged.").arg(name),
            tr("Convert"), tr("Cancel"), tr("Question")))
        return convertedFilename(path);
    return QString();
}

// Strips the last suffix alone: "club.2020.pgn" becomes "club.2020.tqp" in the database directory,
// wherever the source lies.
QString OpenDialog::suggestedFilename(const QString &path)
{
    return Paths::databaseDirectory() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QLatin1String(".tqp");
}

QString OpenDialog::convertedFilename(const QString &path) const
{
    // Asks until the chosen file is not open or the user cancels, since a conversion must not
    // write over a database that a tab is using.
    for (;;) {
        const QString chosen = MessageDialog::saveFile(
            tr("TQP databases (*.tqp)"), tr("Convert to"), QStringLiteral("Databases"), suggestedFilename(path));
        if (chosen.isEmpty())
            return QString();
        // Tests both the canonical path and the spelling as chosen, so that an open file is
        // recognised under either form.
        if (!isOpen(Paths::canonical(chosen)) && !isOpen(chosen))
            return chosen;
        MessageDialog::warning(
            tr("The database %1 is already open.\nPlease choose a different name.").arg(chosen), tr("Error"));
    }
}

// Handles the chosen files one by one and emits opened() for each before asking about the next.
void OpenDialog::selectAnotherFiles()
{
    const QStringList chosen = MessageDialog::selectFiles(Extension::openFilePattern(), tr("Open database"),
        QStringLiteral("Databases"), Paths::databaseDirectory());
    if (chosen.isEmpty())
        return;
    for (const QString &file : chosen) {
        const QString path = Paths::canonical(file);
        // A file that is already open skips the question and is still reported, which leaves it to
        // the receiver what to do with it.
        if (isOpen(path) || !offerConversion(path)) {
            emit opened(path, QString());
            continue;
        }
        const QString answer = askToConvert(path);
        // A cancelled question ends the whole run. With files A, B and C and a cancel at B, A has
        // already been reported, C is not looked at and the dialog stays open.
        if (answer.isEmpty())
            return;
        // Translates the answer of askToConvert() into the signal's convention, where an empty
        // target stands for the original file.
        emit opened(path, answer == path ? QString() : answer);
    }
    // Calls the base class because this class's own accept() would also open the current row of
    // the list.
    Dialog::accept();
}

// Makes the row whose handle was clicked the current one, since modifyFile() takes its path from
// there.
void OpenDialog::menuRequested(const QModelIndex &index)
{
    if (index.isValid())
        m_view->setCurrentIndex(index);
    updateActions(m_view->currentIndex());
}

// Hides what does not apply to the row. Renaming and forgetting need a closed database, and
// removing the index also needs Alt held down. Opening the folder and copying stay available, and
// so does converting an open file, which convertDatabase() then refuses with a message.
void OpenDialog::updateActions(const QModelIndex &index)
{
    const QString path = pathAt(index);
    const bool open = isOpen(path);
    m_convert->setVisible(!path.isEmpty() && QFileInfo(path).suffix().compare(QLatin1String("tqp"), Qt::CaseInsensitive) != 0);
    m_rename->setVisible(!open);
    m_forget->setVisible(!open);
    m_removeIndex->setVisible(!open && ModifierQuery::altHeld());
}

// Common end of both menus and the shortcuts. It takes the path once from the current row and
// passes it on; without a row nothing happens.
void OpenDialog::modifyFile(QAction *action)
{
    const QString path = filename();
    if (path.isEmpty() || !action)
        return;
    if (action == m_convert)
        convertDatabase(path);
    else if (action == m_openFolder)
        openDatabaseFolder(path);
    else if (action == m_copy)
        copyDatabase(path);
    else if (action == m_rename)
        renameDatabase(path);
    else if (action == m_forget)
        forgetDatabase(path);
    else if (action == m_removeIndex)
        removeIndex(path);
}

void OpenDialog::convertDatabase(const QString &path)
{
    if (isOpen(path)) {
        MessageDialog::error(
            tr("Database %1 is already open. Close it first to convert.").arg(QFileInfo(path).fileName()), tr("Error"));
        return;
    }
    const QString target = convertedFilename(path);
    if (target.isEmpty())
        return;
    // The conversion itself is left to the receiver of the signal. The base accept() follows, as
    // the one of this class would emit opened() a second time, without the target.
    emit opened(path, target);
    Dialog::accept();
}

void OpenDialog::openDatabaseFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// Offers the suffix of the source as the filter, so that copying "games.pgn" asks for "*.pgn", and
// starts from the source path.
QString OpenDialog::selectDestinationFile(const QString &path, const QString &title) const
{
    return MessageDialog::saveFile(
        tr("Zerez databases (*.%1)").arg(QFileInfo(path).suffix()), title, QString(), path);
}

// Copies the database file alone, not its index, and adds the copy to the list once the file
// exists.
void OpenDialog::copyDatabase(const QString &path)
{
    const QString destination = selectDestinationFile(path, tr("Copy database"));
    if (destination.isEmpty())
        return;
    // QFile::copy never overwrites: an existing destination is a failure.
    if (QFile::copy(path, destination))
        m_model->copyDatabase(path, destination);
    else
        MessageDialog::error(tr("Error while copying database %1").arg(QFileInfo(path).fileName()), tr("Error"));
}

void OpenDialog::renameDatabase(const QString &path)
{
    const QString chosen = selectDestinationFile(path, tr("Rename database"));
    if (chosen.isEmpty())
        return;
    // Compares canonical paths, so that another spelling of the same file counts as no change and
    // ends without a message.
    const QString destination = Paths::canonical(chosen);
    if (destination == Paths::canonical(path))
        return;
    // A database open in a tab keeps its file; rename() replaces an existing destination in
    // one step, so a failure never leaves both files lost.
    const bool done = !isOpen(destination) && QFileInfo::exists(path)
        && std::rename(QFile::encodeName(path).constData(), QFile::encodeName(chosen).constData()) == 0;
    // The checks are joined with &&, so the rename is not attempted when the destination is open
    // or the source is gone. On failure neither the index nor the list has been touched.
    if (!done) {
        MessageDialog::error(tr("Error while renaming database %1").arg(QFileInfo(path).fileName()), tr("Error"));
        return;
    }
    // The index is found through the database path, so it has to follow the file; this comes after
    // the rename has succeeded.
    IndexFile::renameIndex(Paths::indexForDatabase(path), chosen);
    // The destination may have been in the list as a database of its own, now replaced. Its entry
    // goes first, so that the renamed one does not stand beside a second entry for the same path.
    m_model->removeDatabase(chosen);
    m_model->renameDatabase(path, chosen);
}

// Removes the list entry and the index but leaves the database file alone. The open check is
// repeated here because accept() and the shortcut get here without the menu that hides the
// command.
void OpenDialog::forgetDatabase(const QString &path)
{
    if (isOpen(path))
        return;
    QFile::remove(Paths::indexForDatabase(path));
    m_model->removeDatabase(path);
}

// Deletes just the index file; the database and its list entry remain. The result of the removal
// selects the message.
void OpenDialog::removeIndex(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const bool removed = QFile::remove(Paths::indexForDatabase(path));
    Notification::message(removed ? tr("Removed index for database '%1'.").arg(name)
                                   : tr("No index for database '%1'.").arg(name),
        this);
}
