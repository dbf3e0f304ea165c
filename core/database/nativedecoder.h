// Rebuilds a game from the two records a native database stores per game. The records
// may come from someone else's file, so nothing in them is trusted: every stored move
// is checked against its position before it is played (a refused move ends its line),
// every node id is checked against the game's nodes, and a compressed record may not
// claim more than MaxAnnotationSize bytes. What is sound is kept; the rest is dropped
// with a warning in the Database log area.
#pragma once

#include "nativerecord.h"

#include <board.h>

#include <QByteArray>

#include <vector>

class Game;
class GameSignature;
struct NativeBranchBoards;

class NativeDecoder
{
public:
    static constexpr qsizetype MaxAnnotationSize = 64 * 1024 * 1024;

    // Replaces the moves and annotations of the game by those of the records. The
    // caller sets the header tags and a set-up start first; tags of the record are added.
    // With a signature, the game's search-index signature is built on the way.
    static void decodeGame(Game &game, const QByteArray &mainline, const QByteArray &annotations,
        GameSignature *signature = nullptr);
    // Applies the sections of a raw (uncompressed) annotation record.
    static void decodeAnnotations(Game &game, const QByteArray &raw);

    // The section readers; each reads up to and including its section's terminator.
    static void decodePrecomments(Game &game, NativeRecord::Reader &reader);
    static void decodeComments(Game &game, NativeRecord::Reader &reader);
    static void decodeNags(Game &game, NativeRecord::Reader &reader);
    static void decodeStandardTags(Game &game, NativeRecord::Reader &reader);
    static void decodeExtraTags(Game &game, NativeRecord::Reader &reader);

    // The raw form of a stored annotation record (decompressed when it is compressed);
    // empty, with a warning, when it cannot be decompressed or claims too much.
    static QByteArray rawAnnotations(const QByteArray &stored);

private:
    // The same with the positions the decoder kept on the main line, when it has them.
    static void readAnnotations(Game &game, QByteArrayView raw, const NativeBranchBoards *mainline);
    // The raw form as rawAnnotations gives it, valid until the thread's next call (in a
    // buffer the thread keeps, or in `stored` itself).
    static QByteArrayView keptRawAnnotations(const QByteArray &stored);
    static void readVariations(Game &game, NativeRecord::Reader &reader, const NativeBranchBoards *mainline);
};
