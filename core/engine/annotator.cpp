// The annotator's walk: one run over a set of games, one game after the other, each searched from
// its end backwards.
#include "annotator.h"

#include "analysiscache.h"
#include "bookannotator.h"
#include "engine.h"
#include "helperrequest.h"

#include "database.h"

#include "log.h"
#include "progressoperation.h"
#include "services.h"

#include "nagset.h"
#include "pgncomment.h"

namespace {

// Zero leaves the built-in wait in force, since orDefault accepts only positive values. The three
// values are shared by all annotators of the process.
int g_bookWait = 0;
int g_surpriseWait = 0;
int g_surpriseWaitPerPly = 0;

int orDefault(int value, int fallback)
{
    return value > 0 ? value : fallback;
}

// The moves of the main line and the start: what identifies a stored game for writing it back.
bool sameMainLine(const Game &a, const Game &b)
{
    // Comments, annotation marks and variations are not compared, because annotating changes them.
    if (a.plyCount() != b.plyCount() || a.startingPosition().toFen() != b.startingPosition().toFen())
        return false;
    for (unsigned short x = a.nextMove(a.start()), y = b.nextMove(b.start()); x != Game::NoNode;
         x = a.nextMove(x), y = b.nextMove(y)) {
        if (y == Game::NoNode || a.move(x) != b.move(y))
            return false;
    }
    return true;
}

} // namespace

void Annotator::AnalysisInfo::clear()
{
    current.clear();
    previous.clear();
}

// The walk goes backwards through the game, so previous describes the position after the move that
// is judged next.
void Annotator::AnalysisInfo::nextMove()
{
    previous = current;
    current.clear();
}

void Annotator::setHelperWaits(int bookMs, int surpriseMs, int perPlyMs)
{
    g_bookWait = bookMs;
    g_surpriseWait = surpriseMs;
    g_surpriseWaitPerPly = perPlyMs;
}

Annotator::Annotator(QObject *parent)
    : QObject(parent)
    , m_bookAnnotator(new BookAnnotator(this))
    , m_bookRequest(new HelperRequest(this))
    , m_surpriseRequest(new HelperRequest(this))
    , m_thresholds(thresholds())
{
    connect(m_bookRequest, &HelperRequest::received, this, &Annotator::bookStep);
    connect(m_surpriseRequest, &HelperRequest::received, this, &Annotator::surpriseStep);
    // The timer looks for a cancelled run once a second, because a long search or a waiting helper
    // request would otherwise delay the checks in positionStep and bestMoveStep.
    m_cancelTimer.setInterval(1000);
    connect(&m_cancelTimer, &QTimer::timeout, this, &Annotator::checkCancel);
    m_helperTimer.setSingleShot(true);
    connect(&m_helperTimer, &QTimer::timeout, this, &Annotator::helperTimedOut);
}

Annotator::~Annotator()
{
    if (m_engine) {
        m_engine->disconnect(this);
        m_engine->deleteLater();
    }
    delete m_progress;
}

// Only starts the run; the rest follows from signals. When the engine is ready, startStep loads
// the first game, and each game then passes through annotateGame, bookStep and surpriseStep. After
// that, positionStep and bestMoveStep alternate from the end of the game backwards until gameDone
// stores it and takes the next. An empty set, or one without a database, returns before anything
// is started.
void Annotator::analyze(const AnnotatorConfiguration &configuration, const GameSet &set)
{
    m_thresholds = thresholds();
    if (set.isEmpty() || !set.database())
        return;
    m_set = set;
    m_database = set.database();
    m_configuration = configuration;
    m_gameIndex = 0;
    m_game = Game();
    m_loaded = Game();
    if (m_engine) {
        // deleteLater keeps the old engine alive until the event loop runs, so its signals are cut
        // first; otherwise they could reach the new run.
        m_engine->disconnect(this);
        m_engine->deleteLater();
    }
    m_engine = new Engine(configuration.engineData());
    connect(m_engine, &Engine::engineReady, this, &Annotator::startStep);
    connect(m_engine, &ExternalProcess::exited, this, &Annotator::engineExited);
    m_engine->setOption(QStringLiteral("UCI_AnalyseMode"), true);
    m_engine->setOption(QStringLiteral("UCI_ShowWDL"), true);
    m_engine->setOption(QStringLiteral("OwnBook"), false);
    m_engine->setLines(1);
    // A failed start takes the same path as an engine that ends during the run.
    if (!m_engine->run())
        engineExited();
}

QString Annotator::label() const
{
    return m_configuration.engineData().label();
}

qint64 Annotator::databaseSize() const
{
    return m_database ? m_database->size() : 0;
}

QString Annotator::databaseName() const
{
    return m_database ? m_database->name() : QString();
}

void Annotator::startStep()
{
    if (!isBusy())
        return;
    connect(m_engine, &Engine::bestMove, this, &Annotator::bestMoveStep);
    // A best move that is no move still ends the search of the position.
    connect(m_engine, &Engine::invalidBestMove, this, [this] { bestMoveStep(Move()); });
    connect(m_engine, &Engine::analysisUpdated, this, &Annotator::lineStep);
    // The engine gets the address of m_game, and positionStep passes it no position, so moving the
    // cursor of m_game is what selects the position to search.
    m_engine->setGame(&m_game);
    m_gameIndex = 0;
    if (nextGame())
        annotateGame();
    else
        endRun();
}

bool Annotator::nextGame()
{
    // Numbers outside the database and games without moves are skipped. m_gameIndex stays on the
    // accepted game, because store and the messages read it; gameDone moves it on.
    for (; m_gameIndex < m_set.size(); ++m_gameIndex) {
        const int number = m_set.value(m_gameIndex);
        if (number < 1 || number > databaseSize())
            continue;
        Game game = m_database->game(number);
        if (game.plyCount() == 0)
            continue;
        m_game = game;
        // This copy is not annotated, and store compares it with the database before writing.
        m_loaded = game;
        return true;
    }
    return false;
}

void Annotator::annotateGame()
{
    m_cancelTimer.start();
    if (m_configuration.overwrite()) {
        m_game.removeComments();
        m_game.removeNags();
        m_game.removeVariations();
        // Removing the old annotation alone does not count as a change; what is added from here on
        // does.
        m_game.setModified(false);
    }
    m_surpriseMoves.clear();
    m_analysis.clear();
    m_game.goToEnd();
    if (m_game.move(m_game.nextMove(m_game.start())).isNullMove()) {
        bookStep({});
        return;
    }
    m_bookRequest->query(HelperRequest::GameAnnotation, m_game.uciGameString(Game::NoNode, Game::NullMoveAsMove));
    // A request that did not become active will bring no answer, so the next step is called
    // directly with no lines. The surprise request below is handled the same way.
    if (!m_bookRequest->isActive()) {
        bookStep({});
        return;
    }
    waitForHelper(Waiting::Book, orDefault(g_bookWait, bookWaitMs));
}

void Annotator::waitForHelper(Waiting what, int ms)
{
    m_waiting = what;
    m_helperTimer.start(ms);
}

void Annotator::helperTimedOut()
{
    // The state is cleared before the step runs, because bookStep may start the next wait and set
    // it again.
    const Waiting what = std::exchange(m_waiting, Waiting::Nothing);
    const int number = m_set.value(m_gameIndex);
    if (what == Waiting::Book) {
        Services::log()->error(LogArea::Helper,
            tr("The helper did not answer the book request for game %1 in time; the game is annotated without book")
                .arg(number));
        m_bookRequest->reset();
        bookStep({});
    } else if (what == Waiting::Surprise) {
        Services::log()->error(LogArea::Helper,
            tr("The helper did not name the surprising moves of game %1 in time; the game is annotated without them")
                .arg(number));
        m_surpriseRequest->reset();
        surpriseStep({});
    }
}

void Annotator::bookStep(const QList<QString> &lines)
{
    if (!isBusy())
        return;
    m_helperTimer.stop();
    m_waiting = Waiting::Nothing;
    const int inBook = m_bookAnnotator->parse(m_game, lines, m_configuration.timePerMove());
    // Counts the positions from the end of the book to the end of the game, both included: 60
    // plies with 10 in book leave 51.
    int positions = m_game.plyCount() - inBook + 1;
    m_game.goToStart();
    m_game.forward(inBook);
    if (positions > 0) {
        bool done = false;
        // Positions before the first wanted move are taken off the count one by one. If none
        // remain, the game has nothing to search.
        while (!done && m_game.moveNumber() < m_configuration.startMove()) {
            m_game.forward(1);
            if (--positions < 1) {
                positions = 0;
                m_game.goToEnd();
                done = true;
            }
        }
        if (!done) {
            m_game.goToEnd();
            // Goes back from the end to the last wanted position. The cursor stays there, as the
            // starting point of the backward walk.
            while (m_game.moveNumber() > m_configuration.endMove()) {
                m_game.backward(1);
                if (--positions < 1) {
                    positions = 0;
                    break;
                }
            }
        }
    } else {
        m_game.goToEnd();
    }
    m_configuration.setMoves(positions);

    const Board position = m_game.position();
    if (position.isEndOfGame() && !m_game.atStart()) {
        // No engine searches a finished game: a line of the last move stands for its evaluation.
        const int value = position.isCheckmate() ? PgnComment::mateToEvaluation(1) : 0;
        const Move last = m_game.move();
        m_game.backward(1);
        // UCI scores are given for the side to move, here the side that played the last move, so a
        // mate counts as positive. The line goes into current, and positionStep shifts it to
        // previous, where it serves as the result of that last move.
        m_analysis.current.fromString(
            QStringLiteral("info depth 1 score cp %1 multipv 1 pv %2").arg(value).arg(last.toAlgebraic()),
            m_game.position());
        --positions;
    }
    if (positions <= 0 || !m_configuration.isTimeLeft()) {
        gameDone();
        return;
    }
    delete m_progress;
    const int plies = m_game.plyCount();
    // The total has to match the steps really taken, since bestMoveStep ends the game when the
    // progress is finished. 51 positions give 56 steps: five for the surprising moves and one per
    // position. A game of one ply skips the request and its five steps.
    m_progress = new ProgressOperation(m_database ? static_cast<QObject *>(m_database) : this,
        tr("Analyzing game %1/%2 from %3").arg(m_gameIndex + 1).arg(m_set.size()).arg(databaseName()),
        positions + (plies > 1 ? 5 : 0));
    if (plies == 1) {
        positionStep();
        return;
    }
    m_surpriseRequest->query(HelperRequest::SurpriseMoves,
        QStringLiteral("depth 8 ") + m_game.uciGameString(Game::NoNode, Game::NullMoveAsMove));
    if (!m_surpriseRequest->isActive()) {
        surpriseStep({});
        return;
    }
    // The wait grows with the length of the game: with waits of 1000 ms and 50 ms per ply set, 80
    // plies allow 5000 ms.
    waitForHelper(Waiting::Surprise, orDefault(g_surpriseWait, surpriseWaitMs)
            + plies * orDefault(g_surpriseWaitPerPly, surpriseWaitPerPlyMs));
}

void Annotator::surpriseStep(const QList<QString> &lines)
{
    if (!isBusy() || !m_progress)
        return;
    m_helperTimer.stop();
    m_waiting = Waiting::Nothing;
    unsigned short node = m_game.start();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Line i belongs to the node reached after i moves; line 0 to the start, which no move reaches.
        const QString &line = lines.at(i);
        // Lines ending in "obv" or "book" mark moves that are not surprising; the node of any
        // other line is kept for judge, which looks up the played move there.
        if (i > 0 && !line.endsWith(QLatin1String("obv")) && !line.endsWith(QLatin1String("book")))
            m_surpriseMoves.insert(node);
        node = m_game.nextMove(node);
        if (node == Game::NoNode)
            break;
    }
    m_progress->setStep(5);
    positionStep();
}

void Annotator::positionStep()
{
    if (m_progress && m_progress->isCancelled()) {
        gameDone();
        return;
    }
    m_analysis.nextMove();
    m_bookAnnotator->annotate(m_game);
    const unsigned short previous = m_game.previousMove();
    // A position is skipped when it and the one before it are both in book; the start has no
    // predecessor and is tested alone. The empty current line makes sure that bestMoveStep judges
    // nothing here.
    if (inBook(m_game.current()) && inBook(previous == Game::NoNode ? m_game.current() : previous)) {
        m_analysis.current.clear();
        bestMoveStep(m_game.move(m_game.nextMove()));
        return;
    }
    // A position without moves has nothing to search.
    if (!m_game.position().hasLegalMove()) {
        bestMoveStep(Move());
        return;
    }
    m_engine->startThinking(m_configuration.uciTime());
}

void Annotator::lineStep(const Analysis &line)
{
    // Shallow lines are ignored unless they show a mate, so a very short search may leave the
    // current line empty.
    if (line.depth() > 5 || line.isMate())
        m_analysis.current = line;
}

void Annotator::bestMoveStep(Move move)
{
    if (!isBusy() || !m_progress)
        return;
    // This has to happen before the line may be cleared and before the cursor moves, as the line
    // is stored under the current position.
    if (AnalysisCache *cache = Services::analysisCache(); cache && m_engine)
        cache->add(m_engine->engineData().originalName(), m_game.position(), m_analysis.current);
    m_progress->nextStep();
    // A line that does not begin with the engine's final choice is dropped, as its evaluation
    // belongs to another move. Judging needs both this line and the one of the position after the
    // played move.
    if (move != m_analysis.current.move())
        m_analysis.current.clear();
    else if (!m_analysis.current.isEmpty() && !m_analysis.previous.isEmpty())
        judge();
    // A cleared line is handed on as well, so the move leading to this position is not judged
    // against an older evaluation.
    m_analysis.previous = m_analysis.current;
    if (m_progress->isFinished() || m_progress->isCancelled() || m_game.backward(1) == 0) {
        gameDone();
        return;
    }
    positionStep();
}

void Annotator::judge()
{
    const Color mover = m_game.sideToMove();
    if (!m_configuration.analyzeColor(mover))
        return;
    const unsigned short played = m_game.nextMove();
    // The sign turns evaluations to the mover's view. With Black to move, -150 here and -40 after
    // the played move give best = 150 and result = 40, a loss of 110.
    const int sign = mover == Black ? -1 : 1;
    const int best = sign * m_analysis.current.evaluation();
    const int result = sign * m_analysis.previous.evaluation();
    const int easyWin = m_thresholds.at(7);
    Error &errors = m_errors[mover == Black ? Black : White];
    // The engine's own choice loses nothing, so best is recorded on both sides. A surprising one
    // is marked as good unless the mover is already lost beyond easyWin.
    if (m_analysis.current.move() == m_game.move(played)) {
        errors.add(best, best, NullNag);
        if (best > -easyWin && m_surpriseMoves.contains(played))
            m_game.addNag(played, GoodMove);
        if (m_configuration.storeAll())
            addVariation();
        return;
    }
    const int nag = evaluateMove(best, result);
    if (nag != NullNag || m_configuration.storeAll()) {
        m_game.setNags(played, NagSet(Nag(nag)));
        // The comment on the played move shows the evaluation reached after it; the variation
        // added next shows the better line.
        m_game.appendComment(played, m_analysis.previous.comment(label(), Analysis::ShortComment));
        addVariation();
    }
    // Moves in decided positions stay out of the error figures. If easyWin were 500, a drop from
    // 900 to 700 would not count, as the mover still wins easily, but a drop from 900 to 100
    // would.
    if (best >= -easyWin && result <= easyWin)
        errors.add(result, best, nag);
}

void Annotator::addVariation()
{
    const unsigned short first = m_game.addVariation(m_game.current(), m_analysis.current.variation());
    if (first != Game::NoNode)
        m_game.setComment(first, m_analysis.current.comment(label(), Analysis::ShortComment));
}

void Annotator::gameDone()
{
    m_cancelTimer.stop();
    if (m_progress) {
        // The flag is read before the progress object is deleted, and a cancelled game gets no
        // summary.
        const bool cancelled = m_progress->isCancelled();
        delete std::exchange(m_progress, nullptr);
        if (cancelled) {
            endRunCancelled();
            return;
        }
    }
    writeSummary(m_game, summary(m_configuration.color(), m_errors[White], m_errors[Black]),
        m_configuration.overwrite());
    // The summary has used the figures; they are emptied so that the next game starts from zero.
    m_errors[White].clear();
    m_errors[Black].clear();
    if (m_game.isModified() && store())
        emit gameAnnotated(m_set.value(m_gameIndex));
    ++m_gameIndex;
    if (nextGame())
        annotateGame();
    else
        endRun();
}

bool Annotator::store()
{
    const int number = m_set.value(m_gameIndex);
    // The database may have shrunk since the game was loaded, so the number is checked again.
    if (number < 1 || number > databaseSize())
        return false;
    // Games removed meanwhile shift the numbers: never overwrite another game.
    if (!sameMainLine(m_database->game(number), m_loaded)) {
        Services::log()->error(LogArea::Database,
            tr("Game %1 of %2 changed during its annotation; the annotation was not stored")
                .arg(number)
                .arg(databaseName()));
        return false;
    }
    return m_database->replace(number, m_game);
}

void Annotator::endRun()
{
    // The count is taken before the set is emptied and includes games that nextGame skipped.
    const int games = int(m_set.size());
    m_set.clear();
    emit finished(games == 1 ? tr("1 game analyzed.") : tr("%Ln games analyzed.", nullptr, games));
}

void Annotator::endRunCancelled()
{
    m_cancelTimer.stop();
    m_helperTimer.stop();
    m_waiting = Waiting::Nothing;
    delete std::exchange(m_progress, nullptr);
    // What was annotated up to now is kept. This must come before the set is cleared, because
    // store and the signal take the game number from it.
    if (m_game.isModified() && store())
        emit gameAnnotated(m_set.value(m_gameIndex));
    m_set.clear();
    m_bookRequest->reset();
    m_surpriseRequest->reset();
    emit finished(tr("Annotation was cancelled."));
}

void Annotator::checkCancel()
{
    if (!m_progress || !m_progress->isCancelled())
        return;
    m_cancelTimer.stop();
    // While the helper is asked, the empty answer leads through surpriseStep to positionStep,
    // which sees the cancelled progress and ends the run. During a search the engine is stopped
    // instead, and its best move brings bestMoveStep to the same end.
    if (m_surpriseRequest->isActive()) {
        m_surpriseRequest->reset();
        surpriseStep({});
    } else if (m_engine && m_engine->isBusy()) {
        m_engine->stop();
    }
}

void Annotator::engineExited()
{
    // An engine that ends while no run is active needs no report.
    if (!isBusy())
        return;
    Services::log()->error(LogArea::Engine,
        tr("The engine %1 ended during the annotation of %2").arg(label(), databaseName()));
    endRunCancelled();
}

bool Annotator::inBook(unsigned short node) const
{
    if (node == Game::NoNode)
        node = m_game.current();
    return m_bookAnnotator->info(node).isReliable(m_configuration.timePerMove());
}
