// The base of every position query the service server answers (online books, the online
// tablebase): a query answers at once from what it knows (a cache or a rule), or sends the
// position through the session and signals `updated()` once the answer is parsed.
#pragma once

#include "board.h"

#include <QObject>
#include <QString>

class QTimer;

class OnlineQuery : public QObject
{
    Q_OBJECT

public:
    explicit OnlineQuery(QObject *parent = nullptr);
    ~OnlineQuery() override;

    void query(const Board &board);
    // Stops the delay timer; answers to the requests already sent no longer reach this query.
    void cancel();
    // The delay between `query` and the request; 0 sends at once.
    void setTimeout(int ms);
    QStringList services() const;
    Board position() const { return m_position; }

    // The session's answer to this query's request.
    void parseResponse(const QString &answer);

    virtual bool queryLocal(const Board &board);
    // The path below the session; empty asks nothing.
    virtual QString urlForPosition(const Board &board) = 0;
    virtual bool parseResponse(const QString &answer, const Board &board) = 0;
    virtual void clear();

public slots:
    virtual void updateServices();

signals:
    void updated();
    void error(const QString &message);

private:
    void onStartSearch();

    Board m_position;
    QTimer *m_delay;
};
