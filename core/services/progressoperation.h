// A long piece of work that reports its progress and can be asked to stop. It lives
// exactly as long as the work: created at the start, polled with isCancelled()
// between steps, destroyed when the work ends.
#pragma once

#include <QElapsedTimer>
#include <QFlags>
#include <QObject>
#include <QString>

class ProgressManager;

class ProgressOperation : public QObject
{
    Q_OBJECT

public:
    enum Option { NotCancellable = 1, ProcessEvents = 2 };
    Q_DECLARE_FLAGS(Options, Option)

    ProgressOperation(QObject *owner, const QString &description, int steps, Options options = {});
    ProgressOperation(
        QObject *owner, QObject *other, const QString &description, int steps, Options options = {});
    ~ProgressOperation() override;

    bool isFinished() const { return m_step == m_steps; }
    bool isCancelled() const;
    bool isCancellable() const { return !m_options.testFlag(NotCancellable); }
    qint64 step() const { return m_step; }
    qint64 steps() const { return m_steps; }
    qint64 stepsLeft() const { return m_steps - m_step; }
    int percentage() const;

    void setStep(qint64 step);
    void nextStep() { setStep(m_step + 1); }
    void nextSteps(int n) { setStep(m_step + n); }
    void finish();
    void setSteps(qint64 step, qint64 steps);
    void setSteps(qint64 steps) { m_steps = steps; }

    void cancel(const QString &reason);

    qint64 elapsed() const { return m_timer.elapsed(); }
    QString description() const { return m_description; }
    QString errorMessage() const { return m_errorMessage; }
    int id() const { return m_id; }

    static ProgressManager *manager();

signals:
    void progress(int id, int percentage);
    void cancelled(int id, const QString &errorMessage);
    void finished(int id, int elapsedMs);

private:
    void initialize(QObject *owner, QObject *other);
    void moveTo(qint64 step, int oldPercentage);
    QString logDescription() const;

    Options m_options;
    QString m_description;
    QString m_errorMessage;
    qint64 m_step = 0;
    qint64 m_steps;
    QElapsedTimer m_timer;
    // When events were last processed, in ms of m_timer; at most every EventInterval ms.
    static constexpr qint64 EventInterval = 25;
    qint64 m_eventsProcessedAt = 0;
    int m_id = -1;

    static ProgressManager *const m_manager;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ProgressOperation::Options)
