// The application's client of the helper process torvex-qn2: it starts the helper, turns typed
// requests (HelperRequest) into request lines, frames the helper's replies by request id and hands
// each finished reply to the request that still waits for it. Two independent clients exist: the
// position client (Services::helper) and the text client for whole games (Services::annotator).
//
// Every command word and reply prefix comes from the helper command table (Commands), written at
// build time from the word list the client shares with the helper; see Entry for the roles.
//
// The client never times a reply out and never restarts a helper that ended: its requesters decide
// how long they wait.
#pragma once

#include "externalprocess.h"
#include "commands.h"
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

    // The entries of the command table.
    enum Entry {
        ReplyBegin = 0, // 9 characters with its blank; the id follows
        ReplyEnd = 1,
        ReplyCancelled = 2,
        Ready = 3, // ends the answer to the start-up command
        ErrorPrefix = 4, // 18 characters; the id, a colon and the message follow
        ErrorMessage = 5, // %1 the id, %2 the line
        Abort = 6, // %1 the id
        StartUp = 7,
        SetUp = 8, // sent by every client once ready
        TextSetUp = 9, // sent by the text client too
        FirstRequest = 10, // 10 to 16: the requests of types 1 to 7, %1 the id, %2 the argument
        Quit = 17,
        EntryCount = 18,
    };
    static constexpr int replyBeginLength = 9;
    static constexpr int errorPrefixLength = 18;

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
    Commands m_commands;
};
