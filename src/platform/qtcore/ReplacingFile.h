#pragma once
// A file that replaces its target only when it is whole: written into a new file beside the target
// (same folder, so that the rename stays on one file system), pushed to the disk, then renamed over
// the target in one step. A failed save leaves the old file as it was and removes the new one; it
// says why as a SaveError (a full disk, no permission, ...), never "Unknown error".
//
//     ReplacingFile file(path);
//     if (!file.begin() || !file.writeAll(text) || !file.commit())
//         say(file.error());
//
// It is a QIODevice, so that QPdfWriter and QImageWriter write into it; every write is checked,
// and commit() fails after any failed write, even one the writer ignored.
//
// A file written as it goes (a log of readings) takes the target's place once its first part is on
// disk (publish()), and is appended to from then on; when a write fails, the file is cut back to
// the end of the last whole write, so that it ends with a whole line, and kept.
//
// A symbolic link is followed and its target replaced, keeping the target's permissions; a new
// file gets what the umask allows. A folder, a device or a FIFO is refused and nothing is touched.

#include <QIODevice>
#include <QString>
#include <string>

#include "platform/SaveError.h"

namespace vx {

class ReplacingFile : public QIODevice {
    Q_OBJECT
public:
    explicit ReplacingFile(const QString& target);
    // What was not committed is removed; a published file is closed as it is.
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Makes the new file and opens this device for writing. False, with error() set, when the
    // target cannot be replaced or its folder not written in.
    bool begin();
    // Writes all of `data`; false, with error() set, when any of it could not be written.
    bool writeAll(const char* data, qint64 size);
    bool writeAll(const std::string& text) { return writeAll(text.data(), static_cast<qint64>(text.size())); }

    // Pushes the new file to the disk, closes it and renames it over the target. False, with
    // error() set, when a write failed before or any of this fails: the target is then as it was
    // and the new file is gone (a published file keeps what was whole).
    bool commit();
    // Pushes what was written to the disk and puts the file in the target's place; writes go on.
    bool publish();
    bool published() const { return m_published; }
    // Gives up: an unpublished file is removed, a published one cut back to its last whole write
    // and closed.
    void abandon();

    bool failed() const { return m_failed; }
    const SaveError& error() const { return m_error; }
    // The file written in the end (a symbolic link followed).
    const QString& target() const { return m_target; }
    // Bytes of whole writes so far.
    qint64 written() const { return m_whole; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int systemError);
    bool fail(SaveError::Cause cause, const std::string& words);
    void closeHandle();
    void removeNew();
    bool flushToDisk();
    bool rename();

    QString m_asked;   // the name the user gave
    QString m_target;  // where it leads
    QString m_new;     // the new file beside it
    int m_handle = -1;
    bool m_published = false;
    bool m_failed = false;
    qint64 m_whole = 0;
    SaveError m_error;
};

}  // namespace vx
