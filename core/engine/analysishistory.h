// The lines of one analysed position as they keep arriving: the current line per line index, the
// line each index showed before it was last deepened, and every best line in arrival order. It
// decides which changes are important, marks changed lines with an arrow, and lays the lines out
// for the analysis panel's display modes. A value held by the panel, one per position.
#pragma once

#include "analysis.h"

#include "board.h"

#include <QList>
#include <QString>

// What the analysis panel shows.
enum AnalysisMode {
    StandardView = 0,
    StandardViewAndStatistics = 1,
    ImportantChanges = 2,
    CompleteHistory = 3,
    OnlyEvaluation = 4,
};

class AnalysisHistory
{
public:
    // What a copy takes: the best line ("Copy best line") or all lines ("Copy all lines").
    enum Scope { BestLine = 0, AllLines = 1 };

    AnalysisHistory();

    void setPosition(const Board &board) { m_position = board; }
    const Board &position() const { return m_position; }
    // The number of current lines (at least 1).
    void setLines(int count);
    int lineCount() const { return int(m_lines.size()); }
    int historyCount() const { return int(m_history.size()); }
    Analysis line(int index) const;
    Analysis history(int index) const;
    bool isEmpty() const;
    Analysis last() const;

    void append(const Analysis &line);
    void clear();
    // Formats every line again (the panel's settings changed).
    void configure();

    QList<QString> format(AnalysisMode mode) const;
    QString text(AnalysisMode mode, Scope scope) const;

    static bool isChangeImportant(const Analysis &previous, const Analysis &line);
    // The arrow of current line k (from 1) against the previous lines.
    Analysis::Symbol estimateSymbol(int k) const;

private:
    Board m_position;
    QList<Analysis> m_history;
    QList<Analysis> m_lines;
    QList<Analysis> m_previousLines;
};
