/*
 * Turns an engine's info lines into Analysis values, merges later counters into them, and stores
 * them as bytes. fromString() cuts the line into words that point into a local buffer, then walks
 * them by keyword; scores and win figures are turned to White's view on the way, and the variation
 * is played out move by move on a copy of the board. fromByteArray() takes moves as they are
 * stored, so positionAfter() and keepLegalMoves() check each one against the position before
 * playing it.
 */
#include "analysis.h"

#include "pgncomment.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// One blank-separated word of an info line, as Latin-1 bytes.
struct Token
{
    // Points into the buffer of the line being parsed, with no terminating zero; it is valid only
    // while that buffer lives and keeps its size.
    const char *text;
    qsizetype size;

    bool is(const char *word, qsizetype length) const
    {
        return size == length && std::memcmp(text, word, size_t(length)) == 0;
    }
    template<qsizetype N>
    bool is(const char (&word)[N]) const
    {
        // N counts the literal's terminating zero, so "depth" has N = 6 and is compared over 5
        // bytes.
        return is(word, N - 1);
    }
};

// Decimal numbers that must fill the whole word; anything else reads as 0.
quint64 readUnsigned64(const Token &token, bool &ok)
{
    quint64 value = 0;
    const auto [end, error] = std::from_chars(token.text, token.text + token.size, value);
    // from_chars stops at the first character that is no digit, so "12x" parses 12 but ends early
    // and is refused.
    ok = error == std::errc() && end == token.text + token.size && token.size > 0;
    return ok ? value : 0;
}

int readSigned(const Token *token)
{
    if (!token)
        return 0;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(token->text, token->text + token->size, value);
    if (error != std::errc() || end != token->text + token->size || token->size == 0)
        return 0;
    // Read as 64 bits first, so that 3000000000 becomes 0 here instead of wrapping to a negative
    // int.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return 0;
    return int(value);
}

quint32 readUnsigned(const Token *token)
{
    if (!token)
        return 0;
    bool ok = false;
    const quint64 value = readUnsigned64(*token, ok);
    // Without the check, 4294967297 would be cut down to 1.
    return value > std::numeric_limits<quint32>::max() ? 0 : quint32(value);
}

qint64 readNodes(const Token *token)
{
    if (!token)
        return 0;
    bool ok = false;
    const quint64 value = readUnsigned64(*token, ok);
    return value > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(value);
}

bool isPlayable(Move move)
{
    // Engines know no null move: "--" or "0000" in a line ends it.
    return move.isLegal() && !move.isNullMove();
}

Move readMove(const Board &board, const Token &token)
{
    const Move move = board.parseMove(token.text, token.size);
    return isPlayable(move) ? move : Move();
}

} // namespace

void Analysis::clear()
{
    *this = Analysis();
}

Analysis &Analysis::fromString(const QString &info, const Board &board)
{
    clear();
    QVarLengthArray<char, 1024> bytes(info.size());
    for (qsizetype i = 0; i < info.size(); ++i) {
        const char16_t c = info.at(i).unicode();
        // One byte per character keeps the buffer as long as the text; characters beyond Latin-1
        // only need to stay non-blank.
        bytes[i] = c < 0x100 ? char(c) : '?';
    }
    QVarLengthArray<Token, 96> tokens;
    for (qsizetype i = 0; i < bytes.size();) {
        if (bytes[i] == ' ') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < bytes.size() && bytes[i] != ' ')
            ++i;
        tokens.append(Token {bytes.constData() + start, i - start});
    }
    const qsizetype count = tokens.size();
    if (count < 3)
        return *this;
    const bool blackToMove = board.sideToMove() == Black;
    auto at = [&](qsizetype index) -> const Token * { return index < count ? &tokens[index] : nullptr; };

    // The last word is never read as a keyword.
    for (qsizetype i = 1; i < count - 1;) {
        const Token &word = tokens[i];
        // The loop stops before the last word, so value is never null here. Words further on may
        // be missing, which the number readers take as 0.
        const Token *value = at(i + 1);
        if (word.is("depth")) {
            m_depth = readSigned(value);
        } else if (word.is("seldepth")) {
            m_selectiveDepth = readSigned(value);
        } else if (word.is("multipv")) {
            const int index = readSigned(value);
            // A missing, malformed or zero index counts as the first line.
            m_lineIndex = index < 2 ? 1 : index;
        } else if (word.is("time")) {
            m_timeElapsed = readSigned(value);
        } else if (word.is("nodes")) {
            m_nodes = readNodes(value);
        } else if (word.is("nps")) {
            m_nodesPerSecond = readUnsigned(value);
        } else if (word.is("tbhits")) {
            m_tablebaseHits = readUnsigned(value);
        } else if (word.is("currmovenumber")) {
            m_currentMoveNumber = readSigned(value);
        } else if (word.is("currmove")) {
            const Move move = readMove(board, *value);
            m_currentMoveText = move.isLegal() ? board.moveToFullSan(move) : QString();
        } else if (word.is("score")) {
            // The keyword, the kind and the number are consumed together. For "score cp 35
            // lowerbound" the bound is peeked at here, and the scan then passes over it as an
            // unknown word. With Black to move, 35 is kept as -35.
            const Token *number = at(i + 2);
            if (value->is("cp")) {
                const int score = readSigned(number);
                m_evaluation = blackToMove ? -score : score;
                if (const Token *next = at(i + 3)) {
                    if (next->is("lowerbound"))
                        m_bound = LowerBound;
                    else if (next->is("upperbound"))
                        m_bound = UpperBound;
                }
            } else if (value->is("mate")) {
                const int moves = readSigned(number);
                m_mate = blackToMove ? -moves : moves;
                m_evaluation = PgnComment::mateToEvaluation(m_mate);
            }
            i += 3;
            continue;
        } else if (word.is("wdl")) {
            // The engine's view: side to move wins, draws, loses.
            const quint16 wins = quint16(readUnsigned(at(i + 1)));
            const quint16 draws = quint16(readUnsigned(at(i + 2)));
            const quint16 losses = quint16(readUnsigned(at(i + 3)));
            m_wdl[WhiteWins] = blackToMove ? losses : wins;
            m_wdl[Draw] = draws;
            m_wdl[BlackWins] = blackToMove ? wins : losses;
            // The sum goes in the slot of the unknown result. For "wdl 600 300 100" with Black to
            // move, White gets 100, Black 600, the draw 300 and this slot 1000.
            m_wdl[ResultUnknown] = quint16(m_wdl[WhiteWins] + m_wdl[Draw] + m_wdl[BlackWins]);
            i += 4;
            continue;
        } else if (word.is("pv")) {
            // Each move is read in the position left by the one before it, so a copy is advanced
            // while board stays at the start for naming the first move.
            Board position = board;
            m_moves.clear();
            qsizetype next = i + 1;
            for (; next < count; ++next) {
                const Move move = readMove(position, tokens[next]);
                if (!move.isLegal())
                    break;
                m_moves.append(move);
                position.doMove(move);
            }
            // Replaces the text an earlier currmove on the same line may have set, and empties it
            // when no move could be read.
            m_currentMoveText = m_moves.isEmpty() ? QString() : board.moveToFullSan(m_moves.constFirst());
            // Engines send "pv" last; should words follow, the scan goes on at the first that is no move.
            i = next;
            continue;
        } else {
            ++i;
            continue;
        }
        i += 2;
    }

    if (m_timeElapsed == 0 && m_nodesPerSecond != 0) {
        // Whole seconds only: 5000000 nodes at 2000000 per second give 2, stored as 2000 ms.
        // Results beyond the int range are capped.
        const qint64 seconds = m_nodes / m_nodesPerSecond;
        m_timeElapsed = seconds > std::numeric_limits<int>::max() / 1000 ? std::numeric_limits<int>::max()
                                                                          : int(seconds * 1000);
    } else if (m_nodesPerSecond == 0 && m_timeElapsed > 0) {
        // nodes × 1000 ÷ time, without forming the product of a huge count.
        constexpr quint32 fastest = std::numeric_limits<quint32>::max();
        // 12345 nodes in 100 ms give 123 per millisecond and a remainder of 45, hence 123000 + 450
        // = 123450 per second. The final qMin is still needed, because 4294967 per millisecond
        // passes the first test and its remainder can lift the result above the 32-bit limit.
        const qint64 perMillisecond = m_nodes / m_timeElapsed;
        const qint64 speed = perMillisecond > fastest / 1000
            ? qint64(fastest)
            : perMillisecond * 1000 + m_nodes % m_timeElapsed * 1000 / m_timeElapsed;
        m_nodesPerSecond = quint32(qMin(speed, qint64(fastest)));
    }
    return *this;
}

// Zero or empty in other mostly means "not reported" and leaves the old value alone. Score, bound,
// win figures and variation are not merged.
bool Analysis::update(const Analysis &other)
{
    bool changed = false;
    if (other.m_depth >= 1 && other.m_depth != m_depth) {
        m_depth = other.m_depth;
        // These belong to the previous depth. They are reset before the merges below, so values
        // that came with the new depth still take effect.
        m_selectiveDepth = 0;
        m_currentMoveNumber = 0;
        changed = true;
    }
    if (other.m_selectiveDepth > 0 && other.m_selectiveDepth != m_selectiveDepth) {
        m_selectiveDepth = other.m_selectiveDepth;
        changed = true;
    }
    if (other.m_timeElapsed > 0 && other.m_timeElapsed != m_timeElapsed) {
        m_timeElapsed = other.m_timeElapsed;
        changed = true;
    }
    if (other.m_nodes > 0 && other.m_nodes != m_nodes) {
        m_nodes = other.m_nodes;
        changed = true;
    }
    if (other.m_nodesPerSecond != 0 && other.m_nodesPerSecond != m_nodesPerSecond) {
        m_nodesPerSecond = other.m_nodesPerSecond;
        changed = true;
    }
    if (other.m_currentMoveNumber > 0 && other.m_currentMoveNumber != m_currentMoveNumber) {
        m_currentMoveNumber = other.m_currentMoveNumber;
        changed = true;
    }
    // Copied even when it is 0, unlike the counters around it.
    if (other.m_legalMoves != m_legalMoves) {
        m_legalMoves = other.m_legalMoves;
        changed = true;
    }
    if (other.m_tablebaseHits != 0) {
        m_tablebaseHits = other.m_tablebaseHits;
        changed = true;
    }
    if (!other.m_currentMoveText.isEmpty() && other.m_currentMoveText != m_currentMoveText) {
        m_currentMoveText = other.m_currentMoveText;
        // The old number belonged to the previous move, so it is dropped when the new move came
        // without one.
        if (m_currentMoveNumber > 0 && other.m_currentMoveNumber == 0)
            m_currentMoveNumber = 0;
        changed = true;
    }
    return changed;
}

Board Analysis::positionAfter(const Board &board, int count) const
{
    Board position = board;
    // -1 stands for the whole line; any other count below 1 plays nothing.
    const qsizetype moves = count == -1 || count > m_moves.size() ? m_moves.size() : qMax(count, 0);
    for (qsizetype i = 0; i < moves; ++i) {
        // Lines read back from stored bytes are not trusted to fit the position.
        if (!position.isMoveValid(m_moves.at(i)))
            break;
        position.doMove(m_moves.at(i));
    }
    return position;
}

Analysis Analysis::truncated(int count) const
{
    Analysis line = *this;
    // Any negative count returns the whole line, whereas positionAfter() does so only for -1.
    if (count >= 0 && count < m_moves.size())
        line.m_moves.resize(count);
    return line;
}

Analysis &Analysis::keepLegalMoves(const Board &board)
{
    Board position = board;
    MoveBuffer legal;
    for (qsizetype i = 0; i < m_moves.size(); ++i) {
        // Generated anew for each position, since a move is only legal relative to the ones played
        // before it.
        position.generateLegalMoves(legal);
        const Move *found = std::find(legal.begin(), legal.end(), m_moves.at(i));
        if (found == legal.end()) {
            // Drops this move and everything after it, as the rest was meant for a position that
            // cannot be reached.
            m_moves.resize(i);
            break;
        }
        m_moves[i] = *found;
        position.doMove(*found);
    }
    return *this;
}

void Analysis::truncateMove(Move move)
{
    if (!isEmpty() && m_moves.constFirst() == move) {
        m_moves.removeFirst();
        // The line now starts one move later, so it reaches one less deep. If the first move
        // differs or the line is empty, everything is cleared.
        --m_depth;
    } else {
        clear();
    }
}

QByteArray Analysis::toByteArray() const
{
    // Four big-endian 32-bit fields, then four bytes per move: a line of 3 moves takes 28 bytes.
    // Nothing else is stored, so bound, node counts and win figures are lost. The fields must keep
    // the order that fromByteArray() reads.
    QByteArray bytes(16 + 4 * m_moves.size(), Qt::Uninitialized);
    char *out = bytes.data();
    qToBigEndian<qint32>(m_depth, out);
    qToBigEndian<qint32>(m_evaluation, out + 4);
    qToBigEndian<qint32>(m_mate, out + 8);
    qToBigEndian<qint32>(m_timeElapsed, out + 12);
    out += 16;
    for (const Move move : m_moves) {
        qToBigEndian<quint32>(move.getMove(), out);
        out += 4;
    }
    return bytes;
}

Analysis &Analysis::fromByteArray(const QByteArray &bytes)
{
    clear();
    // clear() leaves the index at 1; a line read from bytes gets 0 instead.
    m_lineIndex = 0;
    const char *in = bytes.constData();
    const qsizetype size = bytes.size();
    int *const header[] = {&m_depth, &m_evaluation, &m_mate, &m_timeElapsed};
    qsizetype offset = 0;
    // Short input keeps what was complete: 10 bytes fill depth and evaluation and leave mate and
    // time at 0.
    for (int *field : header) {
        if (offset + 4 > size)
            return *this;
        *field = qFromBigEndian<qint32>(in + offset);
        offset += 4;
    }
    m_moves.reserve((size - offset) / 4);
    // One to three bytes left at the end are ignored.
    for (; offset + 4 <= size; offset += 4)
        m_moves.append(Move(qFromBigEndian<quint32>(in + offset)));
    return *this;
}
