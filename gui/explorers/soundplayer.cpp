#include "soundplayer.h"

#include <configuration.h>
#include <log.h>
#include <os.h>
#include <services.h>

#include <QProcess>

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
{
    AbstractConfiguration *settings = Services::configuration();
    settings->monitor(Configuration::soundEffects, true);
    connect(settings, &AbstractConfiguration::changed, this, [this](int key, const QVariant &value) {
        if (key == Configuration::soundEffects && m_silenced && value.toInt() != m_silencedLevel)
            m_silenced = false;
    });
}

SoundPlayer::~SoundPlayer()
{
    // A sound still playing is cut short rather than left to a process object being destroyed.
    for (QProcess *process : findChildren<QProcess *>()) {
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    }
}

void SoundPlayer::play(const QString &file)
{
    // Whether a move sounds at all is the tab's choice (it passes an empty path otherwise).
    if (file.isEmpty() || m_silenced)
        return;
    PlaySound::play(file, this, [this, file](const QString &reason) { silence(file, reason); });
}

void SoundPlayer::silence(const QString &file, const QString &reason)
{
    // Sounds already started may fail after the first: one line tells of them all.
    if (m_silenced)
        return;
    m_silenced = true;
    m_silencedLevel = Services::configuration()->intValue(Configuration::soundEffects);
    Services::log()->warning(LogArea::Resources,
        QStringLiteral("Move sounds are off until the sound setting changes: %1 did not play (%2)").arg(file, reason));
}
