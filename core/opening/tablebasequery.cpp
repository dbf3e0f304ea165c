/*
 * Answers tablebase questions from a cache of server texts or builds the address to ask and reads
 * the reply. Both queries cache the raw text under the board's stored key and parse it again on
 * each hit, so a hit and a fresh reply take the same path. A reply enters the cache only after it
 * has yielded at least one move, which keeps error texts from being repeated for a position.
 */
#include "tablebasequery.h"

#include <bit>

namespace {

constexpr int CachedPositions = 100;
constexpr int MinimumPieces = 3;
constexpr int MaximumPieces = 6;
constexpr int MaximumPiecesOfOneSide = 4;
// The server's not-found text, whatever its first letter's case.
const QString NotFound = QStringLiteral("ot found");

bool isAnswer(const QString &answer)
{
    return !answer.isEmpty() && !answer.contains(NotFound);
}

} // namespace

// Each text is inserted at QCache's default cost of 1, so the limit counts positions. Nothing
// locks these shared caches, so the queries of a kind belong in one thread.
QCache<quint64, QString> TablebaseQuery::m_cache(CachedPositions);
QCache<quint64, QString> TablebaseLineQuery::m_cache(CachedPositions);

TablebaseQuery::TablebaseQuery(QObject *parent)
    : OnlineQuery(parent)
    , m_tablebase(new Tablebase(this))
{ }

bool TablebaseQuery::isSupported(const Board &board)
{
    const int white = std::popcount(board.pieces(White));
    const int black = std::popcount(board.pieces(Black));
    return white + black >= MinimumPieces && white + black <= MaximumPieces && white <= MaximumPiecesOfOneSide
        && black <= MaximumPiecesOfOneSide;
}

// Replaces the whole content. The position is set before the lines are parsed, since parseLine()
// reads moves from it.
void TablebaseQuery::setTablebaseContent(const QString &answer, const Board &board)
{
    m_tablebase->clear();
    m_tablebase->setPosition(board);
    QStringList lines = answer.split(QLatin1Char('\n'));
    // The first line of the answer is not a move line. Splitting gives at least one item even for
    // an empty answer, so there is one to remove.
    lines.removeFirst();
    for (const QString &line : std::as_const(lines))
        m_tablebase->parseLine(line);
}

void TablebaseQuery::configure()
{
    m_tablebase->configure();
}

bool TablebaseQuery::queryLocal(const Board &board)
{
    // An unsupported board returns true without touching the tablebase, so what it held before
    // stays.
    if (!isSupported(board))
        return true;
    if (const QString *cached = m_cache.object(board.storedKey())) {
        setTablebaseContent(*cached, board);
        return !m_tablebase->isEmpty();
    }
    return false;
}

QString TablebaseQuery::urlForPosition(const Board &board)
{
    return QStringLiteral("/api/tbs/moves/fen/%1").arg(board.toFen());
}

bool TablebaseQuery::parseResponse(const QString &answer, const Board &board)
{
    if (!isAnswer(answer))
        return false;
    setTablebaseContent(answer, board);
    if (m_tablebase->isEmpty())
        return false;
    // The cache takes ownership of the new string and may drop the least recently used one for it.
    m_cache.insert(board.storedKey(), new QString(answer));
    return true;
}

void TablebaseQuery::clear()
{
    m_tablebase->clear();
}

TablebaseLineQuery::TablebaseLineQuery(QObject *parent)
    : OnlineQuery(parent)
{ }

QList<Move> TablebaseLineQuery::stringToMoves(const QString &text, const Board &board)
{
    QList<Move> moves;
    Board position = board;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        const Move move = position.parseMove(word);
        if (!move.isLegal())
            break;
        // Each word is read in the position after the moves before it, so the board must advance
        // here; a word that fails ends the line, as later ones would have no position to be read
        // from.
        position.doMove(move);
        moves.append(move);
    }
    return moves;
}

bool TablebaseLineQuery::queryLocal(const Board &board)
{
    const QString *cached = m_cache.object(board.storedKey());
    if (!cached)
        return false;
    m_moves = stringToMoves(*cached, board);
    return true;
}

QString TablebaseLineQuery::urlForPosition(const Board &board)
{
    return QStringLiteral("/api/tbs/line/fen/%1").arg(board.toFen());
}

bool TablebaseLineQuery::parseResponse(const QString &answer, const Board &board)
{
    if (!isAnswer(answer))
        return false;
    m_moves = stringToMoves(answer, board);
    if (m_moves.isEmpty())
        return false;
    m_cache.insert(board.storedKey(), new QString(answer));
    return true;
}

void TablebaseLineQuery::clear()
{
    m_moves.clear();
}
