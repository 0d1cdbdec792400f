// The log's history: everything since start-up, in memory up to a limit and in the user's cache
// directory beyond it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "console/LogHistory.h"

namespace vx {
namespace {

// Walks the history with forEachPiece and joins each piece, from memory and from the spill file
// alike, into one string. The callback returns true to keep the walk going, and the EXPECT checks
// that the walk reports it finished.
std::string Everything(const LogHistory& history)
{
    std::string all;
    EXPECT_TRUE(history.forEachPiece([&all](const char* data, std::size_t size) {
        all.append(data, size);
        return true;
    }));
    return all;
}

// Each line carries its own index, so a piece that is lost, repeated or out of order makes the
// joined text differ from the expected one.
std::string Line(int i) { return "接收: \r\n00 03 02 00 FD 44 05 #" + std::to_string(i) + "\r\n"; }

TEST(LogHistory, PastItsLimitTheOlderTextGoesToTheCacheAndComesBackWhole)
{
    QTemporaryDir cache;
    std::string expected;
    std::string spillPath;
    {
        // The history lives in this inner scope so that it is destroyed before the spill file's
        // existence is checked after the block.
        LogHistory history(cache.filePath(QStringLiteral("vx36")).toStdString(), 256 * 1024);
        for (int i = 0; i < 40000; ++i) {
            history.append(Line(i));
            expected += Line(i);
            // Memory may exceed the 256 KiB limit by at most one chunk after any append; the
            // streamed index names the append that first overshoots.
            ASSERT_LE(history.memoryBytes(), 256 * 1024 + LogHistory::kChunkBytes) << i;
        }
        spillPath = history.spillPath();
        ASSERT_FALSE(spillPath.empty());
        EXPECT_TRUE(QFile::exists(QString::fromStdString(spillPath)));
        // Total counts every byte ever appended, whether it is held in memory or in the cache.
        EXPECT_EQ(history.totalBytes(), expected.size());
        // With a writable cache nothing is given up, so the joined text must equal all 40000
        // lines.
        EXPECT_EQ(history.droppedBytes(), 0u);
        EXPECT_EQ(Everything(history), expected);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(spillPath)));  // the history's file goes with it
}

TEST(LogHistory, WithoutAWritableCacheItKeepsSixteenMegabytesAndSaysWhatWasLost)
{
    QTemporaryDir dir;
    const QString notADirectory = dir.filePath(QStringLiteral("file"));
    QFile file(notADirectory);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The cache path runs through an ordinary file, so the directory below it can never be created
    // and the history has nowhere to spill.
    LogHistory history((notADirectory + QStringLiteral("/vx36")).toStdString(), 256 * 1024);
    const std::string piece(1000, 'x');
    // 20000 pieces of 1002 bytes each come to about 20 MB, past the 16 MB memory cap, so the
    // oldest text has to be dropped.
    for (int i = 0; i < 20000; ++i)  // 20 MB
        history.append(piece + "\r\n");
    EXPECT_TRUE(history.spillPath().empty());
    EXPECT_LE(history.memoryBytes(), LogHistory::kMemoryCapBytes + LogHistory::kChunkBytes);
    EXPECT_GT(history.droppedBytes(), 0u);
    const std::string all = Everything(history);
    // rfind(x, 0) returns 0 only when x is a prefix, so the note about the lost bytes, with the
    // exact dropped count, must open the output.
    EXPECT_EQ(all.rfind("(缓存目录无法写入, 较早的 " + std::to_string(history.droppedBytes()) + " 字节记录已丢失)\r\n", 0), 0u);
    // Everything after the note's first CRLF is kept text, so its length must equal total minus
    // dropped.
    EXPECT_EQ(history.totalBytes() - history.droppedBytes(), all.size() - all.find("\r\n") - 2);
}

TEST(LogHistory, WithoutADirectoryItNeverSpills)
{
    // With an empty directory there is no spill file. The 5000 lines of about 37 bytes come to
    // roughly 185 KB: over the 64 KiB limit but under the memory cap, so everything stays in
    // memory and nothing is dropped.
    LogHistory history("", 64 * 1024);
    for (int i = 0; i < 5000; ++i)
        history.append(Line(i));
    EXPECT_TRUE(history.spillPath().empty());
    EXPECT_EQ(history.droppedBytes(), 0u);
    EXPECT_EQ(Everything(history).size(), history.totalBytes());
}

}  // namespace
}  // namespace vx
