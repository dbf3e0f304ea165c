// The cache file shared by helper processes: loads of other layouts and of short files, and saves by
// two processes at once or by one killed in the middle, which leave the old file or a new one whole.
#include "helperfixture.h"

#include "helpercache.h"
#include "helperstate.h"

#include "enginemain.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace helper;

namespace {

constexpr size_t kTableBytes = sizeof(HelperCacheEntry) * kCacheEntries;

void Fill(uint8_t value)
{
    std::memset(static_cast<void *>(CacheTables[0]), value, kTableBytes);
    std::memset(static_cast<void *>(CacheTables[1]), value + 1, kTableBytes);
}

// The file is a signature and two whole tables of one writer: returns its fill value, or -1.
int WriterOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != 8 + 2 * kTableBytes)
        return -1;
    uint64_t signature;
    std::memcpy(&signature, bytes.data(), 8);
    if (signature != kCacheSignature)
        return -1;
    const uint8_t value = uint8_t(bytes[8]);
    for (size_t i = 8; i < bytes.size(); ++i)
        if (uint8_t(bytes[i]) != (i < 8 + kTableBytes ? value : uint8_t(value + 1)))
            return -1;
    return value;
}

pid_t SaveForever(uint8_t value)
{
    const pid_t pid = fork();
    if (pid == 0) {
        Fill(value);
        for (;;)
            WriteHelperCache();
    }
    return pid;
}

} // namespace

class HelperCacheTest : public HelperTest
{
protected:
    void SetUp() override
    {
        HelperTest::SetUp();
        std::snprintf(engine::Folders.dataFolder, sizeof engine::Folders.dataFolder, "%s/", Folder().c_str());
        char path[600];
        HelperCachePath(path, sizeof path);
        m_path = path;
    }
    void TearDown() override
    {
        engine::Folders.dataFolder[0] = '\0';
        HelperTest::TearDown();
    }
    std::string m_path;
};

TEST_F(HelperCacheTest, LoadsOnlyItsOwnLayoutAndAsFarAsTheFileReaches)
{
    Fill(7);
    ASSERT_TRUE(WriteHelperCache());
    EXPECT_EQ(WriterOf(m_path), 7);
    // Cut inside the second table: the first loads whole, the second in part.
    std::filesystem::resize_file(m_path, 8 + kTableBytes + 160);
    Fill(0);
    LoadHelperCache();
    EXPECT_EQ(reinterpret_cast<uint8_t *>(CacheTables[0])[kTableBytes - 1], 7);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(CacheTables[1])[159], 8);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(CacheTables[1])[160], 1);
    // Another layout: nothing is loaded.
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << std::string(8 + 2 * kTableBytes, '\x05');
    Fill(0);
    LoadHelperCache();
    EXPECT_EQ(reinterpret_cast<uint8_t *>(CacheTables[0])[0], 0);
    EXPECT_EQ(Output().front(), "Load Helper Cache");
}

TEST_F(HelperCacheTest, TwoWritersAndAKilledOneLeaveAWholeFile)
{
    Fill(3);
    ASSERT_TRUE(WriteHelperCache());
    for (int round = 0; round < 3; ++round) {
        const pid_t a = SaveForever(uint8_t(10 + round));
        const pid_t b = SaveForever(uint8_t(20 + round));
        usleep(150000 + 20000 * round);
        kill(a, SIGKILL);
        usleep(20000);
        kill(b, SIGKILL);
        waitpid(a, nullptr, 0);
        waitpid(b, nullptr, 0);
        const int writer = WriterOf(m_path);
        EXPECT_GE(writer, 0) << "round " << round;
    }
    // The lock died with its holders.
    Fill(40);
    EXPECT_TRUE(WriteHelperCache());
    EXPECT_EQ(WriterOf(m_path), 40);
}
