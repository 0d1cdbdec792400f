#pragma once
// Finds the COM port and baud rate at which a module answers: steps through COM1 to COM16 and, on
// each, through a fixed list of rates; at every step it opens the port, sends one probe and waits
// for an answer. It owns no port and no timer: it borrows the window's port object and settle
// timer for the length of a search, and reports every step through its events.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/FrameCodec.h"
#include "module/Modbus.h"
#include "platform/Event.h"
#include "platform/EventPump.h"
#include "platform/Timer.h"
#include "port/LineTiming.h"
#include "port/cComm.h"

namespace vx {

// cAutoComm: the search behind 自动查找 (oAC in the window), port by port and rate by rate.
class cAutoComm : public std::enable_shared_from_this<cAutoComm> {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 16;
    // The search's figures (port/LineTiming.h, kSearch and kWindow).
    static constexpr int kSettleMs = LineTiming::kWindow.settleMs;  // after a reply was reported
    static constexpr int kNextStepMs = LineTiming::kSearch.stepPauseMs;  // pause between steps
    static constexpr int kMinReplyWaitMs = LineTiming::kSearch.minWaitMs;
    static constexpr int kTimerSlackMs = LineTiming::kSearch.timerSlackMs;  // lateness of a desktop timer

    enum State { Idle = 0, NextStep = 1, AwaitingReply = 2, Settling = 3 };

    // Engines live in shared pointers: a tick under way keeps its engine alive until it returns.
    static std::shared_ptr<cAutoComm> create(EventPump& pump);
    ~cAutoComm();
    cAutoComm(const cAutoComm&) = delete;
    cAutoComm& operator=(const cAutoComm&) = delete;

    // InitComm: lends the search the port object, the settle timer (Timer1) and the probe to send.
    void InitComm(cComm& oFrmComm, Timer& oFrmTimer, const ByteFrame& arrSendBuff);
    // StartAutoDetect: starts the search at the first port and rate.
    void StartAutoDetect();
    // Lets go of the port object and the timer: no event is raised after it, and a tick that is
    // waiting for the window's events stops as soon as it resumes. The owner calls it before the
    // port object or the timer goes away.
    void release();

    std::int32_t ComPort() const { return m_ComPort; }
    // The rate of the step under way (or of the last reply); 0 before the first step and after the last.
    std::int32_t Baudrate() const;
    int DetectState() const { return m_DetectState; }
    std::int32_t BaudrateIndex() const { return m_BaudrateIndex; }
    const std::vector<std::int32_t>& arrBaudrate() const { return m_arrBaudrate; }
    // True from StartAutoDetect until AllOK or Release.
    bool running() const { return m_running; }

    // How long a step at this rate waits for an answer to a probe of `probeBytes` bytes expecting
    // `replyBytes`, with the port object's end-of-burst report included.
    static int replyWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate, int quietTimeMs);
    // How long a step waits for the first bytes of an answer before it gives up on a silent line:
    // until the whole answer would have been on the line and a poll has read it. Never longer
    // than ReplyWaitMs, which a step waits out only once bytes have come.
    static int silenceWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate);
    // 4.5 times the probe's time on the line, at least 100 ms: too short for the port object to
    // report an answer at 4800 bit/s and above. Kept only to measure searches against.
    static int bareReplyWaitMs(std::size_t probeBytes, std::int32_t rate);
    // When a prompt module's answer to a probe has passed on the line, from the probe's write.
    static int lastAnswerByteMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate);
    void setBareReplyWait(bool bare) { m_bareReplyWait = bare; }

    // The frame codec, as methods.
    HexParseResult GetByteArrForHexString(const std::string& inHexString, const std::string& Delimiter) const;
    void GetCRC(const ByteFrame& Data, std::int16_t Nums, std::uint8_t& crcL, std::uint8_t& crcH) const;
    bool CheckCRC(const ByteFrame& Data, std::int16_t Nums) const;
    std::string GetHEXString(const ByteFrame& bData) const;

    // What the last burst amounts to, read as the answer to the probe. Only an answer with its
    // values (function 03, a byte count for the registers asked, good CRC) is a find; noise, a bad
    // CRC, an exception and the adapter's echo of the probe are not. Set before RecvData.
    const Outcome& lastReply() const { return m_lastReply; }
    bool lastReplyFound() const { return m_lastReply.kind == Outcome::Kind::Values; }

    // RecvData: a burst came at this step; the owner sets isContinue to go on searching.
    Event<ByteFrame&, bool&> RecvData;
    // StartDetect, EndDetect: a step (port, rate) begins, and ends answered or not.
    Event<std::int32_t, std::int32_t> StartDetect;
    Event<std::int32_t, std::int32_t, bool> EndDetect;
    // AllOK: the search is over; the last thing it raises, so the owner may let it go there.
    Event<> AllOK;

private:
    explicit cAutoComm(EventPump& pump);
    void onTick();
    void OnComm();
    void step();
    void replyWaitRanOut();
    void replyArrived();
    void arm(int intervalMs, State state);
    void finish();
    std::size_t expectedReplyBytes() const;
    void silenceWaitRanOut();

    EventPump& m_pump;
    std::vector<std::int32_t> m_arrBaudrate;
    int m_DetectState = Idle;
    std::int32_t m_ComPort = 0;
    std::int32_t m_BaudrateIndex = 0;
    ByteFrame m_probe;
    ByteFrame m_received;
    Outcome m_lastReply;
    bool m_continue = false;
    bool m_running = false;
    bool m_released = false;
    bool m_bareReplyWait = false;
    // The step's two waits: for the first bytes, and for the report of an answer once bytes came.
    int m_silenceWaitMs = 0;
    int m_replyWaitMs = 0;
    bool m_silenceChecked = false;

    cComm* m_oComm = nullptr;
    Timer* m_oTimer = nullptr;
    Subscription m_commSubscription;
    Subscription m_tickSubscription;
};

}  // namespace vx
