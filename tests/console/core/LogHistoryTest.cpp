// The log's history: everything since start-up, in memory up to a limit and in the user's cache
// directory beyond it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "console/LogHistory.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A directory of its own under the system's temporary directory, removed with all it holds.
class TemporaryDir {
public:
    // Tries up to 100 random names. create_directory fails on a name that already exists, so a
    // clash just tries again, and the error_code form keeps it from throwing. If every try fails,
    // the path stays empty and the test is marked failed.
    TemporaryDir()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("vx36-log-test-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error))
                m_path = candidate;
        }
        EXPECT_FALSE(m_path.empty()) << "no temporary directory could be made";
    }
    ~TemporaryDir()
    {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    // Only joins the name; nothing is created at that path.
    std::string filePath(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

std::string Everything(const LogHistory& history)
{
    std::string all;
    // forEachPiece hands over the text in pieces, oldest first, and the callback returns true to
    // go on. Its own result must be true for the whole walk.
    EXPECT_TRUE(history.forEachPiece([&all](const char* data, std::size_t size) {
        all.append(data, size);
        return true;
    }));
    return all;
}

// About 38 bytes a line, so 40000 lines come to about 1.5 MB, six times the 256 KiB limit below.
std::string Line(int i) { return "接收: \r\n00 03 02 00 FD 44 05 #" + std::to_string(i) + "\r\n"; }

TEST(LogHistory, PastItsLimitTheOlderTextGoesToTheCacheAndComesBackWhole)
{
    TemporaryDir cache;
    std::string expected;
    std::string spillPath;
    {
        LogHistory history(cache.filePath("vx36"), 256 * 1024);
        for (int i = 0; i < 40000; ++i) {
            history.append(Line(i));
            expected += Line(i);
            // Checked after every append: memory may pass the limit by at most one chunk.
            ASSERT_LE(history.memoryBytes(), 256 * 1024 + LogHistory::kChunkBytes) << i;
        }
        // Kept so the file can be checked after the history is destroyed at the end of this block.
        spillPath = history.spillPath();
        ASSERT_FALSE(spillPath.empty());
        EXPECT_TRUE(fs::exists(spillPath));
        EXPECT_EQ(history.totalBytes(), expected.size());
        EXPECT_EQ(history.droppedBytes(), 0u);
        EXPECT_EQ(Everything(history), expected);
    }
    EXPECT_FALSE(fs::exists(spillPath));  // the history's file goes with it
}

TEST(LogHistory, WithoutAWritableCacheItKeepsSixteenMegabytesAndSaysWhatWasLost)
{
    TemporaryDir dir;
    // A regular file stands where the cache directory's parent should be, so no directory can be
    // made under it.
    const std::string notADirectory = dir.filePath("file");
    ASSERT_TRUE(std::ofstream(notADirectory).good());
    LogHistory history(notADirectory + "/vx36", 256 * 1024);
    // 1002 bytes a line over 20000 lines is about 20 MB, more than the memory cap.
    const std::string piece(1000, 'x');
    for (int i = 0; i < 20000; ++i)  // 20 MB
        history.append(piece + "\r\n");
    EXPECT_TRUE(history.spillPath().empty());
    EXPECT_LE(history.memoryBytes(), LogHistory::kMemoryCapBytes + LogHistory::kChunkBytes);
    EXPECT_GT(history.droppedBytes(), 0u);
    const std::string all = Everything(history);
    // The kept text opens with one notice line naming how many bytes were dropped; rfind at
    // position 0 tests for a prefix.
    EXPECT_EQ(all.rfind("(缓存目录无法写入, 较早的 " + std::to_string(history.droppedBytes()) + " 字节记录已丢失)\r\n", 0), 0u);
    // The notice itself is not counted: the bytes after its CRLF equal the total appended minus
    // those dropped.
    EXPECT_EQ(history.totalBytes() - history.droppedBytes(), all.size() - all.find("\r\n") - 2);
}

TEST(LogHistory, WithoutADirectoryItNeverSpills)
{
    // With no directory, 5000 lines (about 190 KB) stay in memory past the 64 KiB limit, and none
    // are dropped.
    LogHistory history("", 64 * 1024);
    for (int i = 0; i < 5000; ++i)
        history.append(Line(i));
    EXPECT_TRUE(history.spillPath().empty());
    EXPECT_EQ(history.droppedBytes(), 0u);
    EXPECT_EQ(Everything(history).size(), history.totalBytes());
}

TEST(LogHistory, ASpillFileLeftByAKilledConsoleGoesAtTheNextStartAndARunningOnesStays)
{
    TemporaryDir cache;
    const fs::path directory = cache.filePath("vx36");
    fs::create_directories(directory);
    // What a killed console left, and a file that is none of the log's.
    std::ofstream(directory / "traffic-1234.log") << std::string(100000, 'x');
    std::ofstream(directory / "settings.ini") << "[Config]\n";

    // Constructing the history removes the leftover traffic file but not settings.ini.
    LogHistory running(directory.string(), 64 * 1024);
    EXPECT_FALSE(fs::exists(directory / "traffic-1234.log"));
    EXPECT_TRUE(fs::exists(directory / "settings.ini"));
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        running.append(Line(i));
        expected += Line(i);
    }
    ASSERT_FALSE(running.spillPath().empty());

    // A second console starting meanwhile leaves the first one's file alone.
    LogHistory second(directory.string(), 64 * 1024);
    EXPECT_TRUE(fs::exists(running.spillPath()));
    EXPECT_EQ(Everything(running), expected);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(directory))
        files += entry.path().filename().string().rfind("traffic-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace vx
