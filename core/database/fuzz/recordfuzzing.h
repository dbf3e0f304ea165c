// What the fuzzer does with one input, shared with the test that replays the inputs it
// kept. The first byte chooses the reader: even, the two stored records of a game (the
// main line as long as twice the second byte says, the annotations after it) decoded
// into a game, replayed as a compact game and asked by the annotation scanner; odd, a
// search-index file (the second byte the number of games, bit 1 of the first a sound
// header in front of the rest).
#pragma once

#include <QByteArray>
#include <QString>

namespace recordfuzzing {

// The index-file reader needs a cache folder and a database file; call once first.
void setUp(const QString &folder);
void run(const QByteArray &input);

} // namespace recordfuzzing
