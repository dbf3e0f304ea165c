/*
 * Plays a match by handing numbered games to several tables. start() only starts the tables; each
 * one takes its next number from a shared counter when it is ready and again whenever it finishes
 * a game. A finished game is written to the PGN file, tallied and printed, and the last one brings
 * the summary and finished(0). The first failure blocks further games and results and emits
 * finished(1). openPgn() has to succeed before start(), since each result is written to that file.
 */
#include "matchrunner.h"

#include "matchscore.h"

#include "formatpgn.h"

#include "pgnstandard.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Flushed line by line, so that a long match can be followed through a pipe or a log.
void print(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// "1-0", "0-1", "1/2-1/2" or "*", as the game's PGN has it.
QString resultText(Result result)
{
    return FormatPgn::pgnResult(PgnStandard::resultToString(result));
}

// "+2 =1 -0": wins, draws and losses of the first engine.
QString tally(const Results &results)
{
    return QStringLiteral("+%1 =%2 -%3").arg(results[WhiteWins]).arg(results[Draw]).arg(results[BlackWins]);
}

} // namespace

MatchRunner::MatchRunner(const Match &match, const MatchRules &rules, int boards, QObject *parent)
    : QObject(parent)
    , m_match(match)
    , m_rules(rules)
{
    // At least one table and no more than there are games: 8 boards for 3 games make 3 tables. The
    // runner is their parent and deletes them.
    for (int i = 0; i < std::max(1, std::min(boards, m_match.totalGames())); ++i) {
        auto *table = new MatchTable(m_match, m_rules, this);
        connect(table, &MatchTable::ready, this, [this, table] { onReady(table); });
        connect(table, &MatchTable::gameFinished, this,
            [this, table](int number, const Game &game, const QString &reason) {
                onGameFinished(table, number, game, reason);
            });
        connect(table, &MatchTable::failed, this, &MatchRunner::fail);
        m_tables.append(table);
    }
}

// An existing file of that name loses its contents.
bool MatchRunner::openPgn(const QString &path)
{
    m_pgn.setFileName(path);
    return m_pgn.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void MatchRunner::start()
{
    for (MatchTable *table : std::as_const(m_tables))
        table->start();
}

void MatchRunner::onReady(MatchTable *table)
{
    giveGame(table);
}

void MatchRunner::giveGame(MatchTable *table)
{
    if (m_failed || m_given >= m_match.totalGames())
        return;
    // Raised before use, so games are numbered from 1. With two tables and three games, the tables
    // get 1 and 2, the first to finish gets 3, and the other stays idle.
    table->play(++m_given);
}

void MatchRunner::onGameFinished(MatchTable *table, int number, const Game &game, const QString &reason)
{
    // Other tables may still finish games after a failure; those are neither written nor counted.
    if (m_failed)
        return;
    const QString text = FormatPgn().saveGame(game);
    // Written and flushed before it is counted, so a game in the tally has been handed to the
    // file.
    if (m_pgn.write(text.toUtf8() + "\n") < 0 || !m_pgn.flush()) {
        fail(QStringLiteral("cannot write %1: %2").arg(m_pgn.fileName(), m_pgn.errorString()));
        return;
    }
    // Tallied as WhiteWins for a win of the first engine, BlackWins for a loss.
    m_results.add(m_match.credited(game.result(), number));
    ++m_done;
    // The number is that of the game, not of the finished ones, so lines can appear out of order.
    // The names come from the game's tags, while the bracketed tally is always the first engine's.
    print(QStringLiteral("game %1/%2: %3 - %4 %5 (%6, %7 plies) [%8: %9]")
              .arg(number)
              .arg(m_match.totalGames())
              .arg(game.tag(TagWhite), game.tag(TagBlack), resultText(game.result()), reason)
              .arg(game.plyCount())
              .arg(m_match.label(White), tally(m_results)));
    // Compares the count of finished games, as the game with the highest number may end before
    // others.
    if (m_done == m_match.totalGames()) {
        printSummary();
        emit finished(0);
        return;
    }
    giveGame(table);
}

void MatchRunner::printSummary()
{
    const QString first = m_match.label(White);
    const QString second = m_match.label(Black);
    // A fixed time a move takes precedence over the time control.
    const QString control = m_rules.moveTimeMs > 0 ? QStringLiteral("%1 ms a move").arg(m_rules.moveTimeMs)
                                                   : m_rules.timeControl.toString();
    print(QStringLiteral("%1 vs %2: %3 (%4 games, %5)")
              .arg(first, second, tally(m_results))
              .arg(m_done)
              .arg(control));
    const MatchScore score(m_results[WhiteWins], m_results[Draw], m_results[BlackWins]);
    print(QStringLiteral("Elo difference of %1: %2").arg(first, score.text()));
    for (int engine = 0; engine < 2; ++engine) {
        EngineTimes times;
        for (const MatchTable *table : std::as_const(m_tables))
            times += table->times(engine);
        // Also keeps the average below from dividing by zero.
        if (times.moves == 0)
            continue;
        print(QStringLiteral("%1: %2 moves, %3 ms a move, the longest %4 ms")
                  .arg(engine == 0 ? first : second)
                  .arg(times.moves)
                  .arg(times.totalMs / times.moves)
                  .arg(times.longestMs));
    }
    print(QStringLiteral("games written to %1").arg(m_pgn.fileName()));
}

// Reached from the tables and from a failed write. Only the first message is reported; later ones
// are usually its consequences.
void MatchRunner::fail(const QString &message)
{
    if (m_failed)
        return;
    m_failed = true;
    std::fprintf(stderr, "engine-match: %s\n", qPrintable(message));
    emit finished(1);
}
