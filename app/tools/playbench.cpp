// Times the work behind the player tools, on one core (after --cache FOLDER the search
// index lives there, as with dbtool):
//   play-bench players [--runs N] <database> <name>...
//                                                PlayerInfo::update for each name, N + 1 times
//   play-bench report <database> <name>...      every figure PlayerInfo::update gives, to
//                                                compare two builds' statistics
//   play-bench crosstable <database> <game>     Tournament::calculate around the game
//   play-bench keystrokes <names>               the player list refiltered per typed letter
// Prints one line per figure: what was done, the count it found and the time. The player
// statistics are timed in microseconds: the first call apart (cold: statements prepared,
// pages read), then the median of N more calls in the same process.
#include <database.h>
#include <paths.h>
#include <playerinfo.h>
#include <stringfilterlistmodel.h>
#include <tournament.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

namespace {

// Fractions of a millisecond are kept: 250000 ns reads as 0.25.
double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Opened with its search index loaded, as the application has it before these tools run.
bool open(Database &database)
{
    // A failed open skips the wait. Otherwise the event loop keeps running until the index is
    // there, for at most 600000 ms (ten minutes); running out of time ends in the same message as
    // a failed open.
    if (!database.open() || !QTest::qWaitFor([&] { return database.isIndexAvailable(); }, 600000)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(database.filename()));
        return false;
    }
    return true;
}

// Whole microseconds, with the rest cut off: 1999 ns gives 1.
qint64 microseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1000;
}

// Takes one cold figure and the given number of warm ones for each name. The database is opened
// once for all names, so a later name may find pages that an earlier one has already read.
int players(const QString &path, const QStringList &names, int runs)
{
    Database database(path);
    if (!open(database))
        return 1;
    for (const QString &name : names) {
        qint64 cold = 0;
        QList<qint64> warm;
        int games = 0;
        // With runs = 3 the loop goes from 0 to 3: round 0 gives the cold time, the other three go
        // into the warm list. With runs = 0 only the cold call is made.
        for (int run = 0; run <= runs; ++run) {
            // A new object each round, so nothing kept inside PlayerInfo can shorten the next
            // call; what makes later rounds warm lies in the database or the process. Building it
            // and setting the name stay outside the timed stretch.
            PlayerInfo info(&database);
            info.setName(name);
            QElapsedTimer timer;
            timer.start();
            info.update();
            const qint64 us = microseconds(timer);
            if (run == 0)
                cold = us;
            else
                warm.append(us);
            games = info.games();
        }
        // The sorting puts the minimum first and the median in the middle. An even count takes the
        // upper of the two middle values: with 4 runs, index 2, the third smallest.
        std::sort(warm.begin(), warm.end());
        // Without warm runs the cold time is printed as median and minimum too, which also keeps
        // at() and first() off an empty list.
        std::printf(
            "player statistics %s: %d games, cold %lld us, median %lld us, minimum %lld us (%d runs)\n",
            qPrintable(name), games, cold, warm.isEmpty() ? cold : warm.at(warm.size() / 2),
            warm.isEmpty() ? cold : warm.first(), runs);
    }
    return 0;
}

// The title goes before each row, so a line still shows its group when two outputs are compared.
// The colour is printed as its plain number.
void printRows(const char *title, const PlayerResults &rows)
{
    for (const PlayerResult &row : rows)
        std::printf("  %s: %s | %s | %s | %s | %d\n", title, qPrintable(row.description),
            qPrintable(row.results.toString()), qPrintable(row.query), qPrintable(row.ecoRange),
            int(row.color));
}

// Prints no times, so two builds that agree on the statistics print the same text for the same
// database and names.
int report(const QString &path, const QStringList &names)
{
    Database database(path);
    if (!open(database))
        return 1;
    for (const QString &name : names) {
        PlayerInfo info(&database);
        info.setName(name);
        info.update();
        std::printf("%s: %d games, %s, %s, dates %s, %s ratings\n", qPrintable(name), info.games(),
            qPrintable(info.formattedRating()), info.hasRatings() ? "history" : "no history",
            qPrintable(info.dateRange()), qPrintable(QString::number(info.ratings().size())));
        printRows("results", info.results());
        printRows("white", info.openings(White));
        printRows("black", info.openings(Black));
        for (const PlayerInfo::RatingEntry &entry : info.ratings())
            std::printf("  rating %s %d\n", qPrintable(entry.date.toString(Qt::ISODate)), entry.rating);
    }
    return 0;
}

// The tournament object is built before the timer starts, so the figure covers calculate() alone,
// not the opening or the wait for the index.
int crosstable(const QString &path, int game)
{
    Database database(path);
    if (!open(database))
        return 1;
    Tournament tournament(&database, game);
    QElapsedTimer timer;
    timer.start();
    tournament.calculate();
    std::printf("crosstable: %d players, %d games, %.1f ms\n", tournament.table()->playerCount(),
        int(tournament.games().size()), milliseconds(timer));
    return 0;
}

// One model serves the whole word, so each filter is applied to the state the shorter one left, as
// when somebody types.
int keystrokes(int count)
{
    // The fixed seed gives the same names in every run, so that the times of two builds refer to
    // the same list.
    QRandomGenerator random(20240601);
    static const char *const surnames[] = {
        "Smith", "Müller", "Иванов", "Kowalski", "García", "Nakamura", "Olsen", "Petrov", "Rossi", "Dubois"};
    QStringList names;
    // The running number keeps the names distinct although there are just ten surnames: i = 12 may
    // give "Smith12, K".
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1%2, %3")
                     .arg(QString::fromUtf8(surnames[random.bounded(10)]))
                     .arg(i)
                     .arg(QChar(u'A' + random.bounded(26)));
    StringFilterListModel model;
    model.setStrings(names);
    const QString typed = QStringLiteral("smith12");
    double worst = 0;
    double total = 0;
    // Seven letters make seven filters: "s", "sm", "smi" and so on up to "smith12".
    for (int i = 1; i <= typed.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        // Only this call is timed; the row count is read after the time is taken.
        model.setFilter(typed.left(i));
        const double ms = milliseconds(timer);
        worst = std::max(worst, ms);
        total += ms;
        std::printf("keystroke %d (\"%s\") over %d names: %d shown, %.1f ms\n", i, qPrintable(typed.left(i)),
            count, model.rowCount(), ms);
    }
    std::printf(
        "keystrokes over %d names: mean %.1f ms, worst %.1f ms\n", count, total / typed.size(), worst);
    return 0;
}

} // namespace

// The forms are tried in turn and the first match runs. The exit code is 0 when done, 1 when the
// database cannot be opened and 2 for a wrong command line.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Set before a database opens, so that work given to the global pool runs one task at a time
    // from the start.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QStringList arguments = application.arguments().mid(1);
    // Recognised only as the first argument. The cache root has to be set before a command opens
    // its database and loads the index; the two arguments are then dropped, so the command is at
    // index 0 in either case.
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--cache")) {
        Paths::setCacheRoot(arguments.at(1));
        arguments = arguments.mid(2);
    }
    // Tried before the plain form, which would also match and take "--runs" for the database path.
    // A negative count, or one that is no number, becomes 0 and leaves the cold call alone.
    if (arguments.size() >= 5 && arguments.at(0) == QLatin1String("players")
        && arguments.at(1) == QLatin1String("--runs"))
        return players(arguments.at(3), arguments.mid(4), std::max(0, arguments.at(2).toInt()));
    if (arguments.size() >= 3 && arguments.at(0) == QLatin1String("players"))
        return players(arguments.at(1), arguments.mid(2), 0);
    if (arguments.size() >= 3 && arguments.at(0) == QLatin1String("report"))
        return report(arguments.at(1), arguments.mid(2));
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("crosstable"))
        return crosstable(arguments.at(1), arguments.at(2).toInt());
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("keystrokes"))
        return keystrokes(arguments.at(1).toInt());
    std::fprintf(stderr,
        "usage: play-bench [--cache FOLDER] players [--runs N] <database> <name>... | report <database> "
        "<name>... | crosstable <database> <game> | "
        "keystrokes <names>\n");
    return 2;
}
