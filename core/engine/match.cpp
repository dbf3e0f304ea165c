/*
 * Tracks a series of games between two engines and settles which engine has which colour, where a
 * game starts and how it ends. Games count from 1, and 0 is the state before nextGame is first
 * called. colorInGame is the base for credited, which maps a result on the board back to the
 * engines as configured, while verdict and forfeitResult judge the board itself.
 */
#include "match.h"

#include <QTime>

#include <algorithm>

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

Color Match::colorInGame(Color color, int game) const
{
    // Even games are the swapped ones. 0 is even too, so it is excluded to keep the configured
    // colours before the first game.
    const bool swapped = game != 0 && m_swapColors && game % 2 == 0;
    return swapped ? oppositeColor(color == Black ? Black : White) : color;
}

Result Match::credited(Result result, int game) const
{
    if (colorInGame(White, game) == White)
        return result;
    // Draws and unknown results pass unchanged. In game 2 with swapping, BlackWins becomes
    // WhiteWins, since the engine configured for White had Black.
    return result == WhiteWins ? BlackWins : result == BlackWins ? WhiteWins : result;
}

Result Match::verdict(const Game &game, const EvaluationHistory (&evaluations)[2], bool adjudicate)
{
    const Color toMove = game.sideToMove();
    const Result loss = toMove == White ? BlackWins : WhiteWins;
    if (const Game::Status status = game.status(); status != Game::GoingOn)
        return status == Game::Checkmate ? loss : Draw;
    if (!adjudicate)
        return ResultUnknown;
    const Board &board = game.position();
    // Resigning takes the history of the side to move alone; the draw below needs both.
    if (evaluations[toMove == Black ? 1 : 0].isResignable(board, toMove))
        return loss;
    if (evaluations[0].isDrawish(board, White) && evaluations[1].isDrawish(board, Black))
        return Draw;
    return ResultUnknown;
}

Result Match::forfeitResult(const Board &board, Color loser)
{
    const Color other = oppositeColor(loser);
    return board.canSideWin(other) ? (other == White ? WhiteWins : BlackWins) : Draw;
}

QString Match::moveComment(const Analysis &line, int usedMs, int budgetMs)
{
    // Negative times count as 0, because adding them to midnight would wrap into the previous day.
    const QString time
        = QTime(0, 0)
              .addMSecs(std::max(0, usedMs))
              .toString(budgetMs < 60000 ? QStringLiteral("H:mm:ss.zzz") : QStringLiteral("H:mm:ss"));
    return QStringLiteral("[%emt %1] [%eval %2,%3]").arg(time).arg(line.evaluation()).arg(line.depth());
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
        // Games 1 and 2 give 0 and 1, both halved to 0; games 3 and 4 both give 1.
        if (m_swapColors)
            index /= 2;
        // Past the last start the list begins again. Game 0 without swapping can leave -1 here,
        // which the check below keeps away from the list.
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
