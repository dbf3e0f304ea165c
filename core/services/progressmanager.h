// The process-wide list of running progress operations. Its slots are atomics, read
// from any thread; a write lock serialises only the registration of a new operation.
// The operations' signals reach the GUI thread through the manager's own signals.
#pragma once

#include <QObject>
#include <QReadWriteLock>

#include <atomic>

class ProgressManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxOperations = 100;
    // After this long a wait says that it is still waiting, and goes on waiting.
    static constexpr int waitNoticeMs = 30000;

    struct Operation
    {
        std::atomic<QObject *> owner {nullptr};
        std::atomic<QObject *> other {nullptr};
        std::atomic<bool> running {false};
        std::atomic<bool> cancelled {false};

        void start(QObject *owner, QObject *other);
        void clear();
        bool runsOn(QObject *object) const;
    };

    explicit ProgressManager(QObject *parent = nullptr);

    // -1 when every slot is taken: the operation then runs without a slot.
    int registerOperation(QObject *owner, QObject *other);
    void deregisterOperation(int id);

    void cancel(int id);
    bool isCancelled(int id) const;
    int runningCount() const;

    void waitFor(QObject *object);
    // Asks every running operation to stop and waits for them, at most `limitMs` when it is
    // not negative; true when none is left running.
    bool waitForAll(int limitMs = -1);

signals:
    void started(int id, const QString &description, bool cancellable);
    void progress(int id, int percentage);
    void cancelled(int id, const QString &errorMessage);
    void finished(int id, int elapsedMs);
    // A wait has lasted long; it goes on until the operations have ended, because
    // their owner must not be destroyed under them.
    void stillWaiting(int operations);

private:
    // Waits, processing events and sleeping between looks, until no slot passes the test
    // or, with a limit that is not negative, that many milliseconds have passed.
    template<class Test>
    bool waitUntilNone(Test runs, qint64 limitMs = -1);

    Operation m_operations[maxOperations];
    QReadWriteLock m_lock;
};
