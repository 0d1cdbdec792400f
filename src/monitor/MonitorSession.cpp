/*
 * Runs the poll loop. tick() returns early unless the session is running, not paused and not
 * already waiting on a poll; otherwise it takes up the owner's port through takeUpPort(), asks for
 * the settings if none are known, and calls poll(). polled() counts the result, updates the
 * trouble state, raises OnReading or OnMissed, and then scheduleNext() either ticks at once or
 * arms the timer. m_inFlight makes tick() return early while a poll is outstanding. Each client
 * callback carries a LifetimeGuard token, and the work after the reply runs only while the token
 * reports the session still alive.
 */
#include "monitor/MonitorSession.h"

#include <algorithm>

namespace vx {

MonitorSession::MonitorSession(SharedLine& line, TickClock& clock, TimerFactory& timers, OwnerPortQuery ownerPort,
                               EngineTiming timing)
    : m_line(line),
      m_clock(clock),
      m_ownerPort(std::move(ownerPort)),
      m_engine(line.guestSide(), clock, timers, timing),
      m_client(m_engine),
      m_timer(timers.createTimer()),
      m_lastTick(clock.GetTickCount())
{
    // Each tick starts by disabling the timer and only scheduleNext or a retry re-enables it, so
    // the timer acts as a one-shot.
    m_tickSubscription = m_timer->Tick.subscribe([this] { tick(); });
    // Late answers are counted and reported but never passed on as readings.
    m_lateSubscription = m_engine.OnLate.subscribe([this](const ByteFrame& bytes) {
        ++m_lateAnswers;
        OnLate.raise(MissedPoll{nowMs(), "an answer came after the wait of " + std::to_string(answerAllowanceMs()) +
                                             " ms for it had ended (" + std::to_string(bytes.size()) +
                                             " bytes, not used)",
                                  std::nullopt});
    });
}

void MonitorSession::setAnswerAllowanceMs(int ms)
{
    // For example, 5 becomes 10 and 20000 becomes 10000.
    m_engine.timing().answerTimeMs = std::clamp(ms, kMinAnswerAllowanceMs, kMaxAnswerAllowanceMs);
}

MonitorSession::~MonitorSession()
{
    // The callbacks are dropped first so no tick or late answer runs on a session being destroyed;
    // the line's guest is cleared only while it is still this engine, leaving any other guest in
    // place.
    m_tickSubscription.reset();
    m_lateSubscription.reset();
    m_timer->setEnabled(false);
    if (m_line.guest() == &m_engine)
        m_line.setGuest(nullptr);
}

std::int64_t MonitorSession::nowMs()
{
    const std::uint32_t now = m_clock.GetTickCount();
    // Differences between successive 32-bit tick counts are summed into a 64-bit total, so the
    // session clock only advances.
    m_elapsedMs += ElapsedMs(now, m_lastTick);
    m_lastTick = now;
    return m_elapsedMs;
}

void MonitorSession::start()
{
    // A second start() while running does nothing.
    if (m_running)
        return;
    m_running = true;
    m_line.setGuest(&m_engine);
    // The first poll goes out at once instead of after an interval.
    tick();
}

void MonitorSession::stop()
{
    m_running = false;
    m_timer->setEnabled(false);
    m_line.setGuest(nullptr);
    // The in-flight flags are reset so that tick() after a later start() is not held back by them.
    m_engine.close();
    m_inFlight = false;
    m_settingsInFlight = false;
}

void MonitorSession::pause()
{
    m_paused = true;
    // A poll already in flight still completes, and polled() then schedules nothing while paused.
    m_timer->setEnabled(false);
}

void MonitorSession::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // When a poll is in flight, its polled() schedules the next one instead.
    if (!m_inFlight)
        tick();
}

void MonitorSession::setIntervalMs(int ms)
{
    // For example, -5 becomes 0 (as fast as possible), 50 becomes 200 and 90000 becomes 60000;
    // when idle, the pending wait is recomputed so the new interval applies at once.
    m_intervalMs = ms <= kAsFastAsPossible ? kAsFastAsPossible : std::clamp(ms, kMinIntervalMs, kMaxIntervalMs);
    if (m_running && !m_paused && !m_inFlight)
        scheduleNext();
}

bool MonitorSession::takeUpPort()
{
    // A session with no query function behaves as if the owner had no port.
    const std::optional<OwnerPort> owner = m_ownerPort ? m_ownerPort() : std::nullopt;
    if (!owner) {
        // A port lost stays the trouble until the owner opens one again.
        setTrouble(m_line.lost() ? Trouble::PortLost : Trouble::NoPort, m_line.lost() ? m_troubleDetail : std::string());
        return false;
    }
    // The owner closed the port and opened it again: the engine attaches afresh (its readiness
    // and echo were the old opening's).
    const bool same = m_port && m_port->sameLine(*owner) && m_engine.isOpen() && m_opening == m_line.openings();
    if (same) {
        m_port = owner;  // its name or device may have been learnt since
        return true;
    }
    // Requests queued for the old port (a calibration's write) end first.
    if (!m_engine.idle() || m_engine.queued() > 0)
        return false;
    m_engine.attach(owner->port, owner->baud);
    m_opening = m_line.openings();
    m_port = owner;
    // A new opening may reach a different module, so the settings are read again.
    m_settingsKnown = false;
    if (m_trouble == Trouble::NoPort || m_trouble == Trouble::PortLost)
        setTrouble(Trouble::None, {});
    OnStatus.raise();
    return true;
}

void MonitorSession::tick()
{
    m_timer->setEnabled(false);
    if (!m_running || m_paused || m_inFlight)
        return;
    if (!takeUpPort()) {
        // The wait is 1000 ms while no port is open; otherwise it is 10 ms, which covers a lost
        // port and a busy engine.
        m_timer->setInterval(m_trouble == Trouble::NoPort ? kRetryMs : 10);
        m_timer->setEnabled(true);
        return;
    }
    // m_settingsInFlight keeps repeated ticks from queueing a second settings read before the
    // first replies.
    if (!m_settingsKnown && !m_settingsInFlight) {
        m_settingsInFlight = true;
        const LifetimeGuard::Token alive = m_guard.token();
        m_client.readSettings([this, alive](const Result<ModuleSettings>& result) {
            if (alive)
                settingsRead(result);
        });
    }
    poll();
}

void MonitorSession::settingsRead(const Result<ModuleSettings>& result)
{
    m_settingsInFlight = false;
    // A failed read leaves m_settingsKnown false, so the next tick asks again.
    if (!result.ok())
        return;
    m_settingsKnown = true;
    // The first successful read is kept as the "before" settings for the record.
    if (!m_firstSettings)
        m_firstSettings = result.value;
    m_lastSettings = result.value;
    m_line.picture().settingsRead(ModulePicture::Origin::Monitor, result.value);
    OnStatus.raise();
}

void MonitorSession::readSettings(ModuleClient::Then<ModuleSettings> then)
{
    const LifetimeGuard::Token alive = m_guard.token();
    m_client.readSettings([this, alive, then = std::move(then)](const Result<ModuleSettings>& result) {
        if (!alive)
            return;
        if (result.ok()) {
            if (!m_firstSettings)
                m_firstSettings = result.value;
            m_lastSettings = result.value;
            // Unlike settingsRead(), this reports to the picture with the Record origin.
            m_line.picture().settingsRead(ModulePicture::Origin::Record, result.value);
        }
        // The caller's callback runs on failure too, but not after the session is destroyed.
        if (then)
            then(result);
    });
}

void MonitorSession::poll()
{
    m_inFlight = true;
    // The start time is kept so the next poll is spaced from this start, not from the reply.
    m_lastPollStartMs = nowMs();
    const LifetimeGuard::Token alive = m_guard.token();
    m_client.readTemperatures([this, alive](const Result<ChannelValues>& result) {
        if (alive)
            polled(result);
    });
}

void MonitorSession::polled(const Result<ChannelValues>& result)
{
    m_inFlight = false;
    ++m_polls;
    const std::int64_t now = nowMs();
    if (result.ok()) {
        ++m_answered;
        // A single answer ends the run of misses and clears any trouble.
        m_missedInARow = 0;
        if (m_trouble != Trouble::None)
            setTrouble(Trouble::None, {});
        OnReading.raise(Reading{now, result.value});
    } else {
        ++m_missedInARow;
        const Failure& failure = *result.failure;
        m_lastFailure = failure;
        // A lost port is trouble at once, while missing answers become trouble only after
        // kTroubleAfter (3) in a row.
        if (failure.kind == Failure::Kind::PortLost)
            setTrouble(Trouble::PortLost, failure.text);
        else if (m_missedInARow >= kTroubleAfter)
            setTrouble(Trouble::NoAnswer, failure.text);
        OnMissed.raise(MissedPoll{now, failure.text, failure});
    }
    // After stop() or pause(), or with a poll already in flight, nothing is scheduled.
    if (m_running && !m_paused && !m_inFlight)
        scheduleNext();
}

void MonitorSession::scheduleNext()
{
    std::int64_t wait = 0;
    // While the port is lost or absent, the wait is kRetryMs whatever the interval.
    if (m_trouble == Trouble::PortLost || m_trouble == Trouble::NoPort)
        wait = kRetryMs;
    else if (m_intervalMs > 0)
        wait = std::max<std::int64_t>(0, m_lastPollStartMs + m_intervalMs - nowMs());
    if (wait == 0) {
        // Straight on: the callback that got here came from the engine's timer, never from submit().
        tick();
        return;
    }
    m_timer->setInterval(static_cast<int>(wait));
    m_timer->setEnabled(true);
}

void MonitorSession::setTrouble(Trouble trouble, const std::string& detail)
{
    // An unchanged state raises no OnStatus, so repeated misses with the same text stay quiet.
    if (trouble == m_trouble && detail == m_troubleDetail)
        return;
    m_trouble = trouble;
    m_troubleDetail = detail;
    OnStatus.raise();
}

}  // namespace vx
