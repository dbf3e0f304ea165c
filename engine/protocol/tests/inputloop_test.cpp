#include "inputloop.h"
#include "searchstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;

std::vector<std::string> g_handled;
int g_answer = 0;

int RecordCommand(const char *line)
{
    g_handled.emplace_back(line);
    return g_answer;
}

// What happened around a pause, in order: the helpers held and let go, and the line sent.
std::mutex g_pauseLock;
std::condition_variable g_pauseChanged;
std::vector<std::string> g_pauseEvents;

void RecordPause(bool paused)
{
    const std::lock_guard<std::mutex> lock(g_pauseLock);
    g_pauseEvents.emplace_back(paused ? "helpers held" : "helpers go on");
    g_pauseChanged.notify_all();
}

class InputLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe(fds), 0);
        InitInput(fds[0], RecordCommand);
        Input.exitAtEnd = false;
        g_handled.clear();
        g_answer = 0;
        Search.stopReason = 0;
        Search.mode = ModeIdleAfterTimed;
        ASSERT_TRUE(AllocateMainThread());
        MainThread->stopFlag = 0;
    }
    void TearDown() override
    {
        Input.pauseHelpers = nullptr;
        close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }
    void Send(const std::string &text)
    {
        ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    }
    int fds[2];
};

TEST_F(InputLoopTest, StopWhileIdleChangesNothing)
{
    Send("stop\n");
    ReadInput();
    EXPECT_EQ(Search.stopReason, 0);
    EXPECT_TRUE(g_handled.empty());
}

TEST_F(InputLoopTest, StopDuringASearchStopsItAlsoWithCrlf)
{
    for (const char *text : {"stop\n", "stop\r\n"}) {
        Search.stopReason = 0;
        Search.mode = ModeInfinite;
        Send(text);
        ReadInput();
        EXPECT_EQ(Search.stopReason, StopCommand) << text;
        EXPECT_EQ(MainThread->stopFlag, 1);
        MainThread->stopFlag = 0;
    }
}

TEST_F(InputLoopTest, OnlyExactWordsActAtOnce)
{
    Search.mode = ModeInfinite;
    Send("Stop\nstop \ncontinue\nisready\n");
    ReadInput();
    EXPECT_EQ(Search.stopReason, 0);
    EXPECT_EQ(g_handled, (std::vector<std::string> {"Stop", "stop ", "isready"}));
}

TEST_F(InputLoopTest, CommandNeedingAStopIsGivenAgain)
{
    Search.mode = ModeInfinite;
    g_answer = 2;
    Send("position startpos\n");
    ReadInput();
    EXPECT_EQ(Search.stopReason, StopCommand);
    EXPECT_TRUE(Input.rereadPending);
    // The search has returned; the next call handles the same line.
    Search.stopReason = 0;
    Search.mode = ModeIdleAfterTimed;
    g_answer = 0;
    ReadInput();
    EXPECT_EQ(g_handled, (std::vector<std::string> {"position startpos", "position startpos"}));
    EXPECT_FALSE(Input.rereadPending);
}

// "pause" holds the helpers until the next line: that line is sent only once they are held, and
// they go on only after it came.
TEST_F(InputLoopTest, PauseWaitsForTheNextLine)
{
    Search.mode = ModeInfinite;
    g_pauseEvents.clear();
    Input.pauseHelpers = RecordPause;
    Send("pause\n");
    std::thread sender([this] {
        std::unique_lock<std::mutex> lock(g_pauseLock);
        g_pauseChanged.wait_for(lock, std::chrono::seconds(10), [] { return !g_pauseEvents.empty(); });
        g_pauseEvents.emplace_back("next line sent");
        lock.unlock();
        Send("continue\n");
    });
    ReadInput();
    sender.join();
    EXPECT_EQ(g_pauseEvents, (std::vector<std::string> {"helpers held", "next line sent", "helpers go on"}));
    EXPECT_EQ(Search.stopReason, 0);
    EXPECT_TRUE(g_handled.empty());
}

TEST_F(InputLoopTest, EndOfInputIsSeen)
{
    Send("isready");
    close(fds[1]);
    fds[1] = -1;
    ReadInput();
    EXPECT_EQ(g_handled, (std::vector<std::string> {"isready"}));
    ReadInput();
    EXPECT_TRUE(Input.endOfInputSeen);
}

TEST(WaitWhileLoadingTest, SleepsBetweenLooks)
{
    using namespace std::chrono;
    static std::atomic<int> loading {1};
    static std::atomic<bool> waiting {false};
    // The scenario: a load that goes on for 100 ms once the wait for it has begun.
    std::thread loader([] {
        while (!waiting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(milliseconds(100));
        loading = 0;
    });
    const auto start = steady_clock::now();
    waiting = true;
    const int looks = WaitWhileLoading(&loading);
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start).count();
    loader.join();
    // At most one look per 5 ms: a spinning wait would look millions of times.
    EXPECT_LE(looks, waited / 5 + 1);
    EXPECT_GT(looks, 0);
}

} // namespace
