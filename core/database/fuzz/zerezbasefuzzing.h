// What the ZerezBase fuzzer does with one input, shared with the test that replays the
// inputs it kept. The input is cut into four parts by the three little-endian 16-bit
// lengths at its start: the ".cbh" file, an item file (used as the player, tournament
// and annotator files), the game data ".cbg" and the annotation data ".cba". They are
// imported as a database, and the game and annotation parts are also handed to the
// decoder directly as a set-up position, moves, annotations and an introduction.
#pragma once

#include <QByteArray>
#include <QString>

namespace zerezbasefuzzing {

// The folder for the database files; call once first.
void setUp(const QString &folder);
void run(const QByteArray &input);
// The four parts joined into one input, for seeds.
QByteArray join(const QByteArray &header, const QByteArray &items, const QByteArray &games,
    const QByteArray &annotations);

} // namespace zerezbasefuzzing
