/*
 * Shows figures about a set of games on three tabs, computed only when first needed. tabChanged()
 * checks m_computed and either fills the statistics at once or starts a player query on the thread
 * pool. The query writes its rows to m_players under m_mutex and emits finished(), which is queued
 * to the GUI thread, where showFrequentPlayers() fills the table. A generation number per colour,
 * raised with every new query and every new filter, lets both threads drop outdated results.
 */
#include "filterdialog.h"

#include <configurationmapper.h>
#include <database.h>
#include <databasequery.h>
#include <movedatastatistics.h>
#include <propertytableview.h>
#include <tableview.h>
#include <tabwidget.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Tab 1 is White and tab 2 Black; tabChanged() and keyPressEvent() rely on this order.
constexpr int StatisticsTab = 0;
constexpr int TabCount = 3;
constexpr int NameColumn = 1;

// With English number format, 25 of 200 gives "25 (12.50%)". A total of 0 gives 0 percent instead
// of a division by zero.
QString share(int count, int all)
{
    return QStringLiteral("%L1 (%L2%)").arg(count).arg(all ? 100.0 * count / all : 0.0, 0, 'f', 2);
}

// A gain of 30 reads "+30"; a negative one brings its own minus sign.
QString performance(int rating, int gain)
{
    return QStringLiteral("%1 (%2%3)").arg(rating).arg(gain >= 0 ? QStringLiteral("+") : QString()).arg(gain);
}

} // namespace

FilterDialog::FilterDialog(const GameSet &filter, QWidget *parent)
    : Dialog(parent)
    , m_filter(filter)
    , m_tabs(new TabWidget(this))
    , m_statistics(new PropertyTableView(this))
{
    setObjectName(QStringLiteral("FilterDialog"));
    resize(493, 532);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    m_tabs->addTab(m_statistics, tr("Statistics"));
    m_tabs->addTab(playerPage(White), tr("White"));
    m_tabs->addTab(playerPage(Black), tr("Black"));
    m_tabs->setCurrentIndex(StatisticsTab);

    // Connected after the tabs are added and selected, so building the dialog computes nothing;
    // exec() fills the first tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, &FilterDialog::tabChanged);
    // The signal comes from a pool thread that still holds m_mutex. Queuing moves the slot to the
    // GUI thread; a direct call would touch widgets from the wrong thread and lock the same mutex
    // twice.
    connect(this, &FilterDialog::finished, this, &FilterDialog::showFrequentPlayers, Qt::QueuedConnection);
    auto *next = new QShortcut(QKeySequence(Qt::Key_Right), this);
    connect(next, &QShortcut::activated, this, [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % TabCount); });
    auto *previous = new QShortcut(QKeySequence(Qt::Key_Left), this);
    // Adding TabCount - 1 steps back without going negative: from tab 0, (0 + 2) % 3 is 2.
    connect(previous, &QShortcut::activated, this,
        [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + TabCount - 1) % TabCount); });
    updateTitle();
    new ConfigurationMapper(this);
}

FilterDialog::~FilterDialog()
{
    // The tasks use the dialog's members, so it must outlive them; a running query holds up the
    // destruction until it ends.
    for (QFuture<void> &future : m_futures)
        future.waitForFinished();
    QMutexLocker lock(&m_mutex);
}

QWidget *FilterDialog::playerPage(Color color)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *table = new TableView(page);
    auto *model = new QStandardItemModel(0, 3, this);
    model->setHorizontalHeaderLabels({tr("No.", "Row number"), tr("Player"), tr("Games")});
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setGridStyle(Qt::DotLine);
    table->verticalHeader()->hide();
    table->setDefaultLineHeight(4);
    layout->addWidget(table);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *show = new QPushButton(tr("Show player games"), page);
    // An auto-default button would take Enter for itself; without that the key can reach
    // keyPressEvent().
    show->setAutoDefault(false);
    show->setDefault(false);
    buttons->addWidget(show);
    layout->addLayout(buttons);
    connect(table, &QAbstractItemView::activated, this, [this, color] { selectPlayer(color); });
    connect(show, &QPushButton::clicked, this, [this, color] { selectPlayer(color); });
    // These pointers have no initial value, so the constructor must build both pages before
    // anything reads them.
    m_models[color] = model;
    m_tables[color] = table;
    return page;
}

TableView *FilterDialog::playerTable(Color color) const
{
    return m_tables[color];
}

int FilterDialog::exec()
{
    // Opening the dialog changes no tab, so the current one is filled here, also after
    // setFilter(), which only marks the tabs as not computed.
    tabChanged(m_tabs->currentIndex());
    return Dialog::exec();
}

void FilterDialog::updateTitle()
{
    // A plain filter has no name worth a title of its own ("Filter: Filter").
    const FilterDescription description = m_filter.description();
    const QString name = description.toString();
    if (description.type() == FilterDescription::Filter || name.isEmpty())
        setWindowTitle(tr("Filter statistics"));
    else
        setWindowTitle(tr("Filter: %1").arg(name));
}

void FilterDialog::setFilter(const GameSet &filter)
{
    std::fill(std::begin(m_computed), std::end(m_computed), false);
    m_filter = filter;
    updateTitle();
    for (QStandardItemModel *model : m_models)
        model->removeRows(0, model->rowCount());
    QMutexLocker lock(&m_mutex);
    for (int color : {White, Black}) {
        m_players[color].clear();
        // Makes a calculation still under way outdated, so its rows for the old filter are not
        // shown.
        ++m_generation[color];
    }
}

void FilterDialog::tabChanged(int index)
{
    if (index < 0 || index >= TabCount)
        return;
    // If the tab really changes, the signal calls tabChanged() again and that inner call does the
    // work. m_computed must therefore be read afterwards, or the tab would be computed twice.
    m_tabs->setCurrentIndex(index);
    if (m_computed[index])
        return;
    m_computed[index] = true;
    if (index == StatisticsTab)
        calculateStatistics();
    else
        calculateFrequentPlayers(index == 1 ? White : Black);
}

void FilterDialog::addPlain(const QString &label, const QString &text)
{
    // The view would group the digits of a number; years and ratings read without.
    m_statistics->addProperty(label, QString());
    QStandardItemModel *model = m_statistics->propertyModel();
    model->item(model->rowCount() - 1, 1)->setText(text);
}

void FilterDialog::addResult(const QString &label, int count, int all)
{
    if (count != 0)
        m_statistics->addProperty(label, share(count, all));
}

void FilterDialog::calculateStatistics()
{
    m_statistics->clear();
    Database *database = m_filter.database();
    MoveDataStatistics sides[2];
    int knownFirstYear = 9999;
    for (const int game : m_filter) {
        const GameSignature signature = database->signature(game);
        const int year = signature.year();
        // Every game is entered once per colour: the result rows read White's sums, the rating
        // rows those of their own side.
        for (int color : {White, Black})
            sides[color].addGame(1, Move(), Color(color), signature.result(), year, signature.whiteElo(),
                signature.blackElo());
        if (year > 0)
            knownFirstYear = std::min(knownFirstYear, year);
    }
    const MoveData white = sides[White].moveData();
    const MoveData black = sides[Black].moveData();
    const int all = int(m_filter.size());
    m_statistics->addProperty(tr("Number of games"), QStringLiteral("%L1").arg(all));
    // Unknown years stay out of the row, and an empty filter shows none.
    const int lastYear = white.lastYear();
    // A positive last year means some game had a known year, so knownFirstYear no longer holds
    // 9999. Games of 1998, 0 and 2004 read "1998-2004".
    if (lastYear > 0) {
        if (knownFirstYear == lastYear)
            addPlain(tr("Year"), QString::number(lastYear));
        else
            m_statistics->addProperty(tr("Years"), QStringLiteral("%1-%2").arg(knownFirstYear).arg(lastYear));
    }
    m_statistics->addProperty(tr("White percentage"), QStringLiteral("%L1%").arg(white.percentage(), 0, 'f', 2));
    addResult(tr("White wins"), white.result(WhiteWins), all);
    addResult(tr("Draws"), white.result(Draw), all);
    addResult(tr("Black wins"), white.result(BlackWins), all);
    addResult(tr("Unfinished"), white.result(ResultUnknown), all);
    if (white.averageRating() != 0)
        addPlain(tr("White average rating"), QString::number(white.averageRating()));
    if (white.ratingPerformance() != 0)
        m_statistics->addProperty(tr("White performance"), performance(white.ratingPerformance(), white.ratingGain()));
    if (black.averageRating() != 0)
        addPlain(tr("Black average rating"), QString::number(black.averageRating()));
    if (black.ratingPerformance() != 0)
        m_statistics->addProperty(tr("Black performance"), performance(black.ratingPerformance(), black.ratingGain()));
}

void FilterDialog::prepareCalculation(Color color)
{
    TableView *table = m_tables[color];
    table->setFocus();
    table->setCursor(Qt::WaitCursor);
    auto *item = new QStandardItem(tr("Calculating..."));
    item->setForeground(Qt::gray);
    m_models[color]->appendRow(item);
    // The message is one cell spread over the three columns; showFrequentPlayers() undoes the span
    // and the stretching.
    table->setSpan(m_models[color]->rowCount() - 1, 0, 1, 3);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

void FilterDialog::calculateFrequentPlayers(Color color)
{
    prepareCalculation(color);
    int generation;
    {
        QMutexLocker lock(&m_mutex);
        generation = ++m_generation[color];
    }
    ++m_calculations[color];
    // Finished futures are dropped to keep the list short; the others must stay for the destructor
    // to wait on.
    m_futures.removeIf([](const QFuture<void> &future) { return future.isFinished(); });
    // The task gets its own copy of the filter, since setFilter() may replace m_filter while it
    // runs.
    m_futures.append(QtConcurrent::run(QThreadPool::globalInstance(),
        [this, color, generation, filter = m_filter] { doCalculation(color, generation, filter); }));
}

void FilterDialog::doCalculation(Color color, int generation, const GameSet &filter)
{
    // Held for the whole query, so calculations run one after another and GUI code that needs the
    // mutex waits.
    QMutexLocker lock(&m_mutex);
    // If query 1 gets its turn after a new filter has raised the number to 2, it ends without a
    // signal.
    if (generation != m_generation[color])
        return;
    m_players[color].clear();
    m_listGeneration[color] = generation;
    DatabaseQuery query = filter.database()->frequentPlayers(color, filter);
    while (query.next())
        m_players[color].append({query.player(color), query.extra().toInt()});
    emit finished(color);
}

void FilterDialog::showFrequentPlayers(Color color)
{
    QMutexLocker lock(&m_mutex);
    // An older calculation's list, or one a new filter emptied: the newest one will follow.
    if (m_listGeneration[color] != m_generation[color])
        return;
    QStandardItemModel *model = m_models[color];
    TableView *table = m_tables[color];
    table->clearSpans();
    model->removeRows(0, model->rowCount());
    const QList<QPair<QString, int>> &players = m_players[color];
    for (qsizetype i = 0; i < players.size(); ++i) {
        auto *count = new QStandardItem(QStringLiteral("%L1").arg(players[i].second));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->appendRow({new QStandardItem(QStringLiteral("%1.").arg(i + 1)), new QStandardItem(players[i].first), count});
    }
    table->setCurrentIndex(model->index(0, 0));
    table->setCursor(Qt::ArrowCursor);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    table->setColumnSizes(QStringLiteral("=,*,=,="));
}

QString FilterDialog::playerSearch(Color color, const QString &name)
{
    QString quoted = name + QLatin1Char('!');
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for a quote would be doubled too, and the quote would end the text early. The name a"b
    // becomes a\"b! here.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QStringLiteral("AND %1:\"%2\"").arg(color == White ? QStringLiteral("White") : QStringLiteral("Black"), quoted);
}

void FilterDialog::selectPlayer(Color color)
{
    const QModelIndex current = m_tables[color]->currentIndex();
    // The name is read from the player column of the current row, whichever of its cells is
    // current.
    const QString name = current.isValid() ? current.siblingAtColumn(NameColumn).data().toString() : QString();
    emit showGames(playerSearch(color, name));
    accept();
}

void FilterDialog::keyPressEvent(QKeyEvent *event)
{
    const int tab = m_tabs->currentIndex();
    // Enter on a player tab chooses the current player; on the statistics tab it is left to the
    // base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && tab != StatisticsTab) {
        selectPlayer(tab == 1 ? White : Black);
        return;
    }
    Dialog::keyPressEvent(event);
}
