// The engine analysis panel of a tab: one engine of the engine list analyses the position of the
// tab's game without end and its lines show in an AnalysisBrowser. The user starts, pauses or
// stops it, chooses the engine, lines, threads and display mode, locks it to one position,
// restricts it to chosen moves and copies lines into the game.
//
// analysisexplorer.cpp holds the panel (position, locking, links, menus); analysisengine.cpp
// drives the engine (choosing, starting, pausing, stopping, losing it, the autostart rule).
#pragma once

#include "abstractexplorer.h"

#include <analysis.h>
#include <board.h>
#include <resourcemonitor.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AnalysisBrowser;
class Engine;
class Game;
class QTimer;
class TablebaseQuery;

class AnalysisExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    static constexpr unsigned short NotLocked = 0xFFFF;
    // A "Discard" answer within this many ms covers every analysis panel asked for the same change.
    static constexpr qint64 discardWindowMs = 5;
    // Analysis shorter than this is dropped without asking.
    static constexpr qint64 discardQuestionMs = 600000;

    // Seams for the dialogs the panel opens and for the analysis time it reads, so that tests
    // answer them. Each default opens the real dialog or reads the browser.
    using EngineDialogRunner = std::function<bool(QWidget *parent, Engine *engine)>;
    // (parent, position, flipped, preselected moves) → the ticked moves when accepted.
    using SelectMovesRunner = std::function<std::optional<QString>(QWidget *, const Board &, bool, const QString &)>;
    using TablebaseRunner = std::function<void(QWidget *, const Board &, bool)>;
    using AnalysisTimeSource = std::function<qint64(const AnalysisBrowser &)>;
    static void setSelectMovesRunner(const SelectMovesRunner &runner);
    static void setTablebaseRunner(const TablebaseRunner &runner);
    static void setAnalysisTimeSource(const AnalysisTimeSource &source);

    AnalysisExplorer(ZerezTab *tab, const QString &settings);
    ~AnalysisExplorer() override;

    AnalysisBrowser *browser() const { return m_browser; }
    Engine *engine() const { return m_engine; }
    int engineIndex() const { return m_engineIndex; }
    QString searchMoves() const { return m_searchMoves; }
    bool isAutostartFlagSet() const { return m_autostart; }
    QTimer *timeLimitTimer() const { return m_timer; }
    unsigned short lockedNode() const { return m_lockedNode; }

    void changeLines(int delta);
    void setLines(int n);
    bool isLocked() const { return m_lockedNode != NotLocked; }
    void setLocked(bool locked);
    bool isAnalysisOn() const;
    Board analyzedPosition() const;
    QString engineName() const;
    unsigned short analyzedMove() const;
    void searchTablebase();
    QSize sizeHint() const override;
    bool isAutostartEnabled() const;

    void configure() override;
    bool queryChangePosition(ChangeScope scope) override;
    void aboutToClose(CloseReason reason) override;
    void titlebarButtonClicked(FontAwesomeIcon icon) override;
    void titlebarMenuClicked(FontAwesomeIcon icon, int index) override;
    void restoreConfiguration(const TextConfiguration &config) override;
    void saveConfiguration(TextConfiguration &config) const override;

public slots:
    void toggleAnalysis();
    void selectEngine(int index);
    void resumeAnalysis();
    void pauseAnalysis();
    void stopAnalysis();
    void startAnalysis(const QString &moves);
    void destroyEngine();
    void setThreads(int n);
    void configureEngine();
    void selectMoves();
    void timeLimit();
    void updatePosition();
    void addVariation(const Analysis &line);
    void urlClicked(const QString &url);
    void visibleLinesChanged(int lines);
    void onTablebaseUpdated();
    void selectCache();

private:
    void startEngine();
    void engineReady();
    void engineExited();
    void updateResources(const ResourceString &resources);
    void updateEngineStatus(bool running);
    void updateTitle();
    void updateShortcut();
    void setupTimeLimit();
    bool isBrowserOnGamePosition() const;
    void showStoppedMessage();

    AnalysisBrowser *m_browser;
    Engine *m_engine = nullptr;
    Game *m_game;
    QString m_searchMoves;
    QString m_shortcut;
    TablebaseQuery *m_tablebase;
    // The position whose endgame database move the panel proposed: the engine's lines
    // for it propose no other arrow.
    Board m_tablebasePosition;
    bool m_tablebaseProposed = false;
    unsigned short m_lockedNode = NotLocked;
    QTimer *m_timer = nullptr;
    int m_engineIndex = 0;
    bool m_autostart = false;
    bool m_started = false;
    static EngineDialogRunner s_engineDialog;
    static SelectMovesRunner s_selectMoves;
    static TablebaseRunner s_tablebaseDialog;
    static AnalysisTimeSource s_analysisTime;

    const QList<int> m_threadChoices = {1, 2, 3, 4, 6, 8, 10, 12, 16, 32, 64, 128, 256};
    const QList<int> m_lineChoices = {1, 2, 3, 4, 5, 6, 10, 100};
};
