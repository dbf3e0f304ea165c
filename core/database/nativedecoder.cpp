#include "nativedecoder.h"

#include <boardstored.h>
#include <game.h>
#include <log.h>
#include <services.h>
#include <signaturebuilder.h>

#include <QVarLengthArray>

#include <libdeflate.h>

#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <memory>

#include <vector>

using NativeRecord::Reader;

namespace {

void warnOfRecord(const QString &text)
{
    Services::log()->warning(LogArea::Database, text);
}

// Counts the entries of one section that name a node the game lacks, and reports them
// once at the section's end.
class DroppedEntries
{
public:
    explicit DroppedEntries(char section)
        : m_section(section)
    { }
    ~DroppedEntries()
    {
        if (m_count > 0)
            warnOfRecord(QStringLiteral("dropped %1 entries of annotation type %2 naming nodes the game lacks")
                     .arg(m_count)
                     .arg(QLatin1Char(m_section)));
    }
    void add() { ++m_count; }

private:
    char m_section;
    int m_count = 0;
};

bool isNode(const Game &game, quint16 node)
{
    return node < game.nodeCount();
}

void reportCutShort(const Reader &reader, char section)
{
    if (reader.isCutShort())
        warnOfRecord(QStringLiteral("annotation type %1 is cut short").arg(QLatin1Char(section)));
}

// Marks in `branches` the nodes the leading "V" section of a raw annotation record branches
// from (one flag per node, at least the main line's nodes 0 to `plies`); returns the number
// of moves it holds.
qsizetype markBranches(QByteArrayView raw, qsizetype plies, std::vector<quint8> &branches)
{
    branches.assign(std::size_t(plies + 1), 0);
    Reader reader(raw.data(), raw.size());
    reader.skip(1);
    qsizetype moves = 0;
    while (!reader.atEnd()) {
        const quint16 branch = quint16(reader.int16());
        if (branch == quint16(NativeRecord::EndOfSection))
            break;
        if (branch < Game::MaxNodes) {
            if (branch >= branches.size())
                branches.resize(std::size_t(branch) + 1, 0);
            branches[branch] = 1;
        }
        while (!reader.atEnd() && reader.int32() != 0)
            ++moves;
    }
    return moves;
}

} // namespace

// The positions after the main-line plies that variations branch from, kept while the main
// line is played: nodes rising, each with its board.
struct NativeBranchBoards
{
    std::vector<quint16> nodes;
    std::vector<Board> boards;
    // The main line's last node: the main line is nodes 0 to `end`.
    quint16 end = 0;
    // The nodes the variations branch from, flagged (what the record names, read ahead).
    const std::vector<quint8> *branches = nullptr;

    void clear()
    {
        nodes.clear();
        boards.clear();
        end = 0;
    }
    void add(quint16 node, const Board &board)
    {
        nodes.push_back(node);
        boards.push_back(board);
    }
    const Board *find(quint16 node) const
    {
        const auto it = std::lower_bound(nodes.cbegin(), nodes.cend(), node);
        return it != nodes.cend() && *it == node ? &boards[std::size_t(it - nodes.cbegin())] : nullptr;
    }
};

namespace {

// Plays the stored main line into `node` 1 to `plies` (made here, in room made for them) and
// returns the plies played: fewer when a stored move is refused. With `Sign`, the line's
// signature is built as it is played, into `signature`. One copy per case, so the loop asks
// neither whether a signature is built nor whether boards are kept; out of line, where the
// loop's values stay in registers.
template<bool Sign, bool Keep>
[[gnu::noinline]] qsizetype playMainLine(Board &board, Game::MoveNode *node, const uchar *stored,
    qsizetype plies, GameSignature *signature, NativeBranchBoards &kept, const quint8 *branches)
{
    // Made only where a signature is asked for: a builder holds a batch of positions.
    using Builder = std::conditional_t<Sign, SignatureBuilder, const Board &>;
    Builder builder(board);
    qsizetype ply = 0;
    // Plays the next ply for `us`, whose turn it is; false when the position refuses it.
    // Inline (GCC takes the attribute on a lambda only in this form), so that the loop's
    // values stay in registers.
    auto play = [&](auto us) __attribute__((always_inline)) {
        // The decoder's positions are never looked up by key: it is not kept up to date.
        const Move move = board.template playStoredBy<decltype(us)::value, false>(
            Move::decode(qFromBigEndian<quint16>(stored + 2 * ply)));
        if (move.moveIsZero())
            return false;
        node[ply].next = quint16(ply + 1);
        new (node + ply + 1) Game::MoveNode(move, quint16(ply));
        if constexpr (Sign)
            builder.add(board, move);
        if constexpr (Keep) {
            if (branches[ply + 1])
                kept.add(quint16(ply + 1), board);
        }
        ++ply;
        return true;
    };
    // Every move played passes the turn, so the plies go in pairs, each played for its side:
    // the side to move is never asked inside the loop.
    constexpr std::integral_constant<Color, White> white {};
    constexpr std::integral_constant<Color, Black> black {};
    if (board.sideToMove() == White || (ply < plies && play(black))) {
        while (ply < plies && play(white) && ply < plies && play(black)) { }
    }
    if constexpr (Sign)
        *signature = builder.signature();
    return ply;
}

} // namespace

void NativeDecoder::decodeGame(
    Game &game, const QByteArray &mainline, const QByteArray &annotations, GameSignature *signature)
{
    const Board start = game.startingPosition();
    Board board = start;
    game.m_currentNode = 0;
    game.m_depth = 0;

    // The tree holds MaxNodes nodes, the start included.
    qsizetype plies = mainline.size() / 2;
    if (plies >= Game::MaxNodes) {
        warnOfRecord(QStringLiteral("main line of %1 plies ends at the limit of %2")
                 .arg(plies)
                 .arg(Game::MaxNodes - 1));
        plies = Game::MaxNodes - 1;
    }
    // The positions variations branch from on the main line, for the record that starts
    // with variations, as the encoder writes them: kept as the main line is played.
    const QByteArrayView raw = keptRawAnnotations(annotations);
    const bool keep = !raw.isEmpty() && raw.at(0) == NativeRecord::Variations;
    thread_local NativeBranchBoards kept;
    thread_local std::vector<quint8> branches;
    kept.clear();
    kept.branches = &branches;
    const qsizetype variationMoves = keep ? markBranches(raw, plies, branches) : 0;
    if (keep && branches[0])
        kept.add(0, board);
    // Room for the whole main line at once, and for the variations' moves after it. The
    // main line's nodes are made in place as its moves are played, and the game's list takes
    // those played: none is made first only to be overwritten.
    QArrayDataPointer<Game::MoveNode> room(
        QTypedArrayData<Game::MoveNode>::allocate(qMin<qsizetype>(plies + 1 + variationMoves, Game::MaxNodes)));
    Q_CHECK_PTR(room.data());
    Game::MoveNode *node = room.data();
    new (node) Game::MoveNode();
    const uchar *stored = reinterpret_cast<const uchar *>(mainline.constData());
    const quint8 *flags = keep ? branches.data() : nullptr;
    // The signature is built while the main line is played here, not by a second replay.
    const qsizetype ply = signature
        ? (keep ? playMainLine<true, true>(board, node, stored, plies, signature, kept, flags)
                : playMainLine<true, false>(board, node, stored, plies, signature, kept, flags))
        : (keep ? playMainLine<false, true>(board, node, stored, plies, signature, kept, flags)
                : playMainLine<false, false>(board, node, stored, plies, signature, kept, flags));
    if (ply < plies) {
        warnOfRecord(QStringLiteral("stored move %1 of ply %2 is not legal: the main line ends there")
                 .arg(Move::decode(qFromBigEndian<quint16>(stored + 2 * ply)).toAlgebraic())
                 .arg(ply + 1));
    }
    room.size = ply + 1;
    room.setFlag(QArrayData::CapacityReserved);
    game.m_moves = QList<Game::MoveNode>(std::move(room));
    game.m_plyCount = int(ply);
    game.m_currentBoard = start;
    kept.end = quint16(ply);

    game.m_variations.clear();
    game.m_precomments.clear();
    game.m_comments.clear();
    game.m_nags.clear();
    if (!annotations.isEmpty()) {
        readAnnotations(game, raw, keep ? &kept : nullptr);
        game.setModified(false);
    }
    if (signature)
        *signature = completeSignature(*signature, game);
}

namespace {

// Room beyond a compressed record's claimed size lets libdeflate's fast loop run to the
// record's end; a stream that fills more than the claim is refused.
constexpr qsizetype InflateSlack = 320;

bool isCompressed(const QByteArray &stored)
{
    return !stored.isEmpty() && stored.at(0) == NativeRecord::Compressed;
}

// The size a compressed record claims, checked before anything is allocated for it (a
// crafted record could claim gigabytes); -1, with a warning, when it cannot be used.
qsizetype claimedSize(const QByteArray &stored)
{
    if (stored.size() < 5) {
        warnOfRecord(QStringLiteral("compressed annotations are cut short"));
        return -1;
    }
    const quint32 claimed = qFromBigEndian<quint32>(stored.constData() + 1);
    if (claimed > quint32(NativeDecoder::MaxAnnotationSize)) {
        warnOfRecord(QStringLiteral("compressed annotations claim %1 bytes: not decoded").arg(claimed));
        return -1;
    }
    return qsizetype(claimed);
}

// Inflates the compressed form (qCompress's: the raw size, then a zlib stream) into `out`,
// which has room for the claimed size and the slack; false, with a warning, unless it
// fills exactly the claimed size.
bool inflateInto(const QByteArray &stored, qsizetype claimed, char *out)
{
    // One decompressor per thread: making one costs more than a record's decompression.
    thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)>
        decompressor(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    std::size_t size = 0;
    if (!decompressor
        || libdeflate_zlib_decompress(decompressor.get(), stored.constData() + 5,
               std::size_t(stored.size() - 5), out, std::size_t(claimed + InflateSlack), &size)
            != LIBDEFLATE_SUCCESS
        || size != std::size_t(claimed)) {
        warnOfRecord(QStringLiteral("compressed annotations cannot be decompressed"));
        return false;
    }
    return true;
}

} // namespace

QByteArray NativeDecoder::rawAnnotations(const QByteArray &stored)
{
    if (!isCompressed(stored))
        return stored;
    const qsizetype claimed = claimedSize(stored);
    if (claimed < 0)
        return {};
    QByteArray raw(claimed + InflateSlack, Qt::Uninitialized);
    if (!inflateInto(stored, claimed, raw.data()))
        return {};
    raw.truncate(claimed);
    return raw;
}

QByteArrayView NativeDecoder::keptRawAnnotations(const QByteArray &stored)
{
    if (!isCompressed(stored))
        return stored;
    const qsizetype claimed = claimedSize(stored);
    if (claimed < 0)
        return {};
    // Kept from record to record, so that a record is inflated without an allocation; a
    // buffer grown past what ordinary records need is given back after the next record.
    // The record starts on a cache line: the checksum of what is inflated then runs
    // vectorised from its first byte, wherever the heap put the buffer.
    thread_local std::vector<char> buffer;
    constexpr std::size_t ordinary = 1024 * 1024;
    constexpr std::size_t line = 64;
    if (buffer.size() > ordinary)
        std::vector<char>().swap(buffer);
    if (buffer.size() < std::size_t(claimed + InflateSlack) + line)
        buffer.resize(std::size_t(claimed + InflateSlack) + line);
    char *const out = buffer.data() + (-reinterpret_cast<std::uintptr_t>(buffer.data()) & (line - 1));
    if (!inflateInto(stored, claimed, out))
        return {};
    return QByteArrayView(out, claimed);
}

void NativeDecoder::decodeAnnotations(Game &game, const QByteArray &raw)
{
    readAnnotations(game, raw, nullptr);
}

void NativeDecoder::readAnnotations(Game &game, QByteArrayView raw, const NativeBranchBoards *mainline)
{
    Reader reader(raw.data(), raw.size());
    while (!reader.atEnd()) {
        const char section = char(reader.int8());
        switch (section) {
        case NativeRecord::Variations:
            readVariations(game, reader, mainline);
            break;
        case NativeRecord::Precomments:
            decodePrecomments(game, reader);
            break;
        case NativeRecord::Comments:
            decodeComments(game, reader);
            break;
        case NativeRecord::Nags:
            decodeNags(game, reader);
            break;
        case NativeRecord::StandardTags:
            decodeStandardTags(game, reader);
            break;
        case NativeRecord::ExtraTags:
            decodeExtraTags(game, reader);
            break;
        default:
            warnOfRecord(QStringLiteral("cannot decode unknown annotation type %1 (%2 bytes to read)")
                     .arg(QLatin1Char(section))
                     .arg(qMin<qsizetype>(reader.remaining(), 1000000)));
            return;
        }
        reportCutShort(reader, section);
    }
}

namespace {

// The positions at the branching nodes of one "V" section. Those on the main line (nodes
// 1 to n as the decoder lays them out) are the positions the decoder kept while it played
// the main line, or, without them, are reached by walking the main line forward once
// (branching nodes come in rising order); a branch inside a variation takes the position
// kept for the variation node appended here (each one, or with the decoder's flags only
// those a variation branches from); any other node is replayed from the start.
class BranchPositions
{
public:
    BranchPositions(
        const QList<Game::MoveNode> &nodes, const Board &start, const NativeBranchBoards *mainline)
        : m_nodes(nodes)
        , m_start(start)
        , m_cursor(start)
        , m_mainline(mainline)
        , m_branches(mainline ? mainline->branches : nullptr)
        , m_firstAppended(quint16(nodes.size()))
    {
        if (mainline) {
            m_mainlineEnd = mainline->end;
            return;
        }
        // The decoder's layout: node i follows node i - 1 on the main line.
        quint16 node = 0;
        while (nodes.at(node).next == node + 1)
            ++node;
        m_mainlineEnd = nodes.at(node).next == Game::NoNode ? node : 0;
    }

    const Board &at(quint16 node)
    {
        if (m_mainline && node <= m_mainlineEnd) {
            if (const Board *kept = m_mainline->find(node))
                return *kept;
        }
        if (node >= m_cursorNode && node <= m_mainlineEnd) {
            for (; m_cursorNode < node; ++m_cursorNode)
                m_cursor.doMove(m_nodes.at(m_cursorNode + 1).move);
            return m_cursor;
        }
        if (node >= m_firstAppended) {
            if (!m_branches) {
                const std::size_t appended = std::size_t(node - m_firstAppended);
                if (appended < m_kept.size())
                    return m_kept[appended];
            } else {
                const auto it = std::lower_bound(m_keptNodes.cbegin(), m_keptNodes.cend(), node);
                if (it != m_keptNodes.cend() && *it == node)
                    return m_kept[std::size_t(it - m_keptNodes.cbegin())];
            }
        }
        m_replayed = replayed(node);
        return m_replayed;
    }
    // The position after the move of a node just appended.
    void keep(quint16 node, const Board &board)
    {
        if (!m_branches) {
            if (std::size_t(node - m_firstAppended) == m_kept.size())
                m_kept.push_back(board);
        } else if (node < m_branches->size() && (*m_branches)[node]) {
            m_keptNodes.push_back(node);
            m_kept.push_back(board);
        }
    }

private:
    Board replayed(quint16 node) const
    {
        QVarLengthArray<Move, 256> path;
        for (; node != 0 && node != Game::NoNode; node = m_nodes.at(node).previous)
            path.append(m_nodes.at(node).move);
        Board board = m_start;
        for (auto it = path.crbegin(); it != path.crend(); ++it)
            board.doMove(*it);
        return board;
    }

    const QList<Game::MoveNode> &m_nodes;
    const Board m_start;
    Board m_cursor;
    Board m_replayed;
    // The positions the decoder kept on the main line, if any, and the nodes it flagged.
    const NativeBranchBoards *m_mainline;
    const std::vector<quint8> *m_branches;
    quint16 m_cursorNode = 0;
    quint16 m_mainlineEnd = 0;
    const qsizetype m_firstAppended;
    // One set of buffers per thread, kept from game to game: their room is made once. The
    // positions kept after appended nodes: every one in turn, or with flags, those flagged
    // (their nodes rising in m_keptNodes).
    struct Kept
    {
        std::vector<Board> boards;
        std::vector<quint16> nodes;
    };
    Kept &m_buffers = keptBuffers();
    std::vector<Board> &m_kept = m_buffers.boards;
    std::vector<quint16> &m_keptNodes = m_buffers.nodes;

    static Kept &keptBuffers()
    {
        thread_local Kept buffers;
        buffers.boards.clear();
        buffers.nodes.clear();
        return buffers;
    }
};

// Reads the entries of a "P" or "C" section into texts that already hold some, one by one.
void decodeMoreTexts(Game &game, NodeTexts &texts, Reader &reader, DroppedEntries &dropped)
{
    QByteArray utf8;
    while (!reader.atEnd()) {
        const quint16 node = quint16(reader.int16());
        if (node == quint16(NativeRecord::EndOfSection))
            return;
        reader.utf8String(utf8);
        if (reader.isCutShort())
            return;
        if (isNode(game, node)) {
            if (texts.contains(node))
                texts.set(node, utf8);
            else
                texts.append(node, utf8, false);
            game.setModified(true);
        } else {
            dropped.add();
        }
    }
}

// Texts as read, in a list kept from record to record: its room only grows, so that adding
// a text is a store.
class TextList
{
public:
    void clear() { m_count = 0; }
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    const NodeTexts::Entry &back() const { return m_texts[m_count - 1]; }
    NodeTexts::Entry *begin() { return m_texts.data(); }
    NodeTexts::Entry *end() { return m_texts.data() + m_count; }
    const NodeTexts::Entry *cbegin() const { return m_texts.data(); }
    const NodeTexts::Entry *cend() const { return m_texts.data() + m_count; }
    void push_back(const NodeTexts::Entry &text)
    {
        if (m_count == m_texts.size())
            m_texts.resize(2 * m_count + 16);
        m_texts[m_count++] = text;
    }
    // Room for `count` texts, for a merge written in place.
    NodeTexts::Entry *reserve(std::size_t count)
    {
        if (count > m_texts.size())
            m_texts.resize(count);
        return m_texts.data();
    }

private:
    std::vector<NodeTexts::Entry> m_texts;
    std::size_t m_count = 0;
};

// Merges texts of rising nodes, `first` with a node at most once, `later` (read after the
// texts of `first` it shares nodes with) in stable node order, with the outcome of adding
// them one by one: a node's first text is kept, a later one replaces it or, when empty,
// removes it. Returns the end of what was written.
NodeTexts::Entry *mergeTexts(const NodeTexts::Entry *a, const NodeTexts::Entry *aEnd,
    const NodeTexts::Entry *b, const NodeTexts::Entry *bEnd, NodeTexts::Entry *out)
{
    while (a != aEnd && b != bEnd) {
        if (a->node < b->node) {
            *out++ = *a++;
            continue;
        }
        const quint16 node = b->node;
        const NodeTexts::Entry *kept = a->node == node ? a++ : b++;
        for (; b != bEnd && b->node == node; ++b)
            kept = !kept || b->length > 0 ? b : nullptr;
        if (kept)
            *out++ = *kept;
    }
    out = std::copy(a, aEnd, out);
    while (b != bEnd) {
        const quint16 node = b->node;
        const NodeTexts::Entry *kept = b++;
        for (; b != bEnd && b->node == node; ++b)
            kept = !kept || b->length > 0 ? b : nullptr;
        if (kept)
            *out++ = *kept;
    }
    return out;
}

// Reads the entries of a "P" or "C" section into the game's texts, with the outcome of
// adding them one by one (the first text of a node is added, a later one replaces it, or
// removes it when empty). Texts come in the order of the tree: the main line's nodes rise,
// interrupted by the comments of its variations, whose nodes rise too. The texts are
// gathered in one block in two runs of rising nodes, merged into node order once; from the
// first text that fits neither run on, the rest are put in node order apart and merged last.
void decodeTexts(Game &game, NodeTexts &texts, Reader &reader, char section)
{
    DroppedEntries dropped(section);
    if (!texts.isEmpty()) {
        decodeMoreTexts(game, texts, reader, dropped);
        return;
    }
    struct Buffers
    {
        std::vector<char> bytes;
        TextList runs[2];
        TextList rest;
        TextList merged[2];
    };
    thread_local Buffers buffers;
    TextList *runs = buffers.runs;
    TextList &rest = buffers.rest;
    runs[0].clear();
    runs[1].clear();
    rest.clear();
    const qsizetype nodeCount = game.nodeCount();
    std::size_t used = 0;
    while (!reader.atEnd()) {
        const quint16 node = quint16(reader.int16());
        if (node == quint16(NativeRecord::EndOfSection))
            break;
        const std::size_t offset = used;
        reader.appendUtf8String(buffers.bytes, used);
        if (reader.isCutShort()) {
            used = offset;
            break;
        }
        if (node >= nodeCount) {
            used = offset;
            dropped.add();
            continue;
        }
        const NodeTexts::Entry text {node, qsizetype(offset), qsizetype(used - offset)};
        if (!rest.empty())
            rest.push_back(text);
        else if (runs[0].empty() || runs[0].back().node < node)
            runs[0].push_back(text);
        else if (runs[1].empty() || runs[1].back().node < node)
            runs[1].push_back(text);
        else
            rest.push_back(text);
    }
    if (runs[0].empty())
        return;
    game.setModified(true);
    const QByteArrayView bytes(buffers.bytes.data(), qsizetype(used));
    if (runs[1].empty()) {
        texts.assign(bytes, runs[0].cbegin(), qsizetype(runs[0].size()));
        return;
    }
    const std::size_t count = runs[0].size() + runs[1].size() + rest.size();
    NodeTexts::Entry *merged = buffers.merged[0].reserve(count);
    NodeTexts::Entry *end = mergeTexts(runs[0].cbegin(), runs[0].cend(), runs[1].cbegin(), runs[1].cend(), merged);
    if (!rest.empty()) {
        auto before = [](const NodeTexts::Entry &a, const NodeTexts::Entry &b) { return a.node < b.node; };
        std::stable_sort(rest.begin(), rest.end(), before);
        NodeTexts::Entry *all = buffers.merged[1].reserve(count);
        end = mergeTexts(merged, end, rest.cbegin(), rest.cend(), all);
        merged = all;
    }
    if (end != merged)
        texts.assign(bytes, merged, end - merged);
}

} // namespace

namespace {

// A variation read: the node it branches from and its first node.
struct Branch
{
    quint16 node;
    quint16 first;
};

// Adds the variations read, in the order read, to the game's lists of variations. Into an
// empty map (the decoder's case) the lists of all nodes are appended at once and each is
// made whole in place.
void addVariations(NodeMap<QList<quint16>> &variations, std::vector<Branch> &read)
{
    if (!variations.isEmpty()) {
        for (const Branch &branch : read)
            variations[branch.node].append(branch.first);
        return;
    }
    auto before = [](const Branch &a, const Branch &b) { return a.node < b.node; };
    if (!std::is_sorted(read.cbegin(), read.cend(), before))
        std::stable_sort(read.begin(), read.end(), before);
    qsizetype nodes = 0;
    for (std::size_t i = 0; i < read.size(); ++i)
        nodes += i == 0 || read[i].node != read[i - 1].node ? 1 : 0;
    NodeMap<QList<quint16>>::Entry *lists = variations.appendEntries(nodes);
    for (std::size_t i = 0; i < read.size(); ++lists) {
        const quint16 node = read[i].node;
        std::size_t end = i;
        while (end < read.size() && read[end].node == node)
            ++end;
        lists->node = node;
        lists->value.reserve(qsizetype(end - i));
        for (; i < end; ++i)
            lists->value.append(read[i].first);
    }
}

} // namespace

void NativeDecoder::readVariations(Game &game, Reader &reader, const NativeBranchBoards *mainline)
{
    DroppedEntries dropped(NativeRecord::Variations);
    QList<Game::MoveNode> &nodes = game.m_moves;
    BranchPositions positions(nodes, game.startingPosition(), mainline);
    // Kept from record to record: clearing it frees nothing.
    thread_local std::vector<Branch> read;
    read.clear();
    // A variation's stored moves up to its terminating zero (or the record's end).
    auto nextMove = [&reader] { return reader.atEnd() ? 0u : quint32(reader.int32()); };
    auto skipMoves = [&nextMove] {
        while (nextMove() != 0) { }
    };
    bool full = false;
    while (!full && !reader.atEnd()) {
        const quint16 branch = quint16(reader.int16());
        if (branch == quint16(NativeRecord::EndOfSection))
            break;
        // The moves are played as they are read; an empty variation names no node.
        quint32 value = nextMove();
        if (value == 0)
            continue;
        if (!isNode(game, branch)) {
            dropped.add();
            skipMoves();
            continue;
        }
        Board board = positions.at(branch);
        quint16 previous = branch;
        for (; value != 0; value = nextMove()) {
            if (nodes.size() >= Game::MaxNodes) {
                warnOfRecord(QStringLiteral("variations end at the limit of %1 nodes").arg(Game::MaxNodes));
                full = true;
                skipMoves();
                break;
            }
            const Move move = board.playStoredUnkeyed(Move(value));
            if (move.moveIsZero()) {
                warnOfRecord(QStringLiteral("stored move %1 of a variation is not legal: the variation ends there")
                         .arg(Move(value).toAlgebraic()));
                skipMoves();
                break;
            }
            const quint16 node = quint16(nodes.size());
            nodes.emplaceBack(move, previous);
            if (previous == branch)
                read.push_back({branch, node});
            else
                nodes[previous].next = node;
            positions.keep(node, board);
            previous = node;
        }
        if (!full)
            game.setModified(true);
    }
    addVariations(game.m_variations, read);
}

void NativeDecoder::decodePrecomments(Game &game, Reader &reader)
{
    decodeTexts(game, game.m_precomments, reader, NativeRecord::Precomments);
}

void NativeDecoder::decodeComments(Game &game, Reader &reader)
{
    decodeTexts(game, game.m_comments, reader, NativeRecord::Comments);
}

namespace {

// A NAG as read.
struct ReadNag
{
    quint16 node;
    Nag nag;
};

// Gives a game without NAGs those read, with the outcome of adding them one by one: per node
// in the order read. NAGs come in the order of the tree, as comments do: the main line's
// nodes rise, interrupted by its variations' nodes. Put in node order (stably; a game's
// few entries, nearly in order, by insertion), the sets of all nodes are appended at once
// and filled in place.
void addNags(NodeMap<NagSet> &nags, std::vector<ReadNag> &read)
{
    auto before = [](const ReadNag &a, const ReadNag &b) { return a.node < b.node; };
    if (read.size() > 64)
        std::stable_sort(read.begin(), read.end(), before);
    for (std::size_t i = 1; i < read.size(); ++i) {
        const ReadNag entry = read[i];
        std::size_t j = i;
        for (; j > 0 && read[j - 1].node > entry.node; --j)
            read[j] = read[j - 1];
        read[j] = entry;
    }
    qsizetype nodes = 0;
    for (std::size_t i = 0; i < read.size(); ++i)
        nodes += i == 0 || read[i].node != read[i - 1].node ? 1 : 0;
    NodeMap<NagSet>::Entry *set = nags.appendEntries(nodes);
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (i > 0 && read[i].node != read[i - 1].node)
            ++set;
        set->node = read[i].node;
        set->value.addNag(read[i].nag);
    }
}

} // namespace

void NativeDecoder::decodeNags(Game &game, Reader &reader)
{
    DroppedEntries dropped(NativeRecord::Nags);
    // Into a game without NAGs they are gathered and put in node order once; otherwise
    // added one by one, with room for every entry of the section made at once (an entry
    // holds a set of its own).
    const bool gather = game.m_nags.isEmpty();
    if (!gather) {
        Reader ahead = reader;
        qsizetype entries = 0;
        while (!ahead.atEnd() && quint16(ahead.int16()) != quint16(NativeRecord::EndOfSection)) {
            ahead.uint8();
            ++entries;
        }
        game.m_nags.reserve(game.m_nags.size() + entries);
    }
    thread_local std::vector<ReadNag> read;
    read.clear();
    while (!reader.atEnd()) {
        const quint16 node = quint16(reader.int16());
        if (node == quint16(NativeRecord::EndOfSection))
            break;
        const Nag nag = Nag(reader.uint8());
        if (reader.isCutShort())
            break;
        if (!isNode(game, node))
            dropped.add();
        else if (gather)
            read.push_back({node, nag});
        else
            game.addNag(node, nag);
    }
    if (!read.empty()) {
        addNags(game.m_nags, read);
        game.m_modified = true;
    }
}

void NativeDecoder::decodeStandardTags(Game &game, Reader &reader)
{
    while (!reader.atEnd()) {
        const quint8 code = reader.uint8();
        if (code == 0)
            return;
        const QString value = reader.string();
        if (reader.isCutShort())
            return;
        const QString name = StandardTags::standardTag(code);
        if (name.isNull())
            warnOfRecord(QStringLiteral("unknown standard tag code %1 dropped").arg(code));
        else
            game.setTag(name, value);
    }
}

void NativeDecoder::decodeExtraTags(Game &game, Reader &reader)
{
    QString name;
    while (NativeRecord::nextExtraTag(reader, name)) {
        const QString value = reader.string();
        if (reader.isCutShort())
            return;
        game.setTag(name, value);
    }
}
