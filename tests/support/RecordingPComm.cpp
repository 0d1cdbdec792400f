/*
 * Each routine appends a text record of its call to `calls` and returns its usual result, unless
 * `failing` names the routine, in which case it returns the forced value. The baud code of the
 * last sio_ioctl is kept, so sio_getbaud can report it as a rate. sio_write keeps a copy of each
 * buffer, and sio_read hands out the queued chunks of `incoming` in order.
 */
#include "support/RecordingPComm.h"

#include <algorithm>

#include "port/Global.h"

namespace vx::test {

namespace {
// Formats a call as name and arguments, e.g. Call("sio_ioctl", {3, 12, 3}) gives "sio_ioctl(3, 12,
// 3)"; with no arguments it gives "name()".
std::string Call(const std::string& name, std::initializer_list<long long> args)
{
    std::string text = name + "(";
    bool first = true;
    for (long long a : args) {
        if (!first)
            text += ", ";
        text += std::to_string(a);
        first = false;
    }
    return text + ")";
}
}  // namespace

int RecordingPComm::result(const std::string& name, int normal) const
{
    const auto it = failing.find(name);
    return it == failing.end() ? normal : it->second;
}

int RecordingPComm::sio_open(int port)
{
    calls.push_back(Call("sio_open", {port}));
    // An unopenable port gives kBadPort, but a `failing` entry for sio_open overrides both
    // outcomes.
    return result("sio_open", openablePorts.count(port) ? Sio::kOk : Sio::kBadPort);
}

int RecordingPComm::sio_close(int port)
{
    calls.push_back(Call("sio_close", {port}));
    return result("sio_close", Sio::kOk);
}

int RecordingPComm::sio_ioctl(int port, int baud, int mode)
{
    calls.push_back(Call("sio_ioctl", {port, baud, mode}));
    m_lastBaudCode = baud;
    return result("sio_ioctl", Sio::kOk);
}

int RecordingPComm::sio_flowctrl(int port, int mode)
{
    calls.push_back(Call("sio_flowctrl", {port, mode}));
    return result("sio_flowctrl", Sio::kOk);
}

int RecordingPComm::sio_DTR(int port, int mode)
{
    calls.push_back(Call("sio_DTR", {port, mode}));
    return result("sio_DTR", Sio::kOk);
}

int RecordingPComm::sio_RTS(int port, int mode)
{
    calls.push_back(Call("sio_RTS", {port, mode}));
    return result("sio_RTS", Sio::kOk);
}

std::int32_t RecordingPComm::sio_getbaud(int port)
{
    calls.push_back(Call("sio_getbaud", {port}));
    // Before any sio_ioctl this converts the starting code 12; `failing` is not consulted here.
    return reportedBaud ? *reportedBaud : Global::CodeToBaud(m_lastBaudCode);
}

// Neither write-timeout routine consults `failing`; both always return kOk.
int RecordingPComm::sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs)
{
    calls.push_back(Call("sio_GetWriteTimeouts", {port}));
    totalTimeoutMs = writeTimeout;
    return Sio::kOk;
}

int RecordingPComm::sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs)
{
    calls.push_back(Call("sio_SetWriteTimeouts", {port, totalTimeoutMs}));
    writeTimeout = totalTimeoutMs;
    return Sio::kOk;
}

int RecordingPComm::sio_write(int port, const std::uint8_t* buf, int len)
{
    calls.push_back(Call("sio_write", {port, len}));
    // The record keeps all len bytes even when `failing` makes the call report a different count.
    written.emplace_back(buf, buf + len);
    return result("sio_write", len);
}

int RecordingPComm::sio_read(int port, std::uint8_t* buf, int len)
{
    if (recordReads)
        calls.push_back(Call("sio_read", {port, len}));
    if (incoming.empty())
        return result("sio_read", 0);
    std::vector<std::uint8_t>& chunk = incoming.front();
    // A read never spans chunks: with chunks of 3 and 2 bytes and len 10, the first read returns 3
    // and the next 2; the rest of a partly read chunk stays at the front.
    const int n = std::min<int>(len, static_cast<int>(chunk.size()));
    std::copy_n(chunk.begin(), n, buf);
    chunk.erase(chunk.begin(), chunk.begin() + n);
    if (chunk.empty())
        incoming.pop_front();
    return n;
}

Subscription RecordingPComm::whenReadable(int port, std::function<void()> ready)
{
    (void)ready;
    readableAsked.push_back(port);
    return {};
}

}  // namespace vx::test
