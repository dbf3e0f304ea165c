// Turns the board of a database tab so that a listed player sits at the bottom. The list
// holds player names in which "*" stands for any text; an entry that is "*" alone shows
// every game from Black's side unless a listed player has White.
#pragma once

#include <QRegularExpression>
#include <QStringList>

class FlipPlayer
{
public:
    // The database's flip-board player list.
    explicit FlipPlayer(const QStringList &players = QStringList());

    // Reads the list again (the database tab, after the list was edited).
    void update(const QStringList &players);
    // Whether a board in this orientation should turn for a game between these players.
    bool flip(bool flipped, const QString &white, const QString &black) const;

private:
    bool matches(const QString &name) const;

    bool m_enabled = false;
    bool m_anyPlayer = false;
    QRegularExpression m_expression;
};
