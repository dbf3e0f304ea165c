/*
 * Builds both records in the constructor: the main line first, then the annotation sections one
 * after another in a shared buffer. The node map ties the steps together, since walking the main
 * line and the variations gives out the ids that the comment and NAG sections look up. A section
 * with no content leaves no bytes. Compression is left until the stored form is asked for, and its
 * result is not kept.
 */
#include "nativeencoder.h"

#include "nativerecord.h"

#include <game.h>

#include <QtEndian>

#include <libdeflate.h>

#include <memory>
#include <utility>

using NativeRecord::Writer;

NativeEncoder::NativeEncoder(const Game &game)
{
    m_nodeMap.fill(NotEncoded, game.m_moves.size());
    remap(0);
    m_mainline.reserve(2 * game.m_plyCount);
    Writer writer(m_mainline);
    for (unsigned short node = game.m_moves.at(0).next; node != Game::NoNode;
         node = game.m_moves.at(node).next) {
        remap(node);
        writer.int16(qint16(game.m_moves.at(node).move.getSmallMove()));
    }
    // Has to run before the comments and NAGs: it gives the variation nodes their ids, and without
    // them an annotation inside a variation would be written under NotEncoded.
    encodeVariations(game);
    encodePrecomments(game);
    encodeComments(game);
    encodeNags(game);
    encodeExtraTags(game);
}

// The stream comes from libdeflate (setting zlib's compressor up for each record costs
// more than compressing it) at its fastest level: compressing is the largest part of
// storing a game, and the default level halves its speed to save some 5% of the records'
// size. Any zlib stream reads back alike.
QByteArray NativeEncoder::compressed(const QByteArray &raw)
{
    // Each thread makes its own compressor at its first call and frees it when it ends, because a
    // libdeflate compressor cannot serve two threads at once.
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
        libdeflate_alloc_compressor(1), libdeflate_free_compressor);
    // With no compressor, Qt gives the same layout: qCompress already puts the big-endian size
    // before the zlib stream, so only the marker is added.
    if (!compressor) {
        QByteArray packed = qCompress(raw, -1);
        packed.prepend(NativeRecord::Compressed);
        return packed;
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), std::size_t(raw.size()));
    QByteArray packed(qsizetype(5 + bound), Qt::Uninitialized);
    packed[0] = NativeRecord::Compressed;
    qToBigEndian<quint32>(quint32(raw.size()), packed.data() + 1);
    const std::size_t size = libdeflate_zlib_compress(
        compressor.get(), raw.constData(), std::size_t(raw.size()), packed.data() + 5, bound);
    packed.resize(qsizetype(5 + size));
    return packed;
}

QByteArray NativeEncoder::annotations() const
{
    // Compression costs the marker byte and the four-byte size.
    if (m_annotations.size() <= 9)
        return m_annotations;
    const QByteArray packed = compressed(m_annotations);
    // 100 raw bytes are stored packed at 94 bytes or fewer, header included; at 95 the raw record
    // is kept.
    return packed.size() < m_annotations.size() - 5 ? packed : m_annotations;
}

quint16 NativeEncoder::remapped(quint16 node) const
{
    return node < m_nodeMap.size() ? m_nodeMap.at(node) : NotEncoded;
}

// A second call for the same node would replace its id and use up a number, so call it once per
// node, in writing order.
void NativeEncoder::remap(quint16 node)
{
    if (node == NotEncoded)
        return;
    if (node >= m_nodeMap.size())
        m_nodeMap.resize(node + 1, NotEncoded);
    m_nodeMap[node] = m_nextId++;
}

// Writes each variation as the id of the node it branches from, its moves and a closing zero.
// After a main line of four plies (ids 1 to 4), a first variation of two moves gets ids 5 and 6.
// Only `next` is followed, so a variation inside a variation is an entry of its own.
void NativeEncoder::encodeVariations(const Game &game)
{
    bool any = false;
    Writer writer(m_annotations);
    // The map is ordered by node number and a parent's number is below its children's,
    // so a branching node inside a variation has its id before its own variations.
    for (const auto &branch : std::as_const(game.m_variations)) {
        for (const unsigned short first : branch.value) {
            if (!any) {
                writer.int8(NativeRecord::Variations);
                any = true;
            }
            writer.int16(qint16(remapped(branch.node)));
            for (unsigned short node = first; node != Game::NoNode; node = game.m_moves.at(node).next) {
                remap(node);
                writer.int32(qint32(game.m_moves.at(node).move.getMove()));
            }
            writer.int32(0);
        }
    }
    if (any)
        writer.int16(NativeRecord::EndOfSection);
}

namespace {

void encodeTexts(
    Writer &writer, const NodeTexts &texts, NativeRecord::Section section, const NativeEncoder &map)
{
    if (texts.isEmpty())
        return;
    writer.int8(section);
    for (const unsigned short node : texts.nodes()) {
        writer.int16(qint16(map.remapped(node)));
        writer.utf8String(texts.utf8(node));
    }
    writer.int16(NativeRecord::EndOfSection);
}

} // namespace

void NativeEncoder::encodePrecomments(const Game &game)
{
    Writer writer(m_annotations);
    encodeTexts(writer, game.m_precomments, NativeRecord::Precomments, *this);
}

void NativeEncoder::encodeComments(const Game &game)
{
    Writer writer(m_annotations);
    encodeTexts(writer, game.m_comments, NativeRecord::Comments, *this);
}

// The id is repeated for each NAG of a node: id 7 with NAGs 1 and 14 becomes 7, 1, 7, 14. The
// marker waits for the first NAG, so empty sets open no section.
void NativeEncoder::encodeNags(const Game &game)
{
    bool any = false;
    Writer writer(m_annotations);
    for (const auto &entry : game.m_nags) {
        for (int i = 0; i < entry.value.nagCount(); ++i) {
            if (!any) {
                writer.int8(NativeRecord::Nags);
                any = true;
            }
            writer.int16(qint16(remapped(entry.node)));
            writer.int8(qint8(entry.value.nag(i)));
        }
    }
    if (any)
        writer.int16(NativeRecord::EndOfSection);
}

// Splits the tags by code, where 0 means no standard one: codes 0, 12, 0 give a standard section
// of one entry and an extra section of two.
void NativeEncoder::encodeExtraTags(const Game &game)
{
    const TagList &tags = game.m_tags;
    if (!tags.hasExtraTags())
        return;
    const QList<QString> names = tags.extraTags();
    const QList<int> codes = StandardTags::standardCodes(names);
    Writer writer(m_annotations);
    if (codes.count(0) != codes.size()) {
        writer.int8(NativeRecord::StandardTags);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (codes.at(i) != 0) {
                writer.int8(qint8(codes.at(i)));
                writer.string(tags.value(names.at(i), QString()));
            }
        }
        // Zero can end the section because names with that code were left out above.
        writer.int8(0);
    }
    if (codes.contains(0)) {
        writer.int8(NativeRecord::ExtraTags);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (codes.at(i) == 0) {
                writer.string(names.at(i));
                writer.string(tags.value(names.at(i), QString()));
            }
        }
        writer.string(QString());
    }
}
