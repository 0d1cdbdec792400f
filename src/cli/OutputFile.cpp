#include "cli/OutputFile.h"

#include <cerrno>
#include <cstring>

namespace vx {

OutputFile::~OutputFile()
{
    if (m_file)
        std::fclose(m_file);
}

bool OutputFile::fail(const std::string& what, int systemError)
{
    m_error = what + " " + m_path + (systemError ? std::string(": ") + std::strerror(systemError) : std::string());
    return false;
}

bool OutputFile::open(const std::string& path, Mode mode)
{
    m_path = path;
    errno = 0;
    m_file = std::fopen(path.c_str(), mode == Mode::Append ? "ab" : "wb");
    if (!m_file)
        return fail("cannot open", errno);
    // Appending starts at the end: an empty file is one whose end is its start.
    m_wasEmpty = mode == Mode::Replace || std::ftell(m_file) <= 0;
    if (mode == Mode::Append && std::fseek(m_file, 0, SEEK_END) == 0)
        m_wasEmpty = std::ftell(m_file) <= 0;
    return true;
}

bool OutputFile::write(const std::string& text)
{
    if (!m_file)
        return fail("cannot write", EBADF);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() || std::fflush(m_file) != 0)
        return fail("cannot write", errno);
    return true;
}

bool OutputFile::close()
{
    if (!m_file)
        return true;
    errno = 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed || fail("cannot write", errno);
}

}  // namespace vx
