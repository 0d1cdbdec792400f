#pragma once
// A chatty line summarised: a gateway that sends unsolicited replies, or a module that answers
// late again and again, could fill standard error with thousands of lines a second. The same line
// is shown at most once a period (a second); the repeats in between are counted, and the count is
// told with the next showing of that line, or at the end.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/TickClock.h"

namespace vx {

class RepeatLimiter {
public:
    static constexpr std::uint32_t kPeriodMs = 1000;
    // Different lines shown in one period at most; more are counted together.
    static constexpr int kMostLinesAPeriod = 10;

    RepeatLimiter(TickClock& clock, std::function<void(const std::string& line)> say);
    // Tells the counts not told yet.
    ~RepeatLimiter();
    RepeatLimiter(const RepeatLimiter&) = delete;
    RepeatLimiter& operator=(const RepeatLimiter&) = delete;

    void report(const std::string& line);
    // Tells the counts not told yet: "12 more not shown: LINE".
    void flush();

private:
    struct Seen {
        std::uint32_t shownAt = 0;
        std::uint64_t notShown = 0;
    };

    void forgetOld(std::uint32_t now);

    TickClock& m_clock;
    std::function<void(const std::string&)> m_say;
    std::map<std::string, Seen> m_seen;
    std::uint32_t m_periodStart = 0;
    int m_shownThisPeriod = 0;
    std::uint64_t m_othersNotShown = 0;
};

}  // namespace vx
