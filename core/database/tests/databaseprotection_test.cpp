// Lock reasons of a database: counting, which reasons block reading, the messages and
// the log text.
#include <databaseprotection.h>

#include <QThread>

#include <gtest/gtest.h>

namespace {

using Reason = DatabaseProtection::Reason;

// The casts rely on the reasons being consecutive values from None to Reordering, with Cleanup as
// the dividing line: lower ones block writing only. A new object per reason keeps one case from
// hiding a leftover of the last. None takes part as well, so locking with it also stops writing.
TEST(DatabaseProtection, ReasonsFromCleanupOnBlockReading)
{
    for (int r = DatabaseProtection::None; r <= DatabaseProtection::Reordering; ++r) {
        DatabaseProtection protection;
        protection.lock(Reason(r));
        EXPECT_FALSE(protection.canWrite()) << r;
        EXPECT_EQ(protection.canRead(), r < DatabaseProtection::Cleanup) << r;
        EXPECT_TRUE(protection.containsReason(Reason(r))) << r;
        protection.unlock(Reason(r));
        EXPECT_TRUE(protection.canWrite()) << r;
        EXPECT_TRUE(protection.canRead()) << r;
    }
}

TEST(DatabaseProtection, LocksAreCountedAndMessagesFollowTheFirstReason)
{
    DatabaseProtection protection;
    protection.lock(DatabaseProtection::Duplicates);
    protection.lock(DatabaseProtection::Duplicates);
    // Two locks and one release leave a count of one, so the reason is still held.
    protection.unlock(DatabaseProtection::Duplicates);
    EXPECT_TRUE(protection.containsReason(DatabaseProtection::Duplicates));
    protection.unlock(DatabaseProtection::Duplicates);
    protection.unlock(DatabaseProtection::Duplicates); // not held: ignored
    EXPECT_TRUE(protection.canWrite());

    // Indexing leaves reading allowed, hence no read message. Copying blocks both, yet the write
    // message keeps naming Indexing, which was there first.
    protection.lock(DatabaseProtection::Indexing);
    EXPECT_TRUE(protection.readLockReason().isEmpty());
    protection.lock(DatabaseProtection::Copying);
    EXPECT_EQ(protection.writeLockReason(), QStringLiteral("Please wait until the index is processed."));
    EXPECT_EQ(protection.readLockReason(), QStringLiteral("Please wait until the games are copied."));
    EXPECT_EQ(DatabaseProtection::lockMessage(DatabaseProtection::None), QString());
    EXPECT_EQ(DatabaseProtection::lockMessage(Reason(11)), QString());
}

TEST(DatabaseProtection, LogText)
{
    DatabaseProtection protection;
    EXPECT_EQ(protection.toString(), QStringLiteral("No lock"));
    protection.lock(DatabaseProtection::None);
    EXPECT_FALSE(protection.canWrite());
    // Holding None blocks writing but adds nothing to the text, so "No lock" does not prove that
    // writing is possible.
    EXPECT_EQ(protection.toString(), QStringLiteral("No lock"));
    protection.unlock(DatabaseProtection::None);
    protection.lock(DatabaseProtection::Cleanup);
    protection.lock(DatabaseProtection::Indexing);
    // Cleanup blocks both kinds of access and appears in both lists, in the order of locking
    // although Indexing has the lower value.
    EXPECT_EQ(protection.toString(), QStringLiteral("Read lock: cleanup, Write lock: cleanup, indexing"));
}

// Workers take and release reasons on pool threads while another thread asks.
TEST(DatabaseProtection, ThreadsLockAndAskAtOnce)
{
    DatabaseProtection protection;
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([&protection] {
            for (int i = 0; i < 20000; ++i) {
                protection.lock(DatabaseProtection::Copying);
                // The answers are dropped because another worker may hold Copying at this moment;
                // only the final state is predictable.
                protection.canRead();
                protection.toString();
                protection.unlock(DatabaseProtection::Copying);
            }
        }));
        threads.last()->start();
    }
    // The workers use the local object by reference, so they must end before it is checked or
    // destroyed.
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_TRUE(protection.canWrite());
    EXPECT_EQ(protection.toString(), QStringLiteral("No lock"));
}

} // namespace
