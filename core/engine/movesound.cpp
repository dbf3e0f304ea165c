/*
 * Picks a sound file by the kind of move, after comparing the configured sound level with the
 * lowest level at which that source of moves is heard.
 */
#include "movesound.h"

#include "configuration.h"
#include "paths.h"
#include "services.h"

namespace {

// Levels build on each other: at setting 2, engine moves (1) and the user's moves (2) give a path,
// replayed moves (3) an empty text.
QString soundAtLevel(Move move, int level)
{
    return Services::configuration()->intValue(Configuration::soundEffects) >= level ? MoveSound::soundFile(move)
                                                                                      : QString();
}

} // namespace

QString MoveSound::computerMove(Move move)
{
    return soundAtLevel(move, 1);
}

QString MoveSound::humanMove(Move move)
{
    return soundAtLevel(move, 2);
}

QString MoveSound::replayMove(Move move)
{
    return soundAtLevel(move, 3);
}

QString MoveSound::soundFile(Move move)
{
    const char *name = move.isCastle() ? "Castle" : move.isCapture() ? "Capture" : "Move";
    return QStringLiteral("%1/sounds/%2.wav").arg(Paths::dataRoot(), QLatin1String(name));
}
