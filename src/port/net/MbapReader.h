#pragma once
// Cuts a Modbus TCP byte stream into ADUs. The stream comes in pieces of any size; an ADU is
// whole once its header and the length it gives have come. A header whose protocol is not 0 or
// whose length is outside 2 to 254 means the stream is not Modbus TCP (or is out of step): it is
// reported, and since nothing marks where the next ADU begins the caller discards what is held.

#include <cstddef>
#include <cstdint>

#include "codec/FrameCodec.h"
#include "port/net/Mbap.h"

namespace vx::mbap {

class MbapReader {
public:
    enum class Status { NeedMore, Complete, BadHeader };

    void feed(const std::uint8_t* bytes, std::size_t count);
    // Takes the ADU in front when it is whole (Complete, `adu` filled). BadHeader takes nothing.
    Status next(Adu& adu);
    // Drops everything held and says how many bytes that was.
    std::size_t discard();
    std::size_t buffered() const { return m_bytes.size(); }

private:
    ByteFrame m_bytes;
};

}  // namespace vx::mbap
