#pragma once
// The main window's request/reply cycle without the window, as the owner of a shared line: its
// port object (50 ms poll, a burst reported after 100 ms of quiet), a 300 ms settle timer, then the
// reply fetched whole, kept when its CRC is good, and the line told that the reply was handled.

#include <vector>

#include "codec/FrameCodec.h"
#include "core/SharedLine.h"
#include "port/cComm.h"
#include "support/VirtualScheduler.h"

namespace vx::test {

class WindowLikeOwner {
public:
    WindowLikeOwner(SharedLine& line, VirtualScheduler& clock)
        : m_line(line), m_poll(clock.createTimer()), m_settle(clock.createTimer()), comm(line.ownerSide(), clock)
    {
        comm.InitObject(*m_poll);
        m_settle->setInterval(300);
        m_onComm = comm.OnComm.subscribe([this] { m_settle->restart(); });
        m_onSettle = m_settle->Tick.subscribe([this] { parseReply(); });
    }

private:
    SharedLine& m_line;
    // Before the port object, which holds the poll timer until it is gone.
    std::unique_ptr<Timer> m_poll;
    std::unique_ptr<Timer> m_settle;

public:
    bool open(int port, std::int32_t baud) { return comm.OpenComm(port, baud) == cComm::kOpened; }
    void send(ByteFrame frame) { comm.SendData(frame); }

    cComm comm;
    // Every reply with a good CRC, in order.
    std::vector<ByteFrame> replies;
    // Every fetch, good or not.
    std::vector<ByteFrame> fetched;

private:
    void parseReply()
    {
        m_settle->setEnabled(false);
        const ByteFrame frame = comm.GetData();
        fetched.push_back(frame);
        if (frame.size() >= 3 && CheckCRC(frame, static_cast<std::int16_t>(frame.size())))
            replies.push_back(frame);
        m_line.ownerReplyHandled();
    }

    Subscription m_onComm;
    Subscription m_onSettle;
};

}  // namespace vx::test
