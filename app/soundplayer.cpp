/*
 * Plays a named wav file by starting the external aplay program, without waiting for it or
 * reporting its outcome.
 */
#include "soundplayer.h"

#include <configuration.h>
#include <paths.h>
#include <services.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
{ }

void SoundPlayer::play(const QString &name)
{
    // Recorded before the checks, so lastPlayed() gives the requested name even when effects are
    // off or the file is missing.
    m_last = name;
    if (name.isEmpty() || !Services::configuration()->boolValue(Configuration::soundEffects))
        return;
    const QString file = QStringLiteral("%1/sounds/%2.wav").arg(Paths::dataRoot(), name);
    const QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    // A system without aplay or a missing sound simply stays silent.
    if (player.isEmpty() || !QFileInfo::exists(file))
        return;
    // The system's player as a detached child; an argument vector, never a shell line.
    QProcess::startDetached(player, {QStringLiteral("-q"), file});
}
