/*
 * Ties a piece of work to a slot in the shared ProgressManager for as long as the object lives.
 * Construction claims the slot, forwards the signals to the manager and announces the start; step
 * changes that may emit progress go through moveTo(); the destructor reports the outcome and frees
 * the slot. Only a step equal to the step count makes the outcome "finished", so the last step or
 * finish() must come before destruction.
 */
#include "progressoperation.h"

#include "log.h"
#include "progressmanager.h"
#include "services.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Made during static initialisation, so that it belongs to the main thread whatever
// thread starts the first operation.
std::unique_ptr<ProgressManager> g_manager = std::make_unique<ProgressManager>();

} // namespace

// Must stay below g_manager: statics of one source file are initialised in the order written, and
// placed above it this would hold null.
ProgressManager *const ProgressOperation::m_manager = g_manager.get();

ProgressManager *ProgressOperation::manager()
{
    return m_manager;
}

ProgressOperation::ProgressOperation(QObject *owner, const QString &description, int steps, Options options)
    : ProgressOperation(owner, nullptr, description, steps, options)
{ }

ProgressOperation::ProgressOperation(
    QObject *owner, QObject *other, const QString &description, int steps, Options options)
    : m_options(options)
    , m_description(description)
    , m_steps(steps)
{
    initialize(owner, other);
}

void ProgressOperation::initialize(QObject *owner, QObject *other)
{
    m_timer.start();
    m_id = m_manager->registerOperation(owner, other);
    // With every slot taken the work still runs, only without status-bar display.
    if (m_id >= 0) {
        connect(this, &ProgressOperation::progress, m_manager, &ProgressManager::progress);
        connect(this, &ProgressOperation::finished, m_manager, &ProgressManager::finished);
        connect(this, &ProgressOperation::cancelled, m_manager, &ProgressManager::cancelled);
        // Emitted on the manager itself, since nobody outside can have connected to this object
        // while its constructor runs.
        emit m_manager->started(m_id, m_description, isCancellable());
    }
    // The description is filled in one step with the numbers: a file name in it may hold "%1".
    Services::log()->information(LogArea::Progress,
        QStringLiteral("start operation %1 \"%2\" (%3 steps)")
            .arg(QString::number(m_id), logDescription(), QString::number(m_steps)));
}

ProgressOperation::~ProgressOperation()
{
    const qint64 elapsedMs = elapsed();
    if (m_step == m_steps) {
        Services::log()->information(LogArea::Progress,
            QStringLiteral("finished operation %1 \"%2\" in %3 ms.")
                .arg(QString::number(m_id), logDescription(), QString::number(elapsedMs)));
        emit finished(m_id, int(elapsedMs));
    } else {
        const bool wasCancelled = isCancellable() && m_manager->isCancelled(m_id);
        Services::log()->information(LogArea::Progress,
            QStringLiteral("%1 operation %2 \"%3\" (steps %4/%5) after %6 ms.")
                .arg(wasCancelled ? QStringLiteral("cancelled") : QStringLiteral("aborted"), QString::number(m_id),
                    logDescription(), QString::number(m_step), QString::number(m_steps),
                    QString::number(elapsedMs)));
        emit cancelled(m_id, m_errorMessage);
    }
    // Comes last: the cancelled flag read above lives in the slot, and once the slot is free
    // another operation may be given the same id.
    m_manager->deregisterOperation(m_id);
}

QString ProgressOperation::logDescription() const
{
    return QString(m_description).remove(QStringLiteral("..."));
}

// A cancel flag raised on an operation that is not cancellable is ignored here, so a wait in the
// manager lasts until its work is done.
bool ProgressOperation::isCancelled() const
{
    return isCancellable() && m_manager->isCancelled(m_id);
}

int ProgressOperation::percentage() const
{
    // Rounded down: step 3 of 8 gives 37. Zero steps give 0 although such an operation counts as
    // finished.
    return m_steps == 0 ? 0 : int(m_step * 100 / m_steps);
}

void ProgressOperation::moveTo(qint64 step, int oldPercentage)
{
    // Steps never move back and never pass the total: at 5 of 10, a request for 3 stays at 5 and
    // one for 12 gives 10. If the total has shrunk below the current step, the step drops to the
    // total.
    m_step = qMin(qMax(m_step, qMin(step, m_steps)), m_steps);
    const int newPercentage = percentage();
    if (newPercentage == oldPercentage)
        return;
    emit progress(m_id, newPercentage);
    // Often enough for a live window, not once per percent: a pass of the event loop costs
    // more than a short search's whole work.
    if (m_options.testFlag(ProcessEvents) && m_timer.elapsed() - m_eventsProcessedAt >= EventInterval) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Read again after the pass, so the time spent handling events does not count towards the
        // next interval.
        m_eventsProcessedAt = m_timer.elapsed();
    }
}

void ProgressOperation::setStep(qint64 step)
{
    moveTo(step, percentage());
}

void ProgressOperation::finish()
{
    moveTo(m_steps, percentage());
}

void ProgressOperation::setSteps(qint64 step, qint64 steps)
{
    m_steps = steps;
    moveTo(step, percentage());
}

// Only stores the reason, which the destructor sends along when steps are left; the flag that
// isCancelled() polls is raised through the manager.
void ProgressOperation::cancel(const QString &reason)
{
    if (isCancellable())
        m_errorMessage = reason;
}
