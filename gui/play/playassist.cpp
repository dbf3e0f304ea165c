// The play tab's help for the user (hints, draw offers), its keeping of the game (played-games
// database, rating, the stored unfinished game, tournament mode's live file), the electronic
// board and the wiring of the coach and multi-engine panels.
#include "playzereztab.h"

#include "clockexplorer.h"
#include "coachexplorer.h"
#include "engineexplorer.h"
#include "explorerfactory.h"
#include "saveexplorer.h"

#include <configuration.h>
#include <databaselist.h>
#include <eboarddiscovery.h>
#include <engine.h>
#include <enginelist.h>
#include <formatpgn.h>
#include <gameboardview.h>
#include <helperrequest.h>
#include <paths.h>
#include <playerrating.h>
#include <services.h>
#include <specialdatabase.h>

#include <QDir>
#include <QEvent>
#include <QSaveFile>

#include <utility>

namespace {

// A hint from the engine's own line only for an engine this strong; below, the helper's.
constexpr int engineHintRating = 2200;

AbstractConfiguration *assistConfig()
{
    return Services::configuration();
}

} // namespace

// Finds a hint in one of two ways. An engine rated above 2200 lends its own analysis line, so 2201
// qualifies and 2200 does not. Otherwise, or when that line yields no legal move, the helper is
// asked about the current position and the reply is handled by hintReceived.
void PlayZerezTab::requestHint()
{
    if (!isPlayerToMove()) {
        notify(tr("It is not your turn to move."));
        return;
    }
    if (engineRating() > engineHintRating) {
        // This is a copy, so cutting the line below leaves m_analysis as it was. If the line still
        // begins with the move just played, that move is dropped and the player's reply comes
        // first.
        Analysis line = m_analysis;
        if (!m_game.atStart() && line.move() == m_game.move())
            line.truncateMove(line.move());
        // The line may belong to an earlier position, so its first move is shown only if it is
        // legal now.
        if (!line.isEmpty() && m_game.position().isMoveValid(line.move())) {
            showHint(line.move());
            return;
        }
    }
    m_hintRequest->query(HelperRequest::HintMove, m_game.position());
}

// The reply comes after the request, and the game may have moved on meanwhile. It is therefore
// read against the present position and dropped when it holds no move or the player is no longer
// to move.
void PlayZerezTab::hintReceived(const QList<QString> &lines)
{
    const Move move = HelperResponse::bestMove(lines, m_game.position());
    if (!move.moveIsZero() && isPlayerToMove())
        showHint(move);
}

// A zero move withdraws the current hint without touching the board.
void PlayZerezTab::showHint(Move move)
{
    if (move.moveIsZero()) {
        m_hint = Move();
        return;
    }
    m_hint = move;
    boardView()->showAnimatedMove(move);
}

// The engine's recorded evaluations decide the offer. On agreement the result goes to the game, to
// the save panel and to the tab, so that the three agree. On refusal the clock is halted while the
// notice is given and then resumed.
void PlayZerezTab::checkDrawOffer()
{
    if (m_evaluations.isDrawish(m_game.position(), engineColor())) {
        m_game.setResult(Draw);
        m_save->setResult(Draw);
        setResult(Draw);
        m_clock->stop();
        notify(tr("Draw agreed"));
        return;
    }
    m_clock->stop();
    notify(tr("The computer wants to play further"));
    m_clock->resume();
}

// The modified flag keeps a game from being appended twice: it is cleared after the append, so a
// second call from saveSettings or queryClose returns at once. The ECO tag is set before that, so
// that it is stored with the game.
void PlayZerezTab::saveGame()
{
    if (!m_game.isModified())
        return;
    m_game.setTag(TagECO, m_game.eco());
    SpecialDatabase(Paths::PlayedGames, ZerezTab::openDatabases()).appendGame(m_game);
    m_game.setModified(false);
}

// Rates a finished game once. m_rated is cleared before the record is updated, so later calls do
// nothing; an unfinished game leaves it set, and can still be rated later. The player's record is
// looked up by the name in the tag for their colour.
void PlayZerezTab::rateGame()
{
    if (!m_rated || m_game.result() == ResultUnknown)
        return;
    m_rated = false;
    const QString name = m_game.tag(playerColor() == White ? QStringLiteral("White") : QStringLiteral("Black"));
    PlayerRating record = PlayerRatingList::restore(name);
    record.addResult(m_game.result(), playerColor(), engineRating());
    PlayerRatingList::save(record);
}

// Does not refuse to close. Work is done only when the tab is really closing with an unfinished
// game: if the save panel has stored a result, the game takes it over and is saved and rated.
bool PlayZerezTab::queryClose(CloseReason reason)
{
    if (reason != Closing || m_game.result() != ResultUnknown)
        return true;
    if (m_save->isGameSaved()) {
        m_game.setResult(m_save->result());
        saveGame();
    }
    if (m_game.result() != ResultUnknown)
        rateGame();
    // Clearing comes last because saveGame and rateGame read the moves, tags and result.
    m_game.clear();
    return true;
}

// Leaves one string in the configuration. A finished game is saved and rated, and the string
// emptied so that it is not taken up again; a game without a White tag also empties it. An
// unfinished game is written as PGN with the extra tags needed to resume it.
void PlayZerezTab::saveSettings()
{
    if (m_game.result() != ResultUnknown) {
        saveGame();
        rateGame();
        assistConfig()->setValue(Configuration::gamePlayGame, QString());
        return;
    }
    if (m_game.tag(QStringLiteral("White")).isEmpty()) {
        assistConfig()->setValue(Configuration::gamePlayGame, QString());
        return;
    }
    // The resume tags go on a copy, so they do not enter the game being played. Clock values are
    // in milliseconds: 90 seconds left becomes "90000".
    Game stored = m_game;
    stored.setTag(QStringLiteral("WhiteClock"), QString::number(m_clock->milisecondsLeft(White)));
    stored.setTag(QStringLiteral("BlackClock"), QString::number(m_clock->milisecondsLeft(Black)));
    stored.setTag(QStringLiteral("Human"), playerColor() == White ? QStringLiteral("White") : QStringLiteral("Black"));
    if (m_engine && m_engine->isPonderingEnabled())
        stored.setTag(QStringLiteral("Ponder"), QStringLiteral("1"));
    FormatPgn format;
    assistConfig()->setValue(Configuration::gamePlayGame, format.saveGame(stored));
}

// Resumes from the tags of a stored game. Any Human tag other than "White", even a missing one,
// makes the player Black, and the opponent's name is taken from the other side's tag. An engine no
// longer in the list is replaced by the first one; with an empty list nothing starts and false is
// returned.
bool PlayZerezTab::start(const Game &game)
{
    const Color player = game.tag(QStringLiteral("Human")) == QLatin1String("White") ? White : Black;
    const QString name = game.tag(player == White ? QStringLiteral("Black") : QStringLiteral("White"));
    EngineList engines;
    engines.restore(EngineList::settingsGroup);
    if (engines.isEmpty())
        return false;
    const int index = engines.indexOf(name);
    return start(game, engines.at(index >= 0 ? index : 0));
}

void PlayZerezTab::saveLiveGame()
{
    const QString folder = Paths::liveDatabaseDirectory();
    QDir().mkpath(folder);
    // QSaveFile replaces the old file only on commit, so a program reading it does not meet a
    // half-written game. If it cannot be opened, the update is skipped silently.
    QSaveFile file(folder + QStringLiteral("/tournament.pgn"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    FormatPgn format;
    file.write(format.saveGame(m_game).toUtf8());
    file.commit();
}

bool PlayZerezTab::isEboardReceiver() const
{
    // Tabs that never linked to a board leave the process's board alone.
    return m_eboardLinked && EboardDiscovery::instance()->receiver() == this;
}

void PlayZerezTab::syncEboard()
{
    // At the start there is no last move, so an empty one is sent along with the position.
    EboardDiscovery::instance()->setPosition(m_game.position(), m_game.atStart() ? Move() : m_game.move());
}

// Works as a switch: called while this tab is the receiver, it releases the board; otherwise it
// takes the board over. Releasing leaves the signal links in place, so attaching again needs only
// the receiver and a sync.
void PlayZerezTab::connectEboard()
{
    EboardDiscovery *boards = EboardDiscovery::instance();
    if (isEboardReceiver()) {
        boards->setReceiver(nullptr);
        return;
    }
    boards->setReceiver(this);
    // Each link is made once per tab; the receiver check keeps a detached tab deaf.
    const bool linked = std::exchange(m_eboardLinked, true);
    syncEboard();
    // Connecting again would double each link, and a single move on the board would reach
    // onPlayerMove twice.
    if (linked)
        return;
    connect(boards, &EboardDiscovery::moveMade, this, [this](Move move) {
        if (!isEboardReceiver())
            return;
        // The position is sent back after the move, so the board is told the game's actual state
        // even if the move changed nothing.
        onPlayerMove(move);
        syncEboard();
    });
    connect(boards, &EboardDiscovery::takeback, this, [this] {
        if (!isEboardReceiver())
            return;
        takeback();
        syncEboard();
    });
    connect(boards, &EboardDiscovery::positionChanged, this, [this] {
        if (isEboardReceiver())
            EboardDiscovery::instance()->sync();
    });
    connect(boards, &EboardDiscovery::inSync, this, [this] {
        if (isEboardReceiver() && m_game.result() != ResultUnknown)
            EboardDiscovery::instance()->showResult(m_game.result());
    });
    connect(boards, &EboardDiscovery::resultSet, this, [this](Result result) {
        if (isEboardReceiver())
            setResult(result);
    });
    connect(this, &PlayZerezTab::takebackExecuted, this, [this] {
        if (isEboardReceiver())
            syncEboard();
    });
    connect(this, &PlayZerezTab::engineMoved, boards, [this](const Move &move) {
        if (isEboardReceiver())
            EboardDiscovery::instance()->showMove(move);
    });
}

bool PlayZerezTab::event(QEvent *event)
{
    // On the first Show, a user clock that was left waiting is started, provided the player is to
    // move and the game is neither paused nor already on the clock. Both exchanges change their
    // flags as they test them, so later shows skip this.
    if (event->type() == QEvent::Show && !std::exchange(m_everShown, true)
        && std::exchange(m_userClockWaits, false) && isPlayerToMove() && !m_paused && !m_clock->isClockRunning())
        m_clock->start(playerColor());
    if (isEboardReceiver()) {
        // Qt sends these two events when a modal window starts or stops blocking this one. The
        // position is sent to the board on both occasions.
        if (event->type() == QEvent::WindowUnblocked) {
            syncEboard();
        } else if (event->type() == QEvent::WindowBlocked) {
            syncEboard();
            EboardDiscovery::instance()->notify();
        }
    }
    return ZerezTab::event(event);
}

// Wires the two kinds of panel this tab feeds; others pass through untouched. If the engine does
// not exist yet, its name arrives with engineCreated.
void PlayZerezTab::configureExplorer(AbstractExplorer *panel)
{
    if (auto *engines = qobject_cast<EngineExplorer *>(panel)) {
        // The multi-engine panel: line 0 is the engine of the game.
        if (m_engine)
            engines->setEngineName(0, m_engine->label());
        else
            connect(this, &PlayZerezTab::engineCreated, engines, [engines](const QString &label) { engines->setEngineName(0, label); });
        connect(this, &PlayZerezTab::analysisUpdated, engines, &EngineExplorer::setAnalysis);
        return;
    }
    if (auto *coach = qobject_cast<CoachExplorer *>(panel)) {
        m_coach = coach;
        coach->setPlayerColor(playerColor());
        connect(coach, &CoachExplorer::refutation, this, [this](const Move &move) { boardView()->showAnimatedMove(move); });
        coach->setPosition(m_game.position());
    }
}
