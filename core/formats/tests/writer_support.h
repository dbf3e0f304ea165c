// Shared set-up of the writer tests: a GUI application object (diagrams paint pixmaps),
// settings in a private temporary folder, and small game builders.
#pragma once

#include <game.h>

#include <QString>
#include <QStringList>

namespace writertest {

// A game from moves in SAN, each optionally followed by annotations in the form the
// tests need. Moves that are not legal stop the test with a failure.
Game gameFromMoves(const QStringList &sanMoves);

// A seeded random game with variations, NAGs, comments, precomments, clocks,
// evaluations, square and arrow commands and a result.
Game randomAnnotatedGame(unsigned seed);

// Sets a setting by its stored name for one test (reset by the test's end).
void setSetting(int key, const QVariant &value);
void resetSettings();

} // namespace writertest
