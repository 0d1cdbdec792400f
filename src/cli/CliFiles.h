#pragma once
// The files the command line reads and replaces whole: a profile to apply, a profile to save.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace vx {

// A profile is small: anything larger is not one.
constexpr std::size_t kLargestProfileBytes = 1024 * 1024;

// The text of the profile at `path` ('-': `input`). None, with `error` set, for what is no profile:
// a directory, a device, a FIFO, a file over kLargestProfileBytes, a file that cannot be read.
std::optional<std::string> ReadProfileText(const std::string& path, std::istream& input, std::string& error);

// Why `path` cannot be replaced by a file (a directory, a device, a FIFO, a socket, where an
// existing symbolic link leads included); empty when it can. Nothing is touched.
std::string WhyNotWritable(const std::string& path);

// Writes `text` to `path` whole or not at all: into a new file in the same directory as the file
// replaced, then renamed over it. An existing symbolic link is followed and its target replaced,
// keeping the target's permissions; a directory, a device or a FIFO is refused and nothing is
// touched. False, with `error` set, when it could not be written.
bool WriteFileWhole(const std::string& path, const std::string& text, std::string& error);

}  // namespace vx
