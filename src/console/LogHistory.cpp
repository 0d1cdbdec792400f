/*
 * Holds the traffic log's text in memory chunks and, once their footprint passes a limit, moves
 * every full chunk to a spill file. When no file can be written, the oldest chunks are dropped
 * instead. append feeds text in and calls spill when needed. forEachPiece replays the history in
 * one order: the file's first m_spilled bytes, then a note of the dropped byte count, then the
 * chunks still in memory. Files are judged stale by whether they can be locked on POSIX or removed
 * on Windows.
 */
#include "console/LogHistory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "console/Texts.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSpillPrefix = "traffic-";
constexpr const char* kSpillSuffix = ".log";

bool IsSpillFileName(const std::string& name)
{
    // The strict length test rules out a name made of only the prefix and suffix.
    const std::string prefix = kSpillPrefix;
    const std::string suffix = kSpillSuffix;
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// A running history holds its spill file locked (POSIX: flock on a descriptor kept open; Windows:
// a file kept open cannot be removed), so that what can be locked or removed is stale.
void LogHistory::RemoveStaleSpillFiles(const std::string& directory)
{
    std::error_code error;
    for (fs::directory_iterator it(fs::u8path(directory), error), end; !error && it != end; it.increment(error)) {
        if (!IsSpillFileName(it->path().filename().u8string()))
            continue;
        std::error_code ignored;
#ifndef _WIN32
        // O_NOFOLLOW makes open fail on a symbolic link, so a link named like a spill file is
        // skipped.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A non-blocking exclusive lock succeeds only if no open descriptor holds one, which marks
        // the file as stale. The lock goes away with close.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs::remove(it->path(), ignored);
        ::close(fd);
#else
        // Here the removal itself is the test: a file a running history holds open is not removed,
        // and the error is ignored.
        fs::remove(it->path(), ignored);
#endif
    }
}

LogHistory::LogHistory(std::string spillDirectory, std::size_t memoryBytes)
    : m_directory(std::move(spillDirectory)), m_memoryLimit(memoryBytes)
{
    if (!m_directory.empty())
        RemoveStaleSpillFiles(m_directory);
}

LogHistory::~LogHistory()
{
    // The file is removed before its lock is released, so another console's cleanup never finds it
    // unlocked.
    if (!m_spillPath.empty()) {
        std::error_code ignored;
        fs::remove(fs::u8path(m_spillPath), ignored);
    }
    releaseSpillLock();
}

void LogHistory::releaseSpillLock()
{
#ifndef _WIN32
    if (m_lockHandle >= 0)
        ::close(m_lockHandle);
#else
    if (m_lockHandle)
        std::fclose(static_cast<std::FILE*>(m_lockHandle));
#endif
    m_lockHandle = kNoLock;
}

void LogHistory::append(std::string_view text)
{
    // m_total counts every byte appended, including any that are later spilled or dropped.
    m_total += text.size();
    // A new chunk starts when the text would outgrow the last chunk's reserved room, so filled
    // chunks never reallocate. For example, 65000 + 1000 bytes exceeds 65536, so a new chunk
    // starts. Text longer than kChunkBytes gets a chunk of its own size.
    if (m_chunks.empty() || m_chunks.back().size() + text.size() > m_chunks.back().capacity()) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(std::max(kChunkBytes, text.size()));
    }
    m_chunks.back().append(text);
    if (memoryBytes() > m_memoryLimit)
        spill();
}

std::size_t LogHistory::memoryBytes() const
{
    // The vector's own slots count as well as each chunk's reserved capacity.
    std::size_t bytes = m_chunks.capacity() * sizeof(std::string);
    for (const std::string& chunk : m_chunks)
        bytes += chunk.capacity();
    return bytes;
}

bool LogHistory::openSpillFile()
{
    if (!m_spillPath.empty())
        return true;
    if (m_directory.empty())
        return false;
    std::error_code error;
    const fs::path directory = fs::u8path(m_directory);
    fs::create_directories(directory, error);
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A random name is tried up to 8 times. An existing name or a failed create just moves on,
        // and after 8 misses the result is false.
        const std::string name = std::to_string(random());
        const fs::path path = directory / (kSpillPrefix + name + kSpillSuffix);
        if (fs::exists(path, error))
            continue;
#ifndef _WIN32
        // Made under another name and locked before it is renamed into place: another console
        // cleaning up at its start never sees it unlocked.
        const fs::path fresh = directory / ("." + std::string(kSpillPrefix) + name + ".new");
        const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // If locking or renaming fails, the temporary file is removed and another name is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
            ::close(fd);
            fs::remove(fresh, error);
            continue;
        }
        m_lockHandle = fd;
#else
        std::FILE* held = _wfopen(path.c_str(), L"wb");
        if (!held)
            continue;
        m_lockHandle = held;
#endif
        // m_spillPath is set only on success, so later calls return at once and the destructor
        // knows there is a file to remove.
        m_spillPath = path.u8string();
        return true;
    }
    return false;
}

void LogHistory::spill()
{
    // Every chunk but the one being filled leaves memory.
    const std::size_t full = m_chunks.size() - 1;
    // A lone chunk is the one being filled, so nothing can move, even when that chunk alone
    // exceeds the limit.
    if (full == 0)
        return;
    if (!m_spillFailed && openSpillFile()) {
        // Append mode puts each spill after the previous one, keeping the file in oldest-first
        // order.
        std::ofstream out(fs::u8path(m_spillPath), std::ios::binary | std::ios::app);
        for (std::size_t i = 0; i < full && out; ++i)
            out.write(m_chunks[i].data(), static_cast<std::streamsize>(m_chunks[i].size()));
        out.flush();
        if (out) {
            // m_spilled counts only bytes known to be written, and forEachPiece reads exactly that
            // many.
            for (std::size_t i = 0; i < full; ++i)
                m_spilled += m_chunks[i].size();
            m_chunks.erase(m_chunks.begin(), m_chunks.begin() + static_cast<std::ptrdiff_t>(full));
            return;
        }
        // A disk that filled up: what did get written stays readable, the rest stays in memory.
        m_spillFailed = true;
        std::error_code ignored;
        // Truncating to m_spilled cuts off any partial write, so the file ends where the text read
        // back ends.
        fs::resize_file(fs::u8path(m_spillPath), m_spilled, ignored);
    }
    // Reached when the spill failed now or earlier, or there is no directory. From here on, memory
    // alone holds new text.
    m_spillFailed = true;
    // The limit becomes at least 16 MiB. Oldest chunks are dropped until the footprint fits, and
    // the current chunk is always kept.
    m_memoryLimit = std::max(m_memoryLimit, kMemoryCapBytes);
    while (m_chunks.size() > 1 && memoryBytes() > m_memoryLimit) {
        m_dropped += m_chunks.front().size();
        m_chunks.erase(m_chunks.begin());
    }
}

bool LogHistory::forEachPiece(const std::function<bool(const char* data, std::size_t size)>& sink) const
{
    if (m_spilled > 0) {
        std::ifstream in(fs::u8path(m_spillPath), std::ios::binary);
        std::vector<char> buffer(kChunkBytes);
        std::uint64_t left = m_spilled;
        while (left > 0) {
            const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
            // A file shorter than m_spilled makes the read fail and the whole replay return false.
            if (!in.read(buffer.data(), want))
                return false;
            if (!sink(buffer.data(), static_cast<std::size_t>(want)))
                return false;
            left -= static_cast<std::uint64_t>(want);
        }
    }
    // What was given up lay between the spill file's end and the oldest chunk still held.
    if (m_dropped > 0) {
        const std::string note = std::string(text::kLogDroppedPrefix) + std::to_string(m_dropped) +
                                 text::kLogDroppedSuffix + text::kCrLf;
        if (!sink(note.data(), note.size()))
            return false;
    }
    for (const std::string& chunk : m_chunks) {
        // Empty chunks are skipped, so the sink never receives a zero-length piece.
        if (!chunk.empty() && !sink(chunk.data(), chunk.size()))
            return false;
    }
    return true;
}

}  // namespace vx
