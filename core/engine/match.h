// The settings of an engine-versus-engine match: the engine, book, pondering and strength limit
// per colour, the number of games, colour swapping, the start positions, the time control and the
// event name; and the number of the game being played. Per-colour operations take the colour the
// engine was configured for; currentColor tells the colour it plays in the current game.
#pragma once

#include "analysis.h"
#include "enginedata.h"
#include "evaluationhistory.h"

#include "game.h"

#include <QDate>
#include <QList>
#include <QString>

class Match
{
public:
    enum PositionMode { StandardPosition = 0, OnePosition = 1, PositionList = 2 };

    Match();

    int currentGame() const { return m_currentGame; }
    int totalGames() const { return m_totalGames; }
    void setTotalGames(int games) { m_totalGames = games; }
    bool isLastGame() const { return m_currentGame == m_totalGames; }
    bool nextGame();
    void start() { m_currentGame = 0; }
    void end() { m_currentGame = m_totalGames; }

    bool swapColors() const { return m_swapColors; }
    void setSwapColors(bool on) { m_swapColors = on; }
    Color currentColor(Color color) const { return colorInGame(color, m_currentGame); }
    // The colour the engine configured for color plays in game number game (1 the first).
    Color colorInGame(Color color, int game) const;
    // A result of game number game told from the side of the engine configured for White.
    Result credited(Result result, int game) const;

    // How a game ends before the side to move moves: by the rules (mate, stalemate, the draws),
    // else, with adjudicate, by both engines' evaluations (evaluations[0] White's, [1] Black's):
    // the side to move resigns, or both take the draw. ResultUnknown while the game goes on.
    static Result verdict(const Game &game, const EvaluationHistory (&evaluations)[2], bool adjudicate);
    // The result when loser forfeits (on time, by an illegal or missing move, by a crash): the
    // other side wins if it still can.
    static Result forfeitResult(const Board &board, Color loser);
    // The comment a match game gives a move: the time the engine used ("[%emt 0:00:01.250]", with
    // milliseconds while the budget is under a minute) and its evaluation ("[%eval 34,18]").
    static QString moveComment(const Analysis &line, int usedMs, int budgetMs);

    void setStandardPosition();
    void setPosition(const Game &game);
    void setPositions(const QList<Game> &games);
    PositionMode positionMode() const { return m_positionMode; }
    // The start of game number g (-1: the current game) with the match's tags.
    Game position(int g = -1) const;

    QString event() const { return m_event; }
    void setEvent(const QString &event) { m_event = event; }
    QString timeControl() const { return m_timeControl; }
    void setTimeControl(const QString &text) { m_timeControl = text; }
    QDate date() const { return m_date; }

    int eloLimit(Color color) const { return m_eloLimits[index(color)]; }
    void setEloLimit(Color color, int elo) { m_eloLimits[index(color)] = elo; }
    QString book(Color color) const { return m_books[index(color)]; }
    void setBook(Color color, const QString &book) { m_books[index(color)] = book; }
    // A book of the engine itself ("internal:..."), or one the application plays from.
    bool useInternalBook(Color color) const;
    bool useExternalBook(Color color) const;
    bool ponder(Color color) const { return m_ponder[index(color)]; }
    void setPonder(Color color, bool on) { m_ponder[index(color)] = on; }
    const EngineData &engine(Color color) const { return m_engines[index(color)]; }
    void setEngine(Color color, const EngineData &engine) { m_engines[index(color)] = engine; }
    QString label(Color color) const { return engine(color).label(); }

private:
    static int index(Color color) { return color == Black ? 1 : 0; }

    EngineData m_engines[2];
    QString m_books[2];
    bool m_ponder[2] = {false, false};
    int m_eloLimits[2] = {0, 0};
    int m_currentGame = 0;
    int m_totalGames = 0;
    bool m_swapColors = true;
    PositionMode m_positionMode = StandardPosition;
    QString m_timeControl;
    QString m_event;
    QDate m_date;
    QList<Game> m_positions;
};
