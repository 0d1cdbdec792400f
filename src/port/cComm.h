#pragma once
// The one serial port of the console: opens it with fixed line settings (8 data bits, no parity,
// 1 stop bit, no flow control, DTR and RTS on) at a chosen rate, writes frames, and collects the
// bytes read by a 50 ms poll. When the line has been quiet for more than QuietTime (100 ms) after bytes
// came, it raises OnComm once; the owner then fetches the bytes with GetData. Both figures are the
// window's profile (port/LineTiming.h, kWindow).

#include <cstdint>
#include <vector>

#include "codec/FrameCodec.h"
#include "platform/Event.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "port/LineOpener.h"
#include "port/LineTiming.h"
#include "port/PComm.h"

namespace vx {

// cComm: the window's port object (oComm): one open port, its 50 ms poll and the end-of-burst report.
class cComm {
public:
    static constexpr int kReadBuffSize = 1024;
    static constexpr int kRecvBuffSize = 20480;
    static constexpr int kPollIntervalMs = LineTiming::kWindow.pollMs;
    static constexpr int kMaxPorts = 100;

    // OpenComm results.
    static constexpr int kOpened = 0;
    static constexpr int kRefused = 1;
    static constexpr int kAlreadyOpen = 2;
    static constexpr int kUnknownRate = 3;

    // The port's state, and its line settings as every opening of a port has them.
    struct PortSettingsRecord : LineSettings {
        bool PortOpen = false;
        std::int32_t PortNumber = 1;
    };

    cComm(PComm& library, TickClock& clock);
    ~cComm();
    cComm(const cComm&) = delete;
    cComm& operator=(const cComm&) = delete;

    // InitObject: takes the poll timer (timerPCComm): stopped, 50 ms; its ticks are the poll from now on.
    void InitObject(Timer& oFrmTimer);

    // GetComPortList: fills outComPortList (resized to 100) with the numbers of the ports that open, ascending.
    int GetComPortList(std::vector<std::int32_t>& outComPortList);

    // OpenComm: 打开, the port at a rate with the fixed line settings; kOpened .. kUnknownRate.
    int OpenComm(std::int32_t ComPort, std::int32_t Baudrate);
    // CloseComm: 关闭; the poll runs on until the next OpenComm.
    void CloseComm();
    // SendData: writes one whole frame (and raises OnSend with it).
    void SendData(ByteFrame& arrData);
    // GetData: the bytes received since the last call, fetched by the owner after OnComm.
    ByteFrame GetData();

    std::int32_t DataLen() const { return m_DataLen; }
    bool PortOpen() const { return m_PortSettings.PortOpen; }
    const PortSettingsRecord& PortSettings() const { return m_PortSettings; }
    std::int32_t QuietTime() const { return m_QuietTime; }
    // What the serial library gave the last SendData's write: the bytes written, or its negative
    // error. A write that failed or stopped short has not put the frame on the line.
    int lastWriteResult() const { return m_lastWriteResult; }
    bool lastWriteFailed() const { return m_lastWriteFailed; }
    // Why the last OpenComm that the library refused (result 1) failed: the first library result
    // that was not kOk (Sio::kBusy, kNoPermission, kBadParam for a rate the line cannot take ...).
    // Sio::kOk after an open that succeeded.
    int lastOpenResult() const { return m_lastOpenResult; }

    // OnComm: a burst of received bytes has ended (the line quiet for more than QuietTime).
    Event<> OnComm;
    // OnSend: a frame was written.
    Event<ByteFrame&> OnSend;
    // The open port's device failed (a USB adapter pulled out): raised once by the poll, after the
    // first read or write that the library answered with an I/O error, until the port is opened again.
    Event<> OnLost;

private:
    void poll();
    void reportLostOn(int libraryResult);

    PComm& m_library;
    TickClock& m_clock;

    std::vector<std::uint8_t> m_arrReadBuff;
    std::uint32_t m_LastRecvTick = 0;
    bool m_IsIdle = true;
    std::int32_t m_QuietTime = LineTiming::kWindow.quietMs;
    std::vector<std::uint8_t> m_arrRecvBuff;
    std::int32_t m_DataLen = 0;
    PortSettingsRecord m_PortSettings;
    std::int32_t m_ReadCount = 0;
    int m_lastWriteResult = 0;
    bool m_lastWriteFailed = false;
    int m_lastOpenResult = 0;
    bool m_lostReported = false;
    bool m_writeLost = false;  // a write failed with an I/O error: the device is gone
    Timer* m_oTimer = nullptr;
    Subscription m_tickSubscription;
};

}  // namespace vx
