// The settings of one annotation run, as the annotation dialog fills them: the engine, the side
// or sides to judge, the engine's time (per game, per position or a fixed depth), the range of
// moves and three flags. Also `Average`, a running average above a threshold (the game-set panel's
// rating figures).
#pragma once

#include "enginedata.h"

#include "pieces.h"

#include <QString>

class AnnotatorConfiguration
{
public:
    // The colour setting that judges both sides.
    static constexpr Color bothColors = NoColor;
    static constexpr int lastMove = 10000;

    void setEngineData(const EngineData &data) { m_engine = data; }
    const EngineData &engineData() const { return m_engine; }
    void setColor(Color color) { m_color = color; }
    Color color() const { return m_color; }
    bool analyzeColor(Color color) const { return m_color == bothColors || m_color == color; }

    void setMovesRange(int start, int end)
    {
        m_startMove = start;
        m_endMove = end;
    }
    int startMove() const { return m_startMove; }
    int endMove() const { return m_endMove; }

    void setTimePerGame(int ms);
    int timePerGame() const { return m_timePerGame; }
    void setTimePerMove(int ms);
    void setDepth(int depth) { m_depth = depth; }
    int depth() const { return m_depth; }
    bool isFixedDepth() const { return m_depth > 0; }
    // Spreads a time per game over the positions of a game that will be searched.
    void setMoves(int positions);
    // Milliseconds per position, or depth cubed for a fixed depth: also the effort figure of the
    // book-reliability test.
    int timePerMove() const;
    bool isTimeLeft() const { return m_depth > 0 || m_timePerMove > 0; }
    // The arguments of the engine's "go".
    QString uciTime() const;

    void setShowInaccuracies(bool on) { m_showInaccuracies = on; }
    bool showInaccuracies() const { return m_showInaccuracies; }
    void setOverwrite(bool on) { m_overwrite = on; }
    bool overwrite() const { return m_overwrite; }
    void setStoreAll(bool on) { m_storeAll = on; }
    bool storeAll() const { return m_storeAll; }

private:
    EngineData m_engine;
    Color m_color = bothColors;
    int m_timePerGame = 0;
    int m_timePerMove = 0;
    int m_depth = 0;
    int m_startMove = 0;
    int m_endMove = lastMove;
    bool m_showInaccuracies = false;
    bool m_overwrite = false;
    bool m_storeAll = false;
};

class Average
{
public:
    // Resets minimum and maximum; total and count stay.
    void setThreshold(int threshold);
    // Values not above the threshold are ignored.
    void add(int value);

    int threshold() const { return m_threshold; }
    qint64 total() const { return m_total; }
    int count() const { return m_count; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

private:
    int m_threshold = 0;
    qint64 m_total = 0;
    int m_count = 0;
    int m_minimum = 0;
    int m_maximum = 0;
};
