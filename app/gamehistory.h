// The games a tab has shown, most recent first, each with its description and the node it
// was left at.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

class GameHistory
{
public:
    struct Item
    {
        int game = 0;
        QString description;
    };

    void addGame(int game, const QString &description);
    const QList<Item> &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    int lastGame() const { return m_items.isEmpty() ? 0 : m_items.first().game; }
    void setMove(int game, int node) { m_moves.insert(game, node); }
    int move(int game) const { return m_moves.value(game, 0); }
    void clear();
    // One line per item, most recent first: game, node left at, description (tab separated).
    QString toText() const;
    void fromText(const QString &text);

private:
    QList<Item> m_items;
    QHash<int, int> m_moves;
};
