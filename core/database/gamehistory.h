// The back-and-forward list of the games visited in one database tab, newest first,
// each with a description for the history menu and the node the user was looking at.
// A game left within 2 seconds for the next one drops out, so leafing through games
// does not flood the list. The list is kept in the database's session.
#pragma once

#include <functional>

#include <QList>
#include <QString>

class Database;

class GameHistory
{
public:
    struct Item
    {
        int game = 0;
        QString description;
        quint16 move = 0;
        bool isValid() const { return game != 0; }
    };

    static constexpr int MaximumSize = 15;
    // A game shown for less than this is replaced by the next one.
    static constexpr qint64 ReplaceWithinMs = 1999;

    // The clock gives milliseconds on a steady scale; a steady clock of the system by
    // default.
    explicit GameHistory(std::function<qint64()> clock = {});

    void addGame(int game, const QString &description);
    bool removeGame(int game);
    // Remembers the node and makes the game's entry current.
    void setMove(int game, quint16 move);
    int indexOf(int game) const;
    quint16 move(int game) const;
    void clear() { m_items.clear(); }
    Item item(int index) const;
    Item last() const { return item(m_current); }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    int currentIndex() const { return m_current; }
    // The game of the next older or newer entry; 0 at the end or for an unlisted game.
    int back(int game) const;
    int forward(int game) const;

    // The stored form: "12:7,3:*,40:2" (game, node, ":*" on the current entry).
    QString toString() const;
    void fromString(Database *database, const QString &text);
    void saveSettings(const QString &databaseFile) const;
    void restoreSettings(Database *database, const QString &databaseFile);

private:
    QList<Item> m_items;
    int m_current = 0;
    std::function<qint64()> m_clock;
    // When a game that was not yet listed was last added; -1 after a restore.
    qint64 m_added = -1;
};
