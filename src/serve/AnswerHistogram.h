#pragma once
// How long polls took to be answered, as Prometheus keeps a histogram: a count for each upper
// bound (cumulative), the sum and the count. The bounds span a prompt module at 38400 bit/s
// (a read of eight in 6 ms) to one answering late at 300 bit/s after retries (several seconds).

#include <array>
#include <cstdint>

namespace vx {

class AnswerHistogram {
public:
    static constexpr std::array<double, 11> kBoundsSeconds = {0.01, 0.025, 0.05, 0.1, 0.25, 0.5,
                                                              1,    2.5,   5,    10,  30};

    void observe(std::uint32_t ms)
    {
        const double seconds = ms / 1000.0;
        for (std::size_t i = 0; i < kBoundsSeconds.size(); ++i) {
            if (seconds <= kBoundsSeconds[i])
                ++m_buckets[i];
        }
        ++m_count;
        m_sumMs += ms;
    }

    // Observations at or below bound i (cumulative, as the exposition wants it).
    std::uint64_t bucket(std::size_t i) const { return m_buckets[i]; }
    std::uint64_t count() const { return m_count; }
    double sumSeconds() const { return m_sumMs / 1000.0; }

private:
    std::array<std::uint64_t, kBoundsSeconds.size()> m_buckets{};
    std::uint64_t m_count = 0;
    std::uint64_t m_sumMs = 0;
};

}  // namespace vx
