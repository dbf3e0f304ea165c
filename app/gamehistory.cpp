/*
 * Keeps the visited games newest first, with the node each was left at in a separate hash, and
 * turns both into text and back.
 */
#include "gamehistory.h"

#include <QStringList>

void GameHistory::addGame(int game, const QString &description)
{
    // A game shown again moves to the front instead of appearing twice; its node stays in m_moves.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].game == game) {
            m_items.removeAt(i);
            break;
        }
    }
    m_items.prepend(Item {game, description});
}

void GameHistory::clear()
{
    m_items.clear();
    m_moves.clear();
}

QString GameHistory::toText() const
{
    QStringList lines;
    for (const Item &item : m_items)
        lines.append(QStringLiteral("%1\t%2\t%3").arg(item.game).arg(move(item.game)).arg(item.description));
    return lines.join(QLatin1Char('\n'));
}

void GameHistory::fromText(const QString &text)
{
    clear();
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool ok = false;
        const int game = fields.value(0).toInt(&ok);
        if (!ok || game <= 0 || fields.size() < 3)
            continue;
        // Tabs inside a description survive: "12\t30\tA\tB" gives game 12, node 30 and the
        // description "A\tB".
        m_items.append(Item {game, fields.mid(2).join(QLatin1Char('\t'))});
        m_moves.insert(game, fields.value(1).toInt());
    }
}
