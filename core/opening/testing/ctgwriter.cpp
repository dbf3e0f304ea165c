/*
 * Builds an opening book of three files in memory and writes them: the pages of position records,
 * an index from hash slots to page numbers, and a small file with the bounds of the slots.
 * Positions are gathered first, each under the key of its canonical board, and write() then
 * encodes them, spreads them over pages by hash and writes the files in turn. Board, moves and
 * hash must all use the same canonical coordinates, or a record would not match its slot. A
 * generator of repeatable random games fills a writer with many positions.
 */
#include "ctgwriter.h"

#include "ctgboard.h"
#include "ctgbook.h"
#include "ctgindex.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <random>

namespace {

// Most significant byte first; bits above the 24th are dropped.
void append24(QByteArray &bytes, quint32 value)
{
    bytes.append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void append32(QByteArray &bytes, quint32 value)
{
    // The upper three bytes go first, then the lowest: 0x01020304 becomes 01 02 03 04.
    append24(bytes, value >> 8);
    bytes.append(char(value));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The slot of the white piece on a square: its kind's first slot plus the number of pieces of its
// kind met before it in column order.
int slotOf(const Board &canonical, int square)
{
    // Both tables are indexed by piece type. The ranges do not overlap: type 4 has slots 6 and 7,
    // type 6 has slots 10 to 17. Slot 0 means none, for a square without a white piece or a piece
    // beyond its kind's count.
    static const int firstSlot[7] = {0, 1, 2, 4, 6, 8, 10};
    static const int slotCount[7] = {0, 1, 2, 2, 2, 2, 8};
    const Piece piece = canonical.pieceAt(square);
    if (!Pieces::isWhite(piece))
        return 0;
    const PieceType type = Pieces::pieceType(piece);
    int before = 0;
    for (const unsigned char s : CtgBoard::m_transposedBoard) {
        if (s == square)
            break;
        before += canonical.pieceAt(s) == piece;
    }
    return before < slotCount[type] ? firstSlot[type] + before : 0;
}

} // namespace

// Searches the book's decoding tables for the byte that moves this piece by this step, so that
// writing and reading share one definition. Returns -1 when no byte fits.
int CtgWriter::moveByte(const Board &canonical, Move move)
{
    const int slot = slotOf(canonical, move.from());
    if (slot == 0)
        return -1;
    // Steps are compared modulo 8, as the tables may hold them negative or wrapped: from file 6 to
    // file 3 is -3, which becomes 5, and so does a table entry of -3.
    const int fileStep = ((move.to() & 7) - (move.from() & 7)) & 7;
    const int rankStep = ((move.to() >> 3) - (move.from() >> 3)) & 7;
    for (int code = 0; code < 256; ++code) {
        if (CtgBook::m_movedPiece[code] == slot && (CtgBook::m_horizontalMove[code] & 7) == fileStep
            && (CtgBook::m_verticalMove[code] & 7) == rankStep)
            return code;
    }
    return -1;
}

// Adds a position in canonical form. For one already stored, the new moves are merged in and the
// statistics are replaced, not summed.
void CtgWriter::addPosition(
    const Board &board, const QList<Move> &moves, const CtgWriter::Statistics &statistics, const QList<quint8> &annotations)
{
    const Board canonical = CtgBook::normalizedBoard(board);
    const CtgBook::FlipBoard mode = CtgBook::transposeMethod(board);
    QByteArray pairs;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        // The moves must be mirrored in the same way as the board, or their start squares would
        // miss the pieces on it.
        const Move stored(CtgBook::oppositeSquare(mode, moves.at(i).from()), CtgBook::oppositeSquare(mode, moves.at(i).to()));
        const int code = moveByte(canonical, stored);
        if (code < 0)
            continue;
        pairs.append(char(code)).append(char(i < annotations.size() ? annotations.at(i) : 0));
    }
    const auto found = m_entryOf.constFind(canonical.getKey());
    if (found == m_entryOf.constEnd()) {
        addRecord(canonical, pairs, statistics);
        return;
    }
    Entry &entry = m_order[*found];
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        bool known = false;
        for (qsizetype j = 0; j + 1 < entry.movePairs.size(); j += 2)
            known = known || entry.movePairs.at(j) == pairs.at(i);
        // A move already known keeps its first annotation. The limit of 127 pairs comes from the
        // record's size byte, which holds 1 + 254 = 255 at most.
        if (!known && entry.movePairs.size() < 2 * 127)
            entry.movePairs.append(pairs.mid(i, 2));
    }
    entry.statistics = statistics;
}

// Takes the board and pairs as they are: the board must be canonical and its key not yet stored,
// since nothing is merged here.
void CtgWriter::addRecord(const Board &canonical, const QByteArray &movePairs, const CtgWriter::Statistics &statistics)
{
    m_entryOf.insert(canonical.getKey(), int(m_order.size()));
    m_order.append({canonical, movePairs.left(2 * 127), statistics});
}

QByteArray CtgWriter::record(const Board &canonical, const QByteArray &movePairs, const CtgWriter::Statistics &statistics)
{
    QByteArray bytes = CtgBoard(canonical).encoded();
    // The size byte counts itself: three moves give 1 + 6 = 7, no moves give 1. After the pairs
    // come 33 bytes of fixed length.
    bytes.append(char(1 + movePairs.size()));
    bytes.append(movePairs);
    append24(bytes, 0);
    append24(bytes, statistics.wins);
    append24(bytes, statistics.losses);
    append24(bytes, statistics.draws);
    append32(bytes, 0);
    append24(bytes, statistics.ratedGames);
    append32(bytes, statistics.ratingSum);
    append24(bytes, statistics.opponentRatedGames);
    append32(bytes, statistics.opponentRatingSum);
    static const unsigned char recommendationBits[3] = {0, 0x40, 0x80};
    // Values outside 0 to 2 are clamped to keep the table lookup in range.
    bytes.append(char(recommendationBits[qBound(0, statistics.recommendation, 2)]));
    bytes.append(2, '\0');
    return bytes;
}

QByteArray CtgWriter::page(const QList<QByteArray> &records)
{
    QByteArray bytes;
    // The record count takes two bytes, high byte first, and two zero bytes complete the four that
    // place() reserves. Keeping within PageSize is the caller's task; only shorter pages are
    // padded.
    bytes.append(char(records.size() >> 8)).append(char(records.size()));
    bytes.append(2, '\0');
    for (const QByteArray &record : records)
        bytes.append(record);
    if (bytes.size() < PageSize)
        bytes.append(PageSize - bytes.size(), '\0');
    return bytes;
}

bool CtgWriter::writeBook(const QString &ctgPath, quint32 games, const QList<QByteArray> &pages)
{
    // A header of one page's size comes first, so page n of the index starts at PageSize * (n +
    // 1).
    QByteArray bytes(PageSize, '\0');
    qToBigEndian<quint32>(games, bytes.data() + 28);
    for (const QByteArray &page : pages)
        bytes.append(page);
    return writeFile(ctgPath, bytes);
}

bool CtgWriter::writeIndex(const QString &ctoPath, const QList<qint32> &pageSlots, std::optional<qint32> announced)
{
    QByteArray bytes(16, '\0');
    // The announced count can differ from the number of slots written; without one, the two agree.
    qToBigEndian<qint32>(announced.value_or(qint32(pageSlots.size())), bytes.data() + 4);
    // An empty slot, -1, is written as four bytes of 0xFF.
    for (const qint32 slot : pageSlots)
        append32(bytes, quint32(slot));
    return writeFile(ctoPath, bytes);
}

bool CtgWriter::writeBounds(const QString &ctbPath, quint32 lower, quint32 upper)
{
    QByteArray bytes(12, '\0');
    qToBigEndian<quint32>(lower, bytes.data() + 4);
    qToBigEndian<quint32>(upper, bytes.data() + 8);
    return writeFile(ctbPath, bytes);
}

QString CtgWriter::companion(const QString &ctgPath, const QString &extension)
{
    const QFileInfo info(ctgPath);
    // Only the last suffix is replaced: "a.b.ctg" leads to "a.b.cto".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + extension;
}

// Places the records whose hash ends in the given bits under the mask, a run of low ones. They
// become one page, or the mask grows by a bit and each half is placed in turn. The members are
// indices shared by the records and hashes.
bool CtgWriter::place(quint32 mask, quint32 bits, const QList<int> &members, const QList<QByteArray> &records,
    const QList<quint32> &hashes, QList<qint32> &pageSlots, QList<QByteArray> &pages) const
{
    if (members.isEmpty())
        return true;
    qsizetype size = 4;
    for (const int member : members)
        size += records.at(member).size();
    if (mask >= m_minimumMask && size <= PageSize) {
        // The slots of one mask follow those of the shorter masks: mask 0 has slot 0, mask 1 slots
        // 1 and 2, mask 3 slots 3 to 6. A hash ending in binary 10 gets slot 3 + 2 = 5 at mask 3.
        // Skipped slots are filled with -1.
        const quint32 slot = mask + bits;
        if (pageSlots.size() <= qsizetype(slot))
            pageSlots.resize(slot + 1, -1);
        pageSlots[slot] = qint32(pages.size());
        QList<QByteArray> content;
        for (const int member : members)
            content.append(records.at(member));
        pages.append(page(content));
        return true;
    }
    // Records with equal hashes never separate, so the splitting needs an end. At this mask the
    // largest slot is 0x7FFFFFFE, which still fits a signed 32-bit number.
    if (mask >= 0x3FFFFFFF)
        return false;
    // Too many for one page: the slot stays empty and the next hash bit splits the bucket.
    QList<int> low, high;
    for (const int member : members)
        (hashes.at(member) & (mask + 1) ? high : low).append(member);
    return place(2 * mask + 1, bits, low, records, hashes, pageSlots, pages)
        && place(2 * mask + 1, bits | (mask + 1), high, records, hashes, pageSlots, pages);
}

bool CtgWriter::write(const QString &ctgPath) const
{
    QList<QByteArray> records;
    QList<quint32> hashes;
    QList<int> members;
    for (const Entry &entry : m_order) {
        members.append(int(records.size()));
        records.append(record(entry.canonical, entry.movePairs, entry.statistics));
        hashes.append(CtgIndex::hash(entry.canonical));
    }
    QList<qint32> pageSlots;
    QList<QByteArray> pages;
    // Nothing is written until every record has found a page. The files follow in order, and a
    // failure stops the later ones but leaves those already written.
    if (!place(0, 0, members, records, hashes, pageSlots, pages))
        return false;
    return writeBook(ctgPath, m_games, pages) && writeIndex(companion(ctgPath, QStringLiteral("cto")), pageSlots)
        && writeBounds(companion(ctgPath, QStringLiteral("ctb")), 0, quint32(pageSlots.size()));
}

// Plays games from the start position until enough different canonical positions are reached, then
// adds them with random statistics. The same seed gives the same book, which also depends on the
// order of the random() calls. Returns each position as first reached, perhaps as the colour
// mirror of its record.
QList<Board> addRandomGames(CtgWriter &writer, int positions, unsigned seed)
{
    std::mt19937 random(seed);
    QList<Board> reached;
    // By canonical position: its board and its moves, in canonical coordinates, since a position
    // and its colour mirror share one record.
    QHash<quint64, int> indexOf;
    QList<Board> canonicalBoards;
    QList<QList<Move>> canonicalMoves;
    auto reach = [&](const Board &board) {
        const Board canonical = CtgBook::normalizedBoard(board);
        const auto found = indexOf.constFind(canonical.getKey());
        if (found != indexOf.constEnd())
            return *found;
        const int index = int(canonicalBoards.size());
        indexOf.insert(canonical.getKey(), index);
        canonicalBoards.append(canonical);
        canonicalMoves.append(QList<Move>());
        reached.append(board);
        return index;
    };
    reach(Board::p_standardBoard);
    while (reached.size() < positions) {
        Board board = Board::p_standardBoard;
        // Each position ranks its moves in a fixed order of its own and the games prefer the
        // first ones, as players prefer main lines: the tree branches at every depth.
        for (int ply = 0; ply < 60 && reached.size() < positions; ++ply) {
            MoveBuffer legal;
            board.generateLegalMoves(legal);
            if (legal.count == 0)
                break;
            const quint64 key = board.getKey();
            // Multiplying by an odd number loses no bits, so different move values get different
            // ranks and the order does not depend on the move generator.
            auto rank = [key](const Move &m) { return (key ^ m.getMove()) * 0x9E3779B97F4A7C15ull; };
            std::sort(legal.moves, legal.moves + legal.count,
                [&rank](const Move &a, const Move &b) { return rank(a) < rank(b); });
            int choice = 0;
            // The first move is taken in 55 of 100 cases, the second in about 25, the third in
            // about 11.
            while (choice + 1 < legal.count && random() % 100 < 45)
                ++choice;
            const Move move = legal.moves[choice];
            const CtgBook::FlipBoard mode = CtgBook::transposeMethod(board);
            const Move stored(CtgBook::oppositeSquare(mode, move.from()), CtgBook::oppositeSquare(mode, move.to()));
            // This reference holds only until the next reach(), which may append to the list and
            // move its items; the move is therefore stored before the board advances.
            QList<Move> &moves = canonicalMoves[reach(board)];
            if (!moves.contains(stored))
                moves.append(stored);
            board.doMove(move);
            reach(board);
        }
    }
    for (qsizetype i = 0; i < canonicalBoards.size(); ++i) {
        QByteArray pairs;
        for (const Move &move : std::as_const(canonicalMoves.at(i))) {
            // Board and moves are already canonical here, so they are encoded without another
            // mirroring.
            const int code = CtgWriter::moveByte(canonicalBoards.at(i), move);
            if (code >= 0 && pairs.size() < 2 * 127)
                pairs.append(char(code)).append('\0');
        }
        CtgWriter::Statistics statistics;
        statistics.wins = 1 + random() % 50;
        statistics.losses = random() % 50;
        statistics.draws = random() % 50;
        // Rated games never exceed the wins, nor the opponent's the losses; each sum is the count
        // times an average of 2000 to 2599.
        statistics.ratedGames = random() % (statistics.wins + 1);
        statistics.ratingSum = statistics.ratedGames * (2000 + random() % 600);
        statistics.opponentRatedGames = random() % (statistics.losses + 1);
        statistics.opponentRatingSum = statistics.opponentRatedGames * (2000 + random() % 600);
        statistics.recommendation = random() % 8 == 0 ? 2 : 0;
        writer.addRecord(canonicalBoards.at(i), pairs, statistics);
    }
    writer.setGameCount(quint32(positions) * 3);
    return reached;
}
