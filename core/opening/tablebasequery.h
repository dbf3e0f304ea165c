// The online tablebase: `TablebaseQuery` asks for the result of every move of an endgame
// position (3 to 6 pieces, at most 4 a side), `TablebaseLineQuery` for the best line. Both keep
// the server's answers of up to 100 positions for the whole run, shared by every query of a kind.
#pragma once

#include "onlinequery.h"
#include "tablebase.h"

#include <QCache>
#include <QList>

class TablebaseQuery : public OnlineQuery
{
    Q_OBJECT

public:
    explicit TablebaseQuery(QObject *parent = nullptr);

    QString evaluation() const { return m_tablebase->evaluation(); }
    Move bestMove() const { return m_tablebase->move(0); }
    Tablebase *tablebase() const { return m_tablebase; }
    Board position() const { return m_tablebase->position(); }

    static bool isSupported(const Board &board);
    void setTablebaseContent(const QString &answer, const Board &board);
    virtual void configure();

    using OnlineQuery::parseResponse;
    bool queryLocal(const Board &board) override;
    QString urlForPosition(const Board &board) override;
    bool parseResponse(const QString &answer, const Board &board) override;
    void clear() override;

private:
    Tablebase *m_tablebase;
    static QCache<quint64, QString> m_cache;
};

class TablebaseLineQuery : public OnlineQuery
{
    Q_OBJECT

public:
    explicit TablebaseLineQuery(QObject *parent = nullptr);

    QList<Move> moves() const { return m_moves; }
    // The moves of the text played from the board, up to the first word that is no legal move.
    static QList<Move> stringToMoves(const QString &text, const Board &board);

    using OnlineQuery::parseResponse;
    bool queryLocal(const Board &board) override;
    QString urlForPosition(const Board &board) override;
    bool parseResponse(const QString &answer, const Board &board) override;
    void clear() override;

private:
    QList<Move> m_moves;
    static QCache<quint64, QString> m_cache;
};
