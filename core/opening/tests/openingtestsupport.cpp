#include "openingtestsupport.h"

#include "log.h"
#include "services.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace openingtest {

namespace {

class OpeningEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        chmod(m_runtime->path().toLocal8Bit().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "opening_tests";
        static char *argv[] = {name, nullptr};
        m_application = std::make_unique<QCoreApplication>(argc, argv);
        Board::initialize();
        Services::add(new Log);
    }

    void TearDown() override
    {
        m_application.reset();
        m_runtime.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QCoreApplication> m_application;
};

[[maybe_unused]] testing::Environment *const environment
    = testing::AddGlobalTestEnvironment(new OpeningEnvironment);

} // namespace

bool processEventsUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QStringList takeLogLines()
{
    const QStringList lines = Services::log()->messages();
    Services::log()->clear();
    return lines;
}

Move move(const Board &board, const char *coordinates)
{
    const Move coordinate = Move::fromAlgebraic(QString::fromLatin1(coordinates));
    return board.createMove(coordinate.from(), coordinate.to());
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
            EXPECT_TRUE(moves.last().isLegal()) << text.toStdString();
        }
        writer.addPosition(board, moves, position.statistics, position.annotations);
    }
    m_path = m_dir.path() + QStringLiteral("/book.ctg");
    EXPECT_TRUE(writer.write(m_path));
}

CtgStatistics statistics(quint32 wins, quint32 losses, quint32 draws)
{
    CtgStatistics result;
    result.wins = wins;
    result.losses = losses;
    result.draws = draws;
    return result;
}

} // namespace openingtest
