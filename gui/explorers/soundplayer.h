// Plays sound files for the tabs (the board's move, capture and castling sounds). Every call
// starts a playback of its own and returns at once.
#pragma once

#include <QObject>

class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);

    // The path of the file to play; nothing for an empty or unreadable path.
    void play(const QString &file);
};
