/*
 * Keeps a short list of visited games, newest at index 0, and turns it into session text and back.
 * addGame() puts a game in front and may drop the one before it, judged by the clock; setMove()
 * then records the node and marks the entry as current. Only numbers are stored, so restoring
 * reads the descriptions anew from the database.
 */
#include "gamehistory.h"

#include "database.h"

#include <sessions.h>

#include <QElapsedTimer>
#include <QStringList>

#include <memory>

GameHistory::GameHistory(std::function<qint64()> clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        // The first call starts the timer, and the shared pointer lets copies of the function read
        // the same one.
        m_clock = [timer = std::make_shared<QElapsedTimer>()] {
            if (!timer->isValid())
                timer->start();
            return timer->elapsed();
        };
    }
    m_added = m_clock();
}

void GameHistory::addGame(int game, const QString &description)
{
    const qint64 now = m_clock();
    // The newest entry goes if it came too recently: game A at 0 ms and B at 1000 ms leave only B,
    // while B at 3000 ms leaves both.
    if (m_added >= 0 && now - m_added <= ReplaceWithinMs && !m_items.isEmpty())
        m_items.removeFirst();
    // The search comes after the removal above, which may have taken out this very game. A game
    // still listed moves to the front without restarting the time.
    const int index = indexOf(game);
    if (index >= 0)
        m_items.removeAt(index);
    else
        m_added = now;
    // Leaves room for the entry added next, so the list ends at no more than MaximumSize.
    while (m_items.size() > MaximumSize - 1)
        m_items.removeLast();
    m_items.prepend({game, description, 0});
}

bool GameHistory::removeGame(int game)
{
    const int index = indexOf(game);
    if (index < 0)
        return false;
    m_items.removeAt(index);
    return true;
}

void GameHistory::setMove(int game, quint16 move)
{
    const int index = indexOf(game);
    if (index < 0)
        return;
    m_items[index].move = move;
    m_current = index;
}

int GameHistory::indexOf(int game) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).game == game)
            return i;
    }
    return -1;
}

quint16 GameHistory::move(int game) const
{
    const int index = indexOf(game);
    return index < 0 ? 0 : m_items.at(index).move;
}

GameHistory::Item GameHistory::item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : Item();
}

int GameHistory::back(int game) const
{
    const int index = indexOf(game);
    // Older entries have higher indexes. Past the last one item() returns an empty Item, whose
    // game is 0.
    return index < 0 ? 0 : item(index + 1).game;
}

int GameHistory::forward(int game) const
{
    const int index = indexOf(game);
    return index <= 0 ? 0 : item(index - 1).game;
}

QString GameHistory::toString() const
{
    QStringList parts;
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &entry = m_items.at(i);
        QString part = QString::number(entry.game);
        if (entry.move != 0)
            part += QStringLiteral(":%1").arg(entry.move);
        // Index 0 is what fromString() assumes without a mark, so it is left unmarked.
        if (i == m_current && m_current != 0)
            part += QStringLiteral(":*");
        parts.append(part);
    }
    return parts.join(QLatin1Char(','));
}

void GameHistory::fromString(Database *database, const QString &text)
{
    m_items.clear();
    m_current = 0;
    const qint64 size = database ? database->size() : 0;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(':'));
        const int game = fields.value(0).toInt();
        const int move = fields.value(1).toInt();
        // Without a database the size is 0, so every entry is skipped here and the pointer is
        // never used below.
        if (game < 1 || game > size)
            continue;
        const Game header = database->gameHeader(game);
        m_items.append({game,
            QStringLiteral("%1: %2 %3")
                .arg(header.tag(TagWhite), header.tag(TagBlack), header.tag(TagResult)),
            quint16(move)});
        // The index comes from the entries kept, not from the place in the text: with ten games,
        // "12:7,3:*" drops game 12 and makes game 3 current at index 0.
        if (part.endsWith(QLatin1Char('*')))
            m_current = int(m_items.size()) - 1;
    }
    // The first game added after a restore never replaces the newest restored entry.
    m_added = -1;
}

void GameHistory::saveSettings(const QString &databaseFile) const
{
    Sessions().setValue(databaseFile, DatabaseSection::History, toString());
}

void GameHistory::restoreSettings(Database *database, const QString &databaseFile)
{
    fromString(database, Sessions().value(databaseFile, DatabaseSection::History));
}
