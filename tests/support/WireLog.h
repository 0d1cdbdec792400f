#pragma once
// What went over a port, in order: each write, and how many bytes came back before the next. Lets
// a test see that no request went out while another's answer was owed.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/FrameCodec.h"
#include "module/Modbus.h"
#include "port/ForwardingPComm.h"

namespace vx::test {

class WireLog : public ForwardingPComm {
public:
    using ForwardingPComm::ForwardingPComm;

    int sio_write(int port, const std::uint8_t* buf, int len) override
    {
        writes.emplace_back(buf, buf + std::max(len, 0));
        answered.push_back(0);
        return inner().sio_write(port, buf, len);
    }
    int sio_read(int port, std::uint8_t* buf, int len) override
    {
        const int n = inner().sio_read(port, buf, len);
        if (n > 0 && !answered.empty())
            answered.back() += static_cast<std::size_t>(n);
        return n;
    }

    // Every request but the last had its whole answer, and nothing more, before the next went out,
    // for a module that answers every request once.
    void expectOneAnswerPerRequest() const
    {
        for (std::size_t i = 0; i + 1 < writes.size(); ++i)
            EXPECT_EQ(answered[i], ExpectedReplyLength(writes[i])) << "request " << i << ": " << GetHEXString(writes[i]);
    }

    std::vector<ByteFrame> writes;
    std::vector<std::size_t> answered;
};

}  // namespace vx::test
