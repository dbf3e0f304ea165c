/*
 * Runs one game at a time as a chain of events: play() notes the game number, startGame() sets up
 * the game once both engines are ready, and nextMove() either ends the game or starts a search
 * whose answer, in onBestMove(), adds a move and calls nextMove() again. Illegal moves, fallen
 * flags, missed deadlines and ended engines leave the chain through forfeit(), and each ending
 * goes through finish(). The handlers use m_playing and m_awaited to tell a current answer from a
 * late one. Engines are kept by index, evaluations by colour; colorOf() and engineOf() translate
 * for game m_number.
 */
#include "matchtable.h"

#include "pgncomment.h"

#include <algorithm>

namespace {

// A search of "go movetime" that gives no move this long after its time has run out is lost.
int moveTimeDeadline(int moveTimeMs)
{
    // For 1000 ms a move this allows 10000 ms, for 100 ms 5500 ms.
    return 5 * moveTimeMs + 5000;
}

// The FEN with X-FEN castling letters: K, Q, k and q where the right names the outermost rook of
// its wing, the rook's file otherwise.
QString xfen(const QString &fen)
{
    QStringList fields = fen.split(QLatin1Char(' '));
    Board board;
    // Nothing to rewrite without a castling field or rights, and nothing to go by when the FEN
    // cannot be read; such text goes on as it came.
    if (fields.size() < 3 || fields.at(2) == QLatin1String("-") || !board.fromFen(fen) || !board.zerez960)
        return fen;
    QString rights;
    const struct
    {
        Color color;
        bool kingSide;
        unsigned char right;
    } wings[] = {{White, true, Board::WhiteKingSide}, {White, false, Board::WhiteQueenSide},
        {Black, true, Board::BlackKingSide}, {Black, false, Board::BlackQueenSide}};
    for (const auto &wing : wings) {
        if (!(board.castling & wing.right))
            continue;
        const int rook = wing.kingSide ? board.kingRookOrigin[wing.color] : board.queenRookOrigin[wing.color];
        // A square number holds its rank in rook & 56 and its file in rook & 7. With a king-side
        // rook on square 5 and another rook of its colour on 7, the loop over files 6 and 7 meets
        // the other one, so the letter is F instead of K.
        const int rank = rook & 56;
        bool outermost = true;
        for (int file = wing.kingSide ? (rook & 7) + 1 : 0; file < (wing.kingSide ? 8 : (rook & 7)); ++file)
            outermost = outermost && board.pieceAt(rank + file) != board.pieceAt(rook);
        QChar letter
            = outermost ? QLatin1Char(wing.kingSide ? 'K' : 'Q') : QLatin1Char(char('A' + (rook & 7)));
        rights += wing.color == Black ? letter.toLower() : letter;
    }
    fields[2] = rights;
    return fields.join(QLatin1Char(' '));
}

// A session that writes its positions in X-FEN.
class XfenEngine : public Engine
{
public:
    using Engine::Engine;

    void send(const QString &line) override
    {
        static const QString prefix = QStringLiteral("position fen ");
        if (!line.startsWith(prefix)) {
            Engine::send(line);
            return;
        }
        // The blank before "moves" stays with the tail, so the FEN alone is cut out and the line
        // joins up again with its moves unchanged.
        const qsizetype moves = line.indexOf(QLatin1String(" moves "));
        const QString fen = line.mid(prefix.size(), moves < 0 ? -1 : moves - prefix.size());
        Engine::send(prefix + xfen(fen) + (moves < 0 ? QString() : line.mid(moves)));
    }
};

} // namespace

void EngineTimes::add(qint64 ms)
{
    ++moves;
    totalMs += ms;
    longestMs = std::max(longestMs, ms);
}

EngineTimes &EngineTimes::operator+=(const EngineTimes &other)
{
    moves += other.moves;
    totalMs += other.totalMs;
    longestMs = std::max(longestMs, other.longestMs);
    return *this;
}

// The match is kept by reference and must outlive the table; the rules are copied.
MatchTable::MatchTable(const Match &match, const MatchRules &rules, QObject *parent)
    : QObject(parent)
    , m_match(match)
    , m_rules(rules)
    , m_clocks(this)
{
    m_clocks.setOverhead(m_rules.overheadMs);
    connect(&m_clocks, &Clocks::forfeit, this, &MatchTable::onFlag);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &MatchTable::onDeadline);
}

MatchTable::~MatchTable()
{
    // Disconnected first, so that an engine reporting its exit while it is deleted cannot reach
    // onEngineExited(), which would create a new one.
    for (Engine *&engine : m_engines) {
        if (engine)
            engine->disconnect(this);
        delete engine;
        engine = nullptr;
    }
}

void MatchTable::start()
{
    createEngine(0);
    createEngine(1);
}

void MatchTable::createEngine(int index)
{
    // The old session may be the sender of the signal being handled, as in onEngineExited(), so it
    // is just cut off here and deleted later from the event loop.
    if (Engine *old = std::exchange(m_engines[index], nullptr)) {
        old->disconnect(this);
        old->deleteLater();
    }
    m_ready[index] = false;
    const EngineData &data = m_match.engine(index == 0 ? White : Black);
    Engine *engine = m_rules.xfen ? new XfenEngine(data, this) : new Engine(data, this);
    m_engines[index] = engine;
    connect(engine, &Engine::engineReady, this, [this, index] { onEngineReady(index); });
    connect(engine, &Engine::bestMove, this, [this, index](const Move &move) { onBestMove(index, move); });
    connect(engine, &Engine::invalidBestMove, this,
        [this, index](const QString &text) { onInvalidMove(index, text); });
    connect(engine, &Engine::analysisUpdated, this,
        [this, index](const Analysis &line) { onAnalysis(index, line); });
    connect(engine, &ExternalProcess::exited, this, [this, index] { onEngineExited(index); });
    if (!engine->run()) {
        emit failed(QStringLiteral("cannot start %1 (%2)").arg(data.label(), data.executable()));
        return;
    }
    // Until the first game, the session needs a game for the searches it is asked for.
    engine->setGame(&m_game);
}

void MatchTable::onEngineReady(int index)
{
    m_ready[index] = true;
    // Taken before m_everReady is set, so the answer that completes the pair still counts as the
    // first.
    const bool first = !m_everReady[0] || !m_everReady[1];
    m_everReady[index] = true;
    if (!m_ready[0] || !m_ready[1])
        return;
    if (first)
        emit ready();
    startGame();
}

void MatchTable::onEngineExited(int index)
{
    const QString name = m_match.engine(index == 0 ? White : Black).label();
    // An engine that has never been ready is not started again; the table reports the failure and
    // leaves it there.
    if (!m_everReady[index]) {
        emit failed(QStringLiteral("%1 ended before it answered").arg(name));
        return;
    }
    // The new session is not ready before the next game is asked for.
    createEngine(index);
    if (m_playing)
        forfeit(colorOf(index), QStringLiteral("%1: engine ended").arg(name), QStringLiteral("abandoned"));
}

void MatchTable::play(int number)
{
    m_number = number;
    m_pending = true;
    // From the event loop: the caller may be handling the end of the game before.
    QMetaObject::invokeMethod(this, &MatchTable::startGame, Qt::QueuedConnection);
}

void MatchTable::startGame()
{
    // Called by play() through the event loop and by onEngineReady(), in either order; the call
    // that finds a pending game and two ready engines starts it, and clearing m_pending makes the
    // other do nothing.
    if (!m_pending || !m_ready[0] || !m_ready[1])
        return;
    m_pending = false;
    m_playing = true;
    m_game = m_match.position(m_number);
    m_game.setTag(TagRound, QString::number(m_number));
    m_game.setTag(TagWhite, label(White));
    m_game.setTag(TagBlack, label(Black));
    if (!m_match.timeControl().isEmpty())
        m_game.setTag(QStringLiteral("TimeControl"), m_match.timeControl());
    for (int color = 0; color < 2; ++color) {
        m_evaluations[color].clear();
        m_lastAnalysis[color] = Analysis();
    }
    for (Engine *engine : m_engines)
        engine->setGame(&m_game);
    m_clocks.setTimeControl(m_rules.timeControl);
    nextMove();
}

void MatchTable::nextMove()
{
    if (const Result verdict = Match::verdict(m_game, m_evaluations, m_rules.adjudicate);
        verdict != ResultUnknown) {
        const Game::Status status = m_game.status();
        // Indexed by Game::Status, so the words must keep the order of that enum.
        static const char *const reasons[] = {"", "", "checkmate", "stalemate", "insufficient material",
            "threefold repetition", "50-move rule"};
        if (status != Game::GoingOn)
            finish(verdict, QString::fromLatin1(reasons[status]), QStringLiteral("normal"));
        else if (verdict == Draw)
            finish(verdict, QStringLiteral("adjudication: draw"), QStringLiteral("adjudication"));
        else
            finish(verdict, QStringLiteral("adjudication: %1 resigns").arg(label(m_game.sideToMove())),
                QStringLiteral("adjudication"));
        return;
    }
    // Tested after the verdict, so a mate on the last allowed ply counts as a mate and not as a
    // draw.
    if (m_rules.maxPlies > 0 && m_game.plyCount() >= m_rules.maxPlies) {
        finish(Draw, QStringLiteral("adjudication: %1 plies").arg(m_rules.maxPlies),
            QStringLiteral("adjudication"));
        return;
    }
    const Color toMove = m_game.sideToMove();
    Engine *engine = m_engines[engineOf(toMove)];
    m_awaited = toMove;
    m_thinking.start();
    if (m_rules.moveTimeMs > 0) {
        m_deadline.start(moveTimeDeadline(m_rules.moveTimeMs));
        engine->startThinking(QStringLiteral("movetime %1").arg(m_rules.moveTimeMs));
        return;
    }
    // Without a game time no flag falls: a move that does not come is lost at the deadline.
    if (!m_rules.timeControl.isTimeEnabled())
        m_deadline.start(moveTimeDeadline(m_rules.timeControl.moveTime()));
    m_clocks.start(toMove);
    engine->startThinking(m_clocks.engineTimeString(m_game.moveNumber()));
}

void MatchTable::onBestMove(int index, const Move &played)
{
    const Color mover = colorOf(index);
    if (!m_playing || mover != m_awaited || mover != m_game.sideToMove())
        return;
    const qint64 used = m_thinking.elapsed();
    m_deadline.stop();
    m_clocks.stop();
    // The flag may have fallen since the last tick: the forfeit has then ended the game.
    if (!m_playing)
        return;
    // From here on the mover has answered. onInvalidMove() lets NoColor pass for the call below,
    // where the answer turns out illegal.
    m_awaited = NoColor;
    const Move move = m_game.position().checkedMove(played);
    if (!move.isLegal()) {
        onInvalidMove(index, played.toAlgebraic());
        return;
    }
    m_times[index].add(used);
    const Analysis line = m_lastAnalysis[mover == Black ? 1 : 0];
    m_game.addMove(move);
    if (m_rules.comments) {
        QStringList comment;
        const bool clock = m_rules.moveTimeMs == 0 && m_rules.timeControl.isTimeEnabled();
        if (!line.variation().isEmpty())
            comment << Match::moveComment(
                line, int(used), clock ? m_clocks.milisecondsLeft(mover) : m_rules.moveTimeMs);
        if (clock)
            comment << PgnComment::clockToString(m_clocks.milisecondsLeft(mover));
        m_game.setComment(comment.join(QLatin1Char(' ')));
    }
    // Comes after the comment, which therefore shows the clock as it stood before moveMade().
    if (m_rules.moveTimeMs == 0)
        m_clocks.moveMade(m_game.moveNumber(), mover);
    nextMove();
}

void MatchTable::onInvalidMove(int index, const QString &text)
{
    const Color mover = colorOf(index);
    if (!m_playing || mover != m_game.sideToMove() || (m_awaited != NoColor && mover != m_awaited))
        return;
    m_deadline.stop();
    const QString note = QStringLiteral("Illegal move: %1").arg(text);
    // Without a move there is none to hang the note on, so it goes before the game; otherwise it
    // is added after the comment the last move already has.
    if (m_game.atStart())
        m_game.setPrecomment(note);
    else
        m_game.setComment(m_game.comment().isEmpty() ? note : m_game.comment() + QLatin1Char(' ') + note);
    forfeit(mover, QStringLiteral("%1: illegal move %2").arg(label(mover), text),
        QStringLiteral("rules infraction"));
}

void MatchTable::onAnalysis(int index, const Analysis &analysis)
{
    const Color color = colorOf(index);
    if (!m_playing || color != m_awaited || m_engines[index]->isPondering())
        return;
    const int slot = color == Black ? 1 : 0;
    m_lastAnalysis[slot] = analysis;
    m_evaluations[slot].add(m_game.plyCount(), analysis);
}

void MatchTable::onFlag(Color color)
{
    if (!m_playing || color != m_awaited)
        return;
    m_game.addNag(color == White ? Nag(138) : Nag(139));
    forfeit(color, QStringLiteral("%1: time forfeit").arg(label(color)), QStringLiteral("time forfeit"));
}

void MatchTable::onDeadline()
{
    if (!m_playing || m_awaited == NoColor)
        return;
    const Color color = m_awaited;
    // A session that does not answer its search is started anew, ready before the next game.
    createEngine(engineOf(color));
    forfeit(color, QStringLiteral("%1: no move in time").arg(label(color)), QStringLiteral("abandoned"));
}

void MatchTable::forfeit(Color color, const QString &why, const QString &termination)
{
    finish(Match::forfeitResult(m_game.position(), color), why, termination);
}

void MatchTable::finish(Result result, const QString &reason, const QString &termination)
{
    // Cleared before the clocks and engines are stopped: a flag raised by m_clocks.stop() or a
    // move sent in answer to stop() then finds no game in play, and the game cannot end twice.
    m_playing = false;
    m_awaited = NoColor;
    m_deadline.stop();
    m_clocks.stop();
    for (Engine *engine : m_engines) {
        if (engine)
            engine->stop();
    }
    m_game.setResult(result);
    m_game.setTag(QStringLiteral("Termination"), termination);
    // Receivers get a reference to m_game, which the next startGame() overwrites; play() queues
    // that call, so the reference holds while they run.
    emit gameFinished(m_number, m_game, reason);
}

Color MatchTable::colorOf(int index) const
{
    // The colour depends on m_number: an engine may be White in one game and Black in another,
    // while its index stays.
    return m_match.colorInGame(index == 0 ? White : Black, m_number);
}

int MatchTable::engineOf(Color color) const
{
    // Inverse of colorOf(), resting on the two engines having opposite colours: if engine 0 has
    // Black, White belongs to engine 1.
    return colorOf(0) == color ? 0 : 1;
}

QString MatchTable::label(Color color) const
{
    return m_match.engine(engineOf(color) == 0 ? White : Black).label();
}
