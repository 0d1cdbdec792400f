#include "cli/CliSession.h"

#include <ostream>

#include "codec/FrameCodec.h"
#include "core/ConsoleChoice.h"
#include "port/Global.h"

namespace vx {

namespace {
constexpr std::int32_t kDefaultBaud = 9600;
}  // namespace

CliSession::CliSession(CliEnvironment& env, const CliOptions& options) : m_env(env), m_options(options) {}

CliSession::~CliSession()
{
    m_traffic.clear();
    m_client.reset();
    m_engine.reset();
}

std::string CliSession::where() const
{
    std::string text = m_library.label;
    if (m_library.device != m_library.label)
        text += " (" + m_library.device + ")";
    return text + " at " + std::to_string(m_engine ? m_engine->baud() : 0) + " bit/s, station " +
           std::to_string(m_client ? m_client->station() : m_options.station);
}

int CliSession::open()
{
    m_library = m_env.portLibrary(m_options.port.value_or(""));
    if (!m_library.comm) {
        SayError(m_env, m_library.error);
        return m_library.unknownKind ? Exit::kUsage : Exit::kPort;
    }

    std::optional<SavedChoice> saved;
    if (!m_options.port || !m_options.baud)
        saved = ReadSavedChoice(m_env.settings, kConsoleAppName, m_options.port ? nullptr : m_library.comm);
    if (!m_options.port) {
        if (!saved->comPort || !m_library.chooseCom(*saved->comPort)) {
            SayError(m_env, "no --port given, and the console's window has no port saved: give --port "
                            "('vx36 ports' lists the ports)");
            return Exit::kUsage;
        }
    }
    std::int32_t baud = m_options.baud.value_or(kDefaultBaud);
    if (!m_options.baud && saved->baud) {
        baud = *saved->baud;
        if (Global::BaudToCode(baud) < 0) {
            SayError(m_env, "the rate the console's window saved, " + std::to_string(baud) +
                            " bit/s, is not one a port takes: give --baud");
            return Exit::kUsage;
        }
    }

    EngineTiming timing;
    if (m_options.retries)
        timing.retries = *m_options.retries;
    if (m_options.answerTimeMs)
        timing.answerTimeMs = *m_options.answerTimeMs;
    m_engine = std::make_unique<TransactionEngine>(*m_library.comm, m_env.clock, m_env.timers, timing);
    const TransactionEngine::OpenResult opened = m_engine->open(m_library.port, baud);
    if (!opened.opened()) {
        std::string why;
        if (opened.line.failedAt == LineOpenResult::Step::Open && m_library.explainOpenFailure)
            why = m_library.explainOpenFailure(m_library.device, opened.line.libraryResult);
        else
            why = "the port refused its line settings (" + std::string(LineStepName(opened.line.failedAt)) +
                  " answered " + std::to_string(opened.line.libraryResult) + ")";
        SayError(m_env, "cannot open " + m_library.label + " at " + std::to_string(baud) + " bit/s: " + why);
        return Exit::kPort;
    }
    m_client = std::make_unique<ModuleClient>(*m_engine, m_options.station);

    if (m_options.verbose) {
        auto show = [this](const char* what) {
            return [this, what](const ByteFrame& bytes) { m_env.err << "vx36: " << what << GetHEXString(bytes) << std::endl; };
        };
        m_traffic.push_back(m_engine->OnSent.subscribe(show("sent     ")));
        m_traffic.push_back(m_engine->OnReceived.subscribe(show("received ")));
        m_traffic.push_back(m_engine->OnDropped.subscribe(show("dropped  ")));
        SayNote(m_env, where());
    }
    return Exit::kOk;
}

bool CliSession::pause(std::uint32_t ms)
{
    if (ms == 0)
        return !(m_env.interrupted && m_env.interrupted());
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
    return ExitStatusOf(failure);
}

}  // namespace vx
