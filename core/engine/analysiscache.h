// The deepest engine line per engine and position that the application has seen, kept across
// runs in the SQLite file "engine.cache" of the cache folder. One process-wide object
// (Services::analysisCache), used on the GUI thread.
//
// A stored line is outside input (a file that anyone may edit; position keys can collide): it is
// read back on the position asked for and keeps its moves only up to the first one that is not
// legal there.
#pragma once

#include "analysis.h"

#include <QList>
#include <QString>

#include <memory>

class Board;
class SqliteDatabase;

class AnalysisCache
{
public:
    enum FindEngine { FindOnly = 0, CreateEngine = 1 };

    // Lines that took less time than this are not worth keeping.
    static constexpr int minimumTime = 1000;

    AnalysisCache();
    ~AnalysisCache();
    AnalysisCache(const AnalysisCache &) = delete;
    AnalysisCache &operator=(const AnalysisCache &) = delete;

    QString filename() const;
    // The row of an engine name; -1 when it has none (and is not to be made) or on an error.
    int engineIndex(const QString &engine, FindEngine mode);
    // The depth stored for that engine row and position; 0 when none.
    int depth(int engineId, const Board &board);
    bool contains(const QString &engine, const Board &board);
    // Stores the line when it took at least minimumTime and is deeper than the one stored.
    void add(const QString &engine, const Board &board, const Analysis &line);
    // The stored line (line index 0) when it is at least minimumDepth deep; else an empty line.
    Analysis cached(const QString &engine, const Board &board, int minimumDepth = 0);
    void clear();
    // Forgets every engine not named, with its lines.
    void clearExcept(const QList<QString> &engines);

    // The key of a position in the file: the position key with the side to move in bit 0.
    static qint64 positionKey(const Board &board);

private:
    std::unique_ptr<SqliteDatabase> m_database;
};
