// One candidate move of a position with the statistics a book or a database attaches to it, and
// the list of a position's rows with the weighted choice of a book move.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "board.h"
#include "results.h"

class QRandomGenerator;

class MoveData
{
public:
    MoveData(Move move = Move());

    Move move() const { return m_move; }
    void setMove(Move move) { m_move = move; }
    QString moveText() const { return m_moveText; }
    void setMoveText(const QString &text) { m_moveText = text; }
    int game() const { return m_game; }
    void setGame(int game) { m_game = game; }
    int lastYear() const { return m_lastYear; }
    void setLastYear(int year) { m_lastYear = year; }
    int averageRating() const { return m_averageRating; }
    void setAverageRating(int rating) { m_averageRating = rating; }
    int ratingPerformance() const { return m_ratingPerformance; }
    void setRatingPerformance(int rating) { m_ratingPerformance = rating; }
    double playability() const { return m_playability; }
    void setPlayability(double playability) { m_playability = playability; }
    int result(Result r) const { return m_results[r]; }
    void setResult(Result r, int count) { m_results[r] = count; }

    bool isValid() const { return m_move.isLegal(); }
    int games() const { return m_results.games(); }
    double score() const { return m_results.score(); }
    double percentage() const { return m_results.percentage(); }
    int ratingGain() const { return m_ratingPerformance - m_averageRating; }
    bool isNovelty() const;
    bool isGood() const;
    int nagValue() const;
    void deducePlayability(Color sideToMove);

    // The four counts (unknown, White wins, draws, Black wins), each followed by a blank.
    QString results() const;
    QString scoreText() const;
    QString scoreText(const QString &label, Result r) const;

    // A reply line of the helper process or of an online book; on false the row is unusable.
    bool parse(const QString &line, const Board &board);
    bool parseMove(const QString &text, const Board &board);

    bool operator<(const MoveData &other) const;
    static bool compareMove(const MoveData &a, const MoveData &b);
    static bool comparePercentage(const MoveData &a, const MoveData &b);
    static bool compareRating(const MoveData &a, const MoveData &b);
    static bool compareRatingGain(const MoveData &a, const MoveData &b);
    static bool compareYear(const MoveData &a, const MoveData &b);
    static bool comparePlayability(const MoveData &a, const MoveData &b);

private:
    QString m_moveText;
    Move m_move;
    Results m_results;
    int m_lastYear = 0;
    int m_averageRating = 0;
    int m_ratingPerformance = 0;
    double m_playability = 0.0;
    int m_game = 0;
};

class MoveDataList : public QList<MoveData>
{
public:
    using QList<MoveData>::QList;
    MoveDataList() = default;
    MoveDataList(const QList<MoveData> &rows)
        : QList<MoveData>(rows)
    { }

    // The rows of the reply lines that parse for the board, in line order.
    static MoveDataList fromReplyLines(const QStringList &lines, const Board &board);

    int totalGames() const;
    double totalPlayability() const;
    // Weighted by games over the good rows, or by playability; the empty move when nothing
    // can be chosen. The generator is the global one unless a caller brings its own.
    Move randomMove() const;
    Move randomMove(QRandomGenerator &generator) const;
    Move randomPlayable() const;
    Move randomPlayable(QRandomGenerator &generator) const;
    void adjustPlayability(Color sideToMove);
    void updateMoveNumber(int moveNumber);
};

Q_DECLARE_METATYPE(MoveData)
Q_DECLARE_METATYPE(MoveDataList)
