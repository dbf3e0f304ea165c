// The application's client of the helper process torvex-qn2: it starts the helper, turns typed
// requests (HelperRequest) into request lines, frames the helper's replies by request id and hands
// each finished reply to the request that still waits for it. Two independent clients exist: the
// position client (Services::helper) and the text client for whole games (Services::annotator).
//
// Every command word and reply prefix comes from the command table (HelperCommands):
//   0 reply-begin prefix (9 characters with its blank; the id follows), 1 reply-end prefix,
//   2 reply-cancelled prefix, 3 ready prefix (ends the answer to the start-up command),
//   4 error prefix (18 characters; id, colon and message follow), 5 error log message (%1 id,
//   %2 the line), 6 abort (%1 id), 7 start-up, 8 set-up of every client, 9 set-up of the text
//   client, 10 to 16 the requests of types 1 to 7 (%1 id, %2 argument), 17 quit.
//
// The client never times a reply out and never restarts a helper that ended: its requesters decide
// how long they wait.
#pragma once

#include "externalprocess.h"
#include "helpercommands.h"
#include "helperrequest.h"

#include <QAtomicInt>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class Board;

class TorvexHelper : public ExternalProcess
{
    Q_OBJECT

public:
    enum Cache { PositionRequests = 0, TextRequests = 1 };

    // Starts the helper program of the tool folder.
    explicit TorvexHelper(QObject *parent = nullptr, Cache cache = PositionRequests);
    // Starts the given program instead (a helper elsewhere, or a stand-in in tests).
    TorvexHelper(QObject *parent, Cache cache, const QString &program);
    ~TorvexHelper() override;

    QString version() const { return m_version; }
    bool isReady() const { return m_ready; }
    bool isTextClient() const { return m_textClient; }

    // Sends a request of the request's type; the new id, or 0 when the type has no command.
    int sendRequest(HelperRequest *request, const Board &board);
    int sendRequest(HelperRequest *request, const QString &text);
    QString commandFor(HelperRequest::Type type) const;
    // Tells the helper to abort the id and forgets it; the number of requests forgotten.
    int abort(int id);

protected:
    void processMessage(const QString &line) override;
    void initialize() override;

private:
    void start(const QString &program);
    int queueRequest(HelperRequest *request, const QString &argument);
    void parseRequest(int id, const QList<QString> &lines);
    void postReadyInitialize();
    void processReadyMessage(const QString &line);

    QMap<int, QPointer<HelperRequest>> m_registry;
    QString m_version;
    quint32 m_randomNumber = 0;
    QAtomicInt m_requestCounter = 0;
    int m_currentId = 0;
    QList<QString> m_replyLines;
    QList<QString> m_pendingQueue;
    bool m_textClient = false;
    bool m_ready = false;
    HelperCommands m_commands;
};
