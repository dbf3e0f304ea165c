/*
 * Exercises the clock code: turning the times of a go command into per-side time and moves to go,
 * recording played moves, splitting a clock into a budget, and the periodic check that stops,
 * reports or sleeps. The tests set fields of the global Time, call one or two functions and read
 * Time back. The fixture resets Time, while the CheckTimeTest cases set the fields they rely on
 * themselves. Those cases also put recording functions into Io and move the clock stamps back
 * instead of waiting.
 */
#include "searchio.h"
#include "searchstate.h"
#include "timemanager.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace engine;
using namespace engine::timeman;

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Time is global and outlives a test, so the whole struct is replaced; otherwise the
        // records and ply set by one test would reach the next.
        Time = TimeState {};
        Time.currentPly = 1;
        Time.timeControlMode = ModeClock;
        NewGameClock();
    }
};

TEST_F(TimeManagerTest, GoClockWithoutMovesToGo)
{
    // A first argument of 0 is a go command without a move count, for which 32 moves are expected;
    // a given count such as 20 is taken as it is.
    SetClockFromGo(0, 60000, 1000);
    UpdateTimeControl(0);
    EXPECT_EQ(Time.movesToGo[0], 32u);
    EXPECT_EQ(Time.timeLeft[0], 60000);
    EXPECT_EQ(Time.increment, 1000);
}

TEST_F(TimeManagerTest, GoClockWithMovesToGo)
{
    SetClockFromGo(20, 60000, 0);
    UpdateTimeControl(0);
    EXPECT_EQ(Time.movesToGo[0], 20u);
    EXPECT_EQ(Time.timeLeft[0], 60000);
}

TEST_F(TimeManagerTest, LaterInTheGameTheClockOfTheGoCommandStillHolds)
{
    // Twenty moves each already played with times recorded; Black to move at ply 42.
    for (int ply = 2; ply <= 41; ++ply) {
        Time.record[ply].mover = uint8_t(ply % 2 == 0 ? 0 : 1);
        // Gives plies 2 and 3 a time of 1000 and plies 40 and 41 a time of 20000. The expected
        // 45000 must come from the go command and not from these records.
        Time.record[ply].time = 1000 * (ply / 2);
    }
    Time.currentPly = 42;
    Time.sideToMove = 1;
    SetClockFromGo(0, 45000, 500);
    UpdateTimeControl(1);
    EXPECT_EQ(Time.movesToGo[1], 32u);
    EXPECT_EQ(Time.timeLeft[1], 45000);
    EXPECT_EQ(Time.increment, 500);
}

TEST_F(TimeManagerTest, FirstMoveOfAGameReadsTheZeroSentinel)
{
    Time.record[0].time = 0;
    SetClockFromGo(0, 10000, 0);
    EXPECT_EQ(RecordAt(0).time, 0);
    // A ply before the start of the game must read as time 0 too, so looking back from the first
    // moves gives no stray value.
    EXPECT_EQ(RecordAt(-5).time, 0);
    RecordMoveTime(0, 2, 40, 1000, 0x10);
    EXPECT_GE(RecordAt(2).time, 0);
    EXPECT_LT(RecordAt(2).time, 1000);
    EXPECT_EQ(RecordAt(2).score, 40);
    EXPECT_EQ(Time.recordedPlies, 2);
    EXPECT_EQ(Time.nodeTotal[0], 1000u);
    // With -32768 as the score, ply 3 takes the 40 recorded for ply 2 with its sign turned, so ply
    // 2 has to be recorded first.
    RecordMoveTime(1, 3, -32768, 10, 0x10);
    EXPECT_EQ(RecordAt(3).score, -40) << "the reply's score mirrors the previous move's";
}

TEST(TimeBudgetTest, FortyMovesInAMinute)
{
    Budget b = ClockBudget(40, 60000, 0, false, false, 0);
    // An even share would be 60000 / 40 = 1500; the target is 5/4 of that, the hard maximum a
    // quarter of the clock, and the soft limit three fifths of the target.
    EXPECT_EQ(b.target, 1875);
    EXPECT_EQ(b.hardMax, 15000);
    EXPECT_EQ(b.softLimit, 1125);
    Budget p = ClockBudget(40, 60000, 0, true, false, 0);
    // The fourth argument adds a quarter in integer arithmetic: 1875 + 468 = 2343.
    EXPECT_EQ(p.target, 1875 + 1875 / 4);
}

int g_stopReason = 0;
void RecordStop(int reason)
{
    g_stopReason = reason;
}
int OneIteration()
{
    return 1;
}

TEST(CheckTimeTest, HardLimitStopsOnlyNearTheEnd)
{
    InstallSearchBookkeeping();
    Io.stopAll = RecordStop;
    Io.iterationsDone = OneIteration;
    Time.reportLevel = 0;
    Time.strengthRate = 0;
    // The stop comes shortly before the limit: with 150 ms left of 10000 it is due, with 2000 ms
    // left it is not.
    struct Case
    {
        int elapsed, hardLimit;
        bool stops;
    } cases[] = {{9850, 10000, true}, {8000, 10000, false}, {10001, 10000, true}, {100, 100000, false}};
    for (const Case &c : cases) {
        g_stopReason = 0;
        Time.hardLimit = c.hardLimit;
        // Pretend the clock was stamped c.elapsed ms ago.
        StampClocks();
        // 9850 ms are taken off as 9 seconds and 850000 microseconds.
        Time.wallSec -= c.elapsed / 1000;
        Time.wallUsec -= (c.elapsed % 1000) * 1000;
        CheckTimeAndInput(0);
        EXPECT_EQ(g_stopReason == StopHardTime, c.stops) << c.elapsed;
    }
    InstallSearchBookkeeping();
}

int g_reports = 0;
bool g_reportHadLine = false;
void RecordReport(bool withCurrentLine)
{
    ++g_reports;
    g_reportHadLine = withCurrentLine;
}

// Pretends the clocks were stamped `elapsed` ms ago.
void StampedAgo(int elapsed)
{
    // Stamping comes first, as the shift is relative to the present time.
    StampClocks();
    Time.wallSec -= elapsed / 1000;
    Time.wallUsec -= (elapsed % 1000) * 1000;
}

// Once a second the search reports: with the current line only when the option is on and more than
// five seconds have passed; with CPU Usage the thread then sleeps its share of the last second.
TEST(CheckTimeTest, TheSecondsReportShowsTheLineAfterFiveSecondsAndTheThrottleSleeps)
{
    InstallSearchBookkeeping();
    Io.stopAll = RecordStop;
    Io.iterationsDone = OneIteration;
    Io.inputAvailable = nullptr;
    Io.reportProgress = RecordReport;
    Time.reportLevel = 6;
    Time.strengthRate = 0;
    Time.nodeLimit = 0;
    // Far above the 6000 ms used below, so the hard limit does not interfere with the reports.
    Time.hardLimit = 100000000;
    Time.cpuIdlePercent = 0;
    struct Case
    {
        int elapsed, lastReport;
        bool option;
        int reports;
        bool line;
    } cases[] = {
        {6000, 4900, true, 1, true},
        {6000, 4900, false, 1, false},
        {4000, 2900, true, 1, false}, // within the first five seconds
        {6000, 5500, true, 0, false}, // less than a second since the last report
    };
    for (const Case &c : cases) {
        g_reports = 0;
        g_reportHadLine = false;
        Time.showCurrLine = c.option;
        Time.lastThrottleTime = c.elapsed - 1100;
        // A report is due at 6000 - 4900 = 1100 ms since the last one, but not at 6000 - 5500 =
        // 500 ms.
        Time.lastReportTime = c.lastReport;
        StampedAgo(c.elapsed);
        CheckTimeAndInput(0);
        EXPECT_EQ(g_reports, c.reports) << c.elapsed << " " << c.lastReport;
        EXPECT_EQ(g_reportHadLine, c.line) << c.elapsed << " " << c.option;
    }

    // CPU Usage 50: after a second of search the thread sleeps about half a second.
    Time.cpuIdlePercent = 50;
    Time.lastThrottleTime = 5000;
    Time.lastReportTime = 5000;
    StampedAgo(6000);
    const auto before = std::chrono::steady_clock::now();
    CheckTimeAndInput(0);
    const auto slept = std::chrono::steady_clock::now() - before;
    // Half of the second between 5000 and 6000 is 500 ms; the bound leaves 10 ms of tolerance.
    EXPECT_GE(slept, std::chrono::milliseconds(490));
    EXPECT_GE(Time.lastThrottleTime, 6000);
    // Time keeps this value after the test, and later checks would sleep as well.
    Time.cpuIdlePercent = 0;
    InstallSearchBookkeeping();
}

} // namespace
