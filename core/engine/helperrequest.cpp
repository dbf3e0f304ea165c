/*
 * Puts one question at a time to a helper client and turns reply lines into moves, merits and
 * results. A nonzero m_id marks a request as waiting, and the position key tells which client
 * holds it, zero standing for the one that answers text. A reply comes back through setResponse(),
 * which passes the raw lines on by signal; the HelperResponse parsers keep no state of their own.
 */
#include "helperrequest.h"

#include "numbertext.h"
#include "torvexhelper.h"

#include "configuration.h"
#include "services.h"

#include "pgncomment.h"

namespace {

// The blank-separated word after a marker, empty when the marker is not in the line.
QString wordAfter(const QString &line, QLatin1String marker, int skip = 0)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return {};
    // With skip 1, "e2e4 e7e5" after the marker gives e7e5; repeated blanks don't count as words.
    return line.mid(at + marker.size()).section(QLatin1Char(' '), skip, skip, QString::SectionSkipEmpty);
}

// Beyond this a mate count means nothing and would leave the evaluation scale.
constexpr int maxMateMoves = 16000;

} // namespace

HelperRequest::HelperRequest(QObject *parent)
    : QObject(parent)
{ }

TorvexHelper *HelperRequest::client() const
{
    return m_positionKey != 0 ? Services::helper() : Services::annotator();
}

void HelperRequest::query(Type type, const Board &board)
{
    const quint64 key = board.storedKey();
    if (m_id != 0) {
        // The same question is already waiting, so it keeps its place.
        if (type == m_type && key == m_positionKey)
            return;
        // Must come before the key changes, since client() picks the helper to abort at by the old
        // key.
        abort();
    }
    m_type = type;
    m_positionKey = key;
    TorvexHelper *helper = Services::helper();
    m_id = helper ? helper->sendRequest(this, board) : 0;
}

void HelperRequest::query(Type type, const QString &text)
{
    abort();
    m_type = type;
    m_positionKey = 0;
    TorvexHelper *helper = Services::annotator();
    m_id = helper ? helper->sendRequest(this, text) : 0;
}

void HelperRequest::abort()
{
    if (m_id == 0)
        return;
    if (TorvexHelper *helper = client())
        helper->abort(m_id);
    m_id = 0;
}

void HelperRequest::reset()
{
    abort();
    m_positionKey = 0;
}

void HelperRequest::setResponse(const QList<QString> &lines)
{
    // Cleared before the signal, so that a receiver can query again at once without aborting the
    // finished request.
    m_id = 0;
    emit received(lines);
}

MoveDataList HelperResponse::bookMoves(const QList<QString> &lines, const Board &board)
{
    // The helper's book lines read as the online books' lines do.
    return MoveDataList::fromReplyLines(lines, board);
}

MeritList HelperResponse::merits(const QList<QString> &lines, const Board &board)
{
    MeritList list;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String(" merit ")))
            continue;
        // Clamped to the scale's ends, as the number is cast to Merit below.
        const int merit = qBound(0, decimalOrZero(wordAfter(line, QLatin1String(" merit "))), int(TopMerit));
        if (!line.contains(QLatin1String(" pv ")))
            continue;
        const Move move = board.parseMove(wordAfter(line, QLatin1String(" pv ")));
        if (!move.isLegal())
            continue;
        Move refutation;
        // Only a blunder carries a refutation: the line's second move, read in the position after
        // the first.
        if (merit == Blunder) {
            const Move reply = board.after(move).parseMove(wordAfter(line, QLatin1String(" pv "), 1));
            if (reply.isLegal())
                refutation = reply;
        }
        int score = 0;
        if (line.contains(QLatin1String(" score cp ")))
            score = decimalOrZero(wordAfter(line, QLatin1String(" score cp ")));
        else if (line.contains(QLatin1String(" score mate ")))
            score = PgnComment::mateToEvaluation(
                qBound(-maxMateMoves, decimalOrZero(wordAfter(line, QLatin1String(" score mate "))), maxMateMoves));
        list.addEvaluation({move, refutation, Merit(merit), score});
    }
    return list;
}

Move HelperResponse::bestMove(const QList<QString> &lines, const Board &board)
{
    for (const QString &line : lines) {
        // The first such line decides, even when its move can't be read.
        if (line.startsWith(QLatin1String("bestmove ")))
            return board.parseMove(line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty));
    }
    return Move();
}

Result HelperResponse::result(const QList<QString> &lines)
{
    const QString first = lines.value(0);
    // The number follows the first line's first blank; an empty reply or a line without a blank
    // counts as 0.
    const int blank = int(first.indexOf(QLatin1Char(' ')));
    const int value = blank < 0 ? 0 : decimalOrZero(first.mid(blank + 1));
    const int win = Services::configuration()->intValue(Configuration::evaluationWin);
    if (value >= win)
        return WhiteWins;
    if (value < -win)
        return BlackWins;
    return Draw;
}
