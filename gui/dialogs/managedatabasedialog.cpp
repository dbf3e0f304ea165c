/*
 * Presents the maintenance of one database on tabbed pages: cleanup, statistics, duplicates,
 * flipped boards and extra tags. Each page with computed content has an updater, and updateTab
 * runs it when the page is shown and out of date; signals of the database mark pages as out of
 * date through invalidate. Cleaning up, reordering, restoring and finding duplicates are not done
 * here but requested through actionRequested. Extra tags are scanned and removed by a background
 * task, whose results come back to the dialog through queued signals. One task runs at a time, and
 * the destructor waits for it.
 */
#include "managedatabasedialog.h"

#include <addremovebutton.h>
#include <configuration.h>
#include <database.h>
#include <extratags.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <propertytableview.h>
#include <services.h>
#include <tabwidget.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The sides and the bottom get a fixed margin, while the top keeps the one of the current style.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(12, margins.top(), 12, 12);
    return layout;
}

// The page's action button at the right end of its own row.
QPushButton *actionButton(QVBoxLayout *layout, const QString &name, const QString &text = QString())
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    // Keeps the Enter key from pressing this button while another widget of the dialog has the
    // focus.
    button->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    layout->addLayout(row);
    return button;
}

} // namespace

// The page constants serve as indexes both into the tab widget and into m_updaters, so the order
// of the addTab calls must agree with them.
ManageDatabaseDialog::ManageDatabaseDialog(Database *database, QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("ManageDatabaseDialog"));
    resize(483, 362);
    auto *layout = new QVBoxLayout(this);
    m_tabWidget = new TabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);

    auto *cleanupTab = new QWidget;
    cleanupTab->setObjectName(QStringLiteral("cleanupTab"));
    auto *cleanupLayout = pageLayout(cleanupTab);
    m_cleanupWidget = new QWidget;
    m_cleanupWidget->setObjectName(QStringLiteral("cleanupWidget"));
    auto *cleanupRow = new QHBoxLayout(m_cleanupWidget);
    cleanupRow->setContentsMargins(0, 0, 0, 0);
    m_cleanupLabel = new QLabel;
    m_cleanupLabel->setObjectName(QStringLiteral("cleanupLabel"));
    m_cleanupLabel->setTextFormat(Qt::RichText);
    m_cleanupLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_restoreButton = new QPushButton(tr("Restore"));
    m_restoreButton->setObjectName(QStringLiteral("restoreButton"));
    m_restoreButton->setAutoDefault(false);
    cleanupRow->addWidget(m_cleanupLabel, 1);
    cleanupRow->addWidget(m_restoreButton);
    cleanupLayout->addWidget(m_cleanupWidget);
    m_reorderCheck = new QCheckBox(tr("Put games in database in current sort order"));
    m_reorderCheck->setObjectName(QStringLiteral("reorderCheck"));
    cleanupLayout->addWidget(m_reorderCheck);
    cleanupLayout->addStretch();
    m_cleanupButton = actionButton(cleanupLayout, QStringLiteral("cleanupButton"));
    m_tabWidget->addTab(cleanupTab, tr("Cleanup"));

    auto *statisticsTab = new QWidget;
    statisticsTab->setObjectName(QStringLiteral("statisticsTab"));
    auto *statisticsLayout = pageLayout(statisticsTab);
    m_propertyTable = new PropertyTableView;
    m_propertyTable->setObjectName(QStringLiteral("propertyTable"));
    statisticsLayout->addWidget(m_propertyTable);
    m_tabWidget->addTab(statisticsTab, tr("Statistics"));

    auto *duplicateTab = new QWidget;
    duplicateTab->setObjectName(QStringLiteral("duplicateTab"));
    auto *duplicateLayout = pageLayout(duplicateTab);
    m_duplicateLabel = new QLabel;
    m_duplicateLabel->setObjectName(QStringLiteral("duplicateLabel"));
    m_duplicateLabel->setWordWrap(true);
    m_noIndexLabel = new QLabel;
    m_noIndexLabel->setObjectName(QStringLiteral("noIndexLabel"));
    duplicateLayout->addWidget(m_duplicateLabel);
    duplicateLayout->addWidget(m_noIndexLabel);
    duplicateLayout->addStretch();
    m_duplicatesButton = actionButton(duplicateLayout, QStringLiteral("duplicatesButton"), tr("Find duplicates"));
    m_tabWidget->addTab(duplicateTab, tr("Duplicates"));

    auto *flipTab = new QWidget;
    flipTab->setObjectName(QStringLiteral("flipTab"));
    auto *flipLayout = pageLayout(flipTab);
    auto *playerLabel = new QLabel(tr("Flip board for these players (use * to match any text):"));
    playerLabel->setObjectName(QStringLiteral("playerLabel"));
    m_playerList = new QListWidget;
    m_playerList->setObjectName(QStringLiteral("playerList"));
    m_playerList->setUniformItemSizes(true);
    m_playerButtons = new AddRemoveButton;
    m_playerButtons->setObjectName(QStringLiteral("playerButtons"));
    flipLayout->addWidget(playerLabel);
    flipLayout->addWidget(m_playerList);
    flipLayout->addWidget(m_playerButtons);
    m_flipButton = actionButton(flipLayout, QStringLiteral("flipButton"), tr("Set as default for new databases"));
    m_tabWidget->addTab(flipTab, tr("Flip board"));

    auto *extraTagsTab = new QWidget;
    extraTagsTab->setObjectName(QStringLiteral("extraTagsTab"));
    auto *extraLayout = pageLayout(extraTagsTab);
    auto *extraTagsLabel = new QLabel(tr("Extra tags:"));
    extraTagsLabel->setObjectName(QStringLiteral("extraTagsLabel"));
    m_extraTagsListWidget = new QListWidget;
    m_extraTagsListWidget->setObjectName(QStringLiteral("extraTagsListWidget"));
    extraLayout->addWidget(extraTagsLabel);
    extraLayout->addWidget(m_extraTagsListWidget);
    m_removeTagsButton = actionButton(extraLayout, QStringLiteral("removeTagsButton"), tr("Remove selected tags"));
    m_removeTagsButton->setEnabled(false);
    m_tabWidget->addTab(extraTagsTab, tr("Extra tags"));

    m_duplicateLabel->setText(tr("The duplicate games with the same: <b>player names</b>, <b>year</b> and "
                                 "<b>result</b> will be marked for deletion. The moves have to match or one "
                                 "game must contain another."));
    setWindowTitle(tr("Manage database %1").arg(database->name()));
    m_tabWidget->setCurrentIndex(CleanupPage);

    // Pages are hidden rather than removed, because removing one would shift the indexes of those
    // after it.
    if (!database->isIndexAvailable()) {
        m_tabWidget->setTabVisible(DuplicatePage, false);
        m_tabWidget->setTabVisible(ExtraTagsPage, false);
    }
    if (!database->isNative())
        m_tabWidget->setTabVisible(FlipPage, false);

    // Has no parent on purpose of its lifetime: a background task may still use it, so the
    // destructor deletes it after waiting for the task.
    m_extraTags = new ExtraTags(database);
    // One updater for each tab, hidden ones included, so a tab index is also a valid updater
    // index. The flip page gets no function here.
    for (int page = 0; page < m_tabWidget->count(); ++page)
        m_updaters.append(Updater());
    m_updaters[CleanupPage].function = [this] { return updateCleanup(); };
    m_updaters[StatisticsPage].function = [this] { return updateStatistics(); };
    m_updaters[ExtraTagsPage].function = [this] { return updateExtraTags(); };
    m_updaters[DuplicatePage].function = [this] { return updateDuplicates(); };

    // Fills the player list before its model is connected below. Otherwise making the loaded
    // entries editable would count as a change and write the list back to the database.
    setDatabase(database);

    connect(m_reorderCheck, &QCheckBox::stateChanged, this, &ManageDatabaseDialog::updateCompactButton);
    connect(m_cleanupButton, &QPushButton::clicked, this, [this] {
        // The check box decides also while hidden, as when the window was shown over a list in
        // its default order: a reorder in that order keeps the games as they stand.
        action(m_reorderCheck->isChecked() ? ActionKey::ReorderDatabase : ActionKey::CleanupDatabase);
    });
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { action(ActionKey::RestoreAllGames); });
    connect(m_cleanupLabel, &QLabel::linkActivated, this, [this] { action(ActionKey::ShowDeletedGames); });
    connect(m_duplicatesButton, &QPushButton::clicked, this, [this] { action(ActionKey::FindDuplicates); });
    connect(m_playerList->model(), &QAbstractItemModel::dataChanged, this, &ManageDatabaseDialog::flipListChanged);
    connect(m_playerButtons, &AddRemoveButton::add, this, &ManageDatabaseDialog::addPlayer);
    connect(m_playerButtons, &AddRemoveButton::remove, this, &ManageDatabaseDialog::removePlayer);
    connect(m_flipButton, &QPushButton::clicked, this, &ManageDatabaseDialog::storeDefaultFlipList);
    connect(m_extraTagsListWidget->model(), &QAbstractItemModel::dataChanged, this,
        &ManageDatabaseDialog::extraTagChanged);
    connect(m_removeTagsButton, &QPushButton::clicked, this, &ManageDatabaseDialog::removeTags);
    // The work runs on a pool thread, but these handlers change widgets. Queued connections run
    // them later in the dialog's own thread.
    connect(m_extraTags, &ExtraTags::scanned, this, &ManageDatabaseDialog::setExtraTags, Qt::QueuedConnection);
    connect(m_extraTags, &ExtraTags::removed, this, &ManageDatabaseDialog::removalFinished, Qt::QueuedConnection);
    connect(m_extraTags, &ExtraTags::cancelled, this, &ManageDatabaseDialog::scanCancelled, Qt::QueuedConnection);
    // The operation a task of ours runs, so that closing the tab can stop it.
    connect(ProgressOperation::manager(), &ProgressManager::started, this,
        [this](int id) {
            // With a direct connection this runs on the thread that emits the signal, so comparing
            // threads tells an operation of our task from those started elsewhere. A queued
            // connection would run it in the dialog's thread and the comparison would fail.
            if (m_taskThread.loadAcquire() == QThread::currentThread())
                m_taskOperation = id;
        },
        Qt::DirectConnection);
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &ManageDatabaseDialog::updateTab);
}

// The task uses m_extraTags and members of the dialog, so both must outlive it. Its operation is
// cancelled if one has been noted, and the wait then lasts until the work returns; an id of -1
// means there is nothing to cancel and the destructor just waits.
ManageDatabaseDialog::~ManageDatabaseDialog()
{
    if (m_task.isRunning()) {
        const int id = m_taskOperation.loadAcquire();
        if (id >= 0)
            ProgressOperation::manager()->cancel(id);
        m_task.waitForFinished();
    }
    delete m_extraTags;
}

// Runs the work on the global thread pool. A task still running is waited for first, which blocks
// the caller but keeps two tasks from using the same ExtraTags at once.
void ManageDatabaseDialog::runTask(std::function<void()> work)
{
    m_task.waitForFinished();
    // Cleared before the new task starts, so that the id of a finished operation is never
    // cancelled in its place.
    m_taskOperation = -1;
    m_task = QtConcurrent::run(QThreadPool::globalInstance(), [this, work] {
        // Must be set before the work begins, since the operation it starts is recognised by this
        // thread.
        m_taskThread.storeRelease(QThread::currentThread());
        work();
        // Pool threads are reused, so a later job on the same thread must not be taken for ours.
        m_taskThread.storeRelease(nullptr);
    });
}

// Hiding the check box changes the wording of the cleanup button but leaves the check state as it
// was.
void ManageDatabaseDialog::setSortingAllowed(bool allowed)
{
    m_reorderCheck->setVisible(allowed);
    updateCompactButton();
}

// Asks the window to close before the request goes out, so the receiver does not work with the
// dialog still in front.
void ManageDatabaseDialog::action(ActionKey key)
{
    close();
    emit actionRequested(key);
}

// Changes that arrive while the dialog is hidden only mark pages, so the current page is brought
// up to date here.
void ManageDatabaseDialog::showEvent(QShowEvent *event)
{
    Dialog::showEvent(event);
    updateTab(m_tabWidget->currentIndex());
}

// Runs the updater of a page if it is due. The function returns true when the page is complete,
// and false when a background task will deliver the content; in that case running stays set until
// setExtraTags or scanCancelled clears it.
void ManageDatabaseDialog::updateTab(int index)
{
    if (index < 0 || index >= m_updaters.size() || !m_updaters[index].canUpdate())
        return;
    Updater &updater = m_updaters[index];
    // Both flags are set before the call. A change reported during a long update can then clear
    // upToDate again, and the page is not mistaken for current when the update ends.
    updater.running = true;
    updater.upToDate = true;
    if (updater.function())
        m_updaters[index].running = false;
}

// Marks the pages and refreshes the current one if the dialog is visible. The others wait until
// they are selected, so a series of changes does not recompute pages nobody is looking at.
void ManageDatabaseDialog::invalidate(const QList<int> &pages)
{
    for (int page : pages)
        m_updaters[page].upToDate = false;
    if (isVisible())
        updateTab(m_tabWidget->currentIndex());
}

// Each call appends the players and connects the signals anew, so it is meant to run once for a
// dialog.
void ManageDatabaseDialog::setDatabase(Database *database)
{
    m_database = database;
    const QFileInfo file(database->filename());
    if (file.exists()) {
        m_propertyTable->addProperty(tr("Format"), file.suffix().toUpper());
        m_propertyTable->addProperty(tr("Filename"), file.fileName());
        m_propertyTable->addProperty(
            tr("Path"), QUrl::fromLocalFile(file.canonicalPath()).toString());
    }
    // These two are filled in ahead of being shown. The scan for extra tags, which goes through
    // the games in the background, waits until its page is opened.
    updateTab(CleanupPage);
    updateTab(DuplicatePage);

    for (const QString &pattern : database->configuration(Database::ConfigFlipPlayers).toStringList()) {
        auto *item = new QListWidgetItem(pattern, m_playerList);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // Two separate rights apply: without "configure" the players can be seen but not changed, and
    // without "manage" the cleanup controls are hidden.
    if (!database->canWrite(QStringLiteral("configure"))) {
        m_playerButtons->setEnabled(false);
        m_playerList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    const bool manage = database->canWrite(QStringLiteral("manage"));
    m_cleanupButton->setVisible(manage);
    m_cleanupWidget->setVisible(manage);

    // A change of a single game leaves the extra tags page as it is, so editing does not set off a
    // new scan; changes of several games or of the size do mark it.
    connect(database, &Database::gamesChanged, this,
        [this] { invalidate({CleanupPage, DuplicatePage, StatisticsPage, ExtraTagsPage}); });
    connect(database, &Database::sizeChanged, this, [this] { invalidate({CleanupPage, StatisticsPage, ExtraTagsPage}); });
    connect(database, &Database::gameChanged, this, [this] { invalidate({CleanupPage, DuplicatePage, StatisticsPage}); });
    connect(database, &Database::indexAvailable, this, [this] { invalidate({DuplicatePage}); });
}

// The visibility of the restore button also serves as the flag for marked games, which is why
// updateCompactButton is called after it has been set.
bool ManageDatabaseDialog::updateCleanup()
{
    const int marked = m_database->deletedGames().size();
    if (marked > 0) {
        // The link target is a mere placeholder: the handler of linkActivated ignores it and
        // requests the deleted games.
        m_cleanupLabel->setText(
            QStringLiteral("<a style=\"text-decoration: none\" title=\"%1\" href=\"showDeleted\">%2</a>")
                .arg(tr("Click to show"), tr("%Ln games marked for removal.", nullptr, marked)));
        m_cleanupLabel->setToolTip(tr("Click to show the games"));
        m_restoreButton->show();
    } else {
        m_cleanupLabel->setText(tr("No games marked for removal."));
        m_cleanupLabel->setToolTip(QString());
        m_restoreButton->hide();
    }
    updateCompactButton();
    return true;
}

// Names the button after what a click would do. With games marked and the visible check box ticked
// it announces both removal and reordering; with neither it reads "Clean up database".
void ManageDatabaseDialog::updateCompactButton()
{
    // isVisibleTo asks whether the button would show once the dialog does. isVisible would be
    // false here during construction, when nothing is on screen yet.
    const bool marked = m_restoreButton->isVisibleTo(this);
    QString text;
    if (m_reorderCheck->isVisibleTo(this)) {
        const bool reorder = m_reorderCheck->isChecked();
        if (marked && reorder)
            text = tr("Remove marked games and reorder database");
        else if (marked)
            text = tr("Remove marked games");
        else if (reorder)
            text = tr("Reorder database");
        else
            text = tr("Clean up database");
    } else {
        text = marked ? tr("Remove marked games") : tr("Clean up database");
    }
    m_cleanupButton->setText(text);
}

// Takes the system's long format but writes the year with four digits and leaves out the time
// zone. For example, "d MMMM y HH:mm:ss t" becomes "d MMMM yyyy HH:mm:ss". A single y is replaced
// only where it stands between spaces.
QString ManageDatabaseDialog::formatDate(const QDateTime &dateTime)
{
    QString format = QLocale::system().dateTimeFormat(QLocale::LongFormat);
    format.replace(QStringLiteral(" y "), QStringLiteral(" yyyy "));
    if (format.endsWith(QStringLiteral(" t")))
        format.chop(2);
    return QLocale::system().toString(dateTime, format);
}

bool ManageDatabaseDialog::updateStatistics()
{
    const QFileInfo file(m_database->filename());
    // Size and date are read from the file on disk, so they are skipped when there is none; the
    // counts below come from the database.
    if (file.exists()) {
        m_propertyTable->updateProperty(tr("File size"), qint64(file.size()));
        m_propertyTable->updateProperty(tr("Last modification"), formatDate(file.lastModified()));
    }
    // The position of a label is cast to the metadata category, so this order must follow the
    // values of that enum.
    const QStringList labels {tr("Games"), tr("Players"), tr("Events"), tr("Sites"), tr("Deleted")};
    for (int category = 0; category < labels.size(); ++category) {
        m_propertyTable->updateProperty(labels[category],
            m_database->metadata(Database::MetadataCategory(category)).toInt());
    }
    return true;
}

// Runs again when the index becomes available, which clears the message and enables the button.
bool ManageDatabaseDialog::updateDuplicates()
{
    if (m_database->isIndexAvailable()) {
        const int marked = m_database->deletedGames().size();
        m_noIndexLabel->setText(
            marked > 0 ? tr("%Ln games marked for removal will be restored first.", nullptr, marked) : QString());
    } else {
        m_noIndexLabel->setText(tr("Cannot find duplicates without index."));
    }
    m_duplicatesButton->setEnabled(m_database->isIndexAvailable());
    return true;
}

// Shows a placeholder and a wait cursor, starts the scan and returns false, as the list is filled
// later by setExtraTags.
bool ManageDatabaseDialog::updateExtraTags()
{
    m_extraTagsListWidget->clear();
    m_extraTagsListWidget->setCursor(Qt::WaitCursor);
    setExtraTagListContents(tr("Finding games with extra tags..."));
    // The task gets the scanner's pointer and does not touch the widgets, which belong to the
    // dialog's thread.
    ExtraTags *scanner = m_extraTags;
    runTask([scanner] { scanner->scan(); });
    return false;
}

// Replaces the placeholder with one checkable row for each tag and ends the update begun in
// updateExtraTags.
void ManageDatabaseDialog::setExtraTags()
{
    m_extraTagsListWidget->clear();
    const QMap<QString, int> tags = m_extraTags->tags();
    for (auto tag = tags.cbegin(); tag != tags.cend(); ++tag) {
        // The row text includes the count with the locale's digit grouping, for example "Source
        // (1,234)", so the bare tag name is stored as item data for selectedTags and
        // removalFinished.
        auto *item = new QListWidgetItem(tr("%1 (%L2)").arg(tag.key()).arg(tag.value()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, tag.key());
        // Added last: setting flags and check state on a row already in the list would report a
        // change each time.
        m_extraTagsListWidget->addItem(item);
    }
    if (tags.isEmpty())
        setExtraTagListContents(tr("No extra tags found."));
    m_extraTagsListWidget->unsetCursor();
    m_updaters[ExtraTagsPage].running = false;
}

// Handles a cancelled scan and a cancelled removal alike. Of the two, only a scan sets running, so
// after a removal the list stays as it is.
void ManageDatabaseDialog::scanCancelled()
{
    // A cancelled scan leaves the page out of date, to be scanned when next shown.
    if (m_updaters[ExtraTagsPage].running) {
        m_updaters[ExtraTagsPage].running = false;
        m_updaters[ExtraTagsPage].upToDate = false;
        m_extraTagsListWidget->unsetCursor();
    }
    m_removeTagsButton->setEnabled(true);
}

void ManageDatabaseDialog::extraTagChanged()
{
    // The placeholder's font change arrives here too; as no row is ticked then, the button is off
    // while a scan starts.
    m_removeTagsButton->setEnabled(!selectedTags().isEmpty());
}

QStringList ManageDatabaseDialog::selectedTags() const
{
    QStringList names;
    for (int row = 0; row < m_extraTagsListWidget->count(); ++row) {
        const QListWidgetItem *item = m_extraTagsListWidget->item(row);
        // The placeholder has no check state, which reads as unchecked, so it is never taken for a
        // tag.
        if (item->checkState() == Qt::Checked)
            names.append(item->data(Qt::UserRole).toString());
    }
    return names;
}

// The names are collected here and copied into the task, because the list must not be read from
// another thread. The button stays off until the removal ends or is cancelled.
void ManageDatabaseDialog::removeTags()
{
    m_removeTagsButton->setEnabled(false);
    const QStringList names = selectedTags();
    ExtraTags *scanner = m_extraTags;
    runTask([scanner, names] { scanner->remove(names); });
}

void ManageDatabaseDialog::removalFinished(const QStringList &names)
{
    // Goes from the last row up, since taking a row moves the later ones down by one. Going
    // upwards in number, removing row 1 would put the old row 2 in its place and the loop would
    // step past it.
    for (int row = m_extraTagsListWidget->count() - 1; row >= 0; --row) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        if (names.contains(m_extraTagsListWidget->item(row)->data(Qt::UserRole).toString()))
            delete m_extraTagsListWidget->takeItem(row);
    }
    if (m_extraTagsListWidget->count() == 0)
        setExtraTagListContents(tr("No extra tags found."));
    m_removeTagsButton->setEnabled(true);
}

void ManageDatabaseDialog::setExtraTagListContents(const QString &text)
{
    auto *item = new QListWidgetItem(text, m_extraTagsListWidget);
    QFont font = item->font();
    font.setItalic(true);
    item->setFont(font);
}

// Leaves out empty entries, such as one just added and not yet typed: rows "A*" and "" give a list
// with "A*" alone.
QStringList ManageDatabaseDialog::flipBoardList() const
{
    QStringList list;
    for (int row = 0; row < m_playerList->count(); ++row) {
        const QString text = m_playerList->item(row)->text();
        if (!text.isEmpty())
            list.append(text);
    }
    return list;
}

// Stores the complete list in the database and then requests that it be applied. Unlike the
// requests made through action, this one leaves the dialog open.
void ManageDatabaseDialog::flipListChanged()
{
    m_database->setConfiguration(Database::ConfigFlipPlayers, flipBoardList());
    emit actionRequested(ActionKey::SetFlipPlayers);
}

void ManageDatabaseDialog::addPlayer()
{
    // Editable before it joins the list: a new empty entry changes nothing stored.
    auto *item = new QListWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_playerList->addItem(item);
    m_playerList->setCurrentItem(item);
    m_playerList->editItem(item);
}

void ManageDatabaseDialog::removePlayer()
{
    if (QListWidgetItem *item = m_playerList->currentItem()) {
        delete m_playerList->takeItem(m_playerList->row(item));
        // Taking a row out does not emit dataChanged, so the shorter list has to be stored by an
        // explicit call.
        flipListChanged();
    }
}

// Writes the list to the application's configuration; the database's own list is stored separately
// by flipListChanged.
void ManageDatabaseDialog::storeDefaultFlipList()
{
    Services::configuration()->setValue(Configuration::boardFlipPlayers, flipBoardList());
}
