#pragma once
// The fuzzer's bytes read from the front, field by field, so that seed files can be written by
// hand. Past the end every field reads as zero or empty.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vx::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t remaining() const { return m_size - m_at; }

    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    std::uint16_t word()
    {
        const std::uint16_t high = byte();
        return static_cast<std::uint16_t>((high << 8) | byte());
    }

    std::vector<std::uint8_t> bytes(std::size_t count)
    {
        count = std::min(count, remaining());
        std::vector<std::uint8_t> out(m_data + m_at, m_data + m_at + count);
        m_at += count;
        return out;
    }

    std::vector<std::uint8_t> rest() { return bytes(remaining()); }

    std::string text(std::size_t count)
    {
        const auto raw = bytes(count);
        return std::string(raw.begin(), raw.end());
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// A broken promise of the code under test: libFuzzer keeps the input that led here.
[[noreturn]] inline void Violated(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

}  // namespace vx::fuzz
