// One line of engine output as the application keeps it: depth, score, win/draw/loss figures,
// search statistics and the principal variation. Every score is from White's point of view: the
// parser turns the engine's side-to-move scores around when Black is to move.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaType>
#include <QString>

#include "board.h"
#include "move.h"

class Analysis
{
    Q_DECLARE_TR_FUNCTIONS(Analysis)

public:
    // Change markers set by the analysis history.
    enum Symbol { NoSymbol = 0, SameMoveBetter = 1, SameMoveWorse = 2, NewBestMove = 3, FallenMove = 4 };
    enum Bound { Exact = 0, LowerBound = 1, UpperBound = 2 };
    enum CommentFormat { ShortComment = 0, TimedComment = 1 };

    // Layouts of Analysis::format shared by the panels and the analysis history.
    static const QString PlainFormat;
    static const QString StandardFormat;
    static const QString DetailedFormat;

    Analysis() = default;

    int lineIndex() const { return m_lineIndex; }
    int depth() const { return m_depth; }
    int selectiveDepth() const { return m_selectiveDepth; }
    int evaluation() const { return m_evaluation; }
    Bound bound() const { return m_bound; }
    bool isEvaluationInWindow() const { return m_bound == Exact; }
    bool isMate() const { return m_mate != 0; }
    int mate() const { return m_mate; }
    int movesToMate() const { return m_mate < 0 ? -m_mate : m_mate; }
    qint64 nodes() const { return m_nodes; }
    quint32 nodesPerSecond() const { return m_nodesPerSecond; }
    quint32 tablebaseHits() const { return m_tablebaseHits; }
    int timeElapsed() const { return m_timeElapsed; }
    int currentMoveNumber() const { return m_currentMoveNumber; }
    QString currentMoveText() const { return m_currentMoveText; }
    int legalMoves() const { return m_legalMoves; }
    Symbol symbol() const { return m_symbol; }
    bool hasWdl() const { return m_wdl[0] != 0; }
    // The figure for a result in thousandths; the sum of all three for the unknown result.
    quint16 wdl(Result result) const { return m_wdl[result]; }
    const MoveList &variation() const { return m_moves; }
    Move move() const { return m_moves.isEmpty() ? Move() : m_moves.constFirst(); }
    bool isEmpty() const { return m_depth == 0 || m_moves.isEmpty(); }
    // A copy of board after the first count moves of the line: all of them for -1, none for a
    // count below 1.
    Board positionAfter(const Board &board, int count = -1) const;
    // A copy that keeps only the first count moves.
    Analysis truncated(int count) const;
    // Keeps the moves up to the first one that is not a legal move in its place on the line
    // played from board, each replaced by the legal move it names (for lines read from files).
    Analysis &keepLegalMoves(const Board &board);
    QString formattedText() const { return m_formattedText; }
    QByteArray toByteArray() const;

    // Text forms of the line (analysistext.cpp). A number is the line number the caller wants
    // in the links ("pv:%1.%2"); 0 for a panel's own single line.
    QString evaluationText() const;
    QString evaluationHtml(int number) const;
    QString formattedTimeElapsed() const;
    QString statistics() const;
    QString nodeStatistics() const;
    QString wdlScore() const;
    QString formattedMoves(const Board &board, int number) const;
    QString plainMoves(const Board &board) const;
    QString comment(const QString &label, CommentFormat form) const;
    // Expands a layout ("%e/%d %M", see analysistext.cpp), keeps the result as the formatted text.
    QString format(const Board &board, const QString &layout, int number);

    void clear();
    void setDepth(int depth) { m_depth = depth; }
    void setLegalMoves(int count) { m_legalMoves = count; }
    void setSymbol(Symbol symbol) { m_symbol = symbol; }
    void prependMove(Move move) { m_moves.prepend(move); }
    // Makes the line one of the position after move, when it starts with that move.
    void truncateMove(Move move);
    // Reads one UCI "info" line analysed on board.
    Analysis &fromString(const QString &info, const Board &board);
    Analysis &fromByteArray(const QByteArray &bytes);
    // Merges the search counters of other; true when anything changed.
    bool update(const Analysis &other);

private:
    int m_lineIndex = 1;
    int m_depth = 0;
    int m_selectiveDepth = 0;
    int m_mate = 0;
    int m_evaluation = 0;
    int m_timeElapsed = 0;
    quint32 m_tablebaseHits = 0;
    qint64 m_nodes = 0;
    quint32 m_nodesPerSecond = 0;
    int m_currentMoveNumber = 0;
    int m_legalMoves = 0;
    quint16 m_wdl[4] = {0, 0, 0, 0};
    Symbol m_symbol = NoSymbol;
    Bound m_bound = Exact;
    MoveList m_moves;
    QString m_currentMoveText;
    QString m_formattedText;
};

Q_DECLARE_METATYPE(Analysis)
