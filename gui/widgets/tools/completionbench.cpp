// The completion model of the quick search rebuilt for one key press, over a native database
// with 500,000 generated player names: a 2-letter and a 4-letter prefix, the median of 25
// rebuilds each, with the number of rows. Target: under 16 ms per key press.
#include <tagcompleter.h>

#include <configuration.h>
#include <database.h>
#include <services.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Names as "Surname, First": 1,000 surnames of syllables, 500 first names.
QString playerName(int i)
{
    static const char *const syllables[] = {"ka", "spa", "rov", "mi", "lo", "tal", "be", "ne", "zu", "kor",
                                            "chi", "ga", "ran", "do", "vic", "sen", "ha", "lu", "po", "res"};
    auto word = [](int n, int parts) {
        QString text;
        for (int p = 0; p < parts; ++p) {
            text += QString::fromLatin1(syllables[n % 20]);
            n /= 20;
        }
        text[0] = text[0].toUpper();
        return text;
    };
    return word(i % 8000, 3) + QStringLiteral(", ") + word(i / 8000 + 37, 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
    Services::add(new Configuration);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500000;

    Database database(folder.filePath(QStringLiteral("players.tqp")));
    if (!database.create()) {
        QTextStream(stderr) << "completion-bench: cannot create the database\n";
        return 1;
    }
    // The names go into the database's player cache, which is all the completion reads; they
    // are collected as in a bulk write and not written to the table (a row per name would
    // take minutes of synchronous commits and measures nothing here).
    TagCache &players = database.tagCache().players();
    players.setAutoComitting(false);
    for (int i = 0; i < count; ++i)
        players.add(playerName(i));

    TagCompletionModel model(&database);
    QTextStream out(stdout);
    out << "players: " << players.size() << '\n';
    for (const QString &prefix : {QStringLiteral("Ka"), QStringLiteral("Kasp")}) {
        std::vector<qint64> times;
        for (int run = 0; run < 25; ++run) {
            QElapsedTimer timer;
            timer.start();
            model.setPrefix(prefix);
            times.push_back(timer.nsecsElapsed());
        }
        std::sort(times.begin(), times.end());
        out << "prefix \"" << prefix << "\": " << model.rowCount() << " rows, "
            << QString::number(double(times[times.size() / 2]) / 1e6, 'f', 2) << " ms per key press (target 16 ms)\n";
    }
    return 0;
}
