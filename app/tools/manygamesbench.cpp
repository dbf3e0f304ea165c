// The database tab's work on many games over a native database (bench/78-many-games.sh): the
// duplicate search from its action until its panel shows, a paste of all games into a new
// database, and a clean-up of 10,000 flagged games. Each prints its time and the longest pause
// of the GUI thread, measured by a timer that should fire every millisecond.
#include "copyoperation.h"
#include "databasezereztab.h"
#include "zereztab.h"

#include <duplicateexplorer.h>
#include <gamelistexplorer.h>

#include <configuration.h>
#include <database.h>
#include <databasefactory.h>
#include <databaselist.h>
#include <databaseprotection.h>
#include <paths.h>
#include <services.h>
#include <shellmessages.h>
#include <tooldock.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// With MANY_GAMES_TRACE set, every event delivery on the GUI thread that takes 10 ms or more
// is printed with its receiver and type, innermost first, to find what a stall is made of.
class TracingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_trace)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        QString name = QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char(' ')
            + receiver->objectName();
        if (receiver->parent())
            name += QStringLiteral(" in ") + QString::fromLatin1(receiver->parent()->metaObject()->className());
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (const qint64 ms = timer.elapsed(); ms >= 10) {
            timespec clock;
            clock_gettime(CLOCK_MONOTONIC, &clock);
            std::fprintf(stderr, "trace: %*s%lld ms, event %d to %s, ending %.6f\n", m_depth * 2, "", (long long)ms,
                type, qPrintable(name), double(clock.tv_sec) + double(clock.tv_nsec) / 1e9);
        }
        return result;
    }

private:
    const bool m_trace = qEnvironmentVariableIsSet("MANY_GAMES_TRACE");
    int m_depth = 0;
};

// The gaps between two ticks of a 1 ms timer: the longest, and the most CPU time the GUI thread
// spent within one gap (under a loaded machine a gap may be the thread waiting for a processor,
// which the CPU time tells apart from the thread's own work).
struct StallMeter
{
    qint64 longest = 0;
    qint64 longestBusy = 0;

    static qint64 threadCpuMs()
    {
        timespec cpu;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        return qint64(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000;
    }

    // The time until the condition is met; the gaps are measured further until the work has
    // settled (its workers ended) and for 300 ms more, since what follows the visible end
    // still holds the thread.
    qint64 runUntil(const std::function<bool()> &done, const std::function<bool()> &settled = [] { return true; })
    {
        QElapsedTimer total;
        total.start();
        QElapsedTimer gap;
        gap.start();
        qint64 cpu = threadCpuMs();
        QTimer tick;
        tick.setInterval(1);
        tick.setTimerType(Qt::PreciseTimer);
        const auto measure = [&] {
            const qint64 ms = gap.restart();
            const qint64 now = threadCpuMs();
            const qint64 busy = now - cpu;
            cpu = now;
            if (ms >= 15 && qEnvironmentVariableIsSet("MANY_GAMES_TRACE")) {
                // Monotonic times, to be matched with a profiler's samples (perf -k CLOCK_MONOTONIC).
                timespec clock;
                clock_gettime(CLOCK_MONOTONIC, &clock);
                const double end = double(clock.tv_sec) + double(clock.tv_nsec) / 1e9;
                std::fprintf(stderr, "gap: %lld ms (%lld ms CPU), %.6f to %.6f\n", (long long)ms, (long long)busy,
                    end - double(ms) / 1000, end);
            }
            longest = qMax(longest, ms);
            longestBusy = qMax(longestBusy, busy);
        };
        QObject::connect(&tick, &QTimer::timeout, measure);
        tick.start();
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 elapsed = total.elapsed();
        // What the end posted (painting the result, the last notifications) is measured too.
        while (!settled() || total.elapsed() < elapsed + 300)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        measure();
        return elapsed;
    }
};

Database *openNative(const QString &path)
{
    Database *database = DatabaseFactory::database(path);
    if (!database || !database->open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return database;
}

bool isIdle(Database *database)
{
    return database->writeLockReason().isEmpty();
}

void waitWritable(Database *database)
{
    while (!database->canWrite(QStringLiteral("bench")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

void report(const char *what, qint64 ms, const StallMeter &meter)
{
    std::printf("%s: %lld ms, longest GUI-thread stall %lld ms (target under 50 ms; at most %lld ms of the "
                "thread's own CPU time in one gap)\n",
        what, (long long)ms, (long long)meter.longest, (long long)meter.longestBusy);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    TracingApplication application(argc, argv);
    // Nobody answers: every question the tab asks is answered "no".
    ShellMessages::answerEveryBoxNo();
    if (argc < 3) {
        std::fprintf(stderr, "usage: many-games-bench <corpus.tqp> <work folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    Paths::setDocumentRoot(work + QStringLiteral("/documents"));
    Paths::setCacheRoot(work + QStringLiteral("/cache"));

    auto *source = new DatabaseZerezTab(openNative(corpus));
    // Both tabs are shown, as the user sees them: their lists paint the rows they show.
    source->resize(640, 780);
    source->show();
    ZerezTab::openDatabases()->add(source);
    waitWritable(source->database());

    {
        // The generated corpus has no duplicates of its own: its first 2,000 games again.
        QList<int> first;
        for (int game = 1; game <= 2000 && game <= source->database()->size(); ++game)
            first.append(game);
        source->database()->appendGames(GameSet(source->database(), first));
        waitWritable(source->database());
        StallMeter meter;
        // Each action starts from the measured event loop, so that its own first steps count.
        bool started = false;
        QTimer::singleShot(0, source, [source, &started] {
            source->handleAction(Action(ActionKey::FindDuplicates));
            started = true;
        });
        Database *database = source->database();
        const qint64 ms = meter.runUntil(
            [source, database, &started] {
                return source->toolDock()->findChild<DuplicateExplorer *>() != nullptr
                    || (started && !database->isLockedBy(DatabaseProtection::Duplicates));
            },
            [database] { return isIdle(database); });
        report(qPrintable(QStringLiteral("duplicate search to the shown panel (%1 duplicates)")
                   .arg(source->filter().size())),
            ms, meter);
    }

    const QString copy = work + QStringLiteral("/copy.tqp");
    Database *created = CreateFactory::create(copy);
    if (!created || !created->create())
        return 1;
    delete created;
    auto *target = new DatabaseZerezTab(openNative(copy));
    target->setGeometry(640, 0, 640, 780);
    target->show();
    waitWritable(target->database());
    {
        StallMeter meter;
        const qint64 size = source->database()->size();
        QTimer::singleShot(0, target, [target, source] { target->pasteGames(GameSet::allGames(source->database())); });
        const qint64 ms = meter.runUntil([target, size] { return target->database()->size() == size; },
            [target] { return isIdle(target->database()); });
        report(qPrintable(QStringLiteral("paste of %1 games into a new database").arg(size)), ms, meter);
    }
    waitWritable(target->database());
    {
        QList<int> flagged;
        for (int game = 1; game <= 10000 && game <= target->database()->size(); ++game)
            flagged.append(game * 7 % int(target->database()->size()) + 1);
        target->database()->toggleAllDeleted(false);
        target->database()->toggleDeleted(GameSet(target->database(), flagged), true);
        const int marked = int(target->database()->deletedGames().size());
        bool cleaned = false;
        QObject::connect(target->database(), &Database::cleaned, [&cleaned] { cleaned = true; });
        StallMeter meter;
        QTimer::singleShot(0, target, [target] { target->cleanup(DatabaseZerezTab::Cleanup); });
        const qint64 ms = meter.runUntil([&cleaned] { return cleaned; }, [target] { return isIdle(target->database()); });
        report(qPrintable(QStringLiteral("clean-up of %1 flagged games").arg(marked)), ms, meter);
    }
    ZerezTab::openDatabases()->remove(source);
    QThreadPool::globalInstance()->waitForDone();
    delete target;
    delete source;
    return 0;
}
