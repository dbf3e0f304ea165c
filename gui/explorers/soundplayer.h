// Plays sound files for the tabs (the board's move, capture and castling sounds). Every call
// starts a playback of its own and returns at once. When a playback fails (a machine without a
// sound device), the sounds stop being tried, with one line in the log, until the sound setting
// changes.
#pragma once

#include <QObject>

class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // The path of the file to play; nothing for an empty or unreadable path.
    void play(const QString &file);
    // A playback failed and no sound is tried until the setting changes.
    bool isSilenced() const { return m_silenced; }

private:
    void silence(const QString &file, const QString &reason);

    bool m_silenced = false;
    // The sound level the failure happened at; a change of it tries the sounds again.
    int m_silencedLevel = 0;
};
