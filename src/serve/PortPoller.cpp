/*
 * Polls one port as a chain of callbacks driven by one timer and the engine's completions. start()
 * leads through tryOpen (connecting ahead when a connector exists) to openNow, which begins a
 * cycle; beginCycle, pollNext and poll submit one temperature request at a time, and each
 * completion goes through finishPoll back to pollNext until endCycle schedules the next cycle. A
 * failure to open goes through notOpened and a lost port through lose; both mark every module down
 * with portLostForAll and schedule tryOpen after a doubling backoff. After each event it raises, a
 * method checks a lifetime token and m_running, since a handler may stop or destroy the poller.
 */
#include "serve/PortPoller.h"

#include <algorithm>
#include <cctype>

#include "module/Modbus.h"
#include "port/FailureText.h"
#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {

namespace {

// The one temperature read, used both to poll and, in attemptCostMs, to price an unanswered
// attempt.
ByteFrame TemperaturesRequest(int station)
{
    return ReadRequest(static_cast<std::uint8_t>(station), Reg::kTemperature1, kChannels);
}

}  // namespace

// The connector is looked up only for a port reopened when silent; without one, tryOpen opens at
// once. m_lastTick seeds now(), so times count from construction.
PortPoller::PortPoller(PComm& library, int port, std::int32_t baud, std::vector<ModuleState*> modules,
                       TickClock& clock, TimerFactory& timers, WallClock& wall, ServeTiming timing,
                       EngineTiming engineTiming, bool reopenWhenSilent)
    : m_port(port), m_baud(baud), m_modules(std::move(modules)), m_clock(clock), m_wall(wall),
      m_timing(timing), m_reopenWhenSilent(reopenWhenSilent),
      m_connector(reopenWhenSilent ? PortConnectorOf(library) : nullptr),
      m_engine(library, clock, timers, engineTiming),
      m_timer(timers.createTimer()), m_backoffMs(timing.firstBackoffMs), m_lastTick(clock.GetTickCount())
{
    for (ModuleState* state : m_modules) {
        // One client per module in m_modules' order, so one index names both.
        m_clients.push_back(std::make_unique<ModuleClient>(m_engine, state->module.station));
        state->baud = baud;
    }
    m_slots.assign(m_modules.size(), Slot{});
    m_told.assign(m_modules.size(), false);
    // The timer acts once per arming: it disables itself and runs the step in m_due, cleared by
    // the exchange first so that the step can arm another through after().
    m_tick = m_timer->Tick.subscribe([this] {
        m_timer->setEnabled(false);
        if (auto step = std::exchange(m_due, nullptr))
            (this->*step)();
    });
}

PortPoller::~PortPoller()
{
    // The tick and connection subscriptions go first, then the clients, before the engine they use
    // is closed.
    m_tick.reset();
    m_connecting.reset();
    m_clients.clear();
    m_engine.close();
}

void PortPoller::start()
{
    m_running = true;
    tryOpen();
}

void PortPoller::stop()
{
    m_running = false;
    // Clearing m_due as well as disabling the timer keeps a step armed before the stop from
    // running; completions already under way see m_running false and return.
    m_due = nullptr;
    m_timer->setEnabled(false);
    m_connecting.reset();
    m_engine.close();
}

std::uint64_t PortPoller::now()
{
    // Adds the ticks since the last call to a 64-bit total, so times are compared and subtracted
    // on one growing scale.
    const std::uint32_t tick = m_clock.GetTickCount();
    m_now += ElapsedMs(tick, m_lastTick);
    m_lastTick = tick;
    return m_now;
}

std::uint32_t PortPoller::attemptCostMs(std::size_t index) const
{
    return m_engine.timeoutMs(TemperaturesRequest(m_modules[index]->module.station)) + m_engine.quietAfterFailureMs();
}

void PortPoller::after(std::uint32_t ms, void (PortPoller::*step)())
{
    // Replaces any step already due: at most one step is ever pending.
    m_due = step;
    // An interval of 0 never ticks: "at once" is the next millisecond.
    m_timer->setInterval(static_cast<int>(std::max<std::uint32_t>(ms, 1)));
    m_timer->restart();
}

void PortPoller::tryOpen()
{
    if (!m_running)
        return;
    if (m_connector && !m_engine.isOpen()) {
        // When connectAhead starts no attempt, the port is opened directly below.
        m_connecting = m_connector->connectAhead(m_port, [this](const ConnectOutcome& outcome) { connected(outcome); });
        if (m_connecting.active()) {
            after(m_timing.connectGiveUpMs, &PortPoller::connectGivenUp);
            return;
        }
    }
    openNow();
}

void PortPoller::connected(const ConnectOutcome& outcome)
{
    // Kept until the port has taken the connection: giving the attempt up earlier would close it.
    Subscription attempt = std::move(m_connecting);
    // Cancels the connectGivenUp armed by tryOpen.
    m_due = nullptr;
    m_timer->setEnabled(false);
    if (!m_running)
        return;
    if (outcome.ok()) {
        openNow();
        return;
    }
    std::string why = explainConnectFailure ? explainConnectFailure(outcome.libraryResult)
                                            : DescribeSioResult(outcome.libraryResult);
    // The system's words, unless they only repeat ours ("Connection refused").
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    // A detail already in the words is not repeated: "Connection refused" with the detail
    // "connection refused" stays as it is, while "No route to host" would be appended.
    if (!outcome.detail.empty() && lower(why).find(lower(outcome.detail)) == std::string::npos)
        why += " (" + outcome.detail + ")";
    notOpened("gateway unreachable: " + why);
}

void PortPoller::connectGivenUp()
{
    m_connecting.reset();
    // Rounded up to whole seconds: 10000 ms gives "10 s", 2500 ms gives "3 s".
    notOpened("gateway unreachable: no connection within " + std::to_string((m_timing.connectGiveUpMs + 999) / 1000) +
              " s");
}

void PortPoller::notOpened(const std::string& why)
{
    const LifetimeGuard::Token alive = m_guard.token();
    // This attempt waits the current backoff; the next doubles it up to the longest: 1, 2, 4, 8,
    // 16, then 30 s.
    const std::uint32_t wait = m_backoffMs;
    m_backoffMs = std::min(m_backoffMs * 2, m_timing.longestBackoffMs);
    // A failed quiet reopen ends the quiet, so the later opening is announced.
    m_quietReopen = false;
    // True both before anything was said (nullopt) and after the port was said open.
    if (m_saidOpen != false || m_saidWhy != why) {
        // Said once; the attempts go on without a word until the reason changes.
        m_saidOpen = false;
        m_saidWhy = why;
        // With a 1 s wait and a 30 s longest this reads "trying again in 1 s, then less often (at
        // least every 30 s)"; once the wait reaches the longest the tail is left off.
        OnPortState.raise(false, why + "; trying again in " + std::to_string((wait + 999) / 1000) + " s" +
                                     (wait < m_timing.longestBackoffMs
                                          ? ", then less often (at least every " +
                                                std::to_string((m_timing.longestBackoffMs + 999) / 1000) + " s)"
                                          : ""));
        if (!alive || !m_running)
            return;
    }
    // False means a handler stopped or destroyed the poller: no retry is armed.
    if (!portLostForAll(std::nullopt))
        return;
    after(wait, &PortPoller::tryOpen);
}

bool PortPoller::portLostForAll(std::optional<std::size_t> found)
{
    const LifetimeGuard::Token alive = m_guard.token();
    // Taken once so that every module of the loss shares one timestamp.
    const std::int64_t at = wallMs();
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        ModuleState& state = *m_modules[i];
        state.temperatures.reset();
        state.moduleTemperature.reset();
        const bool wasUp = std::exchange(state.up, false);
        if (wasUp) {
            // Asked first thing once the port is back; a module that was down keeps its backoff.
            m_slots[i] = Slot{};
        }
        // A module already down keeps the time it went down.
        if (!state.downSinceEpochMs)
            state.downSinceEpochMs = at;
        // With no `found`, nullopt differs from every index, so each module is counted.
        if (found != i) {
            // Its poll of this cycle cannot be made (the one whose poll found the loss is counted).
            ++state.polls[OutcomeLabel(Failure{Failure::Kind::PortLost})];
            state.lastOutcome = OutcomeLabel(Failure{Failure::Kind::PortLost});
            state.lastPollEpochMs = at;
        }
        // News when the module was up, or its first outcome has not been told.
        const bool news = wasUp || !m_told[i];
        m_told[i] = true;
        OnPolled.raise(state);
        if (!alive || !m_running)
            return false;
        if (news) {
            OnUpChanged.raise(state);
            if (!alive || !m_running)
                return false;
        }
    }
    return true;
}

void PortPoller::openNow()
{
    const TransactionEngine::OpenResult opened = m_engine.open(m_port, m_baud);
    // A port already open counts as opened.
    if (!opened.opened() && opened.code != TransactionEngine::OpenResult::Code::AlreadyOpen) {
        notOpened(explainOpenFailure ? explainOpenFailure(opened) : "it does not open");
        return;
    }
    // The first answer after an opening reads the module temperature and settings again.
    for (Slot& slot : m_slots)
        slot.settingsDue = true;
    m_silentCycles = 0;
    m_deadBudgetMs = 0;
    now();
    const bool quiet = std::exchange(m_quietReopen, false);
    if (!quiet) {
        // "open again" only after a failure was said; the first opening says "opened".
        const bool again = m_saidOpen == false;
        m_saidOpen = true;
        m_saidWhy.clear();
        const LifetimeGuard::Token alive = m_guard.token();
        OnPortState.raise(true, std::string(again ? "open again" : "opened") + " at " + std::to_string(m_baud) +
                                    " bit/s");
        if (!alive || !m_running)
            return;
    }
    // Starting the cycle clock here keeps the time spent opening out of the dead budget, since
    // beginCycle sees almost no time passed.
    m_cycleStart = now();
    beginCycle();
}

void PortPoller::beginCycle()
{
    if (!m_running || !m_engine.isOpen())
        return;
    const std::uint64_t t = now();
    // The budget of dead modules' attempts grows with the time that passes, up to one attempt.
    m_deadBudgetMs = std::min(m_deadBudgetMs + m_timing.deadShare * static_cast<double>(t - m_cycleStart),
                              static_cast<double>(m_modules.empty() ? 0 : attemptCostMs(0)));
    m_cycleStart = t;
    m_index = 0;
    m_inDeadPass = false;
    m_cycleAsked = false;
    m_cycleAnswered = false;
    pollNext();
}

void PortPoller::pollNext()
{
    // Modules that are down and already asked are left to the dead pass.
    if (!m_inDeadPass) {
        // The modules that answer, and those not asked since the port opened.
        while (m_index < m_modules.size() && !m_modules[m_index]->up && m_slots[m_index].asked)
            ++m_index;
        if (m_index < m_modules.size()) {
            poll(m_index);
            return;
        }
        m_inDeadPass = true;
    }
    // Each dead attempt either makes the module up or moves its dueMs ahead, so this pass ends.
    if (const std::optional<std::size_t> dead = nextDeadAttempt()) {
        poll(*dead);
        return;
    }
    endCycle();
}

std::optional<std::size_t> PortPoller::nextDeadAttempt()
{
    const std::uint64_t t = now();
    std::optional<std::size_t> due;
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        const Slot& slot = m_slots[i];
        // Of the down modules due by now, the one due earliest is chosen.
        if (m_modules[i]->up || !slot.asked || slot.dueMs > t)
            continue;
        if (!due || slot.dueMs < m_slots[*due].dueMs)
            due = i;
    }
    if (!due)
        return std::nullopt;
    // Example: interval 1000, 800 ms spent, cost 300 leaves 200 free, so 100 ms beyond; the
    // attempt is made if the budget holds 100 (then spent from it) or the module is overdue.
    const std::uint64_t spent = t - m_cycleStart;
    const std::uint64_t left = spent < m_timing.intervalMs ? m_timing.intervalMs - spent : 0;
    const std::uint32_t cost = attemptCostMs(*due);
    if (cost <= left)
        return due;  // in time the cycle leaves free
    const double beyond = static_cast<double>(cost - left);
    // It waits for the budget, in a later cycle; but never a whole backoff step more, so that a
    // module that answers again is found within two steps whatever the bus.
    const bool overdue = t - m_slots[*due].dueMs >= m_slots[*due].backoffMs;
    if (m_deadBudgetMs < beyond && !overdue)
        return std::nullopt;
    // Floored at zero for an overdue attempt taken without enough budget.
    m_deadBudgetMs = std::max(0.0, m_deadBudgetMs - beyond);
    return due;
}

void PortPoller::poll(std::size_t index)
{
    ModuleState& state = *m_modules[index];
    m_slots[index].asked = true;
    m_cycleAsked = true;
    const std::uint32_t sent = m_clock.GetTickCount();
    const LifetimeGuard::Token alive = m_guard.token();
    // A module that answers gets the engine's retries; one that does not is asked once.
    const std::optional<int> retries = state.up ? std::nullopt : std::optional<int>(0);
    m_engine.submit(
        TemperaturesRequest(state.module.station),
        [this, index, sent, alive](const Transaction& transaction) {
            // The completion may arrive after a stop or the poller's destruction.
            if (!alive || !m_running)
                return;
            ModuleState& state = *m_modules[index];
            Slot& slot = m_slots[index];
            std::optional<Failure> failure;
            if (transaction.outcome.kind != Outcome::Kind::Values)
                failure = Failure::FromOutcome(transaction.outcome, "reading the temperatures");
            const std::string outcome = OutcomeLabel(failure);
            ++state.polls[outcome];
            state.lastOutcome = outcome;
            state.lastPollEpochMs = wallMs();
            if (failure) {
                state.temperatures.reset();
                state.moduleTemperature.reset();
                // Whatever answers next (the same module back, or another in its place) is read afresh.
                slot.settingsDue = true;
                if (!state.downSinceEpochMs)
                    state.downSinceEpochMs = state.lastPollEpochMs;
                // A lost port gives no module backoff: lose() handles every module.
                const bool portLost = failure->kind == Failure::Kind::PortLost;
                if (!portLost) {
                    // Example: interval 1000 and first backoff 1000 give 1000, 2000, 4000… up to
                    // 60000; an interval of 5000 starts at 5000 and caps at max(60000, 5000).
                    const std::uint32_t first = std::max(m_timing.moduleFirstBackoffMs, m_timing.intervalMs);
                    slot.backoffMs = slot.backoffMs == 0 ? first
                                                         : std::min(slot.backoffMs * 2,
                                                                    std::max(m_timing.moduleLongestBackoffMs, first));
                    slot.dueMs = now() + slot.backoffMs;
                }
                finishPoll(index, false, portLost);
                return;
            }
            ChannelValues values{};
            // Copies only as many channels as came back; the rest stay zero.
            for (std::size_t ch = 0; ch < values.size() && ch < transaction.outcome.registers.size(); ++ch)
                values[ch] = SignedValue(transaction.outcome.registers[ch]);
            state.temperatures = values;
            state.lastAnswerEpochMs = state.lastPollEpochMs;
            state.downSinceEpochMs.reset();
            // Measured from before the submit, so retries are included.
            state.answers.observe(ElapsedMs(m_clock.GetTickCount(), sent));
            slot.backoffMs = 0;
            m_cycleAnswered = true;
            // Any answer returns the port's reopen backoff to its first step.
            m_backoffMs = m_timing.firstBackoffMs;
            // Due after an opening or a failure, or once settingsEveryMs (ten minutes by default)
            // has passed since the last settings read.
            const bool settingsDue =
                slot.settingsDue || ElapsedMs(m_clock.GetTickCount(), slot.settingsAt) >= m_timing.settingsEveryMs;
            if (!settingsDue) {
                finishPoll(index, true, false);
                return;
            }
            // The first answer after a gap is published with the module temperature and the settings.
            readSlow(index, [this, index, alive] {
                if (alive && m_running)
                    finishPoll(index, true, false);
            });
        },
        retries);
}

void PortPoller::finishPoll(std::size_t index, bool answered, bool portLost)
{
    if (portLost) {
        // The port is said first, then every module on it, this one with its own poll.
        lose(index);
        return;
    }
    ModuleState& state = *m_modules[index];
    // Also true at the module's first outcome, so OnUpChanged is raised once even when it starts
    // down.
    const bool changed = state.up != answered || !m_told[index];
    m_told[index] = true;
    state.up = answered;
    const LifetimeGuard::Token alive = m_guard.token();
    OnPolled.raise(state);
    if (!alive || !m_running)
        return;
    if (changed) {
        OnUpChanged.raise(state);
        if (!alive || !m_running)
            return;
    }
    // In the dead pass the index stays; nextDeadAttempt chooses afresh.
    if (!m_inDeadPass)
        ++m_index;
    pollNext();
}

void PortPoller::readSlow(std::size_t index, std::function<void()> then)
{
    // Settings are marked read only when both reads succeed; a failure of either leaves them due
    // at the module's next answered poll.
    const LifetimeGuard::Token alive = m_guard.token();
    ModuleClient& client = *m_clients[index];
    client.readModuleTemperature([this, index, then, alive, &client](const Result<int>& temperature) {
        if (!alive || !m_running)
            return;
        if (!temperature.ok()) {
            // Tried again at the next cycle; a lost port is found by the next poll.
            then();
            return;
        }
        m_modules[index]->moduleTemperature = temperature.value;
        client.readSettings([this, index, then, alive](const Result<ModuleSettings>& settings) {
            if (!alive || !m_running)
                return;
            if (settings.ok()) {
                m_modules[index]->settings = settings.value;
                m_slots[index].settingsAt = m_clock.GetTickCount();
                m_slots[index].settingsDue = false;
            }
            then();
        });
    });
}

void PortPoller::endCycle()
{
    // A cycle that asked nobody (every dead module not yet due) leaves the count as it is.
    if (m_cycleAsked)
        m_silentCycles = m_cycleAnswered ? 0 : m_silentCycles + 1;
    if (m_reopenWhenSilent && m_silentCycles >= m_timing.silentCyclesBeforeReopen) {
        // A gateway that went away without closing the connection: connected afresh, without a
        // word unless that fails (its modules have said that they are down).
        m_engine.close();
        m_silentCycles = 0;
        m_quietReopen = true;
        // No backoff here: the connection is made afresh at once.
        after(0, &PortPoller::tryOpen);
        return;
    }
    const std::uint64_t spent = now() - m_cycleStart;
    // Example: interval 1000 and 400 ms spent arm the next cycle in 600 ms; 1300 ms spent arms it
    // at once (1 ms).
    after(spent >= m_timing.intervalMs ? 0 : static_cast<std::uint32_t>(m_timing.intervalMs - spent),
          &PortPoller::beginCycle);
}

void PortPoller::lose(std::size_t found)
{
    // The library's words for what happened, when it has them.
    std::string why = "the port was lost";
    // When the library offers port details, its words are appended to the reason.
    if (const PortInfo* info = PortInfoOf(m_engine.library())) {
        const std::string detail = info->portFaultDetail(m_port);
        if (!detail.empty())
            why += ": " + detail;
    }
    m_engine.close();
    const std::uint32_t wait = m_backoffMs;
    m_backoffMs = std::min(m_backoffMs * 2, m_timing.longestBackoffMs);
    // Clearing what was said makes the next failure to open be told even with the same words, and
    // the next opening say "open again".
    m_saidOpen = false;
    m_saidWhy.clear();
    const LifetimeGuard::Token alive = m_guard.token();
    OnPortState.raise(false, why + "; opening it again in " + std::to_string((wait + 999) / 1000) + " s");
    // `found` keeps the module whose poll found the loss from being counted twice.
    if (!alive || !m_running || !portLostForAll(found))
        return;
    after(wait, &PortPoller::tryOpen);
}

}  // namespace vx
