#include "cli/CliProgress.h"

#include <ostream>

namespace vx {

namespace {
// Back to the start of the line, and the rest of it erased.
constexpr const char* kRewind = "\r\x1b[K";
}  // namespace

CliProgress::CliProgress(CliEnvironment& env) : m_env(env), m_active(env.errIsTerminal) {}

CliProgress::~CliProgress() { clear(); }

void CliProgress::show(const std::string& text)
{
    if (!m_active)
        return;
    m_env.err << kRewind << "vx36: " << text;
    m_env.err.flush();
    m_onScreen = true;
}

void CliProgress::clear()
{
    if (!m_onScreen)
        return;
    m_env.err << kRewind;
    m_env.err.flush();
    m_onScreen = false;
}

}  // namespace vx
