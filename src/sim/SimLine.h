#pragma once
// An in-process serial line with numbered ports, for tests in virtual time and for running the
// console without hardware. A port is absent (does not open), silent (opens, nothing answers) or
// carries one simulated module or several on one bus. Bytes take their time on the wire at the rate
// the port is set to: 10 bits a byte (start, 8 data, stop). A module hears a request only when the
// port's rate is the rate it listens at; otherwise it hears noise and stays quiet.
//
// On a bus of several modules each answers its own station, and all of them answer station 0 at
// once: their answers collide, and the line carries, byte by byte, the AND of what they send (a
// driven 0 wins over the idle 1), from the moment the first of them starts.
//
// A module answers its answer delay after the request's last byte, and never before the end-of-
// frame silence that tells it the request has ended (port/LineTiming.h), as on the pseudo-
// terminal; on a prompt port (setPrompt) at once after its delay, as a software slave does. Given timers, the line also says when bytes come (whenReadable), in the same
// virtual time; without them its readers poll.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/LifetimeGuard.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "port/PComm.h"
#include "sim/SimModule.h"

namespace vx::sim {

// One thread: the line is driven by the console's poll (or a test) and has no thread of its own.
// Nothing happens between calls; every call first brings the line up to the clock's time.
class SimLine : public PComm {
public:
    explicit SimLine(TickClock& clock, TimerFactory* timers = nullptr);
    ~SimLine() override;

    // Puts a module on a port (replacing what was there) and returns it.
    SimModule& attachModule(int port, ModuleConfig config = {});
    // Puts one more module on the port's bus (a port that had none gets its first) and returns it.
    SimModule& addModule(int port, ModuleConfig config = {});
    // A port that opens but on which nothing answers.
    void addSilentPort(int port);
    // A port that exists but is held by another program: it does not open.
    void addBusyPort(int port);
    // The port is gone (as if never there; an open port stays "open", hands over what had come and
    // then answers reads and writes with kIoError, as a pulled USB adapter does).
    void removePort(int port);
    // The port's adapter hands back every byte it sends, as it passes on the wire (an RS-485
    // adapter that hears itself). Off for a new port.
    void setEcho(int port, bool echo);
    // The port is one end of a virtual pair with a software slave on the other, as a pseudo-terminal
    // pair or a TCP bridge to one: bytes take no time on it whatever rate either end sets, and a
    // module hears a request as soon as it is written (no end-of-frame silence) and answers it
    // after its answer delay, the whole reply at once. Off for a new port (a wire with line time).
    void setPrompt(int port, bool prompt);

    // The port's first module, or none.
    SimModule* module(int port);
    // Every module on the port's bus, in the order they were put there.
    std::vector<SimModule*> modules(int port);
    bool isOpen(int port) const;
    // Frames written to a port, one per sio_write, in order.
    const std::vector<ByteFrame>& written(int port) const;
    void clearWritten();

    // PComm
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
    Subscription whenReadable(int port, std::function<void()> ready) override;

private:
    struct Port;
    Port* find(int port);
    const Port* find(int port) const;
    Port& ensure(int port);
    // The port when it is open and still there (brought up to now), else none and the error.
    Port* openPort(int port, int& error);
    // Microseconds on the line's own clock, which does not wrap.
    std::uint64_t nowUs();
    void advance(Port& port, std::uint64_t nowUs);
    int setModemLine(int port, int mode, int Port::*line);
    static void deliver(Port& port, std::uint64_t atUs, std::uint8_t byte);
    void hear(Port& port, const ByteFrame& bytes, std::uint64_t endUs, std::int32_t rate, bool eightNoneOne);
    // Arms the readiness timer for the next moment a reader must hear of.
    void schedule();
    void readinessDue();

    TickClock& m_clock;
    std::unique_ptr<Timer> m_timer;
    Subscription m_timerSubscription;
    std::uint64_t m_nextReader = 0;
    std::uint32_t m_lastTick;
    std::uint64_t m_nowUs = 0;
    std::map<int, std::unique_ptr<Port>> m_ports;
    LifetimeGuard m_guard;
};

}  // namespace vx::sim
