#include "console/WindowEngine.h"

#include <algorithm>

#include "console/Encoders.h"
#include "console/LogText.h"
#include "console/ReadOperations.h"
#include "console/RegisterMap.h"
#include "console/ReplyDecision.h"
#include "console/Texts.h"
#include "console/WriteOperations.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "port/ForwardingPComm.h"
#include "port/Global.h"
#include "port/LineTiming.h"

namespace vx {

namespace {
// Clicks that may wait their turn: a person clicks a few buttons ahead, never hundreds.
constexpr std::size_t kMaxWaitingTurns = 32;
}  // namespace

// What the port object reads and writes through: the owner's side of the shared line, with the
// tick of each opening noted (the port object's poll counts from it, and so does the engine's grid).
class WindowEngine::PortObjectLine : public ForwardingPComm {
public:
    PortObjectLine(PComm& inner, TickClock& clock) : ForwardingPComm(inner), m_clock(clock) {}
    int sio_open(int port) override
    {
        const int result = inner().sio_open(port);
        if (result == Sio::kOk)
            m_openedAt = m_clock.GetTickCount();
        return result;
    }
    std::uint32_t openedAt() const { return m_openedAt; }

private:
    TickClock& m_clock;
    std::uint32_t m_openedAt = 0;
};

// What the engine reads and writes through: the port object. A write is the port object's
// SendData (its write time-out, OnSend, and the loss its poll then reports); a read takes what the
// port object's poll has gathered. The port is the port object's to open and close.
class WindowEngine::EngineLine : public ForwardingPComm {
public:
    EngineLine(PComm& inner, cComm& comm) : ForwardingPComm(inner), m_comm(comm) {}
    int sio_open(int) override { return Sio::kBusy; }
    int sio_close(int) override { return Sio::kOk; }
    int sio_write(int, const std::uint8_t* buf, int len) override
    {
        ByteFrame frame(buf, buf + std::max(len, 0));
        m_comm.SendData(frame);
        return m_comm.lastWriteResult();
    }
    int sio_read(int, std::uint8_t* buf, int len) override
    {
        if (m_taken.empty() && m_comm.DataLen() > 0)
            m_taken = m_comm.GetData();
        const auto n = std::min(m_taken.size(), static_cast<std::size_t>(std::max(len, 0)));
        std::copy_n(m_taken.begin(), n, buf);
        m_taken.erase(m_taken.begin(), m_taken.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    // The engine reads on the poll's grid.
    Subscription whenReadable(int, std::function<void()>) override { return {}; }

private:
    cComm& m_comm;
    ByteFrame m_taken;
};

WindowEngine::WindowEngine(SharedLine& line, TickClock& clock, TimerFactory& timers, MessageBox& messages)
    : m_line(line), m_clock(clock), m_messages(messages)
{
    m_Timer1 = timers.createTimer();
    m_Timer1->setEnabled(false);
    m_Timer1->setInterval(LineTiming::kWindow.settleMs);
    // Runs while a burst settles; the engine hands the burst over when the settle is over.
    m_timer1Subscription = m_Timer1->Tick.subscribe([this] {
        if (m_PendingCmd != kPendingDetect)
            m_Timer1->setEnabled(false);
    });
    m_timerPCComm = timers.createTimer();
    m_nextTurn = timers.createTimer();
    m_nextTurn->setEnabled(false);
    m_nextTurn->setInterval(1);
    m_nextTurnSubscription = m_nextTurn->Tick.subscribe([this] { nextTurn_Tick(); });

    m_unsolicited = std::make_unique<UnsolicitedSummary>(timers, [this](const std::string& line) { AppendMonitor(line); });

    m_portLine = std::make_unique<PortObjectLine>(m_line.ownerSide(), m_clock);
    m_oComm = std::make_unique<cComm>(*m_portLine, m_clock);
    m_oComm->InitObject(*m_timerPCComm);
    // Made after the port object's poll timer: at a moment both are due, the poll reads first.
    m_engineLine = std::make_unique<EngineLine>(m_line.ownerSide(), *m_oComm);
    m_engine = std::make_unique<TransactionEngine>(*m_engineLine, m_clock, timers, WindowTiming());
    m_settlingSubscription = m_engine->OnSettling.subscribe([this] {
        if (m_PendingCmd != kPendingDetect)
            m_Timer1->restart();
    });
    m_idleBurstSubscription = m_engine->OnIdleBurst.subscribe([this](const ByteFrame& burst) { idleBurst(burst); });
    m_framesSentSubscription = m_line.OnOwnerFramesSent.subscribe([this] { ownerFramesSent(); });
}

WindowEngine::~WindowEngine() { shutDown(); }

void WindowEngine::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // A reply may be settling or awaited: nobody takes it any more.
    m_settlingSubscription.reset();
    m_idleBurstSubscription.reset();
    m_engine->close();
    m_oComm->CloseComm();
    m_timer1Subscription.reset();
    m_Timer1->setEnabled(false);
    m_nextTurnSubscription.reset();
    m_nextTurn->setEnabled(false);
    m_turns.clear();
    m_framesSentSubscription.reset();
    m_awaiting = false;
    m_owed.reset();
    forgetReadBack();
}

void WindowEngine::setPendingCmd(int code)
{
    m_PendingCmd = code;
    if (code == kPendingDetect) {
        m_owed.reset();
        m_turns.clear();
        // The search takes the port object and Timer1: nobody waits for an answer any more, and
        // the engine lets go of the port.
        if (m_awaiting) {
            forgetReadBack();
            EndWait();
        }
        m_engine->close();
        m_Timer1->setEnabled(false);
    }
}

void WindowEngine::portOpened()
{
    m_echo = EchoState::Unknown;
    m_owed.reset();
    m_turns.clear();
    forgetReadBack();
    // A request of the opening before is void.
    if (m_awaiting)
        EndWait();
    m_Timer1->setInterval(LineTiming::kWindow.settleMs);
    takePort();
}

void WindowEngine::takePort()
{
    m_engine->attach(m_oComm->PortSettings().PortNumber, lineRate(), m_portLine->openedAt());
}

std::optional<ByteFrame> WindowEngine::owedRequest() const
{
    if (!m_owed)
        return std::nullopt;
    return m_owed->request;
}

// ---- the operations ------------------------------------------------------------------------------

void WindowEngine::runRead(const ReadOperation& op)
{
    Turn turn;
    turn.code = op.code;
    for (const std::string& name : op.blanked)
        turn.blanks.push_back(ControlUpdate::Text(name, " "));
    turn.hexTemplate = op.hexTemplate;
    request(std::move(turn));
}

void WindowEngine::request(Turn turn)
{
    // A reply is awaited: this click goes out once it has been handled or given up, so that each
    // reply is decoded for the request it answers.
    if (m_awaiting && m_oComm->PortOpen()) {
        if (m_turns.size() < kMaxWaitingTurns)
            m_turns.push_back(std::move(turn));
        return;
    }
    take(turn);
}

void WindowEngine::take(const Turn& turn)
{
    setPendingCmd(turn.code);
    if (!turn.blanks.empty())
        OnControls.raise(turn.blanks);
    SendCommand(turn.hexTemplate);
}

void WindowEngine::nextTurn_Tick()
{
    m_nextTurn->setEnabled(false);
    if (m_awaiting || m_turns.empty())
        return;
    // The port was closed or lent to a search meanwhile: the clicks waiting are void.
    if (!m_oComm->PortOpen() || m_PendingCmd == kPendingDetect) {
        m_turns.clear();
        return;
    }
    const Turn turn = std::move(m_turns.front());
    m_turns.pop_front();
    take(turn);
}

namespace {

std::string BadValueMessage(Encoder encoder, const std::string& source, const std::string& entered)
{
    if (encoder == Encoder::Address)
        return FormatText(text::kBadAddress, {entered});
    std::string channel = source;
    const std::string prefix = "just";
    if (channel.compare(0, prefix.size(), prefix) == 0)
        channel.erase(0, prefix.size());
    return FormatText(text::kBadOffset, {channel, entered});
}

}  // namespace

void WindowEngine::runWrite(const WriteOperation& op, const std::vector<ControlValue>& sources)
{
    if (sources.size() != op.sources.size())
        return;
    if (op.needsSelection && sources.front().index < 0) {
        // The console keeps no record of run-time errors, so the prompt ends with its line break.
        m_messages.show(std::string(text::kChooseFirst) + text::kCrLf, text::kAppTitle, MessageIcon::None);
        return;
    }
    if (op.sources.front() == "bt" && !ModuleBaudWritable(sources.front().index)) {
        showMessage(FormatText(text::kBadModuleBaud, {sources.front().text, ModuleBaudRatesText()}));
        return;
    }
    // The write's code is pending from here, as its refusals below leave it; while a reply is
    // awaited it is set when the write's turn comes, so that the reply is decoded for its request.
    if (!m_awaiting)
        setPendingCmd(kPendingWrite);
    std::string hexTemplate = op.prefix;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::optional<RegisterText> value;
        switch (op.encoder) {
        case Encoder::Offset:
            value = EncodeOffset(sources[i].text);
            break;
        case Encoder::Address:
            value = EncodeAddress(sources[i].text);
            break;
        case Encoder::ListIndex:
            value = EncodeListIndex(sources[i].index);
            break;
        }
        // The module takes offsets of -12.8 to 12.7 only: one outside them is refused here, as the
        // command line refuses it, rather than sent for the module to refuse or to take wrongly.
        const bool outOfRange =
            value && op.encoder == Encoder::Offset &&
            !OffsetInModuleRange(SignedValue(static_cast<std::uint16_t>(std::stoi(value->high + value->low, nullptr, 16))));
        if (!value || outOfRange) {
            showMessage(BadValueMessage(op.encoder, op.sources[i], sources[i].text));
            return;
        }
        hexTemplate += " " + value->high + " " + value->low;
    }
    Turn turn;
    turn.code = kPendingWrite;
    turn.hexTemplate = std::move(hexTemplate);
    request(std::move(turn));
}

// ---- the request/reply cycle -------------------------------------------------------------------

void WindowEngine::SendCommand(const std::string& hexTemplate)
{
    std::optional<ByteFrame> frame = BuildFrame(hexTemplate);
    if (!frame) {
        // Only a request built from a user's text could get here; nothing is sent for it.
        showMessage(text::kBadRequest + hexTemplate);
        return;
    }
    if (!m_oComm->PortOpen()) {
        showMessage(text::kPortNotOpen);
        return;
    }
    lapseOwedIfQuiet();
    // A new request: whatever the one before still waited for is no longer awaited.
    forgetReadBack();
    if (!writeRequest(*frame)) {
        // The frame is not on the line, so it is not "sent", and nothing will answer it.
        AppendMonitor(FormatText(text::kSendFailed, {std::to_string(m_oComm->lastWriteResult()), GetHEXString(*frame)}));
        return;
    }
    if (m_AllowMonitor)
        AppendMonitor(std::string(text::kSent) + text::kCrLf + GetHEXString(*frame));
    AwaitReply(*frame);
}

bool WindowEngine::writeRequest(const ByteFrame& frame)
{
    // An operation takes the port back after a search let it go.
    if (!m_engine->isOpen() || m_engine->port() != m_oComm->PortSettings().PortNumber)
        takePort();
    // Nothing of an earlier request is left to wait for.
    if (!m_engine->idle())
        m_engine->cancel();
    RawRequest raw = WindowRequest(frame, lineRate());
    const std::uint64_t serial = ++m_serial;
    raw.onBurst = [this, serial](const ByteFrame& burst, bool waitOver) { return requestBurst(serial, burst, waitOver); };
    m_replyWaitMs = static_cast<int>(raw.waitMs);
    m_engine->submitRaw(std::move(raw), [this, serial](const Transaction& t) { requestEnded(serial, t); });
    if (m_oComm->lastWriteFailed()) {
        m_engine->cancel();
        return false;
    }
    // The shared line holds the frame back behind a monitor's poll: its wait has not begun.
    if (m_line.ownerFramesHeld())
        m_engine->frameHeld();
    return true;
}

void WindowEngine::lapseOwedIfQuiet()
{
    if (!m_owed)
        return;
    // Bytes in the store or settling may be the owed answer: the debt stands until they are judged.
    if (m_oComm->DataLen() > 0 || m_engine->burstPending())
        return;
    const std::uint32_t quiet = m_clock.GetTickCount() - m_owed->since;
    if (quiet >= LineTiming::QuietAfterFailureMs(lineRate()))
        m_owed.reset();
}

std::int32_t WindowEngine::lineRate() const { return Global::CodeToBaud(m_oComm->PortSettings().BaudCode); }

void WindowEngine::AwaitReply(const ByteFrame& request)
{
    m_request = request;
    m_awaiting = true;
    m_onlyEcho = false;
    m_endedOnBurst = false;
}

void WindowEngine::EndWait(bool answered)
{
    m_awaiting = false;
    // The request has its outcome: a monitor sharing the line may poll again, and the next click
    // waiting has its turn.
    m_line.ownerReplyHandled(answered);
    if (!m_turns.empty())
        m_nextTurn->restart();
}

void WindowEngine::noReply()
{
    AppendMonitor(NoReplyLine(m_replyWaitMs, m_onlyEcho));
    if (m_readBack) {
        // The write's copy cannot be told from the adapter's echo: it stays unconfirmed. A module
        // that took a new rate at once answers no read-back at the old one.
        const std::optional<std::int32_t> rate =
            m_readBack->reg == Reg::kModuleBaudCode ? RateOfModuleBaudCode(m_readBack->value & 0xFF) : std::nullopt;
        AppendMonitor(rate ? FormatText(text::kReadBackBaudSilent, {std::to_string(*rate)})
                           : std::string(text::kWriteUnconfirmed));
        forgetReadBack();
    }
    // Its answer may still come: until the debt lapses, a burst that fits it is that late answer.
    m_owed = Owed{m_request, m_clock.GetTickCount()};
    EndWait(false);
}

void WindowEngine::ownerFramesSent()
{
    // The frame has only now gone out: its wait counts from here.
    if (m_awaiting)
        m_engine->frameWentOut();
}

bool WindowEngine::requestBurst(std::uint64_t serial, const ByteFrame& burst, bool waitOver)
{
    m_Timer1->setEnabled(false);
    if (serial != m_serial || m_PendingCmd == kPendingDetect) {
        idleBurst(burst);
        return true;
    }
    // The port was closed meanwhile: nobody waits for this answer any more.
    if (m_awaiting && waitOver && !m_oComm->PortOpen()) {
        forgetReadBack();
        EndWait();
    }
    ParseReply(burst, waitOver);
    // A burst that answered no request of this window (a late answer, the echo alone while the
    // answer is still awaited) hands the line back only when nothing is awaited.
    if (!m_awaiting) {
        m_line.ownerReplyHandled();
        return true;
    }
    m_endedOnBurst = waitOver;
    return waitOver;
}

void WindowEngine::requestEnded(std::uint64_t serial, const Transaction&)
{
    if (serial != m_serial || !m_awaiting)
        return;
    // A search has taken the port, or the port was closed: nobody waits for this answer any more.
    if (m_PendingCmd == kPendingDetect || !m_oComm->PortOpen()) {
        forgetReadBack();
        EndWait();
        return;
    }
    if (m_copyOnly) {
        sendReadBack();
        return;
    }
    const bool onBurst = m_endedOnBurst;
    noReply();
    if (onBurst)
        m_line.ownerReplyHandled();
}

void WindowEngine::idleBurst(const ByteFrame& burst)
{
    m_Timer1->setEnabled(false);
    if (m_PendingCmd == kPendingDetect)
        return;
    ParseReply(burst, false);
    if (!m_awaiting)
        m_line.ownerReplyHandled();
}

void WindowEngine::forgetReadBack()
{
    m_copyOnly = false;
    m_readBack.reset();
}

EchoState WindowEngine::knownEcho() const { return m_echo != EchoState::Unknown ? m_echo : m_line.guestEcho(); }

bool WindowEngine::isLoneCopyOfWrite(const ReplyDecision& decision) const
{
    return knownEcho() == EchoState::Unknown && !m_readBack && m_request.size() == 8 &&
           m_request[1] == Fn::kWriteSingle && decision.outcome.kind == Outcome::Kind::Confirmed &&
           !decision.echoed && decision.rxFrame == m_request;
}

void WindowEngine::learnEcho(const ReplyDecision& decision)
{
    // The window's decision reads a reply with stray bytes as a misfit, which tells nothing.
    const EchoState learnt = LearnEcho(m_echo, decision.outcome, m_request);
    if (learnt == EchoState::Echoes && m_echo != EchoState::Echoes)
        AppendMonitor(text::kAdapterEchoes);
    m_echo = learnt;
}

void WindowEngine::sendReadBack()
{
    ReadBack readBack;
    readBack.write = m_request;
    readBack.reg = RegisterValue(m_request[2], m_request[3]);
    readBack.value = RegisterValue(m_request[4], m_request[5]);
    m_copyOnly = false;
    ByteFrame frame = ReadRequest(m_request[0], readBack.reg, 1);
    AppendMonitor(text::kReadBackAsked);
    if (!writeRequest(frame)) {
        AppendMonitor(FormatText(text::kSendFailed, {std::to_string(m_oComm->lastWriteResult()), GetHEXString(frame)}));
        AppendMonitor(text::kWriteUnconfirmed);
        EndWait(false);
        return;
    }
    if (m_AllowMonitor)
        AppendMonitor(std::string(text::kSent) + text::kCrLf + GetHEXString(frame));
    AwaitReply(frame);
    m_readBack = readBack;
}

void WindowEngine::readBackAnswered(const ReplyDecision& decision)
{
    const ReadBack readBack = *m_readBack;
    m_readBack.reset();
    if (m_AllowMonitor)
        AppendMonitor(std::string(text::kReceived) + text::kCrLf + GetHEXString(m_RxFrame));
    const Outcome& outcome = decision.outcome;
    if (outcome.kind != Outcome::Kind::Values || outcome.registers.size() != 1) {
        for (const std::string& line : OutcomeLines(decision, kPendingWrite, m_request))
            AppendMonitor(line);
        AppendMonitor(text::kWriteUnconfirmed);
        EndWait();
        return;
    }
    const std::uint16_t held = outcome.registers.front();
    const std::string heldText = RegisterValueText(readBack.reg, held);
    ModulePicture::Report report{ModulePicture::Origin::Window, false,
                                 ModulePicture::FromRegisters(readBack.reg, {held})};
    if (knownEcho() == EchoState::Echoes) {
        // The copy was the adapter's: the module never answered the write.
        AppendMonitor(FormatText(text::kReadBackEchoOnly, {heldText}));
    } else if (held == readBack.value) {
        // No echo on this adapter: the copy was the module's confirmation, and it holds the value.
        AppendMonitor(FormatText(text::kReadBackSame, {heldText}));
        ReplyDecision confirmed;
        confirmed.outcome.kind = Outcome::Kind::Confirmed;
        for (const std::string& line : OutcomeLines(confirmed, kPendingWrite, readBack.write))
            AppendMonitor(line);
        report.written = true;
    } else {
        AppendMonitor(FormatText(text::kReadBackDiffers, {heldText, RegisterValueText(readBack.reg, readBack.value)}));
    }
    EndWait();
    m_line.picture().report(report);
}

void WindowEngine::reportToPicture(const ReplyDecision& decision)
{
    const Outcome& outcome = decision.outcome;
    if (decision.strayBytes || m_request.size() < 6)
        return;
    const std::uint16_t first = RegisterValue(m_request[2], m_request[3]);
    if (outcome.kind == Outcome::Kind::Values && decision.decoded) {
        m_line.picture().report({ModulePicture::Origin::Window, false, ModulePicture::FromRegisters(first, outcome.registers)});
        return;
    }
    if (outcome.kind != Outcome::Kind::Confirmed)
        return;
    std::vector<std::uint16_t> written;
    if (m_request[1] == Fn::kWriteSingle) {
        written.push_back(RegisterValue(m_request[4], m_request[5]));
    } else if (m_request[1] == Fn::kWriteMultiple && m_request.size() >= 9) {
        const std::size_t count = RegisterValue(m_request[4], m_request[5]);
        for (std::size_t i = 0; i < count && 8 + 2 * i < m_request.size() - 2; ++i)
            written.push_back(RegisterValue(m_request[7 + 2 * i], m_request[8 + 2 * i]));
    }
    m_line.picture().report({ModulePicture::Origin::Window, true, ModulePicture::FromRegisters(first, written)});
}

bool WindowEngine::isOwedAnswer(const ReplyDecision& decision) const
{
    if (!m_owed)
        return false;
    const Outcome owed = InterpretReply(m_owed->request, decision.rxFrame, false);
    const bool fits = owed.kind == Outcome::Kind::Values || owed.kind == Outcome::Kind::Confirmed ||
                      owed.kind == Outcome::Kind::Exception;
    return fits && owed.frame.size() == decision.rxFrame.size();
}

void WindowEngine::ParseReply(const ByteFrame& burst, bool waitOver)
{
    const ReplyDecision decision = DecideReply(m_PendingCmd, m_request, burst, knownEcho() == EchoState::Echoes);
    m_RxFrame = decision.rxFrame;
    if (decision.echoed && m_echo != EchoState::Echoes) {
        m_echo = EchoState::Echoes;
        AppendMonitor(text::kAdapterEchoes);
    }
    if (!decision.conclusive) {
        // Only the adapter's echo so far: the answer may follow, unless its time is already up
        // (then the wait's end says what it came to).
        m_onlyEcho = decision.echoed;
        if (decision.echoed)
            m_copyOnly = false;
        return;
    }
    if (isOwedAnswer(decision)) {
        // Fits the request that got 无应答: its late answer, whatever waits now. The request now
        // waiting keeps waiting for its own.
        const ByteFrame owed = m_owed->request;
        m_owed.reset();
        if (m_AllowMonitor)
            AppendMonitor(std::string(text::kReceived) + text::kCrLf + GetHEXString(m_RxFrame));
        AppendMonitor(LateAnswerLine(owed));
        // With the wait over, the request now waiting got no answer of its own.
        if (waitOver)
            m_copyOnly = false;
        return;
    }
    if (m_awaiting && m_copyOnly) {
        m_copyOnly = false;
        // The module answered the write after its copy: the copy was the adapter's echo.
        if (decision.outcome.kind == Outcome::Kind::Confirmed || decision.outcome.kind == Outcome::Kind::Exception) {
            m_echo = EchoState::Echoes;
            AppendMonitor(text::kAdapterEchoes);
        }
    } else if (m_awaiting && isLoneCopyOfWrite(decision)) {
        // The module's confirmation or the adapter's echo: the rest of the wait, then a read-back,
        // tell which.
        if (m_AllowMonitor)
            AppendMonitor(std::string(text::kReceived) + text::kCrLf + GetHEXString(m_RxFrame));
        m_copyOnly = true;
        return;
    }
    if (m_awaiting)
        learnEcho(decision);
    if (m_awaiting && m_readBack) {
        m_owed.reset();
        readBackAnswered(decision);
        return;
    }
    if (!decision.updates.empty())
        OnControls.raise(decision.updates);
    // A burst nobody asked for, in a flood: counted in the summary line, not shown.
    if (!m_awaiting && !m_unsolicited->admit()) {
        EndWait();
        return;
    }
    if (m_AllowMonitor)
        AppendMonitor(std::string(text::kReceived) + text::kCrLf + GetHEXString(m_RxFrame));
    for (const std::string& line : OutcomeLines(decision, m_PendingCmd, m_request))
        AppendMonitor(line);
    // An answer that fits the request now waiting, and not the owed one: the module has moved on.
    if (m_awaiting && decision.outcome.kind != Outcome::Kind::Misfit && decision.outcome.kind != Outcome::Kind::BadCrc)
        m_owed.reset();
    const bool reported = m_awaiting;
    EndWait();
    if (reported)
        reportToPicture(decision);
}

void WindowEngine::showMessage(const std::string& text) { m_messages.show(text, text::kAppTitle, MessageIcon::Information); }

}  // namespace vx
