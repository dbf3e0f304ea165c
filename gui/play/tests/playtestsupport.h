// Shared by the play tests: engine records for Debian's stockfish, our engine and the scripted
// engine, games set up as the new-game dialog writes them, a play tab in a private root, and a
// simulated electronic board.
#pragma once

#include "playzereztab.h"
#include "shelltestsupport.h"

#include <appenvironment.h>
#include <test_paths.h>
#include <database.h>
#include <configuration.h>
#include <eboarddiscovery.h>
#include <eboardplatform.h>
#include <engine.h>
#include <enginedata.h>
#include <gameboardview.h>
#include <paths.h>
#include <playerrating.h>
#include <services.h>
#include <torvexhelper.h>
#include <usbboardinfo.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace playtest {

inline QString stockfishPath()
{
    return QStringLiteral("/usr/games/stockfish");
}

inline QString binDir()
{
    return QString::fromStdString(testpaths::binDir());
}

// An engine record as the engine list keeps it: the options come from one probe per program.
inline EngineData engineRecord(const QString &label, const QString &path)
{
    static QHash<QString, EngineData> probed;
    if (!probed.contains(path)) {
        EngineData data;
        data.setExecutable(path);
        EXPECT_TRUE(data.retrieveOptionList()) << path.toStdString();
        probed.insert(path, data);
    }
    EngineData data = probed.value(path);
    data.setLabel(label);
    return data;
}

inline EngineData stockfish()
{
    return engineRecord(QStringLiteral("Stockfish"), stockfishPath());
}

// Our engine; its files go to a private home for the rest of the test program (the preloaded
// library redirects the home folder of every child started from now on).
inline EngineData torvex()
{
    static QTemporaryDir home;
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(home.path()));
    qputenv("LD_PRELOAD", QFile::encodeName(binDir() + QStringLiteral("/libtorvex-testhome.so")));
    return engineRecord(QStringLiteral("DeepTorvex 15.4"), binDir() + QStringLiteral("/DeepTorvex15.4-engine"));
}

// The scripted engine in one of its modes, with the text it gives after "bestmove".
inline EngineData fakeEngine(const QString &mode, const QString &bestMove = QStringLiteral("e2e4"))
{
    qputenv("FAKE_UCI_MODE", mode.toLatin1());
    qputenv("FAKE_UCI_BESTMOVE", bestMove.toLatin1());
    EngineData data;
    data.setExecutable(QStringLiteral(FAKE_ENGINE_PATH));
    data.setLabel(QStringLiteral("Fake"));
    return data;
}

// A game as the new-game dialog writes it, after the moves (SAN, separated by blanks).
inline Game setup(Color human, const QString &timeControl, const QString &moves = QString(), const QString &engine = QStringLiteral("Stockfish"))
{
    Game game;
    game.setTag(QStringLiteral("White"), human == White ? QStringLiteral("Tester") : engine);
    game.setTag(QStringLiteral("Black"), human == White ? engine : QStringLiteral("Tester"));
    game.setTag(QStringLiteral("Human"), human == White ? QStringLiteral("White") : QStringLiteral("Black"));
    game.setTag(QStringLiteral("TimeControl"), timeControl);
    for (const QString &move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        game.addMove(move);
    return game;
}

inline bool waitFor(const std::function<bool()> &condition, int ms = 60000)
{
    return QTest::qWaitFor(condition, ms);
}

// A simulated electronic board on a pseudo-terminal pair: "socat" joins the two terminals (it
// names them on its error stream), the simulator answers on one end and the board manager finds
// the other as a USB port.
class SimulatedBoard
{
public:
    ~SimulatedBoard() { stop(); }

    // Starts the line and the simulator with its further arguments; false when either fails.
    bool start(const QStringList &arguments = {})
    {
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
            QStringLiteral("pty,raw,echo=0"), QStringLiteral("pty,raw,echo=0")});
        QStringList ptys;
        static const QRegularExpression named(QStringLiteral("PTY is (\\S+)"));
        waitFor([&] {
            m_socat.waitForReadyRead(50);
            const QString text = QString::fromLatin1(m_socat.readAllStandardError());
            for (auto match = named.globalMatch(text); match.hasNext();)
                ptys << match.next().captured(1);
            return ptys.size() == 2;
        }, 10000);
        if (ptys.size() != 2)
            return false;
        simulator.setProcessChannelMode(QProcess::MergedChannels);
        simulator.start(binDir() + QStringLiteral("/eboard-sim"), QStringList {ptys.at(1)} + arguments);
        if (!simulator.waitForStarted())
            return false;
        EboardPlatform::setPortLister([ptys] {
            UsbBoardInfo port;
            port.portName = port.systemLocation = ptys.at(0);
            port.manufacturer = QStringLiteral("FTDI");
            return QList<UsbBoardInfo> {port};
        });
        return true;
    }
    // Lets the board go and ends both programs.
    void stop()
    {
        EboardDiscovery::instance()->disconnectEboard();
        EboardPlatform::reset();
        for (QProcess *process : {&simulator, &m_socat}) {
            process->kill();
            process->waitForFinished(3000);
        }
    }

    QProcess simulator;

private:
    QProcess m_socat;
};

// The lines the tab's engine was sent ("-->" lines of its transcript).
inline QStringList sentLines(const PlayZerezTab &tab)
{
    QFile file(tab.controller()->engine()->logFile());
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString &line : QString::fromLatin1(file.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("-->")))
            lines << line.mid(3);
    return lines;
}

// A move made with the mouse on the board view, as the user makes it: the piece dragged from
// its square to the target.
inline void dragMove(PlayZerezTab &tab, Move move)
{
    GameBoardView *board = tab.boardView();
    const QPoint from = board->squareRect(Square(move.from())).center();
    const QPoint to = board->squareRect(Square(move.to())).center();
    auto moveTo = [board](QPoint point) {
        QMouseEvent event(QEvent::MouseMove, point, board->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board, &event);
    };
    QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, from);
    moveTo(from + QPoint(QApplication::startDragDistance() + 1, 0));
    moveTo((from + to) / 2);
    moveTo(to);
    QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, to);
}

// A move made by clicks, as the user makes it: the pointer rests on the piece, a click picks it,
// the pointer goes to the target and a click there puts it down.
inline void clickMove(PlayZerezTab &tab, Move move)
{
    GameBoardView *board = tab.boardView();
    for (const Square square : {Square(move.from()), Square(move.to())}) {
        const QPoint point = board->squareRect(square).center();
        QMouseEvent hover(QEvent::MouseMove, point, board->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(board, &hover);
        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, point);
    }
}

// A test of the play tab: rated users, engine transcripts and an empty book setting of its own;
// the scripted engine's searches never time out, since its moves come from the test.
class PlayTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PlayerRatingList().save();
        apptest::setSetting(Configuration::engineLogging, true);
        QDir().mkpath(Paths::logDirectory());
        apptest::setSetting(Configuration::gamePlayBook, QString());
        Engine::setReplyTimeouts(Engine::replyTimeoutMs, 3600000);
    }
    void TearDown() override
    {
        tab.reset();
        Engine::setReplyTimeouts(0, 0);
        Services::add(static_cast<TorvexHelper *>(nullptr));
        qunsetenv("FAKE_UCI_MODE");
        qunsetenv("FAKE_UCI_BESTMOVE");
        ShellTest::TearDown();
    }

    // The games of the played-games database, in their order.
    static QList<Game> playedGames()
    {
        QList<Game> games;
        const QString path = Paths::databasePath(Paths::PlayedGames);
        if (!QFile::exists(path))
            return games;
        std::unique_ptr<Database> database(shelltest::openDatabase(path));
        for (int n = 1; n <= database->size(); ++n)
            games << database->game(n);
        return games;
    }
    // Closes the tab as the tab widget does.
    void closeTab()
    {
        EXPECT_TRUE(tab->queryClose(ZerezTab::Closing));
        tab->saveSettings();
        tab.reset();
    }

    std::unique_ptr<PlayZerezTab> tab;
};

} // namespace playtest
