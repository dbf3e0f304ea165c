// Time controls and the clocks that run under them, on a clock the tests advance themselves.
#include "clocks.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

namespace {

// Each row is parsed once, then checked through the getters, the written form, the description and
// the engine arguments. The written form is normalised, so it can differ from the input: "m50"
// comes back as "m100", "abc:60" as "0:60".
TEST(TimeControl, ReadsWritesAndDescribesItsTextForm)
{
    const struct
    {
        const char *text;
        TimeControlMode mode;
        // Clock times and the increment are in whole seconds here, but moveTime is in
        // milliseconds. A TimePerMove row still expects 1 second per side.
        int white, black, increment, moves, moveTime;
        const char *written;
        const char *description;
        // For TimePerMove the engine gets an artificial clock of eight times the move time with
        // nine moves to go: 5000 gives 40000. Move times under 100 ms are raised to 100, which
        // gives 800.
        const char *goArguments; // at move 1
    } cases[] = {
        {"300", GameTime, 300, 300, 0, TimeControl::unlimitedMoves, 0, "300", "5 minutes per game", ""},
        {"180:300", GameTime, 180, 300, 0, TimeControl::unlimitedMoves, 0, "180:300", "3 minutes per game", ""},
        {"300+2", GameTimeWithIncrement, 300, 300, 2, TimeControl::unlimitedMoves, 0, "300+2",
            "5 minutes per game plus 2 seconds per move", "winc 2000 binc 2000"},
        {"5400@40", TimePerPeriod, 5400, 5400, 0, 40, 0, "5400@40", "90 minutes for each 40 moves", "movestogo 40"},
        {"m5000", TimePerMove, 1, 1, 0, TimeControl::unlimitedMoves, 5000, "m5000", "5 seconds per move",
            "wtime 40000 btime 40000 movestogo 9"},
        {"m50", TimePerMove, 1, 1, 0, TimeControl::unlimitedMoves, 100, "m100", "1 second per move",
            "wtime 800 btime 800 movestogo 9"},
        {"m0.1", TimePerMove, 1, 1, 0, TimeControl::unlimitedMoves, 100, "m100", "1 second per move",
            "wtime 800 btime 800 movestogo 9"},
        // "5@40" is no number: an increment of 0.
        {"300+5@40", GameTimeWithIncrement, 300, 300, 0, TimeControl::unlimitedMoves, 0, "300+0",
            "5 minutes per game plus 0 seconds per move", "winc 0 binc 0"},
        {"60", GameTime, 60, 60, 0, TimeControl::unlimitedMoves, 0, "60", "1 minute per game", ""},
        {"119+3", GameTimeWithIncrement, 119, 119, 3, TimeControl::unlimitedMoves, 0, "119+3",
            "1 minute per game plus 3 seconds per move", "winc 3000 binc 3000"},
        {"60@10", TimePerPeriod, 60, 60, 0, 10, 0, "60@10", "1 minute for each 10 moves", "movestogo 10"},
        {"", GameTime, 0, 0, 0, TimeControl::unlimitedMoves, 0, "0", "0 minutes per game", ""},
        {"abc:60", GameTime, 0, 60, 0, TimeControl::unlimitedMoves, 0, "0:60", "0 minutes per game", ""},
    };
    // Streaming the text names the failing row, and since EXPECT does not abort, the remaining
    // rows still run.
    for (const auto &c : cases) {
        const TimeControl tc(QString::fromLatin1(c.text));
        EXPECT_EQ(tc.mode(), c.mode) << c.text;
        EXPECT_EQ(tc.time(White), c.white) << c.text;
        EXPECT_EQ(tc.time(Black), c.black) << c.text;
        EXPECT_EQ(tc.increment(), c.increment) << c.text;
        EXPECT_EQ(tc.moves(), c.moves) << c.text;
        EXPECT_EQ(tc.moveTime(), c.moveTime) << c.text;
        EXPECT_EQ(tc.toString(), c.written) << c.text;
        EXPECT_EQ(tc.description(), c.description) << c.text;
        EXPECT_EQ(tc.engineTimeString(1), c.goArguments) << c.text;
        EXPECT_EQ(tc.isTimeEnabled(), c.mode != TimePerMove) << c.text;
    }

    // Starts from a default control with just the mode changed, so no text was parsed. It writes
    // "m0.1", which the table above reads as 100 ms and writes back as "m100".
    TimeControl tenth;
    tenth.setMode(TimePerMove);
    EXPECT_EQ(tenth.toString(), "m0.1");
    EXPECT_EQ(tenth.description(), "0.1 second per move");

    // With a base time of 0 the side starts with one increment, 5 s, as it would otherwise have
    // nothing to spend on the move that earns the first bonus. A nonzero base is not topped up:
    // "300+2" starts at 300000 ms.
    TimeControl increment(QStringLiteral("0+5"));
    EXPECT_EQ(increment.initialTimeMs(White), 5000);
}

// Times with decimals keep their milliseconds through the text form, the engine's arguments and
// the clocks; a text that is no such number counts as 0.
TEST(TimeControl, KeepsFractionsOfSeconds)
{
    // A valid number has up to three decimals. A missing leading digit is accepted (".5" is 500
    // ms), while a bare trailing point, a minus sign, a fourth decimal or a value just past the
    // 32-bit signed maximum makes that part 0. The other parts of the text keep their values, so
    // "1.2345+0.1" still has its 100 ms increment.
    const struct
    {
        const char *text;
        qint64 white, black, increment;
        const char *written;
        const char *goArguments;
    } cases[] = {
        {"1+0.1", 1000, 1000, 100, "1+0.1", "winc 100 binc 100"},
        {"5+0.05", 5000, 5000, 50, "5+0.05", "winc 50 binc 50"},
        {"0.5:2.25+0.001", 500, 2250, 1, "0.5:2.25+0.001", "winc 1 binc 1"},
        {"10.0+0.100", 10000, 10000, 100, "10+0.1", "winc 100 binc 100"},
        {"1.2345+0.1", 0, 0, 100, "0+0.1", "winc 100 binc 100"},
        {"1+.5", 1000, 1000, 500, "1+0.5", "winc 500 binc 500"},
        {"1.+0.5", 0, 0, 500, "0+0.5", "winc 500 binc 500"},
        {"-5+1", 0, 0, 1000, "0+1", "winc 1000 binc 1000"},
        {"2147483648+1", 0, 0, 1000, "0+1", "winc 1000 binc 1000"},
    };
    for (const auto &c : cases) {
        const TimeControl tc(QString::fromLatin1(c.text));
        EXPECT_EQ(tc.mode(), GameTimeWithIncrement) << c.text;
        EXPECT_EQ(tc.timeMs(White), c.white) << c.text;
        EXPECT_EQ(tc.timeMs(Black), c.black) << c.text;
        EXPECT_EQ(tc.incrementMs(), c.increment) << c.text;
        // The increment does not depend on the move number; 7 is an arbitrary choice.
        EXPECT_EQ(tc.addedTimeMs(7), c.increment) << c.text;
        EXPECT_EQ(tc.toString(), c.written) << c.text;
        EXPECT_EQ(tc.engineTimeString(1), c.goArguments) << c.text;
        // Reading the written form and writing it again must change nothing, even where the input
        // was normalised, as with "10.0+0.100".
        EXPECT_EQ(TimeControl(tc.toString()).toString(), c.written) << c.text;
    }
    EXPECT_EQ(
        TimeControl(QStringLiteral("60+0.5")).description(), "1 minute per game plus 0.5 seconds per move");
    // The getters in whole seconds cut the fraction off instead of rounding: an increment of 2.5 s
    // reads as 2. Code that needs the exact value has to use the Ms variants.
    EXPECT_EQ(TimeControl(QStringLiteral("1+0.1")).time(White), 1);
    EXPECT_EQ(TimeControl(QStringLiteral("1.9+2.5")).increment(), 2);
}

TEST(TimeControl, BonusesAndMovesToGo)
{
    const TimeControl increment(QStringLiteral("300+2"));
    EXPECT_EQ(increment.addedTimeMs(1), 2000);
    EXPECT_EQ(increment.addedTimeMs(77), 2000);
    const TimeControl periods(QStringLiteral("5400@40"));
    // The count includes the move about to be played: at move 39 two remain, 39 and 40. Move 40
    // earns the next 5400 s, and at move 41 the count starts again at 40.
    const struct
    {
        int move, added;
        const char *go;
    } cases[] = {{1, 0, "movestogo 40"}, {39, 0, "movestogo 2"}, {40, 5400, "movestogo 1"}, {41, 0, "movestogo 40"},
        {80, 5400, "movestogo 1"}};
    for (const auto &c : cases) {
        EXPECT_EQ(periods.addedTimeMs(c.move), qint64(c.added) * 1000) << c.move;
        EXPECT_EQ(periods.engineTimeString(c.move), c.go) << c.move;
    }
    EXPECT_EQ(TimeControl(QStringLiteral("300")).addedTimeMs(40), 0);
    // A period of 0 moves yields no movestogo argument at all.
    EXPECT_EQ(TimeControl(QStringLiteral("300@0")).engineTimeString(3), "");
    // Huge values do not wrap.
    EXPECT_EQ(TimeControl(QStringLiteral("m2147483647")).engineTimeString(1),
        "wtime 17179869176 btime 17179869176 movestogo 9");
}

// Drives the clocks from a hand-moved time source and records their signals in order, so the tests
// can check exact milliseconds without waiting.
class ClocksTest : public testing::Test
{
protected:
    // The time source captures this and reads now at each call, so changing the member is enough
    // to move time for the clocks.
    ClocksTest()
        : clocks(nullptr, [this] { return now; })
    {
        QObject::connect(&clocks, &Clocks::timeChanged, [this](Color c) { changed.append(c); });
        QObject::connect(&clocks, &Clocks::forfeit, [this](Color c) { forfeits.append(c); });
    }

    // Moves the clock on and lets the tick run, once per second as the timer would.
    void advance(qint64 ms)
    {
        // Ticks count from the start of this call, and a rest below one second passes without a
        // tick. For 4200 ms there are four ticks, then now moves on by another 200.
        const qint64 end = now + ms;
        while (now + 1000 <= end) {
            now += 1000;
            clocks.checkTime();
        }
        now = end;
    }

    // Must stay declared before clocks: members are initialised in declaration order, and the time
    // source handed to the clocks reads this value.
    qint64 now = 1000000;
    Clocks clocks;
    QList<Color> changed;
    QList<Color> forfeits;
};

TEST_F(ClocksTest, ChargesTheRunningSideAndLetsItsFlagFallOnce)
{
    clocks.setTimeControl(TimeControl(QStringLiteral("300")));
    EXPECT_EQ(clocks.formattedTime(White), "5.00");
    EXPECT_EQ(clocks.formattedTime(Black), "5.00");
    // Setting a time control reports both sides, White first.
    EXPECT_EQ(changed, (QList<Color> {White, Black}));

    changed.clear();
    clocks.start(White);
    EXPECT_TRUE(clocks.isClockRunning(White));
    EXPECT_FALSE(clocks.isClockRunning(Black));
    advance(4200);
    // The shown time changes once per second; the first tick charges 985 ms, still 5.00.
    EXPECT_EQ(changed.size(), 3);
    // After four ticks 3985 ms are charged, leaving 296015. The display rounds up to whole
    // seconds, so this shows as 297 s, or 4.57.
    EXPECT_EQ(clocks.formattedTime(White), "4.57");
    clocks.stop();
    EXPECT_FALSE(clocks.isClockRunning());
    // Stopping charges the 200 ms since the last tick too. Each running stretch is charged 15 ms
    // less than its real length, so 4200 costs 4185.
    EXPECT_EQ(clocks.milisecondsLeft(White), 300000 - 4185);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 300000);

    // Starting Black charges White up to that moment.
    clocks.resume();
    advance(500);
    clocks.start(Black);
    // The resumed stretch gets its own 15 ms allowance: 500 ms cost 485, on top of the 4185
    // already charged.
    EXPECT_EQ(clocks.milisecondsLeft(White), 300000 - 4185 - 485);
    EXPECT_EQ(clocks.lastColor(), Black);
    advance(2000);
    clocks.stop();
    EXPECT_EQ(clocks.milisecondsLeft(Black), 300000 - 1985);

    // The last second shows 0.01 until it is gone; then the flag falls, once.
    clocks.setTime(Black, 1000);
    EXPECT_EQ(clocks.formattedTime(Black), "0.01");
    changed.clear();
    clocks.start(Black);
    // The single tick comes at 1000 ms and charges 985, so 15 ms remain and the display still
    // reads 0.01.
    advance(1014);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(forfeits.isEmpty());
    // The next tick comes 2014 ms after the start and charges 1999 in total, more than the 1000
    // available. The time stops at zero, the flag falls and the clock halts, so later ticks cannot
    // report it again.
    advance(1000);
    EXPECT_EQ(clocks.formattedTime(Black), "0.00");
    EXPECT_EQ(changed, (QList<Color> {Black}));
    EXPECT_EQ(forfeits, (QList<Color> {Black}));
    EXPECT_FALSE(clocks.isClockRunning());
    advance(3000);
    EXPECT_EQ(forfeits.size(), 1);
    EXPECT_TRUE(clocks.isForfeited(Black));
    EXPECT_TRUE(clocks.isForfeited());
    EXPECT_FALSE(clocks.isForfeited(White));

    // Taking time off never goes below zero and says nothing.
    changed.clear();
    clocks.setTime(White, 3000);
    changed.clear();
    // 3000 - 5000 would be -2000; the result is held at 0.
    clocks.addToClock(White, -5000);
    EXPECT_EQ(clocks.milisecondsLeft(White), 0);
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(ClocksTest, AddsBonusesAfterMoves)
{
    clocks.setTimeControl(TimeControl(QStringLiteral("300+2")));
    clocks.moveMade(1, White);
    EXPECT_EQ(clocks.milisecondsLeft(White), 302000);
    // Black's moves are passed with the number of the following move, so 2 here means Black's
    // first move.
    clocks.moveMade(2, Black);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 302000);
    EXPECT_EQ(clocks.engineTimeString(2), "wtime 302000 btime 302000 winc 2000 binc 2000");

    clocks.setTimeControl(TimeControl(QStringLiteral("5400@40")));
    // From one hour on, the format is hours:minutes.seconds.
    EXPECT_EQ(clocks.formattedTime(White), "1:30.00");
    // Black's 39th move is passed with move number 40, its 40th with 41.
    clocks.moveMade(40, Black);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 5400000);
    clocks.moveMade(41, Black);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 10800000);
    // White's number is that of the move just made, so 40 already completes the period and adds
    // another 5400 s.
    clocks.moveMade(40, White);
    EXPECT_EQ(clocks.milisecondsLeft(White), 10800000);
}

TEST_F(ClocksTest, TakesBackAndReplaysRecordedStates)
{
    clocks.setTimeControl(TimeControl(QStringLiteral("300+2")));
    clocks.start(White);
    advance(10000);
    // The clock is switched before moveMade, so the recorded state has Black as the side to run
    // and White's 9985 ms already charged.
    clocks.start(Black);
    // Recorded before the bonus.
    clocks.moveMade(1, White);
    const int whiteAtFirst = 300000 - 9985;
    advance(20000);
    clocks.start(White);
    clocks.moveMade(2, Black);
    const int blackAtSecond = 300000 - 19985;
    EXPECT_TRUE(clocks.isClockRunning(White));

    changed.clear();
    // Returns to the state recorded at White's first move: White has 290015 ms without the 2000
    // bonus, and Black's 19985 ms are given back. The clocks are left stopped.
    clocks.takeback(1);
    EXPECT_FALSE(clocks.isClockRunning());
    EXPECT_EQ(clocks.lastColor(), Black);
    EXPECT_EQ(clocks.milisecondsLeft(White), whiteAtFirst);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 300000);
    EXPECT_EQ(changed, (QList<Color> {White, Black}));

    clocks.replay(1);
    EXPECT_EQ(clocks.lastColor(), White);
    // The bonus for White's first move is included because this state was recorded later, at
    // Black's move. Black's own bonus is missing for the same reason.
    EXPECT_EQ(clocks.milisecondsLeft(White), whiteAtFirst + 2000);
    EXPECT_EQ(clocks.milisecondsLeft(Black), blackAtSecond);

    // Two steps back lead to the state before the first move, with both sides at their full time.
    clocks.takeback(2);
    EXPECT_EQ(clocks.lastColor(), White);
    EXPECT_EQ(clocks.milisecondsLeft(White), 300000);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 300000);

    // A new move forgets what could be replayed: the clocks stay at the state just recorded.
    clocks.moveMade(1, White);
    // With nothing ahead to replay, this lands on the newest record, taken before the bonus. White
    // therefore shows 300000, not 302000.
    clocks.replay(1);
    EXPECT_EQ(clocks.milisecondsLeft(White), 300000);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 300000);

    // Nothing recorded: only the tick stops.
    Clocks fresh(nullptr, [this] { return now; });
    fresh.start(White);
    fresh.takeback(1);
    EXPECT_FALSE(fresh.isClockRunning());
    EXPECT_EQ(fresh.milisecondsLeft(White), 0);
}

TEST_F(ClocksTest, TimePerMoveRunsNoClock)
{
    clocks.setTimeControl(TimeControl(QStringLiteral("m5000")));
    // The side is still remembered although nothing runs, so lastColor stays meaningful in this
    // mode.
    clocks.start(Black);
    EXPECT_FALSE(clocks.isClockRunning());
    EXPECT_EQ(clocks.lastColor(), Black);
    clocks.resume();
    EXPECT_FALSE(clocks.isClockRunning());
    // The arguments are the same at move 12 as at move 1, because each move has its own fixed
    // time.
    EXPECT_EQ(clocks.engineTimeString(12), "wtime 40000 btime 40000 movestogo 9");
}

} // namespace
