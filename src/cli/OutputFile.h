#pragma once
// A file the command line writes as it goes, a row at a time (watch's CSV, apply's record): each
// row is whole in the file or absent. A row goes to the system in one call and is checked; when any
// of it cannot be written (a full disk, a file-size limit, /dev/full, a lost network share) the file
// is cut back to its length before the row, so that it ends with the last whole row, and the
// system's words for the failure are kept.
//
// A FIFO is opened without waiting for a reader: with none, open() fails and says that nobody
// reads it. A reader that goes away later is a failed write (not a signal that ends the program).

#include <cstdint>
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
    bool isOpen() const { return m_handle >= 0; }
    // Whether the file held nothing when it was opened (a record then starts with its header).
    bool wasEmpty() const { return m_wasEmpty; }
    // Writes `rows` (one or more whole rows) in one go. False, with error() set, when any of it could
    // not be written: the file is then as it was before (a FIFO or a device, which cannot be cut
    // back, may have taken a part).
    bool write(const std::string& rows);
    // Closes it; false, with error() set, when the system reports a failure on closing.
    bool close();
    // "cannot write overnight.csv: No space left on device"
    const std::string& error() const { return m_error; }
    // Bytes of whole rows in the file (for a regular file, its length).
    std::int64_t length() const { return m_length; }

private:
    bool fail(const std::string& what, int systemError);

    int m_handle = -1;
    bool m_regular = false;
    bool m_pipe = false;  // a FIFO or a socket: a reader may go away
    std::string m_path;
    std::string m_error;
    bool m_wasEmpty = true;
    std::int64_t m_length = 0;
};

}  // namespace vx
