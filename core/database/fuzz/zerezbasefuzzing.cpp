/*
 * Cuts one input into four parts, writes them as the files of a database and imports that, then
 * gives the last two parts straight to the decoder. setUp() must come first, because save() builds
 * each file name from the path it sets. join() is the inverse of the cutting in run(), so the two
 * must agree on the layout.
 */
#include "zerezbasefuzzing.h"

#include <zerezbasedecoder.h>
#include <zerezbaseimport.h>

#include <game.h>

#include <QFile>

namespace zerezbasefuzzing {

namespace {

QString basePath;

void save(const QString &extension, const QByteArray &bytes)
{
    QFile file(basePath + extension);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

void setUp(const QString &folder)
{
    basePath = folder + QStringLiteral("/fuzz");
}

// Each length is stored in 16 bits, so the first three parts must stay within 65535 bytes for
// run() to cut them at the same places. A part of 300 bytes is written as 0x2C, 0x01. The
// annotations need no length, being whatever remains.
QByteArray join(const QByteArray &header, const QByteArray &items, const QByteArray &games,
    const QByteArray &annotations)
{
    QByteArray input;
    for (const QByteArray *part : {&header, &items, &games}) {
        const auto size = quint16(part->size());
        input.append(char(size & 0xFF)).append(char(size >> 8));
    }
    return input + header + items + games + annotations;
}

void run(const QByteArray &input)
{
    qsizetype position = 6;
    QByteArray parts[4];
    for (int i = 0; i < 3; ++i) {
        // A length whose two bytes are not both there counts as 0, and mid() shortens a part that
        // would pass the end.
        const qsizetype length = i * 2 + 1 < input.size()
            ? quint8(input.at(i * 2)) | qsizetype(quint8(input.at(i * 2 + 1))) << 8
            : 0;
        parts[i] = input.mid(position, length);
        position += parts[i].size();
    }
    parts[3] = input.mid(position);

    save(QStringLiteral(".cbh"), parts[0]);
    save(QStringLiteral(".cbp"), parts[1]);
    save(QStringLiteral(".cbt"), parts[1]);
    save(QStringLiteral(".cbc"), parts[1]);
    save(QStringLiteral(".cbg"), parts[2]);
    save(QStringLiteral(".cba"), parts[3]);
    {
        ZerezBaseImport importer;
        if (importer.open(basePath + QStringLiteral(".cbh"), QString()))
            while (importer.hasNext())
                importer.next().plyCount();
    }

    const ZerezBaseRecord games(parts[2]);
    const ZerezBaseRecord annotations(parts[3]);
    {
        // Each block starts with a new decoder and game, so nothing carries over from one attempt
        // to the next.
        ZerezBaseDecoder decoder;
        Game game;
        decoder.decodePosition(ZerezBaseRecord(parts[2].left(28)), &game);
        decoder.decodeGame(ZerezBaseRecord(parts[2].mid(28)), &game, 1);
        decoder.decodeAnnotations(annotations, &game);
    }
    {
        ZerezBaseDecoder decoder;
        Game game;
        decoder.decodeGame(games, &game, 1);
        decoder.decodeAnnotations(annotations, &game);
    }
    {
        ZerezBaseDecoder decoder;
        Game game;
        decoder.decodeIntroduction(games, &game, 1);
    }
}

} // namespace zerezbasefuzzing
