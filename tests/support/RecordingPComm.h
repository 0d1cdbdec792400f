#pragma once
// A serial library that records every call with its arguments and answers as the test says.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "port/PComm.h"

namespace vx::test {

class RecordingPComm : public PComm {
public:
    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    std::int32_t sio_getbaud(int port) override;
    int sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs) override;
    int sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs) override;
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_read(int port, std::uint8_t* buf, int len) override;
    // Notes the port asked about and says it cannot tell (an empty subscription): its reader polls.
    Subscription whenReadable(int port, std::function<void()> ready) override;

    // Calls in order, as "sio_ioctl(3, 12, 3)"; sio_read is left out unless recordReads is set.
    std::vector<std::string> calls;
    bool recordReads = false;

    // Ports that open; every other port fails to open.
    std::set<int> openablePorts{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Result forced for a routine, by name ("sio_DTR" -> -1); for sio_read, once nothing is left to read.
    std::map<std::string, int> failing;
    // Speed reported by sio_getbaud; when unset, the rate of the last sio_ioctl.
    std::optional<std::int32_t> reportedBaud;
    std::int32_t writeTimeout = 1000;
    // Bytes written, one frame per sio_write.
    std::vector<std::vector<std::uint8_t>> written;
    // The ports whenReadable was asked about, in order (not in `calls`).
    std::vector<int> readableAsked;
    // Chunks handed out by successive sio_read calls.
    std::deque<std::vector<std::uint8_t>> incoming;

private:
    int result(const std::string& name, int normal) const;
    int m_lastBaudCode = 12;
};

}  // namespace vx::test
