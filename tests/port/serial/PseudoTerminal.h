#pragma once
// A pseudo-terminal for tests: the test holds the master side; the slave path is the "serial
// device" the code under test opens. A machine without pseudo-terminals fails the test (ok() is
// false and error() says why); it never skips.

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return m_master >= 0; }
    const std::string& error() const { return m_error; }
    int master() const { return m_master; }
    const std::string& slavePath() const { return m_slavePath; }

    bool write(const std::vector<std::uint8_t>& bytes);
    // Reads what the slave side sent until `count` bytes came or `timeoutMs` passed, running the
    // Qt event loop meanwhile.
    std::vector<std::uint8_t> read(std::size_t count, int timeoutMs);
    // As if the device were unplugged: the slave side hangs up.
    void closeMaster();

private:
    int m_master = -1;
    std::string m_slavePath;
    std::string m_error;
};

}  // namespace vx::test
