#pragma once
// A file the command line writes as it goes (watch's CSV, apply's record): every write is pushed
// to the system at once and checked, so that a full disk, /dev/full or a lost network share is
// noticed at the line it happens, with the system's words for it.

#include <cstdio>
#include <string>

namespace vx {

class OutputFile {
public:
    enum class Mode { Replace, Append };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False, with error() set, when `path` cannot be opened for writing.
    bool open(const std::string& path, Mode mode);
    bool isOpen() const { return m_file != nullptr; }
    // Whether the file held nothing when it was opened (a record then starts with its header).
    bool wasEmpty() const { return m_wasEmpty; }
    // Writes and flushes `text`; false, with error() set, when any of it could not be written.
    bool write(const std::string& text);
    // Closes it; false, with error() set, when what was buffered could not be written.
    bool close();
    // "cannot write overnight.csv: No space left on device"
    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& what, int systemError);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    bool m_wasEmpty = true;
};

}  // namespace vx
