#pragma once
// Turning what the user entered or selected into register values. Pure functions.

#include <cstdint>
#include <optional>
#include <string>

#include "module/Values.h"

namespace vx {

// A register value as it goes into a request template: high and low byte, each as two upper-case
// hex digits ("FF FB").
struct RegisterText {
    std::string high;
    std::string low;
};

// The low eight bits of a value as two upper-case hex digits, two's complement for negatives (-1 → "FF").
std::string ByteText(long long value);

// An offset in degrees to its register: × 10 in double precision, rounded half to even, and it must
// fit 16 bits signed (-32768 to 32767). "-0.5" → FF FB, "0.25" → 00 02, "3276.75" → none.
std::optional<RegisterText> EncodeOffset(const std::string& text);

// A station address to its register: rounded half to even to a number n from 0 to 65535, sent high
// byte first. "300" → 01 2C, "2.5" → 00 02, "65535" → FF FF; "65536", "-1" and "70000" → none.
std::optional<RegisterText> EncodeAddress(const std::string& text);

// A list's selected entry: high byte 00, low byte the index; no selection (-1) gives 00 FF.
RegisterText EncodeListIndex(int index);

}  // namespace vx
