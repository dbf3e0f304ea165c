// One running UCI chess engine as the application sees it: a child process, a command queue
// that knows which replies must arrive before the next command may be written, a small state
// machine, and the engine's replies turned into signals. Every command goes through `send`,
// which queues it.
//
// A reply that never comes does not hold the session for good: when "uciok" or "readyok" is
// late by replyTimeoutMs, or "bestmove" by stopTimeoutMs after "stop", the session logs it, hands
// the child to the process killer and emits `exited`, as for a crashed engine. A running search
// never times out.
#pragma once

#include "analysis.h"
#include "enginedata.h"
#include "externalprocess.h"
#include "resourcemonitor.h"

#include "board.h"
#include "move.h"

#include <QSet>
#include <QTimer>

class Game;

class Engine : public ExternalProcess
{
    Q_OBJECT

public:
    enum State { NotStarted, Initializing, Ready, Paused, Thinking, Pondering };

    static constexpr int replyTimeoutMs = 30000;
    static constexpr int stopTimeoutMs = 5000;

    Engine(const EngineData &data, QObject *parent = nullptr);
    ~Engine() override;

    // A session for entry index of the engine list in the settings.
    static Engine *newEngine(int index, QObject *parent = nullptr);

    void send(const QString &line) override;

    State state() const { return m_state; }
    bool isReady() const;
    bool isBusy() const { return m_state == Thinking || m_state == Pondering; }
    bool isPaused() const { return m_state == Paused; }
    bool isPondering() const { return m_state == Pondering; }
    bool isPositionChanged() const;
    EngineData &engineData() { return m_data; }
    const EngineData &engineData() const { return m_data; }
    QString label() const { return m_data.label(); }
    void setUseDefaults(bool on) { m_data.setUseDefaults(on); }

    // The session follows this game (not owned) from now on.
    void setGame(Game *game);
    void startAnalysis(const QString &searchMoves = QString());
    // A timed search: the text after "go " in UCI form.
    void startThinking(const QString &timeArguments);
    void setSearchMoves(const QString &moves);
    QString searchMoves() const { return m_searchMoves; }
    Board lastPosition() const { return m_lastPosition; }
    int lines() const { return m_lines; }
    void restartAnalysis();
    void stop();
    void setPaused(bool paused);
    void setLines(int n);

    void setOption(const QString &name, const QVariant &value);
    void setThreads(int n);
    int threads() const;
    ResourceString resources() const;
    void useCpu(bool on);

    // Only for an engine that has announced its "Ponder" option.
    void setPonderingEnabled(bool on);
    bool isPonderingEnabled() const { return m_ponderingEnabled; }
    Move expectedReply() const { return m_expectedReply; }
    void ponder(const QString &timeArguments);
    void stopPondering(Move played, const QString &timeArguments);

    // Test hook: shorter reply time-outs; 0 restores the defaults.
    static void setReplyTimeouts(int replyMs, int stopMs);

signals:
    void engineReady();
    void analysisUpdated(const Analysis &line);
    void bestMove(const Move &move);
    void invalidBestMove(const QString &text);
    void statistics(const QString &text);
    void resourcesChanged(const ResourceString &resources);

protected:
    void processMessage(const QString &line) override;
    void initialize() override;

private:
    void processQueue();
    void awaitReply(const QString &reply);
    void replyReceived();
    void onReplyTimeout();
    QString optionToString(const QString &name, const QString &value);
    void parseAnalysis(const QString &line);
    void parseBestmove(const QString &line);
    void sendPosition(const QString &arguments);
    void checkZerez960();
    void applyEngineSpecificFixes();
    void logChanged(int key, const QVariant &value);
    QString uniqueLogFile() const;

    EngineData m_data;
    State m_state = NotStarted;
    int m_lines = 1;
    int m_rootMoveCount = 0;
    Game *m_game = nullptr;
    Analysis m_statistics;
    Board m_lastPosition;
    QString m_lastGoLine;
    QString m_searchMoves;
    Move m_expectedReply;
    Board m_ponderPosition;
    bool m_ponderingEnabled = false;
    bool m_zerez960 = false;
    QList<QString> m_queue;
    QString m_awaitedReply;
    // The "bestmove" that ends a stopped ponder search answers a position the owner never asked about.
    bool m_discardBestMove = false;
    bool m_processingQueue = false;
    QTimer m_replyTimer;

    // Transcript file names taken by sessions of this process; a name is given back only when
    // its session's transcript is switched off, so ended sessions keep their transcripts.
    static QSet<QString> m_logFiles;
};
