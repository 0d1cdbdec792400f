/*
 * Drives the console's one port through a PComm library: OpenComm opens the line with OpenLine and
 * starts the poll timer taken by InitObject, each tick reads into a 20480-byte store, and a quiet
 * spell after bytes raises OnComm so the owner calls GetData. An I/O error on a read, or one
 * latched by SendData, makes the poll raise OnLost once per opening. Without InitObject the port
 * can still open, but it is never read.
 */
#include "port/cComm.h"

#include <algorithm>

#include "port/Global.h"
#include "port/LineOpener.h"
#include "port/LineTiming.h"

namespace vx {

cComm::cComm(PComm& library, TickClock& clock)
    : m_library(library), m_clock(clock), m_arrReadBuff(kReadBuffSize, 0), m_arrRecvBuff(kRecvBuffSize, 0)
{
    Global::InitLineTables();
}

cComm::~cComm()
{
    // The tick subscription is dropped first, so no poll can run on an object that is being
    // destroyed.
    m_tickSubscription.reset();
    if (m_oTimer)
        m_oTimer->setEnabled(false);
    CloseComm();
}

void cComm::InitObject(Timer& oFrmTimer)
{
    oFrmTimer.setEnabled(false);
    oFrmTimer.setInterval(kPollIntervalMs);
    m_oTimer = &oFrmTimer;
    m_tickSubscription = oFrmTimer.Tick.subscribe([this] { poll(); });
}

int cComm::GetComPortList(std::vector<std::int32_t>& outComPortList)
{
    outComPortList.assign(kMaxPorts, 0);
    int found = 0;
    for (int port = 1; port <= kMaxPorts; ++port) {
        if (m_library.sio_open(port) == Sio::kOk)
            outComPortList[static_cast<std::size_t>(found++)] = port;
        m_library.sio_close(port);
    }
    return found;
}

int cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate)
{
    if (m_PortSettings.PortOpen)
        return kAlreadyOpen;
    m_PortSettings.PortNumber = ComPort;
    const std::int32_t code = Global::BaudToCode(Baudrate);
    m_PortSettings.BaudCode = static_cast<std::int16_t>(code);
    // An unknown rate returns before the library is touched, and lastOpenResult keeps its earlier
    // value.
    if (code == -1)
        return kUnknownRate;
    // No poll reads while the line is being set up; polling restarts only if the open succeeds.
    if (m_oTimer)
        m_oTimer->setEnabled(false);
    const LineOpenResult line = OpenLine(m_library, m_PortSettings.PortNumber, m_PortSettings);
    // A line that reports no speed cannot be timed: it is refused as a rate the line cannot take.
    m_lastOpenResult = line.failedAt == LineOpenResult::Step::GetBaud ? Sio::kBadParam : line.libraryResult;
    if (!line.opened)
        return kRefused;
    m_PortSettings.PortOpen = true;
    // A fresh opening clears the lost state, so OnLost can be raised once more for this opening.
    m_lostReported = false;
    m_writeLost = false;
    if (m_oTimer)
        m_oTimer->setEnabled(true);
    return kOpened;
}

void cComm::CloseComm()
{
    m_library.sio_close(m_PortSettings.PortNumber);
    m_PortSettings.PortOpen = false;
}

void cComm::SendData(ByteFrame& arrData)
{
    const int port = m_PortSettings.PortNumber;
    std::int32_t heldTimeout = 0;
    // The library's own write timeout is saved and put back afterwards, so only this frame uses
    // the window's timeout for the line's current rate.
    m_library.sio_GetWriteTimeouts(port, heldTimeout);
    m_library.sio_SetWriteTimeouts(port, LineTiming::WindowWriteTimeoutMs(m_library.sio_getbaud(port)));
    m_lastWriteResult = m_library.sio_write(port, arrData.data(), static_cast<int>(arrData.size()));
    m_lastWriteFailed = m_lastWriteResult != static_cast<int>(arrData.size());
    m_library.sio_SetWriteTimeouts(port, heldTimeout);
    OnSend.raise(arrData);
    // The writer hears of its failed write first; the loss of the device is reported by the next
    // poll, as a failed read would be.
    m_writeLost = m_writeLost || m_lastWriteResult == Sio::kIoError;
}

void cComm::reportLostOn(int libraryResult)
{
    if (libraryResult != Sio::kIoError || !m_PortSettings.PortOpen || m_lostReported)
        return;
    m_lostReported = true;
    OnLost.raise();
}

void cComm::poll()
{
    m_ReadCount = m_library.sio_read(m_PortSettings.PortNumber, m_arrReadBuff.data(), kReadBuffSize);
    if (m_ReadCount > 0) {
        const int count = std::min(m_ReadCount, kReadBuffSize);
        // The store holds 20480 bytes; what does not fit is dropped.
        const int room = kRecvBuffSize - m_DataLen;
        // Example: with 20000 bytes held and 1024 read, the room is 480, so 480 bytes are kept and
        // 544 are dropped.
        const int kept = std::min(count, room);
        std::copy_n(m_arrReadBuff.begin(), kept, m_arrRecvBuff.begin() + m_DataLen);
        m_DataLen += kept;
        m_IsIdle = false;
        m_LastRecvTick = m_clock.GetTickCount();
    }
    // A write latched as lost stands in for an I/O error, so writes and reads share a single
    // OnLost.
    reportLostOn(m_writeLost ? Sio::kIoError : m_ReadCount);
    // The test is strictly more than QuietTime: with 50 ms polls and a 100 ms quiet time, bytes
    // seen at one tick are reported about three ticks later. Setting m_IsIdle keeps OnComm to one
    // raise per burst.
    if (!m_IsIdle && ElapsedMs(m_clock.GetTickCount(), m_LastRecvTick) > static_cast<std::uint32_t>(m_QuietTime)) {
        m_IsIdle = true;
        OnComm.raise();
    }
}

ByteFrame cComm::GetData()
{
    const std::size_t length = m_DataLen > 0 ? static_cast<std::size_t>(m_DataLen) : 1;
    ByteFrame copy(m_arrRecvBuff.begin(), m_arrRecvBuff.begin() + static_cast<std::ptrdiff_t>(length));
    m_DataLen = 0;
    return copy;
}

}  // namespace vx
