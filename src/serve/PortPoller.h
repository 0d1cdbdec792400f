#pragma once
// The modules of one port, polled over one transaction engine, one request at a time: on a bus
// only one frame is ever on the line. Each port has its own poller, so different ports are polled
// at the same time. Read only: nothing here writes to a module.
//
// A cycle begins every `intervalMs`: the eight temperatures of each module that answers, in turn,
// and, at the first answer after the port opened and every `settingsEveryMs` after, the module's
// temperature and its settings (address, baud-rate code, sensor types, offsets). A cycle that takes
// longer than the interval is followed by the next at once; cycles never overlap and never pile up.
//
// A dead module costs its bus little:
// - a module that answers is asked with the engine's retries; one that does not (down, or not yet
//   heard since the port opened) is asked once, without retries;
// - a module that is down is asked again after its own backoff: `moduleFirstBackoffMs` (at least
//   the interval), doubled after each unanswered attempt up to `moduleLongestBackoffMs`. The first
//   answer ends it: the module is up again within one backoff step of answering;
// - its attempts come after the cycle's live modules, in the time left before the next cycle when
//   they fit there. An attempt that would push the next cycle back spends a budget that grows by
//   `deadShare` of the time that passes: so the live modules' cycle is stretched by about that
//   share at most, however many modules are dead (their attempts then wait for the budget, but
//   never more than one backoff step: a module that answers again is found within two).
//
// Staying up:
// - a port that does not open, or is lost (a pulled adapter, a gateway that closed the
//   connection), is opened again after a backoff of 1 s, doubled after each failure up to 30 s,
//   and back to 1 s once a module answers; its modules are down meanwhile;
// - on a network port, cycles in which modules were asked and none answered (a gateway that went
//   away without closing the connection) make the poller drop the connection and open it again.
//
// Nothing waits: a network port whose library can connect ahead (port/PortConnector.h) is
// connected in the background (the name lookup too) and opened once the connection is made, so a
// gateway that does not answer its connection costs the event loop, and the other ports, nothing.
// A connection still not made after `connectGiveUpMs` is given up as unreachable.
//
// What it tells is true and said once a change:
// - OnPortState when the port opens, is lost, or does not open for a reason not said before (not
//   at every attempt); a network port connected afresh after silent cycles says nothing unless the
//   new connection fails;
// - OnUpChanged at a module's first outcome and whenever it goes up or down;
// - OnPolled after every poll, and for every module of a port that is lost or does not open, as a
//   poll with the outcome "port_lost" (counted as one), so that no stale outcome is published.
//
// Events come from the engine's timer or the poller's own, never from inside a call to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ModuleClient.h"
#include "core/TransactionEngine.h"
#include "platform/Event.h"
#include "platform/LifetimeGuard.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "platform/WallClock.h"
#include "port/PortConnector.h"
#include "serve/ModuleState.h"

namespace vx {

// serve's event loop takes at most one turn this often. Polling a plant (a thousand modules on
// sixty-four buses) wakes the loop for nearly every reply; taken together, a turn handles a handful
// for the cost of one. A reply or a timer is seen up to this much later (at 9600 bit/s, under five
// characters); an event after a quiet spell is handled at once.
constexpr int kServeTurnEveryMs = 5;

struct ServeTiming {
    std::uint32_t intervalMs = 1000;
    std::uint32_t settingsEveryMs = 600'000;  // ten minutes
    std::uint32_t firstBackoffMs = 1000;
    std::uint32_t longestBackoffMs = 30'000;
    // Cycles in which modules were asked and none answered, before a network port is opened afresh.
    int silentCyclesBeforeReopen = 3;
    // A connection made ahead that has not answered by then is given up (the library's own wait,
    // 3 s, ends it first; this is for a library that never says).
    std::uint32_t connectGiveUpMs = 10'000;
    // A module that is down: asked again after this (or the interval, when longer), doubled up to
    // the longest.
    std::uint32_t moduleFirstBackoffMs = 1000;
    std::uint32_t moduleLongestBackoffMs = 60'000;
    // The share of the bus's time that attempts at dead modules may add to the live modules' cycle.
    double deadShare = 0.07;
};

class PortPoller {
public:
    // `modules` share the port (each at its station) and outlive the poller. `reopenWhenSilent`:
    // the port is a network connection, which may die without a word.
    PortPoller(PComm& library, int port, std::int32_t baud, std::vector<ModuleState*> modules, TickClock& clock,
               TimerFactory& timers, WallClock& wall, ServeTiming timing = {}, EngineTiming engineTiming = {},
               bool reopenWhenSilent = false);
    ~PortPoller();
    PortPoller(const PortPoller&) = delete;
    PortPoller& operator=(const PortPoller&) = delete;

    // Opens the port and begins polling (or the backoff, when it does not open).
    void start();
    // Drops what is under way and closes the port; no more events.
    void stop();

    bool portOpen() const { return m_engine.isOpen(); }
    // A connection is being made ahead of the opening.
    bool connecting() const { return m_connecting.active(); }
    // The wait after the next failure to open (it doubles after each, up to the longest).
    std::uint32_t nextBackoffMs() const { return m_backoffMs; }
    // A module's wait between attempts while it is down; 0 while it answers (or has not been asked).
    std::uint32_t moduleBackoffMs(std::size_t index) const { return m_slots[index].backoffMs; }
    TransactionEngine& engine() { return m_engine; }
    const std::vector<ModuleState*>& modules() const { return m_modules; }

    // After every poll of a module's temperatures, answered or not (its state is updated first).
    Event<ModuleState&> OnPolled;
    // A module's `up` changed (after OnPolled for a poll; also when the port is lost).
    Event<ModuleState&> OnUpChanged;
    // The port opened (true) or did not / was lost (false), with words for a log.
    Event<bool, const std::string&> OnPortState;
    // Describes a failed opening in words (the command line knows the devices); optional.
    std::function<std::string(const TransactionEngine::OpenResult&)> explainOpenFailure;
    // Describes a failed connection made ahead, from its library result; optional.
    std::function<std::string(int libraryResult)> explainConnectFailure;

private:
    // What the poller keeps of each module beside its state.
    struct Slot {
        bool asked = false;            // asked since the port opened
        std::uint32_t backoffMs = 0;   // while down: the wait between attempts
        std::uint64_t dueMs = 0;       // while down: the next attempt, in now() time
        bool settingsDue = true;
        std::uint32_t settingsAt = 0;  // tick of the last read of its settings
    };

    void tryOpen();
    void openNow();
    void connected(const ConnectOutcome& outcome);
    void connectGivenUp();
    // The port did not open: says why and tries again after the backoff.
    void notOpened(const std::string& why);
    // Every module's poll of this cycle cannot be made: the port is lost or does not open. Each is
    // told as a poll with the outcome "port_lost" (the one whose own poll found the loss, `found`,
    // is counted already). False when a handler destroyed the poller or stopped it.
    bool portLostForAll(std::optional<std::size_t> found);
    void beginCycle();
    void pollNext();
    // The down module whose attempt is due and fits the cycle (or the budget); none otherwise.
    std::optional<std::size_t> nextDeadAttempt();
    void poll(std::size_t index);
    // The poll of module `index` has ended: tells, then goes on with the next module.
    void finishPoll(std::size_t index, bool answered, bool portLost);
    void readSlow(std::size_t index, std::function<void()> then);
    void endCycle();
    void lose(std::size_t found);
    void after(std::uint32_t ms, void (PortPoller::*step)());
    std::int64_t wallMs() { return m_wall.epochMs(); }
    // Milliseconds since the poller was made, without the tick's wrap.
    std::uint64_t now();
    // How long an unanswered attempt at module `index` keeps the line: its wait and the quiet after.
    std::uint32_t attemptCostMs(std::size_t index) const;

    int m_port;
    std::int32_t m_baud;
    std::vector<ModuleState*> m_modules;
    TickClock& m_clock;
    WallClock& m_wall;
    ServeTiming m_timing;
    bool m_reopenWhenSilent;
    PortConnector* m_connector;  // none: the port opens at once
    Subscription m_connecting;
    TransactionEngine m_engine;
    std::vector<std::unique_ptr<ModuleClient>> m_clients;
    std::unique_ptr<Timer> m_timer;
    Subscription m_tick;
    void (PortPoller::*m_due)() = nullptr;

    bool m_running = false;
    std::uint32_t m_backoffMs;
    std::uint32_t m_lastTick;
    std::uint64_t m_now = 0;
    std::uint64_t m_cycleStart = 0;
    std::size_t m_index = 0;
    bool m_inDeadPass = false;
    bool m_cycleAsked = false;
    bool m_cycleAnswered = false;
    int m_silentCycles = 0;
    // What dead modules' attempts may still push the next cycle back by, in milliseconds.
    double m_deadBudgetMs = 0;
    std::vector<Slot> m_slots;
    std::vector<bool> m_told;  // the module's first outcome has been told (OnUpChanged)
    // What OnPortState said last: open or not, and why not.
    std::optional<bool> m_saidOpen;
    std::string m_saidWhy;
    // Connecting afresh after silent cycles: the opening is not news.
    bool m_quietReopen = false;
    LifetimeGuard m_guard;
};

}  // namespace vx
