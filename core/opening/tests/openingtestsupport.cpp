/*
 * Prepares the process for the tests and turns short test data into moves, text and book files. A
 * global environment sets up the board, the log and the paths before any test runs, and the log
 * helper relies on that log service. Book positions pass through the same coordinate-to-move
 * helper that tests can call.
 */
#include "openingtestsupport.h"

#include "applicationenvironment.h"
#include "log.h"
#include "paths.h"
#include "services.h"
#include "test_paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace openingtest {

namespace {

// Registered during static initialization, so it is in place before the tests run; googletest owns
// and deletes the object.
[[maybe_unused]] testing::Environment *const environment
    = testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QCoreApplication>("opening_tests", [] {
          Board::initialize();
          // Must be static: the folder is deleted with its object, and the paths below are used
          // long after this callback returns.
          Services::add(new Log);
          // The shipped data of this build (the opening index), with private user folders.
          static QTemporaryDir home;
          Paths::overrideDefaultRoots(home.path() + QStringLiteral("/documents"),
              home.path() + QStringLiteral("/cache"), home.path() + QStringLiteral("/config"));
          Paths::setDataRoot(Paths::dataRootFor(QString::fromStdString(testpaths::binDir())));
      }));

} // namespace

QStringList takeLogLines()
{
    // Copied before the clear, so each call returns just the lines logged since the previous one.
    const QStringList lines = Services::log()->messages();
    Services::log()->clear();
    return lines;
}

Move move(const Board &board, const char *coordinates)
{
    // Only the two squares are taken from the text; the board supplies the rest of the move.
    const Move coordinate = Move::fromAlgebraic(QString::fromLatin1(coordinates));
    return board.createMove(coordinate.from(), coordinate.to());
}

QString rowText(const MoveDataList &rows)
{
    QStringList texts;
    for (const MoveData &row : rows)
        texts.append(row.moveText());
    return texts.join(QLatin1Char(' '));
}

TemporaryBook::TemporaryBook(const QList<BookPosition> &positions, quint32 games)
{
    CtgWriter writer;
    writer.setGameCount(games);
    for (const BookPosition &position : positions) {
        const Board board(position.fen);
        QList<Move> moves;
        for (const QString &text : position.moves) {
            moves.append(move(board, text.toLatin1().constData()));
            // An illegal move fails the test but does not stop the book from being written.
            EXPECT_TRUE(moves.last().isLegal()) << text.toStdString();
        }
        writer.addPosition(board, moves, position.statistics, position.annotations);
    }
    m_path = m_dir.path() + QStringLiteral("/book.ctg");
    EXPECT_TRUE(writer.write(m_path));
}

CtgWriter::Statistics statistics(quint32 wins, quint32 losses, quint32 draws)
{
    CtgWriter::Statistics result;
    result.wins = wins;
    result.losses = losses;
    result.draws = draws;
    return result;
}

} // namespace openingtest
