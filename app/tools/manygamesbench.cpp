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
#include <tooldock.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The longest gap between two ticks of a 1 ms timer while the condition is not yet met.
struct StallMeter
{
    qint64 longest = 0;

    qint64 runUntil(const std::function<bool()> &done)
    {
        QElapsedTimer total;
        total.start();
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = qMax(longest, gap.restart());
        });
        tick.start();
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longest = qMax(longest, gap.elapsed());
        return total.elapsed();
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

void waitWritable(Database *database)
{
    while (!database->canWrite(QStringLiteral("bench")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

void report(const char *what, qint64 ms, qint64 stall)
{
    std::printf("%s: %lld ms, longest GUI-thread stall %lld ms (target under 50 ms)\n", what, (long long)ms, (long long)stall);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: many-games-bench <corpus.tqp> <work folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    Paths::setDocumentRoot(work + QStringLiteral("/documents"));
    Paths::setCacheRoot(work + QStringLiteral("/cache"));

    auto *source = new DatabaseZerezTab(openNative(corpus));
    source->resize(1200, 800);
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
        source->handleAction(Action(ActionKey::FindDuplicates));
        Database *database = source->database();
        const qint64 ms = meter.runUntil([source, database] {
            return source->toolDock()->findChild<DuplicateExplorer *>() != nullptr
                || !database->isLockedBy(DatabaseProtection::Duplicates);
        });
        report(qPrintable(QStringLiteral("duplicate search to the shown panel (%1 duplicates)")
                   .arg(source->filter().size())),
            ms, meter.longest);
    }

    const QString copy = work + QStringLiteral("/copy.tqp");
    Database *created = CreateFactory::create(copy);
    if (!created || !created->create())
        return 1;
    delete created;
    auto *target = new DatabaseZerezTab(openNative(copy));
    waitWritable(target->database());
    {
        StallMeter meter;
        const qint64 size = source->database()->size();
        target->pasteGames(GameSet::allGames(source->database()));
        const qint64 ms = meter.runUntil([target, size] { return target->database()->size() == size; });
        report(qPrintable(QStringLiteral("paste of %1 games into a new database").arg(size)), ms, meter.longest);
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
        target->cleanup(DatabaseZerezTab::Cleanup);
        const qint64 ms = meter.runUntil([&cleaned] { return cleaned; });
        report(qPrintable(QStringLiteral("clean-up of %1 flagged games").arg(marked)), ms, meter.longest);
    }
    ZerezTab::openDatabases()->remove(source);
    QThreadPool::globalInstance()->waitForDone();
    delete target;
    delete source;
    return 0;
}
