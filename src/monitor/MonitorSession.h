#pragma once
// The monitor's poll loop: the eight temperatures read again and again over the port the main
// window has open, as a guest on its line (core/SharedLine.h), with the module's settings read
// when the port is taken up. Widget-free; runs on the Timer, TickClock and PComm seams.
//
// Trouble is a state, not a log line: no port open in the main window, a run of polls without an
// answer, or a port that failed. Polling goes on through it (no faster than once a second while
// the port is gone) and the trouble clears by itself with the next answer. A port that failed is
// the main window's to close and open again (core/SharedLine.h: one loss): the session says so
// until the main window opens a port again, then takes it up and goes on.
//
// The settings it reads are reported to the line's picture of the module (core/ModulePicture.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ModuleClient.h"
#include "core/ModuleData.h"
#include "core/SharedLine.h"
#include "core/TransactionEngine.h"
#include "platform/Event.h"
#include "platform/LifetimeGuard.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"

namespace vx {

// The port its owner has open and lends: its number and rate, and how people know it.
struct OwnerPort {
    int port = 0;
    std::int32_t baud = 0;
    std::string name;    // "COM3"
    std::string device;  // "/dev/ttyUSB0"; empty when not known

    bool sameLine(const OwnerPort& other) const { return port == other.port && baud == other.baud; }
};
// Asked before every poll: the owner's open port, or none while it has none to lend.
using OwnerPortQuery = std::function<std::optional<OwnerPort>()>;

// One poll's answer, at a time of the session's own clock.
struct Reading {
    std::int64_t timeMs = 0;
    ChannelValues tenths{};
};

// A poll that brought no readings, and why ("reading the temperatures: no reply").
struct MissedPoll {
    std::int64_t timeMs = 0;
    std::string why;
    std::optional<Failure> failure;  // what the core reported, for the window's words
};

enum class Trouble {
    None,
    NoPort,    // the owner has no port open
    NoAnswer,  // kTroubleAfter polls in a row got no answer
    PortLost,  // the port failed (a USB adapter pulled out), and the owner has not opened one since
};

class MonitorSession {
public:
    // An interval of 0 polls as fast as the line allows: the next poll goes out when one ends.
    static constexpr int kAsFastAsPossible = 0;
    static constexpr int kMinIntervalMs = 200;
    static constexpr int kMaxIntervalMs = 60000;
    static constexpr int kDefaultIntervalMs = 1000;
    // Unanswered polls in a row that make trouble; one or two lost are noise on a long line.
    static constexpr int kTroubleAfter = 3;
    // How often the port is tried while it is gone or closed.
    static constexpr int kRetryMs = 1000;

    MonitorSession(SharedLine& line, TickClock& clock, TimerFactory& timers, OwnerPortQuery ownerPort,
                   EngineTiming timing = {});
    ~MonitorSession();
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // Becomes the line's guest and polls; stop() gives the line back.
    void start();
    void stop();
    bool running() const { return m_running; }

    void pause();
    void resume();
    bool paused() const { return m_paused; }

    // 0 (as fast as the line allows), or 200 to 60000 ms (clamped).
    void setIntervalMs(int ms);
    int intervalMs() const { return m_intervalMs; }
    // The module's answer allowance for every poll (port/LineTiming.h): 500 ms unless set;
    // 10 to 10000 ms (clamped). A prompt module is polled as fast with any of them.
    static constexpr int kMinAnswerAllowanceMs = 10;
    static constexpr int kMaxAnswerAllowanceMs = 10000;
    void setAnswerAllowanceMs(int ms);
    int answerAllowanceMs() const { return m_engine.timing().answerTimeMs; }

    // The session's clock: milliseconds since it was made, never wrapping.
    std::int64_t nowMs();

    Trouble trouble() const { return m_trouble; }
    // Polls in a row that got no answer, and what the last of them came to ("no reply").
    int missedInARow() const { return m_missedInARow; }
    const std::string& troubleDetail() const { return m_troubleDetail; }
    // The failure of the last poll that got no answer, for the window's words.
    const std::optional<Failure>& lastFailure() const { return m_lastFailure; }
    // The port in use (the owner's, when last asked).
    const std::optional<OwnerPort>& port() const { return m_port; }
    // The settings as first read in this session, and as read last.
    const std::optional<ModuleSettings>& firstSettings() const { return m_firstSettings; }
    const std::optional<ModuleSettings>& lastSettings() const { return m_lastSettings; }
    // Polls ended, and those answered with their own reply: an answer that came too late for its
    // poll is not counted, nor taken for the next one.
    std::uint64_t polls() const { return m_polls; }
    std::uint64_t answered() const { return m_answered; }
    // Answers that came after the wait for them had ended: said, never used.
    std::uint64_t lateAnswers() const { return m_lateAnswers; }

    // Reads the settings again (for the commissioning record); the callback gets them, or the
    // failure.
    void readSettings(ModuleClient::Then<ModuleSettings> then);

    TransactionEngine& engine() { return m_engine; }
    ModuleClient& client() { return m_client; }
    SharedLine& line() { return m_line; }

    Event<const Reading&> OnReading;
    Event<const MissedPoll&> OnMissed;
    // An answer came too late to be used (`why` says what came).
    Event<const MissedPoll&> OnLate;
    // Trouble, the port in use or the settings changed.
    Event<> OnStatus;

private:
    void tick();
    void poll();
    void polled(const Result<ChannelValues>& result);
    // Takes up the owner's port; false when it has none (or it cannot be taken up yet).
    bool takeUpPort();
    void scheduleNext();
    void setTrouble(Trouble trouble, const std::string& detail);
    void settingsRead(const Result<ModuleSettings>& result);

    SharedLine& m_line;
    TickClock& m_clock;
    OwnerPortQuery m_ownerPort;
    TransactionEngine m_engine;
    ModuleClient m_client;
    std::unique_ptr<Timer> m_timer;
    Subscription m_tickSubscription;
    Subscription m_lateSubscription;

    bool m_running = false;
    bool m_paused = false;
    int m_intervalMs = kDefaultIntervalMs;
    bool m_inFlight = false;
    bool m_settingsInFlight = false;
    bool m_settingsKnown = false;
    std::int64_t m_lastPollStartMs = 0;

    std::uint32_t m_lastTick = 0;
    std::int64_t m_elapsedMs = 0;

    Trouble m_trouble = Trouble::None;
    int m_missedInARow = 0;
    std::string m_troubleDetail;
    std::optional<Failure> m_lastFailure;
    std::optional<OwnerPort> m_port;
    // The owner's opening the engine is attached to (SharedLine::openings()).
    std::uint64_t m_opening = 0;
    std::optional<ModuleSettings> m_firstSettings;
    std::optional<ModuleSettings> m_lastSettings;
    std::uint64_t m_polls = 0;
    std::uint64_t m_answered = 0;
    std::uint64_t m_lateAnswers = 0;
    LifetimeGuard m_guard;
};

}  // namespace vx
