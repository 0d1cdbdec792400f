// The reply path of the transaction engine: any request (read, write of one or of several
// registers, or a function the module does not know), and any bytes coming back in any pieces at
// any times, with the port failing where the input says. The engine must end every request exactly
// once, with an outcome that fits what was asked.
//
// Input, read from the front (fuzz/corpus/reply has seeds written this way):
//   function selector (0: 03, 1: 06, 2: 16, else the byte itself), station, register (2 bytes),
//   count, rate selector, retries (low 2 bits), flags (bit 0: the write fails; bits 1 to 3: the
//   poll interval less 1, in ms),
//   then pieces: gap in ms before it, length (255: the port fails here), bytes.

#include <cstdint>
#include <deque>
#include <vector>

#include "FuzzInput.h"
#include "core/TransactionEngine.h"
#include "module/Modbus.h"
#include "support/VirtualScheduler.h"

namespace {

using vx::ByteFrame;
using vx::Outcome;
using vx::fuzz::FuzzInput;
using vx::fuzz::Violated;

constexpr std::int32_t kRates[] = {300, 1200, 9600, 19200, 38400, 115200};
constexpr int kPort = 1;

struct Piece {
    std::uint32_t atMs;
    ByteFrame bytes;
    bool fails;
};

// A line that hands over the input's pieces as their time comes.
class ScriptedLine : public vx::PComm {
public:
    ScriptedLine(vx::TickClock& clock, std::int32_t rate, bool writeFails, std::deque<Piece> pieces)
        : m_clock(clock), m_start(clock.GetTickCount()), m_rate(rate), m_writeFails(writeFails),
          m_pieces(std::move(pieces))
    {
    }

    int sio_open(int) override { return vx::Sio::kOk; }
    int sio_close(int) override { return vx::Sio::kOk; }
    int sio_ioctl(int, int, int) override { return vx::Sio::kOk; }
    int sio_flowctrl(int, int) override { return vx::Sio::kOk; }
    int sio_DTR(int, int) override { return vx::Sio::kOk; }
    int sio_RTS(int, int) override { return vx::Sio::kOk; }
    std::int32_t sio_getbaud(int) override { return m_rate; }
    int sio_GetWriteTimeouts(int, std::int32_t& ms) override
    {
        ms = 100;
        return vx::Sio::kOk;
    }
    int sio_SetWriteTimeouts(int, std::int32_t) override { return vx::Sio::kOk; }
    int sio_write(int, const std::uint8_t*, int len) override
    {
        ++writes;
        return m_writeFails ? vx::Sio::kIoError : len;
    }
    int sio_read(int, std::uint8_t* buf, int len) override
    {
        if (len <= 0)
            Violated("read with no room");
        const std::uint32_t now = vx::ElapsedMs(m_clock.GetTickCount(), m_start);
        int count = 0;
        while (!m_pieces.empty() && m_pieces.front().atMs <= now) {
            Piece& piece = m_pieces.front();
            if (piece.fails) {
                if (count > 0)
                    return count;
                failed = true;
                return vx::Sio::kIoError;
            }
            while (!piece.bytes.empty() && count < len) {
                buf[count++] = piece.bytes.front();
                piece.bytes.erase(piece.bytes.begin());
            }
            if (!piece.bytes.empty())
                return count;
            m_pieces.pop_front();
        }
        return count;
    }

    int writes = 0;
    bool failed = false;
    bool writeFails() const { return m_writeFails; }

private:
    vx::TickClock& m_clock;
    std::uint32_t m_start;
    std::int32_t m_rate;
    bool m_writeFails;
    std::deque<Piece> m_pieces;
};

bool GoodCrc(const ByteFrame& frame)
{
    return frame.size() >= 3 && vx::CheckCRC(frame, static_cast<std::int16_t>(frame.size()));
}

ByteFrame Request(FuzzInput& in)
{
    const std::uint8_t selector = in.byte();
    const std::uint8_t station = in.byte();
    const std::uint16_t reg = in.word();
    const std::uint8_t count = in.byte();
    switch (selector) {
    case 0:
        return vx::ReadRequest(station, reg, count);
    case 1:
        return vx::WriteSingleRequest(station, reg, static_cast<std::uint16_t>(count * 257));
    case 2: {
        std::vector<std::uint16_t> values(static_cast<std::size_t>(count % 8 + 1), static_cast<std::uint16_t>(reg ^ 0x5A5A));
        return vx::WriteMultipleRequest(station, reg, values);
    }
    default: {
        ByteFrame frame = {station, selector, static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg), 0, count};
        frame.resize(8);
        vx::GetCRC(frame, 6, frame[6], frame[7]);
        return frame;
    }
    }
}

void Check(const ByteFrame& request, const vx::Transaction& t, const ScriptedLine& line, int retries)
{
    const Outcome& o = t.outcome;
    // A port that fails before the first write ends the request after no attempt at all.
    if (t.attempts > retries + 1 || (t.attempts < 1 && o.kind != Outcome::Kind::PortLost))
        Violated("attempts outside 1 to retries + 1");
    if (line.writes > t.attempts)
        Violated("more writes than attempts");
    switch (o.kind) {
    case Outcome::Kind::Values:
        if (request[1] != vx::Fn::kReadHolding || o.registers.size() != vx::ReadCount(request) ||
            o.frame.size() != vx::ExpectedReplyLength(request) || !GoodCrc(o.frame))
            Violated("values that do not answer the read");
        break;
    case Outcome::Kind::Confirmed:
        if ((request[1] != vx::Fn::kWriteSingle && request[1] != vx::Fn::kWriteMultiple) || o.frame.size() != 8 ||
            !GoodCrc(o.frame))
            Violated("a confirmation that does not answer the write");
        break;
    case Outcome::Kind::Exception:
        if (o.frame.size() != vx::kExceptionReplyLength || o.frame[1] != (request[1] | vx::Fn::kExceptionBit) ||
            !GoodCrc(o.frame) || o.exception != o.frame[2])
            Violated("an exception of another function or with a bad CRC");
        break;
    case Outcome::Kind::Misfit:
        if (!GoodCrc(o.frame))
            Violated("a misfit without a good CRC");
        break;
    case Outcome::Kind::BadCrc:
        if (o.frame.empty())
            Violated("a bad CRC with no bytes");
        break;
    case Outcome::Kind::PortLost:
        if (!line.failed && !line.writeFails())
            Violated("port lost on a port that never failed");
        break;
    case Outcome::Kind::NoReply:
    case Outcome::Kind::Late:
        break;
    }
    if (o.kind != Outcome::Kind::Values && !o.registers.empty())
        Violated("registers without values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const ByteFrame request = Request(in);
    const std::int32_t rate = kRates[in.byte() % std::size(kRates)];
    const int retries = in.byte() & 3;
    const std::uint8_t flags = in.byte();
    const bool writeFails = (flags & 1) != 0;
    const int pollIntervalMs = ((flags >> 1) & 7) + 1;
    // The module's answer allowance, 0 to 510 ms: short ones keep a run quick, long ones reach the
    // default.
    const int answerTimeMs = (flags >> 4) * 34;
    std::deque<Piece> pieces;
    std::uint32_t at = 0;
    while (in.remaining() > 0) {
        at += in.byte();
        const std::uint8_t length = in.byte();
        if (length == 0xFF)
            pieces.push_back({at, {}, true});
        else
            pieces.push_back({at, in.bytes(length), false});
    }

    vx::test::VirtualScheduler clock;
    ScriptedLine line(clock, rate, writeFails, std::move(pieces));
    vx::EngineTiming timing;
    timing.retries = retries;
    timing.pollIntervalMs = pollIntervalMs;
    timing.answerTimeMs = answerTimeMs;
    vx::TransactionEngine engine(line, clock, clock, timing);
    if (!engine.open(kPort, rate).opened())
        Violated("the scripted line did not open");

    int calls = 0;
    vx::Transaction result;
    engine.submit(request, [&](const vx::Transaction& t) {
        ++calls;
        result = t;
    });
    // The longest wait: four attempts at 300 bit/s of a request and a 256-byte answer, under 40 s.
    for (int i = 0; i < 600 && calls == 0; ++i)
        clock.advance(100);
    clock.advance(100);
    if (calls != 1)
        Violated("a request did not end exactly once");
    Check(request, result, line, retries);
    return 0;
}
