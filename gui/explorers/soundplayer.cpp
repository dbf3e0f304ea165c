#include "soundplayer.h"

#include <os.h>

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
{ }

void SoundPlayer::play(const QString &file)
{
    // Whether a move sounds at all is the tab's choice (it passes an empty path otherwise).
    if (!file.isEmpty())
        PlaySound::play(file);
}
