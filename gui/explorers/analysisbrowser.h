// The text of the analysis panel: one engine's lines for one position in one of five
// display modes, with a status message, the tablebase verdict and a deeper line remembered
// from earlier analysis. Engine output is collected and the text rebuilt at most once per
// 300 ms; the analysis of a position goes to the analysis cache when the position changes.
#pragma once

#include "abstractanalysisbrowser.h"

#include <analysishistory.h>
#include <resourcemonitor.h>

#include <QElapsedTimer>
#include <QUrl>

class QTimer;

class AnalysisBrowser : public AbstractAnalysisBrowser
{
    Q_OBJECT

public:
    explicit AnalysisBrowser(QWidget *parent = nullptr);

    static bool isModeLineBased(AnalysisMode mode) { return mode == 0 || mode == 1 || mode == 4; }
    static bool isStatisticsVisible(AnalysisMode mode) { return mode >= 1 && mode <= 3; }

    void setMode(AnalysisMode mode);
    AnalysisMode mode() const { return m_mode; }
    void setLines(int lines);
    int lines() const { return m_history.lineCount(); }
    void setPosition(const Board &board);
    const Board &position() const { return m_history.position(); }
    void clearAnalysis();
    void addAnalysis(const Analysis &line);
    void addStatistics(const QString &statistics);
    void setResources(const ResourceString &resources) { m_resources = resources.text(); }
    void setTablebase(const QString &html);
    void setEngineId(const QString &id);
    QString engineId() const { return m_engineId; }
    void setAnalysisEnabled(bool enabled);
    bool isAnalysisEnabled() const { return m_enabled; }
    void saveCache();
    void readCache(const Board &board);
    bool isCacheRelevant() const;

    Analysis analysis(int line, int ply) const override;
    Analysis lastAnalysis() const { return m_history.last(); }
    qint64 analysisTime() const;
    QString suggestedMoves() const;
    int heightForLines(int lines) const;
    int visibleLines() const { return m_visibleLines; }
    void setVisibleLines(int lines);
    QSize sizeHint() const override;
    void configure() override;
    void updateView() override;
    void updateBestMove(const Analysis &line);
    void copyBest();
    void copyAll();
    // Whether a rebuild is waiting for the update timer.
    bool isUpdatePending() const;

signals:
    void analysisClicked(const Analysis &analysis);
    void urlClicked(const QString &url);
    void linesChanged(int lines);
    void bestMoveChanged(Move move, int priority);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void notifyOnClick(const QUrl &url);
    void pendingUpdateView();
    void updateStatistics();
    void updateStatisticsView();
    void scheduleUpdate();

    QTimer *m_updateTimer;
    QElapsedTimer m_lineClock;
    AnalysisMode m_mode = StandardView;
    AnalysisHistory m_history;
    Analysis m_cached;
    QString m_rawStatistics;
    QString m_statistics;
    QString m_resources;
    QString m_tablebase;
    QString m_engineId;
    int m_visibleLines = 1;
    bool m_dirty = false;
    // Whether the text on show begins (after the message) with the statistics line.
    bool m_statisticsShown = false;
    bool m_enabled = true;
};
