#include "detect/cAutoComm.h"

#include <algorithm>
#include <sstream>

#include "module/RegisterMap.h"
#include "port/Global.h"
#include "port/LineTiming.h"

namespace vx {

namespace {
constexpr const char* kRateList = "300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200";
}  // namespace

std::shared_ptr<cAutoComm> cAutoComm::create(EventPump& pump)
{
    return std::shared_ptr<cAutoComm>(new cAutoComm(pump));
}

cAutoComm::cAutoComm(EventPump& pump) : m_pump(pump)
{
    std::stringstream list(kRateList);
    std::string piece;
    while (std::getline(list, piece, ','))
        m_arrBaudrate.push_back(std::stoi(piece));
}

cAutoComm::~cAutoComm() { release(); }

void cAutoComm::InitComm(cComm& oFrmComm, Timer& oFrmTimer, const ByteFrame& arrSendBuff)
{
    oFrmComm.CloseComm();
    oFrmTimer.setEnabled(false);
    oFrmTimer.setInterval(kSettleMs);
    m_oComm = &oFrmComm;
    m_oTimer = &oFrmTimer;
    m_released = false;
    m_commSubscription = oFrmComm.OnComm.subscribe([this] { OnComm(); });
    m_tickSubscription = oFrmTimer.Tick.subscribe([this] { onTick(); });
    m_probe = arrSendBuff;
    m_DetectState = Idle;
    m_ComPort = 0;
    m_BaudrateIndex = -1;
}

void cAutoComm::StartAutoDetect()
{
    if (!m_oTimer)
        return;
    m_DetectState = NextStep;
    m_ComPort = 0;
    m_BaudrateIndex = -1;
    m_running = true;
    m_oTimer->setEnabled(true);
}

void cAutoComm::release()
{
    m_released = true;
    m_running = false;
    m_commSubscription.reset();
    m_tickSubscription.reset();
    m_oComm = nullptr;
    m_oTimer = nullptr;
}

std::int32_t cAutoComm::Baudrate() const
{
    if (m_BaudrateIndex < 0 || m_BaudrateIndex >= static_cast<std::int32_t>(m_arrBaudrate.size()))
        return 0;
    return m_arrBaudrate[static_cast<std::size_t>(m_BaudrateIndex)];
}

int cAutoComm::lastAnswerByteMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate)
{
    return static_cast<int>(LineTiming::SearchLastAnswerByteMs(probeBytes, replyBytes, rate));
}

int cAutoComm::bareReplyWaitMs(std::size_t probeBytes, std::int32_t rate)
{
    return static_cast<int>(LineTiming::SearchBareWaitMs(probeBytes, rate));
}

int cAutoComm::replyWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate, int quietTimeMs)
{
    return static_cast<int>(LineTiming::SearchReplyWaitMs(probeBytes, replyBytes, rate, quietTimeMs));
}

int cAutoComm::silenceWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate)
{
    return static_cast<int>(LineTiming::SearchSilenceWaitMs(probeBytes, replyBytes, rate));
}

std::size_t cAutoComm::expectedReplyBytes() const
{
    // A read of n registers is answered with 5 + 2n bytes; anything else, assume an echo.
    const std::size_t length = ExpectedReplyLength(m_probe);
    return length != 0 ? length : m_probe.size();
}

void cAutoComm::arm(int intervalMs, State state)
{
    m_oTimer->setEnabled(false);
    m_oTimer->setInterval(intervalMs);
    m_oTimer->setEnabled(true);
    m_DetectState = state;
}

void cAutoComm::OnComm()
{
    // Only a burst that follows this step's probe is its answer: between steps (the port closed, or
    // just re-opened) a report is of bytes a step already gave up on, and a report with no bytes
    // left (fetched at the step's start) is no answer at all.
    if (m_DetectState != AwaitingReply && m_DetectState != Settling)
        return;
    if (m_DetectState == AwaitingReply && m_oComm->DataLen() == 0)
        return;
    arm(kSettleMs, Settling);
}

void cAutoComm::onTick()
{
    if (!m_oTimer)
        return;
    // Keeps this engine alive if its owner lets go of it while the tick yields to the window.
    const std::shared_ptr<cAutoComm> self = shared_from_this();
    m_oTimer->setEnabled(false);
    switch (m_DetectState) {
    case NextStep:
        step();
        break;
    case AwaitingReply:
        if (m_silenceChecked)
            replyWaitRanOut();
        else
            silenceWaitRanOut();
        break;
    case Settling:
        replyArrived();
        break;
    default:
        break;
    }
}

void cAutoComm::step()
{
    const auto lastIndex = static_cast<std::int32_t>(m_arrBaudrate.size()) - 1;
    if (m_BaudrateIndex == lastIndex || m_ComPort == 0) {
        m_BaudrateIndex = -1;
        ++m_ComPort;
        if (m_ComPort > kLastPort) {
            finish();
            return;
        }
    }
    ++m_BaudrateIndex;
    StartDetect.raise(m_ComPort, Baudrate());
    if (m_released)
        return;

    m_oComm->CloseComm();
    m_pump.DoEvents();
    if (m_released)
        return;
    m_oComm->OpenComm(m_ComPort, Baudrate());
    if (m_oComm->PortOpen()) {
        if (m_oComm->DataLen() > 0)
            m_oComm->GetData();  // bytes of an earlier step, never this step's answer
        m_oComm->SendData(m_probe);
        m_DetectState = AwaitingReply;
        m_pump.DoEvents();
        if (m_released)
            return;
        if (m_bareReplyWait) {
            m_replyWaitMs = bareReplyWaitMs(m_probe.size(), Baudrate());
            m_silenceWaitMs = m_replyWaitMs;
        } else {
            m_replyWaitMs = replyWaitMs(m_probe.size(), expectedReplyBytes(), Baudrate(), m_oComm->QuietTime());
            m_silenceWaitMs = std::min(m_replyWaitMs, silenceWaitMs(m_probe.size(), expectedReplyBytes(), Baudrate()));
        }
        m_silenceChecked = false;
        arm(m_silenceWaitMs, AwaitingReply);
        return;
    }
    EndDetect.raise(m_ComPort, Baudrate(), false);
    if (m_released)
        return;
    m_BaudrateIndex = lastIndex;  // the port's other rates are skipped
    arm(kNextStepMs, NextStep);
}

void cAutoComm::silenceWaitRanOut()
{
    m_silenceChecked = true;
    // Bytes came but their burst has not ended yet: wait for the port object's report of it, the
    // rest of the long wait, and at least as long as a whole answer and its report take from now
    // (an answer that started late). A line that stayed silent has no answer coming.
    if (m_oComm->DataLen() > 0) {
        const int reportMs =
            static_cast<int>(LineTiming::SearchAnswerReportMs(expectedReplyBytes(), Baudrate(), m_oComm->QuietTime()));
        arm(std::max(m_replyWaitMs - m_silenceWaitMs, reportMs), AwaitingReply);
        return;
    }
    replyWaitRanOut();
}

void cAutoComm::replyWaitRanOut()
{
    m_oComm->CloseComm();
    arm(kNextStepMs, NextStep);
    EndDetect.raise(m_ComPort, Baudrate(), false);
}

void cAutoComm::replyArrived()
{
    m_received = m_oComm->GetData();
    m_lastReply = InterpretReply(m_probe, m_received, false);
    m_continue = false;
    m_oComm->CloseComm();
    RecvData.raise(m_received, m_continue);
    if (m_released)
        return;
    EndDetect.raise(m_ComPort, Baudrate(), lastReplyFound());
    if (m_released)
        return;
    if (!m_continue) {
        finish();
        return;
    }
    arm(kNextStepMs, NextStep);
}

void cAutoComm::finish()
{
    m_running = false;
    AllOK.raise();  // the last thing this tick does: the owner may let go of the engine here
}

HexParseResult cAutoComm::GetByteArrForHexString(const std::string& inHexString, const std::string& Delimiter) const
{
    return vx::GetByteArrForHexString(inHexString, Delimiter);
}

void cAutoComm::GetCRC(const ByteFrame& Data, std::int16_t Nums, std::uint8_t& crcL, std::uint8_t& crcH) const
{
    vx::GetCRC(Data, Nums, crcL, crcH);
}

bool cAutoComm::CheckCRC(const ByteFrame& Data, std::int16_t Nums) const { return vx::CheckCRC(Data, Nums); }

std::string cAutoComm::GetHEXString(const ByteFrame& bData) const { return vx::GetHEXString(bData); }

}  // namespace vx
