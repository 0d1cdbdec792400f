#pragma once
// Everything the traffic log has said since start-up, as 保存日志… writes it: UTF-8 text in chunks of
// 64 KiB, so that a line costs its bytes and nothing more. Past a megabyte the older chunks go to a
// file in the user's cache directory, so that a console left running for weeks stays small. When no
// such file can be written, at most 16 MiB are kept and the oldest text is given up (and the saved
// log says how much). The file is removed when the history goes; one left by a console that was
// killed is removed when the next one starts (a running console's file is locked and stays).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class LogHistory {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::size_t kMemoryBytes = 1024 * 1024;
    static constexpr std::size_t kMemoryCapBytes = 16 * 1024 * 1024;

    // `spillDirectory` empty: never spill (and keep at most kMemoryCapBytes).
    explicit LogHistory(std::string spillDirectory, std::size_t memoryBytes = kMemoryBytes);
    ~LogHistory();
    LogHistory(const LogHistory&) = delete;
    LogHistory& operator=(const LogHistory&) = delete;

    void append(std::string_view text);

    // Hands the whole history to `sink` piece by piece, oldest first; false when the sink or the
    // spill file failed.
    bool forEachPiece(const std::function<bool(const char* data, std::size_t size)>& sink) const;

    std::uint64_t totalBytes() const { return m_total; }
    // Bytes the history holds in memory, spare room of its chunks included.
    std::size_t memoryBytes() const;
    // Bytes given up because no spill file could be written.
    std::uint64_t droppedBytes() const { return m_dropped; }
    // The spill file, once there is one.
    const std::string& spillPath() const { return m_spillPath; }

    // Removes the spill files in `directory` that no running history holds.
    static void RemoveStaleSpillFiles(const std::string& directory);

private:
    void spill();
    bool openSpillFile();
    void releaseSpillLock();

    std::string m_directory;
    std::size_t m_memoryLimit;
    std::vector<std::string> m_chunks;
    std::string m_spillPath;
    bool m_spillFailed = false;
    std::uint64_t m_spilled = 0;
    std::uint64_t m_total = 0;
    std::uint64_t m_dropped = 0;
#ifndef _WIN32
    static constexpr int kNoLock = -1;
    int m_lockHandle = kNoLock;  // a descriptor of the spill file, holding its lock
#else
    static constexpr void* kNoLock = nullptr;
    void* m_lockHandle = kNoLock;  // the spill file held open, so that it cannot be removed
#endif
};

}  // namespace vx
