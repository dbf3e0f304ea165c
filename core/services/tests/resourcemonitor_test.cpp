/*
 * Follows the thread and memory claims that objects make at a ResourceMonitor. setResources
 * replaces the earlier claim of the same object, the totals are compared with the limits, and
 * loadStatusChanged tells the listeners. The last test covers ResourceString, which turns hash
 * size and threads into text.
 */
#include "resourcemonitor.h"
#include "os.h"

#include <QObject>
#include <QSignalSpy>

#include "servicestestsupport.h"

#include <gtest/gtest.h>

namespace {

class ResourceMonitorTest : public testing::Test
{
protected:
    // A machine with 8 hardware threads and 16384 MB.
    ResourceMonitor monitor {8, 8192};
    // Declared after monitor because members are initialised in that order and the spy connects to
    // it.
    QSignalSpy spy {&monitor, &ResourceMonitor::loadStatusChanged};
    QObject first, second, third;
};

TEST_F(ResourceMonitorTest, ClaimsAddUpUntilTheMachineIsOverloaded)
{
    monitor.setResources(&first, {4, 4096});
    monitor.setResources(&second, {4, 4096});
    EXPECT_FALSE(monitor.isOverloaded());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(monitor.memoryUsed(), 8192); // exactly the limit is not too much
    EXPECT_EQ(monitor.freeThreads(), 0);

    // 4 + 4 + 1 = 9 threads exceed the limit of 8. The free threads stop at 0 and do not become
    // -1.
    monitor.setResources(&third, {1, 0});
    EXPECT_TRUE(monitor.isOverloaded());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_EQ(monitor.message(), "9 engine thread running on 8 cores");
    EXPECT_EQ(monitor.freeThreads(), 0);

    // 4096 + 5000 = 9096 MB is above the limit of 8192. The message names 16384, twice the limit,
    // as the memory of the machine.
    monitor.setResources(&second, {4, 5000});
    EXPECT_EQ(spy.count(), 2); // every change is announced while overloaded
    EXPECT_EQ(
        monitor.message(), "9 engine thread running on 8 cores<br>9096/16384 MB of memory used by engines");

    // Threads fall to 4 + 2 + 1 = 7 and memory to 8192, so both are within their limits and the
    // signal carries false.
    monitor.setResources(&second, {2, 4096}); // lowers by the difference
    EXPECT_EQ(monitor.threadsUsed(), 7);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_FALSE(spy.at(2).at(0).toBool());
    EXPECT_TRUE(monitor.message().isEmpty());

    // An empty claim gives the thread back, but a change without overload before or after it is
    // not announced.
    monitor.setResources(&third, {});
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(monitor.threadsUsed(), 6);
    EXPECT_EQ(monitor.freeThreads(), 2);
}

TEST_F(ResourceMonitorTest, AnEmptyClaimRemovesTheEntry)
{
    monitor.setResources(&first, {2, 256});
    monitor.setResources(&first, {0, 0});
    EXPECT_EQ(monitor.threadsUsed(), 0);
    EXPECT_EQ(monitor.memoryUsed(), 0);
    // A new claim after the removal starts from zero, so nothing of the old 2 threads and 256 MB
    // may be left.
    monitor.setResources(&first, {1, 128});
    EXPECT_EQ(monitor.threadsUsed(), 1);
    EXPECT_EQ(monitor.memoryUsed(), 128);
}

TEST(ResourceMonitor, LimitsComeFromTheMachine)
{
    ResourceMonitor monitor;
    EXPECT_EQ(monitor.threadLimit(), OS::availableThreads());
    // Engines may claim half of the physical memory.
    EXPECT_EQ(monitor.memoryLimit(), int(OS::physicalMemory() / 2));
}

TEST(ResourceString, Texts)
{
    ResourceString text;
    EXPECT_EQ(text.threads(), 1);
    EXPECT_EQ(text.text(), "0MB hash");
    text.setHash(1024);
    EXPECT_EQ(text.text(), "1GB hash");
    text.setHash(256);
    text.setThreads(4);
    EXPECT_EQ(text.text(), "256MB hash, 4 threads");
    text.setThreads(0);
    // Zero threads are raised to 1, and a single thread is not mentioned in the text.
    EXPECT_EQ(text.threads(), 1);
    // Only whole gigabytes are shortened: 1536 MB stays in megabytes, 2048 MB becomes 2GB.
    EXPECT_EQ(ResourceString::formatMegabytes(1536), "1536MB");
    EXPECT_EQ(ResourceString::formatMegabytes(2048), "2GB");
}

} // namespace
