// Plays the named move sounds ("%1/sounds/%2.wav" in the data folder) when sound effects are on.
#pragma once

#include <QObject>

class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);

    void play(const QString &name);
    QString lastPlayed() const { return m_last; }

private:
    QString m_last;
};
