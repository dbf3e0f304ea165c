// Writes the games of a PGN file as a ZerezBase database with the test writer, for the
// import benchmark:  zerezbase-corpus PGN BASE  writes BASE.cbh and its companions.
// Players, tournaments and header values go to the records the format keeps; games
// whose moves cannot be coded are left out and counted.
#include <zerezbasewriter.h>

#include <partialdate.h>
#include <pgnimport.h>

#include <QCoreApplication>
#include <QHash>

#include <cstdio>

namespace {

// Any result but a win or a draw becomes 3, so an unfinished game is not taken for a win by Black,
// which is 0.
quint8 resultCode(Result result)
{
    switch (result) {
    case WhiteWins:
        return 2;
    case Draw:
        return 1;
    case BlackWins:
        return 0;
    default:
        return 3;
    }
}

} // namespace

// Returns 2 for wrong arguments and 1 when reading or writing fails. Games left out do not change
// the exit code.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: zerezbase-corpus PGN BASE\n");
        return 2;
    }
    PgnImport reader;
    if (!reader.open(arguments.at(1), QString())) {
        std::fprintf(stderr, "zerezbase-corpus: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    zerezbasetest::Writer writer;
    QHash<QString, int> players;
    QHash<QString, int> tournaments;
    // Adds each distinct name once and returns its record number for the header. "Carlsen, Magnus"
    // is split at the first comma and space; a name without them goes whole into the last name.
    const auto player = [&](const QString &name) {
        auto found = players.constFind(name);
        if (found != players.constEnd())
            return *found;
        const QString last = name.section(QStringLiteral(", "), 0, 0);
        const QString first = name.section(QStringLiteral(", "), 1);
        return *players.insert(name, writer.addPlayer(last.toUtf8(), first.toUtf8()));
    };
    int written = 0;
    int left = 0;
    while (reader.hasNext()) {
        const Game game = reader.next();
        zerezbasetest::Header header;
        header.white = player(game.tag(TagWhite));
        header.black = player(game.tag(TagBlack));
        // The line break keeps the two parts apart: "Open" with "Oslo" and "OpenO" with "slo"
        // would otherwise be one key.
        const QString event = game.tag(TagEvent) + QLatin1Char('\n') + game.tag(TagSite);
        auto tournament = tournaments.constFind(event);
        // Event and site alone make a tournament, so its own date is left 0 and the date is kept
        // with each game.
        if (tournament == tournaments.constEnd())
            tournament = tournaments.insert(
                event, writer.addTournament(game.tag(TagEvent).toUtf8(), game.tag(TagSite).toUtf8(), 0));
        header.tournament = *tournament;
        const PartialDate date(game.tag(TagDate));
        header.date = zerezbasetest::packDate(date.year(), date.month(), date.day());
        header.result = resultCode(game.result());
        // Round "3.2" is stored as 3; a round or rating that is no number becomes 0.
        header.round = quint8(game.tag(TagRound).section(QLatin1Char('.'), 0, 0).toInt());
        header.whiteElo = quint16(game.tag(TagWhiteElo).toInt());
        header.blackElo = quint16(game.tag(TagBlackElo).toInt());
        // The players and the tournament were added above and stay even if the game is left out.
        if (writer.addGame(header, game))
            ++written;
        else
            ++left;
    }
    if (!writer.write(arguments.at(2))) {
        std::fprintf(stderr, "zerezbase-corpus: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    std::printf("games written: %d\ngames left out: %d\n", written, left);
    return 0;
}
