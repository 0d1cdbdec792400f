#pragma once
// Frames as tests write them: a body with its CRC after it (low byte first), and frames one after
// the other as they arrive in one burst.

#include <cstdint>

#include "codec/FrameCodec.h"

namespace vx::test {

inline ByteFrame WithCrc(ByteFrame body)
{
    const auto n = body.size();
    body.resize(n + 2);
    GetCRC(body, static_cast<std::int16_t>(n), body[n], body[n + 1]);
    return body;
}

inline ByteFrame Join(ByteFrame a, const ByteFrame& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace vx::test
