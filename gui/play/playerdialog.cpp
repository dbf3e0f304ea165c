/*
 * Shows the players of one database with their statistics, openings and rating curve, and lets the
 * user rename a player or merge several under one name. The selection in the name list drives
 * everything: one selected row starts a calculation for that player, two or more switch the inner
 * tabs to the merge page. Calculations run as PlayerInfo updates on pool threads, and their queued
 * signals bring the results back to the dialog's own thread, where viewPlayer and viewDatabase
 * fill the widgets. A request number sorts out player results that have been overtaken, and a
 * count of running tasks keeps the dialog open until they have reported back. Renames go to the
 * database first, then the name list is reloaded and the new name calculated.
 */
#include "playerdialog.h"

#include "playertableview.h"

#include <chartview.h>
#include <combolineedit.h>
#include <configurationmapper.h>
#include <database.h>
#include <lineeditwidget.h>
#include <messagedialog.h>
#include <notification.h>
#include <selectionlistview.h>
#include <stringfilterlistmodel.h>
#include <tabwidget.h>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabBar>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// The name last shown for each database, kept across dialogs because it is static. viewPlayer
// writes it once a result is on screen, and onTabChanged reads it to return to that player.
QHash<Database *, QString> PlayerDialog::m_lastPlayer;

namespace {

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

QWidget *gap(QWidget *parent)
{
    // The height set here is only the starting value: showOpenings sets the gaps above the
    // player's opening tables to 0 when there are no rows and back to 12 when there are.
    auto *widget = new QWidget(parent);
    widget->setFixedHeight(12);
    return widget;
}

// The letters of a name; every other character is left out.
QString letters(const QString &name)
{
    QString text;
    for (const QChar c : name)
        if (c.isLetter())
            text += c;
    return text;
}

} // namespace

// The form must be built before the connections, since buildForm creates the widgets they use. The
// player tables forward their search signal to gamesSelected, which in turn accepts the dialog, so
// a search from a table also ends the dialog, subject to the check in done.
PlayerDialog::PlayerDialog(Database *database, QWidget *parent)
    : Dialog(parent)
    , m_databaseFile(database)
    , m_database(new PlayerInfo(database, this))
{
    m_database->setName(tr("[Database]"));
    buildForm();
    m_model->setStrings(database->tagUniqueValues(TagWhite));
    new ConfigurationMapper(this);

    connect(m_filter, &QLineEdit::textChanged, m_model, &StringFilterListModel::setFilter);
    connect(m_filter, &ComboLineEdit::keyPressed, this, &PlayerDialog::changeCurrent);
    connect(m_nameField, &LineEditWidget::textEdited, this, &PlayerDialog::renamePlayer);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PlayerDialog::onSelectionChanged);
    connect(m_modeTabs, &QTabWidget::currentChanged, this, &PlayerDialog::onTabChanged);
    for (PlayerTableView *table : {m_gamesTable, m_whiteTable, m_blackTable, m_statisticsTable, m_openingsTable})
        connect(table, &PlayerTableView::search, this, &PlayerDialog::gamesSelected);
    connect(this, &PlayerDialog::gamesSelected, this, &QDialog::accept);
    connect(m_commonName, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_mergeButton->setEnabled(!text.isEmpty()); });
    // Removing an entry from the merge list has to deselect the same player in the name list, or
    // the two would disagree about who is merged.
    connect(m_mergeList->model(), &QAbstractItemModel::rowsRemoved, this, &PlayerDialog::mergedListChanged);
    // Making an entry of the merge list current proposes its name as the common name, without the
    // game count. The index is invalid when the list has no current entry, and the text is then
    // left alone.
    connect(m_mergeList->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &index) {
            if (index.isValid())
                m_commonName->setText(mergedName(index.data().toString()));
        });
    connect(m_mergeButton, &QPushButton::clicked, this, [this] {
        // The list entries carry a game count, which must be cut off before the names can be
        // looked up in the database.
        QStringList names;
        for (const QString &entry : m_mergeList->stringList())
            names.append(mergedName(entry));
        renamePlayers(names, m_commonName->text());
    });
}

// The PlayerInfo objects are children of this dialog and are deleted by the QObject destructor,
// which runs after this body. Waiting here therefore ends each update before its object goes away.
PlayerDialog::~PlayerDialog()
{
    // The tasks write objects this dialog owns.
    for (QFuture<void> &task : m_tasks)
        task.waitForFinished();
}

// Creates all widgets and lays them out. Two positions matter to other methods: onTabChanged
// expects the players at index 0 and the database at index 1 of m_modeTabs, and viewDatabase
// expects the finished statistics at index 1 of m_databaseStack, behind the waiting page.
void PlayerDialog::buildForm()
{
    setObjectName(QStringLiteral("PlayerDialog"));
    resize(906, 980);
    setWindowTitle(tr("%1 - %2").arg(tr("Player Explorer"), m_databaseFile->name()));
    auto *layout = new QVBoxLayout(this);
    m_modeTabs = new TabWidget(this);
    m_modeTabs->setTabPosition(QTabWidget::West);
    m_modeTabs->setMinimumWidth(200);
    layout->addWidget(m_modeTabs);

    auto *players = new QWidget;
    auto *playersLayout = new QHBoxLayout(players);
    auto *left = new QVBoxLayout;
    QLabel *find = label(tr("&Find:"), players);
    m_filter = new ComboLineEdit(players);
    find->setBuddy(m_filter);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(find);
    findRow->addWidget(m_filter);
    left->addLayout(findRow);
    m_model = new StringFilterListModel(this);
    m_list = new QListView(players);
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setDropIndicatorShown(false);
    left->addWidget(m_list);
    playersLayout->addLayout(left, 1);

    auto *frame = new QFrame(players);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    frame->setAutoFillBackground(true);
    m_playerFrame = frame;
    m_frameLayout = new QVBoxLayout(frame);
    m_frameLayout->setContentsMargins(0, 6, 0, 0);
    m_nameField = new LineEditWidget(frame);
    QFont big = m_nameField->font();
    big.setPointSize(20);
    big.setBold(true);
    m_nameField->setFont(big);
    m_nameField->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // The pattern needs at least one character, so an empty name is not acceptable input.
    m_nameField->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".+")), m_nameField));
    m_frameLayout->addWidget(m_nameField);
    m_innerTabs = new QTabWidget(frame);
    m_innerTabs->setTabPosition(QTabWidget::South);
    m_frameLayout->addWidget(m_innerTabs);
    playersLayout->addWidget(frame, 2);

    const QList<QString> playerLabels = {tr("Wins by the player"), tr("Losses by the player")};
    const QList<QString> colourLabels = {tr("Wins by White"), tr("Wins by Black")};
    m_gamesPage = new QWidget;
    auto *games = new QVBoxLayout(m_gamesPage);
    m_gamesLabel = label(tr("Statistics:"), m_gamesPage);
    m_gamesTable = new PlayerTableView(m_gamesPage);
    m_whiteGap = gap(m_gamesPage);
    m_whiteLabel = label(tr("White openings:"), m_gamesPage);
    m_whiteTable = new PlayerTableView(m_gamesPage);
    m_blackGap = gap(m_gamesPage);
    m_blackLabel = label(tr("Black openings:"), m_gamesPage);
    m_blackTable = new PlayerTableView(m_gamesPage);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_gamesLabel, m_gamesTable, m_whiteGap, m_whiteLabel, m_whiteTable, m_blackGap, m_blackLabel, m_blackTable})
        games->addWidget(widget);
    games->addStretch();
    for (PlayerTableView *table : {m_gamesTable, m_whiteTable, m_blackTable})
        table->setTooltips(playerLabels);
    m_innerTabs->addTab(m_gamesPage, tr("Games"));

    m_ratingPage = new QWidget;
    auto *rating = new QVBoxLayout(m_ratingPage);
    m_chart = new ChartView(m_ratingPage);
    // height() is already the 980 set by resize above, so the gradient runs over the full height
    // of the dialog. It is not adapted when the dialog is resized later.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x66, 0x99, 0xcc));
    gradient.setColorAt(1, QColor(0x33, 0x4c, 0x66));
    m_chart->setBrush(gradient);
    m_chart->setLineColor(QColor(0x33, 0x4c, 0x66));
    rating->addWidget(m_chart);
    m_innerTabs->addTab(m_ratingPage, tr("Rating"));

    m_mergePage = new QWidget;
    auto *merge = new QVBoxLayout(m_mergePage);
    merge->addWidget(label(tr("Merge players:"), m_mergePage));
    m_mergeList = new SelectionListView(m_mergePage);
    m_mergeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    merge->addWidget(m_mergeList);
    merge->addWidget(label(tr("Common name:"), m_mergePage));
    m_commonName = new QLineEdit(m_mergePage);
    merge->addWidget(m_commonName);
    auto *mergeRow = new QHBoxLayout;
    m_mergeButton = new QPushButton(tr("Merge"), m_mergePage);
    m_mergeButton->setEnabled(false);
    // Without this, Enter pressed elsewhere in the dialog could trigger the button, and a merge
    // cannot be undone.
    m_mergeButton->setAutoDefault(false);
    mergeRow->addWidget(m_mergeButton);
    mergeRow->addStretch();
    merge->addLayout(mergeRow);
    merge->addStretch();
    m_innerTabs->addTab(m_mergePage, tr("Merge"));
    // The page exists from the start but stays hidden until setMergeMode shows it. Its visibility
    // is also the state that isMergeMode reads, so no separate flag is kept.
    m_innerTabs->setTabVisible(m_innerTabs->indexOf(m_mergePage), false);
    updateInnerTabBar();
    m_modeTabs->addTab(players, tr("Players"));

    m_databaseStack = new QStackedWidget;
    auto *calculating = new QWidget;
    auto *calculatingLayout = new QVBoxLayout(calculating);
    calculatingLayout->addWidget(label(tr("Calculating database statistics..."), calculating), 0, Qt::AlignCenter);
    calculating->setCursor(Qt::WaitCursor);
    m_databaseStack->addWidget(calculating);
    auto *statistics = new QWidget;
    auto *statisticsLayout = new QVBoxLayout(statistics);
    m_statisticsLabel = label(tr("Statistics:"), statistics);
    m_statisticsTable = new PlayerTableView(statistics);
    m_openingsLabel = label(tr("Openings:"), statistics);
    m_openingsTable = new PlayerTableView(statistics);
    statisticsLayout->addWidget(m_statisticsLabel);
    statisticsLayout->addWidget(m_statisticsTable);
    statisticsLayout->addWidget(gap(statistics));
    statisticsLayout->addWidget(m_openingsLabel);
    statisticsLayout->addWidget(m_openingsTable);
    statisticsLayout->addStretch();
    for (PlayerTableView *table : {m_statisticsTable, m_openingsTable})
        table->setTooltips(colourLabels);
    m_databaseStack->addWidget(statistics);
    m_modeTabs->addTab(m_databaseStack, tr("Database"));

    // Each widget is chained to the one before it, so the order of this array is the order in
    // which Tab walks through the dialog.
    QWidget *order[] = {m_filter, m_list, m_innerTabs, m_gamesTable, m_whiteTable, m_blackTable, m_mergeList,
        m_commonName, m_mergeButton, m_statisticsTable, m_openingsTable, m_modeTabs};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Gives an empty string for a database in which no player has been shown yet.
QString PlayerDialog::lastPlayer(Database *database)
{
    return m_lastPlayer.value(database);
}

// Runs the dialog for a name. If selectPlayer changes the current row, the selection signal starts
// the calculation. If it returns false, the name is either current already, so no signal would
// come, or not among the listed rows, and calculatePlayer is called directly. An empty name keeps
// the current row, or takes the first one if there is none.
int PlayerDialog::showPlayer(const QString &name)
{
    m_innerTabs->setCurrentWidget(m_gamesPage);
    if (name.isEmpty() || selectPlayer(name)) {
        if (!m_list->currentIndex().isValid() && m_model->rowCount() > 0)
            m_list->setCurrentIndex(m_model->index(0));
    } else {
        calculatePlayer(name);
    }
    m_filter->setFocus();
    m_modeTabs->setCurrentIndex(0);
    return exec();
}

// Returns true only if the current row was changed. False covers both a name that is already
// current and one that is not found, and showPlayer treats these alike. Only the rows the filter
// lets through are searched.
bool PlayerDialog::selectPlayer(const QString &name)
{
    if (m_list->currentIndex().data().toString() == name)
        return false;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (index.data().toString() == name) {
            m_list->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

bool PlayerDialog::containsPlayer(const QString &name) const
{
    // The whole list of names, not only the rows the filter lets through.
    return m_model->strings().contains(name);
}

// Merge mode is on exactly while the merge page is visible.
bool PlayerDialog::isMergeMode() const
{
    return m_innerTabs->isTabVisible(m_innerTabs->indexOf(m_mergePage));
}

// Swaps the pages for one player with the page for merging. m_player is null until the first
// result has arrived, hence the test before asking for ratings. The name field is hidden while
// merging because it edits a single name, and the top margin that belongs to it goes too.
void PlayerDialog::setMergeMode(bool merge)
{
    m_innerTabs->setTabVisible(m_innerTabs->indexOf(m_gamesPage), !merge);
    m_innerTabs->setTabVisible(m_innerTabs->indexOf(m_ratingPage), !merge && m_player && m_player->hasRatings());
    m_innerTabs->setTabVisible(m_innerTabs->indexOf(m_mergePage), merge);
    m_nameField->setVisible(!merge);
    m_frameLayout->setContentsMargins(0, merge ? 0 : 6, 0, 0);
    m_innerTabs->setCurrentWidget(merge ? m_mergePage : m_gamesPage);
    updateInnerTabBar();
}

// For a player without ratings only the games page is visible, so the count is 1 and the bar is
// hidden; with ratings it is 2 and the bar appears.
void PlayerDialog::updateInnerTabBar()
{
    // The tab bar's own auto-hiding counts hidden pages too; one page shown needs no bar.
    int shown = 0;
    for (int index = 0; index < m_innerTabs->count(); ++index)
        shown += m_innerTabs->isTabVisible(index) ? 1 : 0;
    m_innerTabs->tabBar()->setVisible(shown > 1);
}

// Builds the text of a merge entry, such as "Smith (12 games)". The count is kept in the row's
// user role, where 0 means not counted yet, so the database is normally asked once per row. Both
// arguments go in with one arg call, so a "%2" inside a name is not replaced.
QString PlayerDialog::entryText(int row)
{
    const QModelIndex index = m_model->index(row);
    int games = index.data(Qt::UserRole).toInt();
    const QString name = index.data().toString();
    if (games == 0) {
        games = m_databaseFile->gamesByPlayer(name);
        m_model->setData(index, games, Qt::UserRole);
    }
    return QStringLiteral("%1 (%2)").arg(name, tr("%n games", nullptr, games));
}

// Reacts to each change of the selection. An empty selection leaves the view as it is. The mode is
// switched only when the selection crosses between one and several rows, so extending a merge does
// not reset the pages.
void PlayerDialog::onSelectionChanged()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    const qsizetype n = selected.size();
    if (n == 0)
        return;
    if ((n >= 2) != isMergeMode())
        setMergeMode(n >= 2);
    if (n == 1) {
        calculatePlayer(selected.first().data().toString());
        // An empty common name counts as untouched in updateMergedName, so the next merge starts
        // with a fresh proposal.
        m_commonName->clear();
        return;
    }
    QStringList entries;
    for (const QModelIndex &index : selected)
        entries.append(entryText(index.row()));
    entries.sort();
    updateMergedName(entries);
}

// Cuts the game count from an entry, together with the space before it. The last bracket is used
// so that brackets in the name survive: "Smith (B) (12 games)" gives "Smith (B)". An entry with no
// bracket, or with its only one at the very start, comes back unchanged. Pass only entries made by
// entryText, since a bare "Smith (B)" would lose its ending.
QString PlayerDialog::mergedName(const QString &entry)
{
    const qsizetype bracket = entry.lastIndexOf(QLatin1Char('('));
    if (bracket <= 0)
        return entry;
    return entry.left(entry.at(bracket - 1) == QLatin1Char(' ') ? bracket - 1 : bracket);
}

// Refills the merge list and proposes the name from its longest entry, the first one if several
// are equally long. A name the user typed is kept: the field is overwritten only if it is empty or
// still holds the proposal made for the previous entries.
void PlayerDialog::updateMergedName(const QStringList &entries)
{
    auto longest = [](const QStringList &list) {
        QString found;
        for (const QString &entry : list)
            if (entry.size() > found.size())
                found = entry;
        return mergedName(found);
    };
    // The old entries must be read before setStringList replaces them, as they are needed to
    // recognise the earlier proposal.
    const QStringList previous = m_mergeList->stringList();
    bool untouched = m_commonName->text().isEmpty();
    if (!previous.isEmpty() && m_commonName->text() == longest(previous))
        untouched = true;
    m_mergeList->setStringList(entries);
    if (untouched)
        m_commonName->setText(longest(entries));
}

// Deselects the players whose entry is no longer in the merge list. Both lists are copied first,
// because each deselection runs onSelectionChanged at once, which refills the merge list or, with
// one player left, ends merge mode.
void PlayerDialog::mergedListChanged()
{
    const QStringList entries = m_mergeList->stringList();
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        if (!entries.contains(entryText(index.row())))
            m_list->selectionModel()->select(index, QItemSelectionModel::Deselect);
}

// Decides whether two names may be joined without asking. Only letters count, compared position by
// position over the shorter name; surplus letters of the longer one cost nothing. A mismatch costs
// 3 if the shorter name has a capital there, otherwise 1, and one point is allowed per seven
// letters of the longer name. "Smith, Anna" and "Smyth, Anna" have 9 letters each, so 9 / 7 = 1
// point is allowed, the sum is 1, and they are similar.
bool PlayerDialog::areNamesSimilar(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString ra = letters(a);
    const QString rb = letters(b);
    // Names without letters are told apart by their text alone.
    if (ra.isEmpty() || rb.isEmpty())
        return false;
    const QString &shorter = rb.size() < ra.size() ? rb : ra;
    const QString &longer = rb.size() < ra.size() ? ra : rb;
    int sum = 0;
    for (qsizetype i = 0; i < shorter.size(); ++i)
        if (shorter.at(i) != longer.at(i))
            sum += shorter.at(i).isUpper() ? 3 : 1;
    return longer.size() / 7 >= sum;
}

// Call this before changing any name. On refusal it has already told the user the reason, so
// callers just stop.
bool PlayerDialog::canRename()
{
    if (m_databaseFile->canWrite(QStringLiteral("rename")))
        return true;
    MessageDialog::warning(m_databaseFile->writeLockReason(), tr("Error"));
    return false;
}

// Reads the names again after a rename. The typed filter is applied again only if the new name
// contains it, ignoring case; an empty filter fits any name.
void PlayerDialog::reloadPlayers(const QString &newName)
{
    m_model->setStrings(m_databaseFile->tagUniqueValues(TagWhite));
    if (newName.contains(m_filter->text(), Qt::CaseInsensitive))
        m_model->setFilter(m_filter->text());
}

// Handles an edit of the name field. m_name still holds the old name, because calculatePlayer sets
// it and typing does not. Taking a name that already exists amounts to a merge, so the user is
// asked first, unless the two are similar enough to be spellings of one name.
void PlayerDialog::renamePlayer(const QString &newName)
{
    const QString oldName = m_name;
    if (newName == oldName)
        return;
    if (!canRename()) {
        // The field already shows the edited text, so the old name has to be put back.
        m_nameField->setText(oldName);
        return;
    }
    if (containsPlayer(newName) && !areNamesSimilar(oldName, newName)
        && !MessageDialog::question(tr("Do you want to merge '%1' and '%2'?<br>This cannot be undone.").arg(oldName, newName),
            tr("Merge"), tr("Do not merge"), tr("Question")))
        return;
    if (!m_databaseFile->renamePlayer(oldName, newName))
        return;
    reloadPlayers(newName);
    // This also makes the new name m_name, so a further edit starts from it.
    calculatePlayer(newName);
    m_filter->setFocus();
    emit renamed(oldName, newName);
}

// Merges the players by renaming each to the common name. The user is asked only if some names are
// not similar to it, and all of those are listed in one question. The common name itself is
// skipped, and renamed is emitted once for each rename that succeeded.
void PlayerDialog::renamePlayers(const QStringList &names, const QString &newName)
{
    if (!canRename())
        return;
    QStringList dissimilar;
    for (const QString &name : names)
        if (!areNamesSimilar(name, newName))
            dissimilar.append(name);
    if (!dissimilar.isEmpty()
        && !MessageDialog::question(tr("Really merge these players? This cannot be undone.\n\nFollowing names are not "
                                       "similar:\n%1")
                                        .arg((dissimilar + QStringList{newName}).join(QLatin1Char('\n'))),
            tr("Merge"), tr("Cancel"), tr("Question")))
        return;
    for (const QString &name : names)
        if (name != newName && m_databaseFile->renamePlayer(name, newName))
            emit renamed(name, newName);
    // Selecting the merged player afterwards is then a change to a single row, by which
    // onSelectionChanged leaves merge mode and calculates the new statistics.
    m_list->selectionModel()->clearSelection();
    reloadPlayers(newName);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (index.data().toString() == newName) {
            m_list->setCurrentIndex(index);
            break;
        }
    }
    m_filter->setFocus();
}

// Lets the arrow and page keys pressed in the filter field move through the name list, so the
// focus can stay in the field. A page is 15 rows, whatever the height of the list.
void PlayerDialog::changeCurrent(int key)
{
    switch (key) {
    case Qt::Key_Up:
        selectNextPreviousPlayer(-1);
        break;
    case Qt::Key_Down:
        selectNextPreviousPlayer(1);
        break;
    case Qt::Key_PageUp:
        selectNextPreviousPlayer(-15);
        break;
    case Qt::Key_PageDown:
        selectNextPreviousPlayer(15);
        break;
    default:
        break;
    }
}

void PlayerDialog::selectNextPreviousPlayer(int step)
{
    const int rows = m_model->rowCount();
    // std::clamp needs a lower bound not above the upper one, which 0 and rows - 1 would break for
    // an empty list.
    if (rows == 0)
        return;
    // The row is -1 if nothing is current, so Down leads to row 0. Past the ends the step is cut:
    // with 10 rows, Page Down from row 4 aims at 19 and lands on 9.
    const int current = m_list->currentIndex().row();
    const int target = std::clamp(current + step, 0, rows - 1);
    if (target != current)
        m_list->setCurrentIndex(m_model->index(target));
}

// Returning to the players calculates the last shown one again, while the database statistics are
// calculated only on the first visit.
void PlayerDialog::onTabChanged(int index)
{
    if (index == 0)
        calculatePlayer(lastPlayer(m_databaseFile));
    else if (index == 1 && !m_databaseCalculated)
        calculateDatabase();
}

// Starts the calculation for a name and shows the name at once; the figures follow when viewPlayer
// runs. With an empty name the field shows a notice and cannot be edited.
void PlayerDialog::calculatePlayer(const QString &name)
{
    m_name = name;
    m_nameField->setText(name.isEmpty() ? tr("No player chosen.") : name);
    m_nameField->setReadOnly(name.isEmpty());
    // Each request gets its own number and its own PlayerInfo, as an earlier task may still be
    // running. If requests 4 and 5 are both under way, m_newest is 5, so the result of 4 is
    // dropped whenever it arrives.
    const int request = ++m_newest;
    auto *info = new PlayerInfo(m_databaseFile, this);
    info->setName(name);
    ++m_running;
    // The queued connection runs the handler in the dialog's thread, where widgets may be touched
    // and m_running needs no lock. The count is lowered for dropped results too, or done would
    // refuse to close for good.
    connect(info, &PlayerInfo::playerUpdated, this, [this, info, request] {
        --m_running;
        if (request != m_newest) {
            info->deleteLater();
            return;
        }
        // The previous player is kept until its successor is ready, so m_player stays usable
        // during a calculation.
        if (m_player)
            m_player->deleteLater();
        m_player = info;
        viewPlayer();
    }, Qt::QueuedConnection);
    startTask(info);
}

// Runs the update on a pool thread. Finished tasks are dropped first so the list does not grow
// with each player viewed; the rest must stay in it, since the destructor waits for exactly those.
void PlayerDialog::startTask(PlayerInfo *info)
{
    m_tasks.removeIf([](const QFuture<void> &task) { return task.isFinished(); });
    m_tasks.append(QtConcurrent::run([info] { info->update(); }));
}

void PlayerDialog::calculateDatabase()
{
    if (m_databaseCalculated)
        return;
    // Set before the task ends, so that switching tabs during the calculation does not start a
    // second one or connect the handler twice.
    m_databaseCalculated = true;
    ++m_databaseCalculations;
    ++m_running;
    connect(m_database, &PlayerInfo::statisticsUpdated, this, [this] {
        --m_running;
        viewDatabase();
    }, Qt::QueuedConnection);
    startTask(m_database);
}

// Fills an openings table, or hides it with its label and closes the gap above it if there are no
// rows. gapAbove may be null. The maximum comes from the overall statistics rather than from these
// rows, so the tables of a view share one scale.
void PlayerDialog::showOpenings(
    QLabel *label, PlayerTableView *table, QWidget *gapAbove, const PlayerResults &rows, int maximum)
{
    const bool any = !rows.isEmpty();
    if (gapAbove)
        gapAbove->setFixedHeight(any ? 12 : 0);
    label->setVisible(any);
    table->setVisible(any);
    table->setResults(rows);
    table->setMaximumGameCount(maximum);
}

void PlayerDialog::viewPlayer()
{
    // A result can arrive after the user has gone on to select several players. The rating page
    // must then stay hidden; setMergeMode decides about it on leaving merge mode.
    if (!isMergeMode()) {
        m_innerTabs->setTabVisible(m_innerTabs->indexOf(m_ratingPage), m_player->hasRatings());
        updateInnerTabBar();
    }
    // Stores the fresh count where entryText looks for it, which saves a database query if this
    // player is merged later. The check is needed because the current row may belong to another
    // name by now.
    if (m_list->currentIndex().data().toString() == m_player->name())
        m_model->setData(m_list->currentIndex(), m_player->games(), Qt::UserRole);
    const PlayerResults rows = m_player->results();
    const int maximum = rows.isEmpty() ? 0 : rows.first().results.games();
    m_gamesLabel->setText(tr("Games (%1):").arg(m_player->dateRange()));
    m_gamesTable->setResults(rows);
    m_gamesTable->setMaximumGameCount(maximum);
    showOpenings(m_whiteLabel, m_whiteTable, m_whiteGap, m_player->openings(White), maximum);
    showOpenings(m_blackLabel, m_blackTable, m_blackGap, m_player->openings(Black), maximum);
    m_lastPlayer.insert(m_databaseFile, m_player->name());
    if (m_player->hasRatings())
        viewRatings();
    emit viewed();
}

// Draws the ratings over time. The x value is the Julian day, so distances between points match
// the time between them.
void PlayerDialog::viewRatings()
{
    m_chart->clear();
    const auto [low, high] = m_player->ratingRange();
    // The limits are rounded down to hundreds and widened by 100, and the axis covers at least
    // 2200 to 2700. Ratings from 2415 to 2715 give min(2400, 2300) - 100 = 2200 and max(2700,
    // 2600) + 100 = 2800.
    m_chart->setYRange(std::min(low / 100 * 100, 2300) - 100, std::max(high / 100 * 100, 2600) + 100, 100);
    for (const PlayerInfo::RatingEntry &entry : m_player->ratings()) {
        // Negative ratings are drawn as 0.
        const int rating = std::max(entry.rating, 0);
        m_chart->addPoint(int(entry.date.toJulianDay()), rating, entry.date.toString(QStringLiteral("yyyy")),
            QStringLiteral("%1: %2").arg(entry.date.toString(QStringLiteral("yyyy-MM-dd"))).arg(rating));
    }
    m_chart->update();
}

// Fills the database page and then replaces the waiting page with it. There is a single openings
// table here, with no gap to adjust, hence the null pointer.
void PlayerDialog::viewDatabase()
{
    const PlayerResults rows = m_database->results();
    const int maximum = rows.isEmpty() ? 0 : rows.first().results.games();
    m_statisticsLabel->setText(tr("Statistics (%1):").arg(m_database->dateRange()));
    m_statisticsTable->setResults(rows);
    m_statisticsTable->setMaximumGameCount(maximum);
    showOpenings(m_openingsLabel, m_openingsTable, nullptr, m_database->openings(White), maximum);
    m_databaseStack->setCurrentIndex(1);
    emit viewed();
}

// QDialog's accept and reject both end here, so this one check covers every usual way of closing,
// including a search from a table. m_running falls only when a queued handler has run, so a task
// that has finished but not yet been handled still holds the dialog open.
void PlayerDialog::done(int result)
{
    if (m_running > 0) {
        Notification::message(tr("Please wait until the search is over."), this);
        return;
    }
    Dialog::done(result);
}
