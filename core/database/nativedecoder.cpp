#include "nativedecoder.h"

#include <game.h>
#include <log.h>
#include <services.h>

#include <QtEndian>

using NativeRecord::Reader;

namespace {

void warn(const QString &text)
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
            warn(QStringLiteral("dropped %1 entries of annotation type %2 naming nodes the game lacks")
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
        warn(QStringLiteral("annotation type %1 is cut short").arg(QLatin1Char(section)));
}

} // namespace

void NativeDecoder::decodeGame(Game &game, const QByteArray &mainline, const QByteArray &annotations)
{
    const Board start = game.startingPosition();
    Board board = start;
    game.m_currentNode = 0;
    game.m_depth = 0;

    // The tree holds MaxNodes nodes, the start included.
    qsizetype plies = mainline.size() / 2;
    if (plies >= Game::MaxNodes) {
        warn(QStringLiteral("main line of %1 plies ends at the limit of %2").arg(plies).arg(Game::MaxNodes - 1));
        plies = Game::MaxNodes - 1;
    }
    QList<Game::MoveNode> &nodes = game.m_moves;
    nodes.resize(1);
    nodes[0] = Game::MoveNode();
    nodes.reserve(plies + 1);
    const uchar *stored = reinterpret_cast<const uchar *>(mainline.constData());
    qsizetype ply = 0;
    for (; ply < plies; ++ply) {
        const Move move = board.checkedMove(Move::decode(qFromBigEndian<quint16>(stored + 2 * ply)));
        if (move.moveIsZero()) {
            warn(QStringLiteral("stored move %1 of ply %2 is not legal: the main line ends there")
                     .arg(Move::decode(qFromBigEndian<quint16>(stored + 2 * ply)).toAlgebraic())
                     .arg(ply + 1));
            break;
        }
        nodes[ply].next = quint16(ply + 1);
        nodes.emplaceBack(move, quint16(ply));
        board.doMove(move);
    }
    game.m_plyCount = int(ply);
    game.m_currentBoard = start;

    game.m_variations.clear();
    game.m_precomments.clear();
    game.m_comments.clear();
    game.m_nags.clear();
    if (annotations.isEmpty())
        return;
    decodeAnnotations(game, rawAnnotations(annotations));
    game.setModified(false);
}

QByteArray NativeDecoder::rawAnnotations(const QByteArray &stored)
{
    if (stored.isEmpty() || stored.at(0) != NativeRecord::Compressed)
        return stored;
    // qUncompress trusts the length in front of the zlib stream: a crafted record could
    // make it allocate gigabytes.
    if (stored.size() < 5) {
        warn(QStringLiteral("compressed annotations are cut short"));
        return {};
    }
    const quint32 claimed = qFromBigEndian<quint32>(stored.constData() + 1);
    if (claimed > quint32(MaxAnnotationSize)) {
        warn(QStringLiteral("compressed annotations claim %1 bytes: not decoded").arg(claimed));
        return {};
    }
    const QByteArray raw
        = qUncompress(reinterpret_cast<const uchar *>(stored.constData() + 1), stored.size() - 1);
    if (raw.isEmpty() && claimed != 0)
        warn(QStringLiteral("compressed annotations cannot be decompressed"));
    return raw;
}

void NativeDecoder::decodeAnnotations(Game &game, const QByteArray &raw)
{
    Reader reader(raw);
    while (!reader.atEnd()) {
        const char section = char(reader.int8());
        switch (section) {
        case NativeRecord::Variations:
            decodeVariations(game, reader);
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
            warn(QStringLiteral("cannot decode unknown annotation type %1 (%2 bytes to read)")
                     .arg(QLatin1Char(section))
                     .arg(qMin<qsizetype>(reader.remaining(), 1000000)));
            return;
        }
        reportCutShort(reader, section);
    }
}

void NativeDecoder::decodeVariations(Game &game, Reader &reader)
{
    DroppedEntries dropped(NativeRecord::Variations);
    QList<Game::MoveNode> &nodes = game.m_moves;
    QVarLengthArray<quint32, 64> moves;
    while (!reader.atEnd()) {
        const quint16 branch = quint16(reader.int16());
        if (branch == quint16(NativeRecord::EndOfSection))
            return;
        moves.clear();
        while (!reader.atEnd()) {
            const quint32 value = quint32(reader.int32());
            if (value == 0)
                break;
            moves.append(value);
        }
        if (moves.isEmpty())
            continue;
        if (!isNode(game, branch)) {
            dropped.add();
            continue;
        }
        Board board;
        game.goToNode(branch, &board);
        quint16 previous = branch;
        for (const quint32 value : moves) {
            if (nodes.size() >= Game::MaxNodes) {
                warn(QStringLiteral("variations end at the limit of %1 nodes").arg(Game::MaxNodes));
                return;
            }
            const Move move = board.checkedMove(Move(value));
            if (move.moveIsZero()) {
                warn(QStringLiteral("stored move %1 of a variation is not legal: the variation ends there")
                         .arg(Move(value).toAlgebraic()));
                break;
            }
            const quint16 node = quint16(nodes.size());
            nodes.emplaceBack(move, previous);
            if (previous == branch)
                game.m_variations[branch].append(node);
            else
                nodes[previous].next = node;
            board.doMove(move);
            previous = node;
        }
    }
}

namespace {

template<typename Apply>
void decodeTexts(Game &game, Reader &reader, char section, Apply apply)
{
    DroppedEntries dropped(section);
    while (!reader.atEnd()) {
        const quint16 node = quint16(reader.int16());
        if (node == quint16(NativeRecord::EndOfSection))
            return;
        const QString text = reader.string();
        if (reader.isCutShort())
            return;
        if (isNode(game, node))
            apply(node, text);
        else
            dropped.add();
    }
}

} // namespace

void NativeDecoder::decodePrecomments(Game &game, Reader &reader)
{
    decodeTexts(game, reader, NativeRecord::Precomments,
        [&game](quint16 node, const QString &text) { game.setPrecomment(node, text); });
}

void NativeDecoder::decodeComments(Game &game, Reader &reader)
{
    decodeTexts(game, reader, NativeRecord::Comments,
        [&game](quint16 node, const QString &text) { game.setComment(node, text); });
}

void NativeDecoder::decodeNags(Game &game, Reader &reader)
{
    DroppedEntries dropped(NativeRecord::Nags);
    while (!reader.atEnd()) {
        const quint16 node = quint16(reader.int16());
        if (node == quint16(NativeRecord::EndOfSection))
            return;
        const Nag nag = Nag(reader.uint8());
        if (reader.isCutShort())
            return;
        if (isNode(game, node))
            game.addNag(node, nag);
        else
            dropped.add();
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
            warn(QStringLiteral("unknown standard tag code %1 dropped").arg(code));
        else
            game.setTag(name, value);
    }
}

void NativeDecoder::decodeExtraTags(Game &game, Reader &reader)
{
    while (!reader.atEnd()) {
        const QString name = reader.string();
        if (name.isEmpty())
            return;
        const QString value = reader.string();
        if (reader.isCutShort())
            return;
        game.setTag(name, value);
    }
}
