#include "match.h"

namespace {

const QString internalBookPrefix = QStringLiteral("internal:");
const QString dateFormat = QStringLiteral("yyyy.MM.dd");

} // namespace

Match::Match()
    : m_date(QDate::currentDate())
{ }

bool Match::nextGame()
{
    if (m_currentGame == m_totalGames)
        return false;
    ++m_currentGame;
    return true;
}

Color Match::currentColor(Color color) const
{
    const bool swapped = m_currentGame != 0 && m_swapColors && m_currentGame % 2 == 0;
    return swapped ? oppositeColor(color == Black ? Black : White) : color;
}

void Match::setStandardPosition()
{
    m_positions.clear();
    m_positionMode = StandardPosition;
}

void Match::setPosition(const Game &game)
{
    m_positions = {game};
    m_positionMode = OnePosition;
}

void Match::setPositions(const QList<Game> &games)
{
    m_positions = games;
    m_positionMode = PositionList;
}

Game Match::position(int g) const
{
    if (g == -1)
        g = m_currentGame;
    Game game;
    if (m_positionMode == PositionList && !m_positions.isEmpty()) {
        // With swapping each start is played twice in a row, once with each colour assignment.
        int index = g - 1;
        if (m_swapColors)
            index /= 2;
        index %= int(m_positions.size());
        if (index >= 0)
            game = m_positions.at(index);
    } else if (m_positionMode == OnePosition && !m_positions.isEmpty()) {
        game = m_positions.constFirst();
    }
    game.setTag(TagEvent, m_event);
    game.setTag(TagRound, QString::number(m_currentGame));
    game.setTag(TagDate, QDate::currentDate().toString(dateFormat));
    game.setTag(TagEventDate, m_date.toString(dateFormat));
    return game;
}

bool Match::useInternalBook(Color color) const
{
    return book(color).startsWith(internalBookPrefix);
}

bool Match::useExternalBook(Color color) const
{
    return !book(color).isEmpty() && !useInternalBook(color);
}
