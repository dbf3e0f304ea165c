// Turns a game into the two records a native database stores per game: the main-line
// record (two bytes per ply) and the annotation record (variations, precomments,
// comments, NAGs and the tags without a column of their own, in typed sections). It
// numbers the game's nodes in writing order (the encoder ids): 0 the start, 1 to n
// the main line, then the variation nodes as written.
#pragma once

#include <QByteArray>
#include <QList>

class Game;

class NativeEncoder
{
public:
    static constexpr quint16 NotEncoded = 0xFFFF;

    explicit NativeEncoder(const Game &game);

    QByteArray mainline() const { return m_mainline; }
    // The record to store: raw, or compressed when that saves more than five bytes.
    QByteArray annotations() const;
    QByteArray rawAnnotations() const { return m_annotations; }
    // The compressed form of a raw record: "Z", the raw size (big-endian) and a zlib
    // stream, as qCompress makes it and qUncompress reads it.
    static QByteArray compressed(const QByteArray &raw);

    // The encoder id of an in-memory node number, NotEncoded for a node not written.
    quint16 remapped(quint16 node) const;
    // Gives the node the next free encoder id.
    void remap(quint16 node);

    void encodeVariations(const Game &game);
    void encodePrecomments(const Game &game);
    void encodeComments(const Game &game);
    void encodeNags(const Game &game);
    void encodeExtraTags(const Game &game);

private:
    QByteArray m_mainline;
    QByteArray m_annotations;
    // Indexed by in-memory node number.
    QList<quint16> m_nodeMap;
    quint16 m_nextId = 0;
};
