// Times the work behind the player tools, on one core:
//   play-bench players <database> <name>...     PlayerInfo::update for each name
//   play-bench crosstable <database> <game>     Tournament::calculate around the game
//   play-bench keystrokes <names>               the player list refiltered per typed letter
// Prints one line per figure: what was done, the count it found and the milliseconds.
#include <database.h>
#include <playerinfo.h>
#include <stringfilterlistmodel.h>
#include <tournament.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

namespace {

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

int players(const QString &path, const QStringList &names)
{
    Database database(path);
    if (!database.open())
        return 1;
    QTest::qWaitFor([&] { return database.isIndexAvailable(); }, 600000);
    for (const QString &name : names) {
        PlayerInfo info(&database);
        info.setName(name);
        QElapsedTimer timer;
        timer.start();
        info.update();
        std::printf("player statistics %s: %d games, %.1f ms\n", qPrintable(name), info.games(), milliseconds(timer));
    }
    return 0;
}

int crosstable(const QString &path, int game)
{
    Database database(path);
    if (!database.open())
        return 1;
    QTest::qWaitFor([&] { return database.isIndexAvailable(); }, 600000);
    Tournament tournament(&database, game);
    QElapsedTimer timer;
    timer.start();
    tournament.calculate();
    std::printf("crosstable: %d players, %d games, %.1f ms\n", tournament.table()->playerCount(),
        int(tournament.games().size()), milliseconds(timer));
    return 0;
}

int keystrokes(int count)
{
    QRandomGenerator random(20240601);
    static const char *const surnames[] = {"Smith", "Müller", "Иванов", "Kowalski", "García", "Nakamura", "Olsen",
        "Petrov", "Rossi", "Dubois"};
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1%2, %3").arg(QString::fromUtf8(surnames[random.bounded(10)])).arg(i).arg(
            QChar(u'A' + random.bounded(26)));
    StringFilterListModel model;
    model.setStrings(names);
    const QString typed = QStringLiteral("smith12");
    double worst = 0;
    double total = 0;
    for (int i = 1; i <= typed.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        model.setFilter(typed.left(i));
        const double ms = milliseconds(timer);
        worst = std::max(worst, ms);
        total += ms;
        std::printf("keystroke %d (\"%s\") over %d names: %d shown, %.1f ms\n", i, qPrintable(typed.left(i)), count,
            model.rowCount(), ms);
    }
    std::printf("keystrokes over %d names: mean %.1f ms, worst %.1f ms\n", count, total / typed.size(), worst);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() >= 3 && arguments.at(0) == QLatin1String("players"))
        return players(arguments.at(1), arguments.mid(2));
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("crosstable"))
        return crosstable(arguments.at(1), arguments.at(2).toInt());
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("keystrokes"))
        return keystrokes(arguments.at(1).toInt());
    std::fprintf(stderr, "usage: play-bench players <database> <name>... | crosstable <database> <game> | "
                         "keystrokes <names>\n");
    return 2;
}
