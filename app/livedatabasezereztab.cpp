/*
 * Keeps a database in step with a source that is downloaded repeatedly. The timer starts a
 * download, and a successful one reaches fileReloaded, which first stores the user's current game,
 * then lets the relay merge the new content, marks the changed games, refreshes the current one
 * and sets the timer again. The relay also remembers the move at which each game is viewed, and
 * currentPosition reads it back.
 */
#include "livedatabasezereztab.h"

#include "livefiltermodel.h"
#include "shellmessages.h"

#include <gamelistexplorer.h>
#include <gameviewexplorer.h>

#include <database.h>
#include <downloader.h>
#include <liverelay.h>
#include <modifierquery.h>

#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QTimer>

LiveDatabaseZerezTab::LiveDatabaseZerezTab(Database *database, const QUrl &source, QWidget *parent)
    : DatabaseZerezTab(database, parent)
    , m_source(source)
    , m_downloader(new Downloader(this))
    , m_relay(new LiveRelay(database, this))
    , m_model(new LiveFilterModel(database, this))
    , m_timer(new QTimer(this))
{
    m_downloader->setUrl(source);
    m_model->setStar(starPicture(fontMetrics().height() - 2));
    gameList()->setFilterModel(m_model);
    // Single shot, so that the next wait is started by scheduleReload after a download and not
    // while one is running.
    m_timer->setSingleShot(true);
    m_timer->setInterval(m_period);
    connect(m_timer, &QTimer::timeout, this, &LiveDatabaseZerezTab::reloadFile);
    connect(m_downloader, &Downloader::finished, this, &LiveDatabaseZerezTab::fileReloaded);
    connect(m_downloader, &Downloader::failed, this, &LiveDatabaseZerezTab::scheduleReload);
    // A live game is followed at its latest move.
    handleAction(Action(ActionKey::MoveToTheEndOfTheGame));
    scheduleReload();
}

QPixmap LiveDatabaseZerezTab::starPicture(int side)
{
    // A small font could make the side zero or negative, and scaling to that would give a null
    // picture.
    side = qMax(1, side);
    return QPixmap(QStringLiteral(":/images/star.png")).scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void LiveDatabaseZerezTab::setReloadPeriod(int milliseconds)
{
    m_period = milliseconds;
    m_timer->setInterval(milliseconds);
}

void LiveDatabaseZerezTab::scheduleReload()
{
    // The value "0" among the results keeps the cycle going. Without it, or with a period of 0 or
    // less, the timer is not started here.
    if (database()->tagValueList(TagResult).contains(QStringLiteral("0")) && m_period > 0)
        m_timer->start(m_period);
}

void LiveDatabaseZerezTab::reloadFile()
{
    m_downloader->reload();
    // On a direct call the timer may still be running; left alone, it would start another download
    // soon after.
    m_timer->stop();
}

void LiveDatabaseZerezTab::fileReloaded()
{
    if (!m_downloader->isSuccessful()) {
        showError(tr("Cannot reload file."));
        return;
    }
    const int current = gameId();
    // A changed game that could not be written back stays the user's: it is not read again.
    const bool kept = queryClose(Closing);
    // Must follow queryClose, which writes the user's changes to the database and gives the relay
    // the current move before the new content is merged.
    m_relay->update(m_downloader->content());
    const QSet<int> updated = m_relay->updatedGames();
    // queryClose has just unmarked the current game, so marking afterwards lets it show a star
    // again if it changed.
    m_model->mark(updated);
    // Reloading needs a game stored in the database (number above 0) that really changed, and no
    // unsaved moves that would be overwritten.
    if (kept && current > 0 && updated.contains(current)) {
        m_game = database()->game(current);
        m_game.goToNode(currentPosition(current));
        onCurrentGameModified();
        // Comes after the notification so that the reloaded game ends up unmodified; otherwise the
        // next queryClose would write it back as the user's work.
        m_game.setModified(false);
    }
    scheduleReload();
}

// Stores changes without asking the user. False means that the changes exist only in m_game:
// either it is a new game, number 0, or the database refused the replacement.
bool LiveDatabaseZerezTab::queryClose(CloseReason)
{
    const int current = gameId();
    if (m_game.isModified()) {
        m_relay->recalculateCurrentMove(current, m_game);
        if (current == 0 || !database()->replace(current, m_game))
            return false;
        m_game.setModified(false);
    } else {
        m_relay->setCurrentMove(current, m_game.current());
    }
    m_model->unmark(current);
    return true;
}

unsigned short LiveDatabaseZerezTab::currentPosition(int game) const
{
    return m_relay ? m_relay->currentMove(game) : DatabaseZerezTab::currentPosition(game);
}

void LiveDatabaseZerezTab::onBoardMoveMade(Move move, Qt::KeyboardModifiers)
{
    // With 40 relayed plies and the user at the end of 40, the game steps back one ply, repeats
    // move 40 as a variation and enters it, so the new move is played there. A count of 0 leaves
    // the move to the base class alone.
    const int relayed = m_relay->plyCount(gameId());
    if (m_game.atEnd() && relayed > 0 && m_game.plyCount() == relayed) {
        // At the live end the user's moves start a variation; the main line stays the relay's.
        m_game.backward();
        const Move last = m_game.move(m_game.nextMove());
        unsigned short variation = m_game.findVariation(last);
        // A variation left by an earlier try with the same move is reused, so repeated tries do
        // not pile up copies.
        if (variation == Game::NoNode)
            variation = m_game.addVariation(last);
        m_game.enterVariation(variation);
    }
    DatabaseZerezTab::onBoardMoveMade(move, Qt::NoModifier);
}

void LiveDatabaseZerezTab::saveSettings()
{
    if (database()->isModified())
        database()->save();
}

void LiveDatabaseZerezTab::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::Paste:
    case ActionKey::NewGame:
        showError(tr("You cannot add new games to relay. Use local database."));
        return;
    case ActionKey::ManageDatabase:
        liveDatabaseInformation();
        return;
    case ActionKey::ReloadLiveDatabase:
        // Each press with Alt halves the period down to the floor: 60000, 30000, 15000, then 15000
        // again, as 7500 is below it.
        if (ModifierQuery::altHeld())
            setReloadPeriod(qMax(m_period / 2, m_shortestPeriod));
        m_downloader->reload();
        m_timer->stop();
        return;
    default:
        DatabaseZerezTab::handleAction(action);
        return;
    }
}

void LiveDatabaseZerezTab::liveDatabaseInformation()
{
    QString format = QLocale::system().dateTimeFormat(QLocale::LongFormat);
    // Qt's date formats know yy and yyyy but no single y, which would be printed as a letter.
    format.replace(QLatin1String(" y "), QLatin1String(" yyyy "));
    // Cuts the time zone with the space before it, so "HH:mm:ss t" becomes "HH:mm:ss".
    if (format.endsWith(QLatin1String(" t")))
        format.chop(2);
    // The address comes from outside: no user information, and escaped for the rich text.
    const QString address = m_source.adjusted(QUrl::RemoveUserInfo).toString().toHtmlEscaped();
    const QStringList lines {QStringLiteral("<b>") + tr("Database %1").arg(QFileInfo(m_source.path()).completeBaseName().toHtmlEscaped())
            + QStringLiteral("</b>"),
        QStringLiteral("<p><b>%1:</b><br>%2").arg(tr("URL"), address),
        QStringLiteral("<p><b>%1:</b><br>%2").arg(tr("Last updated"), m_downloader->lastUpdated().toString(format))};
    ShellMessages::information(lines.join(QLatin1Char('\n')), tr("Information"));
}
