// What the session tests watch: every signal of one engine session, and its transcript.
#pragma once

#include "engine.h"
#include "enginetestsupport.h"

#include <QList>
#include <QString>

#include <memory>

class Recorder
{
public:
    explicit Recorder(Engine *engine)
        : m_engine(engine)
    {
        QObject::connect(engine, &Engine::engineReady, engine, [this] { ++ready; });
        QObject::connect(engine, &Engine::exited, engine, [this] { ++exits; });
        QObject::connect(engine, &Engine::analysisUpdated, engine, [this](const Analysis &line) { lines.append(line); });
        QObject::connect(engine, &Engine::bestMove, engine, [this](const Move &move) { bestMoves.append(move); });
        QObject::connect(
            engine, &Engine::invalidBestMove, engine, [this](const QString &text) { invalidMoves.append(text); });
        QObject::connect(engine, &Engine::statistics, engine, [this](const QString &text) { statistics.append(text); });
        QObject::connect(engine, &Engine::resourcesChanged, engine,
            [this](const ResourceString &text) { resources.append(text); });
    }

    // The transcript's lines from the mark on.
    QList<QString> transcript() const { return enginetest::readLines(m_engine->logFile()).mid(m_mark); }
    // The lines written to the engine, and its best-move lines, from the mark on.
    QList<QString> dialogue() const
    {
        QList<QString> result;
        for (const QString &line : transcript()) {
            if (line.startsWith(QLatin1String("-->")) || line.startsWith(QLatin1String("   bestmove")))
                result.append(line);
        }
        return result;
    }
    bool transcriptHas(const QString &line) const { return transcript().contains(line); }
    // Later calls look only at what follows now; the signals recorded so far are forgotten.
    void mark()
    {
        m_mark = int(enginetest::readLines(m_engine->logFile()).size());
        lines.clear();
        bestMoves.clear();
        invalidMoves.clear();
        statistics.clear();
        resources.clear();
    }

    int ready = 0;
    int exits = 0;
    QList<Analysis> lines;
    QList<Move> bestMoves;
    QList<QString> invalidMoves;
    QList<QString> statistics;
    QList<ResourceString> resources;

private:
    Engine *m_engine;
    int m_mark = 0;
};

// A session of the engine at path with transcripts on; not yet started.
inline std::unique_ptr<Engine> newSession(const QString &path, const QString &label)
{
    EngineData data;
    data.setExecutable(path);
    data.setLabel(label);
    return std::make_unique<Engine>(data);
}
