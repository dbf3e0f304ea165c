/*
 * Computes a tournament's crosstable on a worker thread and shows it as linked HTML pages.
 * showTournament() replaces the Tournament and startCalculation() hands it to QtConcurrent; the
 * watcher's finished signal then brings control back to updated(), which renders the table and
 * emits shown(). Between those two points m_calculating is set, and the tiebreak, filter and table
 * links do nothing. Database changes either start a new calculation or clear m_cached, so that the
 * next showTournament() computes afresh.
 */
#include "tournamentdialog.h"

#include <configurationmapper.h>
#include <database.h>
#include <iconfactory.h>
#include <styledtextbrowser.h>
#include <tournament.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The number after the link's first ":"; false when it is none.
bool linkNumber(const QString &text, int *number)
{
    // Without a colon indexOf() gives -1, so the whole text is parsed. A failed toInt() writes 0,
    // so the number is set in either case: "player:12" gives 12, "player:x" gives 0 and false.
    bool ok = false;
    *number = text.mid(text.indexOf(QLatin1Char(':')) + 1).toInt(&ok);
    return ok;
}

} // namespace

TournamentDialog::TournamentDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("CrossTableDialog"));
    resize(413, 423);
    setWindowTitle(tr("Tournament crosstable"));
    auto *layout = new QVBoxLayout(this);
    m_browser = new StyledTextBrowser(this);
    // The browser must not follow links itself; it still emits anchorClicked, which linkClicked()
    // handles.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Tiebreak:"), this));
    m_tiebreak = new QComboBox(this);
    // The item data, not the index, is the value cast to TournamentCard::Tiebreak: the fourth
    // entry has index 3 but carries 4.
    m_tiebreak->addItem(tr("Buchholz"), 0);
    m_tiebreak->addItem(tr("Berger"), 1);
    m_tiebreak->addItem(tr("Average rating"), 2);
    m_tiebreak->addItem(tr("Progress"), 4);
    m_tiebreak->setEnabled(false);
    row->addWidget(m_tiebreak);
    row->addStretch();
    m_filterButton = new QPushButton(tr("Set filter"), this);
    m_filterButton->setAutoDefault(false);
    row->addWidget(m_filterButton);
    auto *close = new QPushButton(tr("Close"), this);
    row->addWidget(close);
    layout->addLayout(row);
    new ConfigurationMapper(this);

    QTextDocument *document = m_browser->document();
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("data://white.png")),
        IconFactory::whiteColor(-1).toImage());
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("data://black.png")),
        IconFactory::blackColor(-1).toImage());

    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &TournamentDialog::updated);
    connect(m_filterButton, &QPushButton::clicked, this, &TournamentDialog::setFilter);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_tiebreak, &QComboBox::currentIndexChanged, this, &TournamentDialog::setTiebreak);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &TournamentDialog::linkClicked);
}

TournamentDialog::~TournamentDialog()
{
    // The task works on m_tournament through a plain pointer, so it must have ended before the
    // delete.
    m_watcher.waitForFinished();
    delete m_tournament;
}

// Any game of the tournament shown counts as cached, not just the one it was opened with. The
// order of the tests keeps a null m_tournament from being used.
bool TournamentDialog::isCached(Database *database, int game) const
{
    return m_cached && m_tournament && m_tournament->database() == database && m_tournament->games().contains(game);
}

void TournamentDialog::connectDatabase(Database *database)
{
    // Changes in the database shown before must no longer reach this dialog. The QPointer is null
    // if that database has been destroyed, and then there is nothing to disconnect.
    if (m_database)
        disconnect(m_database, nullptr, this, nullptr);
    m_database = database;
    connect(database, &Database::gameChanged, this, &TournamentDialog::invalidateCache);
    connect(database, &Database::gamesChanged, this, &TournamentDialog::onGamesChanged);
}

bool TournamentDialog::showTournament(Database *database, int game)
{
    if (isCached(database, game))
        return true;
    if (!m_tournament || m_tournament->database() != database)
        connectDatabase(database);
    // Blocks until a running task ends, because the tournament it works on is deleted below.
    m_watcher.waitForFinished();
    // Set before the calculation starts, so that a change arriving while it runs can clear it
    // again.
    m_cached = true;
    m_browser->setStyledHtml(tr("Calculating table..."));
    delete m_tournament;
    m_tournament = new Tournament(database, game);
    startCalculation();
    return false;
}

void TournamentDialog::onGamesChanged()
{
    if (!m_tournament)
        return;
    // A hidden dialog spends no time on a new table; it is only marked stale, as it is when a task
    // is already running.
    if (!isCalculating() && isVisible())
        startCalculation();
    else
        m_cached = false;
}

void TournamentDialog::invalidateCache(int game)
{
    if (!m_tournament)
        return;
    // Game 0 names no particular game and so affects every tournament. With games 5 and 6 in the
    // table, a change to game 9 is ignored.
    if (game != 0 && !m_tournament->games().contains(game))
        return;
    if (isCalculating() || !isVisible())
        m_cached = false;
    else
        startCalculation();
}

// Needs a tournament and no running task: showTournament() waits for the old task, and the
// database slots test isCalculating() first.
void TournamentDialog::startCalculation()
{
    setCursor(Qt::WaitCursor);
    m_tiebreak->setEnabled(false);
    ++m_calculations;
    m_calculating = true;
    // The lambda captures this copy instead of the dialog, so the worker never reads the dialog's
    // members.
    Tournament *tournament = m_tournament;
    m_watcher.setFuture(QtConcurrent::run([tournament] { tournament->calculate(); }));
}

void TournamentDialog::updated()
{
    // Cleared before the tiebreak box is set below: if that moves the index, setTiebreak() runs
    // and must get past its isCalculating() test.
    m_calculating = false;
    unsetCursor();
    m_browser->setStyledHtml(m_tournament->defaultView());
    m_tiebreak->setEnabled(true);
    // The box follows the tiebreak the table was computed with; one that has no entry selects the
    // first.
    const int index = m_tiebreak->findData(int(m_tournament->table()->tiebreak()));
    m_tiebreak->setCurrentIndex(index < 0 ? 0 : index);
    emit shown();
}

void TournamentDialog::setTiebreak()
{
    // Also reached while the box is filled, and never while a task owns the table.
    if (!m_tournament || isCalculating())
        return;
    // Only the tiebreak is worked out again, directly on this thread; the tournament itself is not
    // recalculated.
    m_tournament->table()->calculateTiebreak(TournamentCard::Tiebreak(m_tiebreak->currentData().toInt()));
    m_browser->setStyledHtml(m_tournament->defaultView());
}

void TournamentDialog::setFilter()
{
    if (!m_tournament || isCalculating())
        return;
    emit filterSet(m_tournament->games());
}

// Dispatches on the link's text: "player:" opens a card, "table" returns to the table, "show"
// leads to a player by name and "game" to a game. Only "game" links work during a calculation, as
// they need nothing from the table.
void TournamentDialog::linkClicked(const QUrl &url)
{
    const QString text = QUrl::fromPercentEncoding(url.toEncoded());
    int number = 0;
    if (text.startsWith(QLatin1String("player:"))) {
        // A number that is none counts as 0; one outside the table gives an empty card.
        if (!m_tournament || isCalculating())
            return;
        linkNumber(text, &number);
        m_browser->setStyledHtml(m_tournament->table()->playerToHtml(number));
    } else if (text == QLatin1String("table")) {
        if (!m_tournament || isCalculating())
            return;
        m_browser->setStyledHtml(m_tournament->toHtml());
    } else if (text.startsWith(QLatin1String("show"))) {
        if (!m_tournament || isCalculating() || !linkNumber(text, &number))
            return;
        const QString name = m_tournament->table()->playerName(number);
        if (name.isEmpty())
            return;
        // Once hidden, the dialog answers database changes by clearing m_cached instead of
        // recalculating.
        hide();
        emit playerSelected(name);
    } else if (text.startsWith(QLatin1String("game"))) {
        linkNumber(text, &number);
        emit gameSelected(number);
    }
}
