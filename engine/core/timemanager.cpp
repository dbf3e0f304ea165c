// Time management; see timemanager.h.
#include "timemanager.h"

#include "searchio.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

namespace engine::timeman {

// The one clock state shared by every function here. It starts zeroed, so UpdateTimeControl does
// nothing until the mode is set to ModeClock.
TimeState Time;

namespace {

bool ReadWall(int64_t &sec, int64_t &usec)
{
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return false;
    sec = tv.tv_sec;
    usec = tv.tv_usec;
    return true;
}

// Counts user time of the whole process, over all its threads; system time is left out.
bool ReadCpu(int64_t &sec, int64_t &usec)
{
    rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0)
        return false;
    sec = ru.ru_utime.tv_sec;
    usec = ru.ru_utime.tv_usec;
    return true;
}

// The longest sleep of the strength limit's wait between two looks at the input and the clock.
constexpr int64_t kWeakWaitSliceMs = 5;

// A signal can end nanosleep early, so callers that need a full wait must read the clock again.
void SleepMs(int ms)
{
    if (ms <= 0)
        return;
    timespec ts {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

} // namespace

MoveTimeRecord &RecordAt(int ply)
{
    // All plies outside the record share this one entry, and each such call clears it. Copy a
    // value out before asking for another ply.
    static MoveTimeRecord scratch;
    if (ply <= 0 || ply > MaxGamePlies + 1) {
        // Reads before the first ply and beyond the record see a zeroed entry; writes there vanish.
        scratch = MoveTimeRecord {};
        return scratch;
    }
    return Time.record[ply];
}

void StampClocks()
{
    // If a clock cannot be read, its previous stamp stays in place.
    int64_t s, u;
    if (ReadWall(s, u)) {
        Time.wallSec = s;
        Time.wallUsec = u;
    }
    if (ReadCpu(s, u)) {
        Time.cpuSec = s;
        Time.cpuUsec = u;
    }
}

int32_t ElapsedMs()
{
    int64_t s, u;
    if (!ReadWall(s, u))
        return 999999999;
    // The microsecond difference may be negative and corrects the seconds: 2 s and -300000 us give
    // 2000 - 300 = 1700 ms.
    return int32_t((s - Time.wallSec) * 1000 + (u - Time.wallUsec) / 1000);
}

int32_t CpuElapsedMs()
{
    int64_t s, u;
    if (!ReadCpu(s, u))
        return 0;
    return int32_t((s - Time.cpuSec) * 1000 + (u - Time.cpuUsec) / 1000);
}

void ResetClockState(bool reset, int kind)
{
    if (reset) {
        Time.offset = 0;
        Time.minIterations = 1;
        Time.nodeLimit = 0;
    }
    // The mode must be set before the two updates, which return at once in any mode but ModeClock.
    Time.timeControlMode = uint8_t(kind & 15);
    UpdateTimeControl(0);
    UpdateTimeControl(1);
    StampClocks();
}

void NewGameClock()
{
    // Repeat -2 makes UpdateTimeControl pass over this slot, which SetClockFromGo may have filled
    // in the previous game.
    Time.periods[0] = TimeControlPeriod {0, 0, 0, -2};
    UpdateTimeControl(0);
    UpdateTimeControl(1);
    StampClocks();
}

// Makes the clock given by "go" come out of UpdateTimeControl unchanged. Period 0 swallows the
// moves and time used so far, and period 1 starts fresh with the given values. At ply 10, offset
// 0, side 0 and 4000 ms used, period 0 gets 5 moves and 4000 ms; both remainders become 0 and the
// time left equals time. The clocks themselves change at the next UpdateTimeControl.
void SetClockFromGo(int movesToGo, int32_t time, int32_t increment)
{
    Time.periods[1].baseTime = time;
    Time.periods[1].increment = increment;
    const int b = Time.currentPly;
    int32_t a = RecordAt(b).time;
    int32_t c = RecordAt(b - 1).time;
    int32_t larger = a > c ? a : c;
    // Both entries get the same time because UpdateTimeControl reads one or the other, depending
    // on who made the last move.
    RecordAt(b).time = larger;
    RecordAt(b - 1).time = larger;
    Time.periods[0]
        = TimeControlPeriod {larger, 0, uint16_t((b + Time.startMoveOffset - Time.sideToMove) / 2), 1};
    if (movesToGo > 0) {
        Time.periods[1].repeat = -1;
        Time.periods[1].moves = uint16_t(movesToGo);
    } else {
        Time.periods[1].repeat = 0;
        Time.periods[1].moves = 32;
    }
    Time.periods[2].repeat = -2;
}

// Takes the moves made and the time used by side s and walks the periods, deducting each finished
// one, until it finds the period the side is in. If none fits, the clock fields keep their values.
void UpdateTimeControl(int s)
{
    if (Time.timeControlMode != ModeClock)
        return;
    int g = (Time.currentPly - s + Time.startMoveOffset) / 2;
    const MoveTimeRecord &cur = RecordAt(Time.currentPly);
    // Each entry holds the running total of its mover, so the total of s is in the last entry or
    // the one before it.
    int32_t h = cur.mover == s ? cur.time : RecordAt(Time.currentPly - 1).time;
    for (int k = 0; k < 4; ++k) {
        const TimeControlPeriod &p = Time.periods[k];
        if (p.repeat == -2)
            continue;
        if (p.repeat == 0) {
            Time.movesToGo[s] = 32;
            Time.timeLeft[s] = p.baseTime - h + g * p.increment;
            Time.increment = p.increment;
            return;
        }
        const int m = p.moves;
        if (m > 0 && (p.repeat == -1 || g < p.repeat * m)) {
            // With 40 moves in 300000 ms repeated without end, 45 moves made and 400000 ms used,
            // this gives 40 - 5 = 35 moves to go and 2 * 300000 - 400000 = 200000 ms left.
            Time.movesToGo[s] = uint32_t(m - (g % m));
            Time.timeLeft[s] = (g / m + 1) * p.baseTime + g * p.increment - h;
            Time.increment = p.increment;
            return;
        }
        g -= p.repeat * m;
        // Time saved in a finished period carries over: 250000 ms used of 300000 leaves h at
        // -50000, which adds 50000 ms to the next period.
        h -= p.repeat * (m * p.increment + p.baseTime);
    }
}

void RecordMoveTime(int s, int p, int score, uint64_t nodes, uint16_t flags)
{
    MoveTimeRecord &e = RecordAt(p);
    // Two plies back is the same side's previous move, so times add up per side; for the first
    // moves the zeroed entry is read.
    e.time = ElapsedMs() + RecordAt(p - 2).time;
    e.gameFlags = flags;
    e.mover = uint8_t(s);
    // -32768 stands for a move without a score of its own; it takes the previous move's score seen
    // from the other side.
    if (score == -32768 && p > 1)
        e.score = int16_t(-RecordAt(p - 1).score);
    else
        e.score = int16_t(score);
    UpdateTimeControl(s);
    Time.recordedPlies = p;
    Time.nodeTotal[s & 1] += nodes;
    // Stamped last, since ElapsedMs above still measures from the old stamp; the next move is
    // timed from here.
    StampClocks();
}

namespace {

// "go nodes": the search stops once all threads together have searched the nodes asked for (after
// its first iteration, as with the time limit); near the limit the check comes more often.
void LimitNodes()
{
    if (Time.nodeLimit == 0)
        return;
    SearchIo &io = engine::Io;
    const uint64_t total = io.totalNodes();
    if (total >= Time.nodeLimit) {
        if (io.iterationsDone() >= int(Time.minIterations))
            io.stopAll(13);
        Time.checkInterval = 64;
        return;
    }
    // Half the remaining nodes may pass before the next look: at 4000 of 10000 that is 3000. The
    // interval is only ever shortened here, and 64 is the floor.
    uint64_t interval = (Time.nodeLimit - total) / 2;
    if (interval < 64)
        interval = 64;
    if (interval < uint64_t(Time.checkInterval))
        Time.checkInterval = int32_t(interval);
}

int32_t CheckClocksAndInput(int kind)
{
    SearchIo &io = engine::Io;
    int32_t elapsed = ElapsedMs();
    if (elapsed >= Time.hardLimit && io.iterationsDone() >= int(Time.minIterations)) {
        io.stopAll(13);
        Time.checkInterval = 8192;
        return elapsed;
    }
    const bool quietReads = Time.reportLevel == 0 && io.readsInputWhenQuiet && io.readsInputWhenQuiet();
    if ((Time.reportLevel >= 2 || quietReads) && io.stopReason() == 0 && io.inputAvailable && io.inputAvailable()) {
        io.readInput();
        if (io.stopReason() != 0) {
            Time.checkInterval = 8192;
            return elapsed;
        }
        // Handling input takes time, so the clock is read again before the tests below.
        elapsed = ElapsedMs();
    }
    if (kind == 1) {
        Time.displayedNps = Time.speedEstimate;
        Time.endMargin = 1;
        Time.checkInterval = int32_t(Time.speedEstimate / 16);
        if (Time.checkInterval < 1)
            Time.checkInterval = 8192;
    }
    if (kind == 1 || kind == 2) {
        Time.lastThrottleTime = elapsed;
        Time.lastReportTime = elapsed;
    }
    if (kind == 0) {
        // In the first second the speed comes from the main thread alone; the + 1 keeps the
        // divisor from being zero at the start.
        if (elapsed <= 999)
            Time.displayedNps = uint32_t(io.mainNodes() * 1000 / uint64_t(elapsed + Time.offset + 1));
        if (elapsed >= Time.lastThrottleTime + 1000) {
            uint64_t total = io.totalNodes();
            Time.displayedNodes = total;
            Time.displayedNps = uint32_t(total * 1000 / uint64_t(elapsed + Time.offset + 1));
            if (Time.reportLevel > 3 && elapsed >= Time.lastReportTime + 1000) {
                if (io.reportProgress)
                    io.reportProgress(elapsed > 5000 && Time.showCurrLine);
                Time.lastReportTime = elapsed;
            }
            // Sleeps a share of the time since the last throttle: 20 percent of 1000 ms is 200 ms.
            // The stamp below predates the sleep, so the sleep counts towards the next second.
            if (Time.cpuIdlePercent != 0)
                SleepMs(int(Time.cpuIdlePercent * uint32_t(elapsed - Time.lastThrottleTime) / 100));
            Time.lastThrottleTime = elapsed;
        }
    }
    if (Time.strengthRate > 0) {
        const uint64_t r = Time.strengthRate;
        const uint64_t n = io.mainNodes();
        // The time these nodes should have taken at r nodes per second, with the first 3 * r nodes
        // free: r = 1000 and n = 5000 give 2000 ms.
        int64_t target = int64_t((n > 3 * r ? (n - 3 * r) * 1000 : 0) / r);
        if (target - elapsed - Time.offset - 1 > 0 && io.iterationsDone() >= 1) {
            // The wait is cut into short sleeps: input and the time limit are looked at as often
            // as the full search looks at them, however long the wait.
            while (io.stopReason() == 0 && elapsed < target - Time.offset - 1) {
                if ((Time.reportLevel != 0 || quietReads) && io.inputAvailable && io.inputAvailable()) {
                    io.readInput();
                    if (io.stopReason() != 0)
                        break;
                }
                int64_t nap = target - Time.offset - 1 - elapsed;
                if (nap > kWeakWaitSliceMs)
                    nap = kWeakWaitSliceMs;
                // A nap must not run past the hard limit.
                if (nap > int64_t(Time.hardLimit) - elapsed)
                    nap = int64_t(Time.hardLimit) - elapsed;
                SleepMs(int(nap));
                elapsed = ElapsedMs();
                if (elapsed >= Time.hardLimit)
                    io.stopAll(13);
            }
        }
        // Between two checks the search runs at full speed: at most the nodes of the full search.
        const uint64_t interval = r / 8 < 8192 ? r / 8 : 8192;
        Time.checkInterval = interval > 0 ? int32_t(interval) : 1;
        return elapsed;
    }
    const int32_t d = Time.hardLimit - elapsed;
    // Stops a little early near the limit: at 64000 ms the first test holds from 63016 ms on, as
    // 63016 / 64 adds 984.
    if ((d <= 1999 && elapsed + elapsed / 64 >= Time.hardLimit) || d <= 2 * Time.endMargin)
        io.stopAll(13);
    Time.checkInterval = 8192;
    return elapsed;
}

} // namespace

int32_t CheckTimeAndInput(int kind)
{
    // The clock check runs first because it sets checkInterval, which LimitNodes may then shorten.
    const int32_t elapsed = CheckClocksAndInput(kind);
    LimitNodes();
    return elapsed;
}

// Spreads the clock and the coming increments over at most 32 moves. With 60000 ms, 1000 ms
// increment and 40 moves to go, n is 99000 / 32 = 3093; the target is 3093, the hard maximum 24744
// and the soft limit 1855.
Budget ClockBudget(int m, int32_t T, int32_t I, bool ponder, bool strengthLimit, int elo)
{
    if (m < 1)
        m = 1;
    int64_t n = (int64_t(I) * (m - 1) + T) / (m < 32 ? m : 32);
    int64_t hard = 8 * n;
    // The hard maximum leaves at least an eighth of the clock. With one move to go and 8000 ms it
    // is 7000 ms, while the target is held to a fifth, 1600 ms.
    if (T - T / 8 < hard)
        hard = T - T / 8;
    if (n < 1)
        n = 1;
    int64_t target = n < T / 5 ? n : T / 5;
    if (strengthLimit) {
        if (elo <= 2000)
            target -= target / 2;
        else if (elo <= 2400)
            target -= target / 4;
    }
    // Added before the soft limit is derived, so that limit grows too; the hard maximum stays.
    if (ponder)
        target += target / 4;
    Budget b;
    b.target = int32_t(target);
    b.hardMax = int32_t(hard);
    b.softLimit = int32_t(target * 6 / 10);
    return b;
}

} // namespace engine::timeman
