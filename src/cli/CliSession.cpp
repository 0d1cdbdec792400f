/*
 * Holds one command's connection to a module. open picks the port and rate through
 * ChoosePortAndRate, builds the transaction engine and, once the port is open, the module client,
 * and subscribes to the engine's events to count set-aside bytes and, with --verbose, to show the
 * traffic. wait and pause run the event loop until done or Ctrl-C, and fail turns a failure into
 * messages and an exit status, adding what to check when the module stayed silent.
 */
#include "cli/CliSession.h"

#include <ostream>

#include "codec/FrameCodec.h"
#include "core/ConsoleChoice.h"
#include "port/Global.h"
#include "port/PortInfo.h"

namespace vx {

namespace {
constexpr std::int32_t kDefaultBaud = 9600;
}  // namespace

CliSession::CliSession(CliEnvironment& env, const CliOptions& options) : m_env(env), m_options(options) {}

CliSession::~CliSession()
{
    // Subscriptions and the repeat limiter go first, while the engine they were taken on still
    // exists; the client goes before the engine it was built on.
    m_traffic.clear();
    m_chatty.reset();
    m_client.reset();
    m_engine.reset();
}

std::string CliSession::where() const
{
    std::string text = m_library.label;
    // The device is added only when it differs from the label, as in "COM3 (/dev/ttyUSB0)".
    if (m_library.device != m_library.label)
        text += " (" + m_library.device + ")";
    // Before a successful open the rate shows 0 and the station is the one --station gave.
    return text + " at " + std::to_string(m_engine ? m_engine->baud() : 0) + " bit/s, station " +
           std::to_string(m_client ? m_client->station() : m_options.station);
}

int ChoosePortAndRate(CliEnvironment& env, const CliOptions& options, PortLibrary& library, std::int32_t& baud)
{
    library = env.portLibrary(options.port.value_or(""));
    if (!library.comm) {
        SayError(env, library.error);
        return library.unknownKind ? Exit::kUsage : Exit::kPort;
    }

    std::optional<SavedChoice> saved;
    // saved is filled exactly when --port or --baud is missing, which are the only cases below
    // that dereference it; the comm is passed only when no port was given.
    if (!options.port || !options.baud)
        saved = ReadSavedChoice(env.settings, kConsoleAppName, options.port ? nullptr : library.comm);
    if (!options.port) {
        if (!saved->comPort || !library.chooseCom(*saved->comPort)) {
            SayError(env, "no --port given, and the console's window has no port saved: give --port "
                          "('vx36 ports' lists the ports)");
            return Exit::kUsage;
        }
    }
    // An explicit --baud wins; otherwise a saved rate, checked against the rates a port takes;
    // failing both, 9600.
    baud = options.baud.value_or(kDefaultBaud);
    if (!options.baud && saved->baud) {
        baud = *saved->baud;
        if (Global::BaudToCode(baud) < 0) {
            SayError(env, "the rate the console's window saved, " + std::to_string(baud) +
                              " bit/s, is not one a port takes: give --baud");
            return Exit::kUsage;
        }
    }
    return Exit::kOk;
}

int CliSession::open()
{
    std::int32_t baud = 0;
    if (const int status = ChoosePortAndRate(m_env, m_options, m_library, baud); status != Exit::kOk)
        return status;

    EngineTiming timing;
    if (m_options.retries)
        timing.retries = *m_options.retries;
    if (m_options.answerTimeMs)
        timing.answerTimeMs = *m_options.answerTimeMs;
    // timing keeps the engine's defaults for each option not given.
    m_engine = std::make_unique<TransactionEngine>(*m_library.comm, m_env.clock, m_env.timers, timing);
    // Port notes are hooked up before the open, so notes the port gives while opening are shown
    // too.
    m_chatty = std::make_unique<RepeatLimiter>(m_env.clock, [this](const std::string& line) { SayNote(m_env, line); });
    // A network port says it is connected and that its rate is the gateway's.
    m_traffic.push_back(
        ShowPortNotes(m_env, *m_library.comm, [label = m_library.label](int) { return label; }, m_chatty.get()));
    const TransactionEngine::OpenResult opened = m_engine->open(m_library.port, baud);
    if (!opened.opened()) {
        // A network port's rate is the gateway's: naming one would mislead.
        const bool connection = IsConnectionFailure(opened.line.libraryResult);
        SayError(m_env, "cannot open " + m_library.label + (connection ? "" : " at " + std::to_string(baud) + " bit/s") +
                            ": " + m_library.openFailureWhy(m_library.device, opened.line));
        return Exit::kPort;
    }
    m_client = std::make_unique<ModuleClient>(*m_engine, m_options.station);
    // Counts dropped frames whether or not --verbose is on; noReplyAdvice reports the count.
    m_traffic.push_back(m_engine->OnDropped.subscribe([this](const ByteFrame&) { ++m_setAside; }));

    if (m_options.verbose) {
        auto show = [this](const char* what) {
            return [this, what](const ByteFrame& bytes) { SayNote(m_env, std::string(what) + GetHEXString(bytes)); };
        };
        m_traffic.push_back(m_engine->OnSent.subscribe(show("sent     ")));
        m_traffic.push_back(m_engine->OnReceived.subscribe(show("received ")));
        // A late or unsolicited reply may come again and again: at most once a second each.
        m_traffic.push_back(m_engine->OnDropped.subscribe(
            [this](const ByteFrame& bytes) { m_chatty->report("dropped  " + GetHEXString(bytes)); }));
        m_traffic.push_back(m_engine->OnLate.subscribe(
            [this](const ByteFrame& bytes) { m_chatty->report("late     " + GetHEXString(bytes)); }));
        m_traffic.push_back(m_engine->OnAnswerTimeGrown.subscribe([this](int ms) {
            SayNote(m_env, "the module answers late: its answers are waited for up to " + std::to_string(ms) +
                               " ms from now on");
        }));
        SayNote(m_env, where());
    }
    return Exit::kOk;
}

bool CliSession::pause(std::uint32_t ms)
{
    // A zero pause runs no timer and only checks for Ctrl-C.
    if (ms == 0)
        return !(m_env.interrupted && m_env.interrupted());
    // One timer is made on first use and reused; the local subscription ends when the pause
    // returns, so a later pause's ticks set no flag of an earlier one.
    if (!m_pauseTimer)
        m_pauseTimer = m_env.timers.createTimer();
    bool due = false;
    Subscription sub = m_pauseTimer->Tick.subscribe([&] { due = true; });
    m_pauseTimer->setInterval(static_cast<int>(ms));
    m_pauseTimer->setEnabled(true);
    m_env.loop.runUntil([&] { return due || (m_env.interrupted && m_env.interrupted()); });
    m_pauseTimer->setEnabled(false);
    return due;
}

int CliSession::fail(const Failure& failure)
{
    SayError(m_env, failure.text);
    if (const std::string advice = noReplyAdvice(failure); !advice.empty())
        SayNote(m_env, advice);
    return ExitStatusOf(failure);
}

std::string CliSession::noReplyAdvice(const Failure& failure) const
{
    if (failure.kind != Failure::Kind::NoReply && failure.kind != Failure::Kind::Late)
        return {};
    if (failure.lateAfterMs != 0) {
        // The module is there and answers, only later than it was waited for: the wiring is fine.
        const int needed = static_cast<int>(failure.lateAfterMs) * 5 / 4;
        return "the module answers, but later than vx36 waits for it: give a longer --answer-time (an answer "
               "came " + std::to_string(failure.lateAfterMs) + " ms after its request; try --answer-time " +
               std::to_string(((needed + 99) / 100) * 100) + ")";
    }
    // Network ports get gateway wording, since their rate is the gateway's and only times the
    // waits.
    const PortInfo* info = PortInfoOf(*m_library.comm);
    const bool network = info && IsNetworkKind(info->portKind(m_library.port));
    std::string port = m_library.label;
    if (m_library.device != m_library.label)
        port += " (" + m_library.device + ")";
    const std::int32_t rate = m_engine ? m_engine->baud() : 0;
    const int station = m_client ? m_client->station() : m_options.station;
    std::string text = "no answer from station " + std::to_string(station) + " on " + port;
    text += network ? " through its gateway (waits timed for " + std::to_string(rate) + " bit/s)"
                    : " at " + std::to_string(rate) + " bit/s";
    // m_lastWaitMs is the length of the most recent wait(), ended by the failure.
    text += " in " + std::to_string(m_lastWaitMs) + " ms: check the wiring, ";
    text += network ? "the gateway's line rate and address, " : "the rate (--baud), ";
    text += "the station address (--station) and that the module is powered; a slow module needs a longer "
            "--answer-time. 'vx36 scan' finds the port and rate a module answers at";
    // m_setAside counts over the whole opening, not only the failed request.
    if (m_setAside > 0)
        text += ". Bytes came " + std::to_string(m_setAside) + (m_setAside == 1 ? " time" : " times") +
                " outside the wait for an answer and were set aside (--verbose shows them): a module that "
                "answers later than its request's wait and quiet, or another master on the line";
    return text;
}

}  // namespace vx
