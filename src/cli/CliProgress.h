#pragma once
// Progress of long work on standard error, on a terminal only: one line, rewritten in place as the
// work goes on, and cleared when it ends. In a pipe or a file nothing is shown, so that logs and
// scripts see only the results.

#include <string>

#include "cli/CliEnvironment.h"

namespace vx {

class CliProgress {
public:
    explicit CliProgress(CliEnvironment& env);
    ~CliProgress();
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    bool shown() const { return m_active; }
    // Replaces the line with "vx36: TEXT".
    void show(const std::string& text);
    // Takes the line away (before a result or a message is printed).
    void clear();

private:
    CliEnvironment& m_env;
    bool m_active;
    bool m_onScreen = false;
};

}  // namespace vx
