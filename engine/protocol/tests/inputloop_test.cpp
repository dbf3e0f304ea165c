#include "inputloop.h"
#include "searchstate.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST_F(InputLoopTest, PauseWaitsForTheNextLine)
{
    Search.mode = ModeInfinite;
    Send("pause\n");
    std::thread later([this] {
        usleep(150 * 1000);
        Send("continue\n");
    });
    ReadInput();
    later.join();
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
    static std::atomic<int> loading {1};
    std::thread loader([] {
        usleep(200 * 1000);
        loading = 0;
    });
    int looks = WaitWhileLoading(&loading);
    loader.join();
    // A spinning wait would look millions of times in 200 ms.
    EXPECT_LT(looks, 1000);
    EXPECT_GT(looks, 0);
}

} // namespace
