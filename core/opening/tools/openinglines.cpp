#include "openinglines.h"

#include "attacks.h"
#include "openingreach.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <array>
#include <climits>
#include <functional>
#include <cstdlib>
#include <queue>
#include <tuple>

namespace {

constexpr int Start = -1;
constexpr int Unlinked = -2;
// The nearest sources a longer step is looked for from: far ones rarely give a shorter line.
constexpr int MaxSources = 16;
// A ply changes two squares, three taking en passant and four castling.
constexpr int MaxSquaresPerPly = 3;

constexpr int Far = 100;

int knightDistance(int from, int to)
{
    static const auto table = [] {
        std::array<std::array<quint8, 64>, 64> distances {};
        for (int start = 0; start < 64; ++start) {
            distances[size_t(start)].fill(Far);
            distances[size_t(start)][size_t(start)] = 0;
            QList<int> queue {start};
            for (int i = 0; i < queue.size(); ++i) {
                quint64 targets = Board::g_bbKnightAttacks[queue[i]];
                while (targets) {
                    const int next = popLsb(targets);
                    if (distances[size_t(start)][size_t(next)] == Far) {
                        distances[size_t(start)][size_t(next)]
                            = distances[size_t(start)][size_t(queue[i])] + 1;
                        queue.append(next);
                    }
                }
            }
        }
        return distances;
    }();
    return table[size_t(from)][size_t(to)];
}

// The fewest moves a piece needs from one square to another on an empty board.
int pieceDistance(PieceType type, Color side, int from, int to)
{
    if (from == to)
        return 0;
    const int files = std::abs((from & 7) - (to & 7));
    const int ranks = std::abs((from >> 3) - (to >> 3));
    const bool line = files == 0 || ranks == 0;
    const bool diagonal = files == ranks;
    switch (type) {
    case King:
        return std::max(files, ranks);
    case Queen:
        return line || diagonal ? 1 : 2;
    case Rook:
        return line ? 1 : 2;
    case Bishop:
        return (files + ranks) % 2 ? Far : diagonal ? 1 : 2;
    case Knight:
        return knightDistance(from, to);
    case Pawn: {
        const int forward = side == White ? (to >> 3) - (from >> 3) : (from >> 3) - (to >> 3);
        if (forward <= 0 || files > forward)
            return Far;
        const bool home = (from >> 3) == (side == White ? 1 : 6);
        return home && forward - files >= 2 ? forward - 1 : forward;
    }
    default:
        return Far;
    }
}

// The fewest moves one side needs to put its pieces where the target has them, moving only
// pieces that stand elsewhere there: each square to fill takes the nearest such piece.
int movesNeeded(const Board &board, const Board &target, Color side)
{
    int needed = 0;
    for (int type = King; type <= Pawn; ++type) {
        const quint64 movers = board.pieces(side, PieceType(type)) & ~target.pieces(side, PieceType(type));
        quint64 missing = target.pieces(side, PieceType(type)) & ~board.pieces(side, PieceType(type));
        while (missing) {
            const int square = popLsb(missing);
            int nearest = Far;
            quint64 candidates = movers;
            while (candidates)
                nearest = std::min(nearest, pieceDistance(PieceType(type), side, popLsb(candidates), square));
            needed += nearest;
        }
    }
    // Castling moves the king two squares and a rook in one move.
    const quint8 rights = side == White ? (Board::WhiteKingSide | Board::WhiteQueenSide)
                                        : (Board::BlackKingSide | Board::BlackQueenSide);
    return board.castling & rights ? std::max(0, needed - 2) : needed;
}

int differingSquares(const Board &board, const Board &target)
{
    quint64 differing = 0;
    for (int i = 0; i < 8; ++i)
        differing |= board.bb[i] ^ target.bb[i];
    return popCount(differing);
}

// Whether both sides can put their pieces in place within the plies.
bool canArriveIn(const Board &board, const Board &target, int plies)
{
    for (const Color side : {White, Black}) {
        const int moves = side == board.sideToMove() ? (plies + 1) / 2 : plies / 2;
        if (movesNeeded(board, target, side) > moves)
            return false;
        // Pieces the target lacks are captured by the other side.
        const int surplus = popCount(board.pieces(side)) - popCount(target.pieces(side));
        if (surplus > plies - moves)
            return false;
    }
    return true;
}

// Depth-first search for a step of exactly `plies` plies that moves only pieces standing
// elsewhere in the target.
class StepSearch
{
public:
    StepSearch(const Board &target)
        : m_target(target)
        , m_key(OpeningLines::linkKey(target))
    { }

    bool find(const Board &board, int plies)
    {
        if (plies == 0)
            return OpeningLines::linkKey(board) == m_key && board.isPositionSame(m_target);
        // Move orders transpose: a position that failed once with this many plies fails again.
        const quint64 state = OpeningLines::linkKey(board) ^ (quint64(plies) * 0x9E3779B97F4A7C15ull);
        if (m_failed.contains(state) || !canArriveIn(board, m_target, plies))
            return false;
        MoveBuffer buffer;
        board.generateLegalMoves(buffer);
        for (const Move &move : buffer) {
            if (board.squares[move.from()] == m_target.squares[move.from()])
                continue;
            m_path.append(move);
            if (find(board.after(move), plies - 1))
                return true;
            m_path.removeLast();
        }
        m_failed.insert(state);
        return false;
    }

    const QList<Move> &path() const { return m_path; }

private:
    const Board &m_target;
    quint64 m_key;
    QList<Move> m_path;
    QSet<quint64> m_failed;
};

// The fewest plies a step could take, at most `maxStep`; 0 when it cannot be done in them.
int leastPlies(const Board &from, const Board &target, int maxStep)
{
    if (!OpeningReach::canStillReach(from, target))
        return 0;
    const int parity = from.sideToMove() == target.sideToMove() ? 0 : 1;
    for (int plies = parity == 0 ? 2 : 1; plies <= maxStep; plies += 2) {
        if (canArriveIn(from, target, plies))
            return plies;
    }
    return 0;
}

// The shortest step from one position to another, at most `maxStep` plies; empty when none.
QList<Move> shortestStep(const Board &from, const Board &target, int maxStep)
{
    const int least = leastPlies(from, target, maxStep);
    if (least == 0)
        return {};
    for (int plies = least; plies <= maxStep; plies += 2) {
        if (!canArriveIn(from, target, plies))
            continue;
        StepSearch search(target);
        if (search.find(from, plies))
            return search.path();
    }
    return {};
}

} // namespace

quint64 OpeningLines::linkKey(const Board &board)
{
    quint64 key = board.getKey();
    if (board.epSquare)
        key ^= g_positionKeys[0][board.epSquare];
    return (key & ~quint64(1)) | board.sideToMove();
}

bool OpeningLines::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QList<Listed> positions;
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNumber;
        if (lineNumber == 1 || line.isEmpty())
            continue; // the header row
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 3) {
            *error = QStringLiteral("line %1: expected three fields").arg(lineNumber);
            return false;
        }
        positions.append(Listed {fields[0], fields[1], fields[2], Board()});
    }
    return setPositions(positions, error);
}

bool OpeningLines::setPositions(const QList<Listed> &positions, QString *error)
{
    m_positions.clear();
    QSet<quint64> seen {linkKey(Board::p_standardBoard)};
    for (Listed listed : positions) {
        if (!listed.board.fromFen(listed.epd)) {
            *error = QStringLiteral("invalid position '%1'").arg(listed.epd);
            return false;
        }
        const quint64 key = linkKey(listed.board);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        m_positions.append(listed);
    }
    m_from = QList<int>(m_positions.size(), Unlinked);
    m_plies = QList<int>(m_positions.size(), 0);
    m_step = QList<QList<Move>>(m_positions.size());
    return true;
}

void OpeningLines::link(int maxStep)
{
    const int count = int(m_positions.size());
    QHash<quint64, int> listed;
    for (int p = 0; p < count; ++p)
        listed.insert(linkKey(m_positions[p].board), p);
    auto boardOf = [this](int q) -> const Board & {
        return q == Start ? Board::p_standardBoard : m_positions[q].board;
    };

    // Steps of one and two plies between listed positions: any moves.
    QList<Step> steps;
    for (int q = Start; q < count; ++q) {
        const Board &from = boardOf(q);
        MoveBuffer first;
        from.generateLegalMoves(first);
        for (const Move &move : first) {
            const Board next = from.after(move);
            const int hit = listed.value(linkKey(next), Start);
            if (hit != Start) {
                steps.append(Step {q, hit, {move}});
                continue;
            }
            MoveBuffer second;
            next.generateLegalMoves(second);
            for (const Move &reply : second) {
                const int two = listed.value(linkKey(next.after(reply)), Start);
                if (two != Start)
                    steps.append(Step {q, two, {move, reply}});
            }
        }
    }
    shortestChains(steps);

    // Longer steps, moving only the pieces that stand elsewhere in the target, into what is
    // still unlinked from what is linked; again from what that links, while it links more.
    QList<int> fresh {Start};
    for (int q = 0; q < count; ++q) {
        if (m_from[q] != Unlinked)
            fresh.append(q);
    }
    while (!fresh.isEmpty()) {
        QList<bool> wasLinked(count);
        for (int q = 0; q < count; ++q)
            wasLinked[q] = m_from[q] != Unlinked;
        bool added = false;
        for (int p = 0; p < count; ++p) {
            if (m_from[p] != Unlinked)
                continue;
            const Board &target = m_positions[p].board;
            // The nearest sources first: by the squares that differ, then by the fewest plies a
            // step could take, then by the length of their own line.
            QList<std::pair<int, int>> near; // squares, source
            for (int q : std::as_const(fresh)) {
                const int squares = differingSquares(boardOf(q), target);
                if (squares <= MaxSquaresPerPly * maxStep)
                    near.append({squares, q});
            }
            std::sort(near.begin(), near.end());
            QList<std::tuple<int, int, int>> sources; // least plies, plies to the source, source
            for (const auto &[squares, q] : std::as_const(near)) {
                const int least = leastPlies(boardOf(q), target, maxStep);
                if (least > 0)
                    sources.append({least, q == Start ? 0 : m_plies[q], q});
                if (sources.size() == MaxSources)
                    break;
            }
            std::sort(sources.begin(), sources.end());
            int best = INT_MAX;
            for (const auto &[least, toSource, q] : std::as_const(sources)) {
                if (toSource + least >= best)
                    continue;
                const QList<Move> moves
                    = shortestStep(boardOf(q), target, std::min(maxStep, best - 1 - toSource));
                if (!moves.isEmpty()) {
                    best = toSource + int(moves.size());
                    steps.append(Step {q, p, moves});
                    added = true;
                }
            }
        }
        fresh.clear();
        if (!added)
            break;
        shortestChains(steps);
        for (int q = 0; q < count; ++q) {
            if (m_from[q] != Unlinked && !wasLinked[q])
                fresh.append(q);
        }
    }
}

int OpeningLines::codeDistance(int from, int to) const
{
    // "B27" -> 127; the start stands before every code.
    auto number = [this](int p) {
        if (p == Start)
            return 0;
        const QString &eco = m_positions[p].eco;
        return eco.size() >= 3 ? (eco[0].unicode() - 'A') * 100 + eco.mid(1, 2).toInt() : 0;
    };
    return std::abs(number(to) - number(from));
}

void OpeningLines::shortestChains(const QList<Step> &steps)
{
    const int count = int(m_positions.size());
    QList<QList<int>> outOf(count + 1); // index 0: the start, q + 1: position q
    for (int s = 0; s < steps.size(); ++s)
        outOf[steps[s].from + 1].append(s);
    m_from = QList<int>(count, Unlinked);
    m_step = QList<QList<Move>>(count);
    m_plies = QList<int>(count, 0);

    // Dijkstra from the start over (plies, more listed positions on the way, the nearer code of
    // the classification, earlier step). The code of a position names its usual move order: of
    // two equally short ways into 1.e4 c5 2.Nf3, the one from the Sicilian (B20) is taken, not
    // the one from 1.Nf3 c5 (A04), so that the usual order is the line games follow.
    using Label = std::tuple<int, int, int, int>; // plies, -hops, code distance, step
    QList<Label> best(count, Label {INT_MAX, 0, 0, INT_MAX});
    QList<bool> done(count, false);
    std::priority_queue<std::pair<Label, int>, std::vector<std::pair<Label, int>>, std::greater<>> queue;
    auto relax = [&](int from, const Label &base) {
        for (int s : outOf[from + 1]) {
            const Step &step = steps[s];
            const Label label {std::get<0>(base) + int(step.moves.size()), std::get<1>(base) - 1,
                codeDistance(from, step.to), s};
            if (label < best[step.to]) {
                best[step.to] = label;
                m_from[step.to] = from;
                m_step[step.to] = step.moves;
                m_plies[step.to] = std::get<0>(label);
                queue.push({label, step.to});
            }
        }
    };
    relax(Start, Label {0, 0, 0, 0});
    while (!queue.empty()) {
        const auto [label, p] = queue.top();
        queue.pop();
        if (done[p] || label != best[p])
            continue;
        done[p] = true;
        relax(p, label);
    }
}

QList<QList<Move>> OpeningLines::linesOfPositions() const
{
    // Lines in the order of their length, so that each step is ordered against the lines
    // already laid: of the orders of a step's moves, the one that follows those lines longest.
    // Where steps of different lines share their first moves, the lines then share one move
    // order, and games that follow it stay in the index to the end of each line.
    QList<int> order;
    for (int p = 0; p < m_positions.size(); ++p) {
        if (m_from[p] != Unlinked)
            order.append(p);
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_plies[a] < m_plies[b]; });
    QHash<int, QList<Move>> lineOf;
    QSet<quint64> laid; // the hashes of every beginning of a laid line
    for (const int p : std::as_const(order)) {
        QList<Move> line = m_from[p] == Start ? QList<Move>() : lineOf.value(m_from[p]);
        Board board = Board::p_standardBoard;
        quint64 hash = 0;
        for (const Move &move : std::as_const(line)) {
            board.doMove(move);
            hash = extendHash(hash, move);
        }
        const QList<Move> step = bestOrder(board, hash, m_step[p], laid);
        for (const Move &move : step) {
            hash = extendHash(hash, move);
            laid.insert(hash);
            line.append(move);
        }
        lineOf.insert(p, line);
    }
    QList<QList<Move>> result;
    for (int p = 0; p < m_positions.size(); ++p)
        result.append(lineOf.value(p));
    return result;
}

QList<QList<Move>> OpeningLines::lines() const
{
    const QList<QList<Move>> all = linesOfPositions();
    QList<QList<Move>> result;
    for (int p = 0; p < m_positions.size(); ++p) {
        if (m_from[p] != Unlinked)
            result.append(all[p]);
    }
    return result;
}

QByteArray OpeningLines::linesFile() const
{
    const QList<QList<Move>> all = linesOfPositions();
    QByteArray text = "epd\tline\n";
    for (int p = 0; p < m_positions.size(); ++p) {
        text += m_positions[p].epd.toUtf8() + '\t';
        for (int i = 0; i < all[p].size(); ++i)
            text += (i ? " " : "") + all[p][i].toAlgebraic().toLatin1();
        text += '\n';
    }
    return text;
}

bool OpeningLines::readLinesFile(const QString &path, QList<QList<Move>> *lines, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    lines->clear();
    file.readLine(); // the header row
    for (int number = 2; !file.atEnd(); ++number) {
        const QString row = QString::fromUtf8(file.readLine()).chopped(1);
        const qsizetype tab = row.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            *error = QStringLiteral("%1:%2: no EPD and line").arg(path).arg(number);
            return false;
        }
        Board board = Board::p_standardBoard;
        QList<Move> line;
        for (const QString &text : row.mid(tab + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const Move move = board.parseMove(text);
            if (!move.isLegal()) {
                *error = QStringLiteral("%1:%2: illegal move %3").arg(path).arg(number).arg(text);
                return false;
            }
            board.doMove(move);
            line.append(move);
        }
        if (!line.isEmpty())
            lines->append(line);
    }
    return true;
}

quint64 OpeningLines::extendHash(quint64 hash, const Move &move)
{
    return (hash ^ (move.getSmallMove() & 0x7FFF)) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
}

QList<Move> OpeningLines::bestOrder(const Board &from, quint64 hash, const QList<Move> &step, const QSet<quint64> &laid)
{
    // Every order of the step's moves that is legal move by move (a side's moves among
    // themselves; the sides still alternate), scored by how many of its beginnings are laid.
    QList<Move> best = step;
    int bestScore = 0;
    for (quint64 prefix = hash; const Move &move : step) {
        prefix = extendHash(prefix, move);
        bestScore += laid.contains(prefix) ? 1 : 0;
    }
    QList<Move> current;
    QList<bool> used(step.size(), false);
    const quint64 target = linkKey([&] {
        Board board = from;
        for (const Move &move : step)
            board.doMove(move);
        return board;
    }());
    std::function<void(const Board &, quint64, int)> extend = [&](const Board &board, quint64 prefix, int score) {
        if (current.size() == step.size()) {
            if (score > bestScore && linkKey(board) == target) {
                bestScore = score;
                best = current;
            }
            return;
        }
        MoveBuffer legal;
        board.generateLegalMoves(legal);
        for (int i = 0; i < step.size(); ++i) {
            if (used[i])
                continue;
            for (const Move &move : legal) {
                if (move.from() != step[i].from() || move.to() != step[i].to()
                    || (move.isPromotion() && move.promotedPiece() != step[i].promotedPiece()))
                    continue;
                const quint64 next = extendHash(prefix, move);
                used[i] = true;
                current.append(move);
                extend(board.after(move), next, score + (laid.contains(next) ? 1 : 0));
                current.removeLast();
                used[i] = false;
                break;
            }
        }
    };
    extend(from, hash, 0);
    return best;
}

QStringList OpeningLines::leftOut() const
{
    QStringList result;
    for (int p = 0; p < m_positions.size(); ++p) {
        if (m_from[p] == Unlinked) {
            const Listed &listed = m_positions[p];
            result.append(QStringLiteral("%1 %2 (%3)").arg(listed.eco, listed.name, listed.epd));
        }
    }
    return result;
}

int OpeningLines::linkedCount() const
{
    int linked = 0;
    for (int from : m_from)
        linked += from != Unlinked;
    return linked;
}
