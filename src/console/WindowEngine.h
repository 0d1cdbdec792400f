#pragma once
// The main window's request/reply cycle without the window: what a button's operation sends, how
// its reply is awaited, fetched, judged and decoded, and what the log pane and the controls are told.
// Widget-free. An adapter over the port's TransactionEngine, run with the window's profile
// (WindowTiming, WindowRequest: port/LineTiming.h, kWindow): the engine writes the window's frames
// and times their replies; this class judges the bursts it hands over and turns them and the
// engine's outcomes into log entries (OnLog) and control updates (OnControls), as the window
// always did. The port object (cComm, on the owner's side of a shared line) opens and closes the
// port, and its 50 ms poll reads it: the engine writes through it and reads what its poll gathered,
// so that the search, which borrows the port object and Timer1, finds them as it always did.
//
// The cycle:
// - SendCommand builds the frame (template + CRC-16), has the engine write it when the port is open
//   ("串口未打开!" otherwise), logs "发送:" and awaits the reply (ReplyWaitMs: the request and its
//   answer on the line, the end-of-frame silence, the module's answer allowance, the port object's
//   quiet).
// - The engine reads on the port object's 50 ms grid; a burst has ended after more than 100 ms of
//   quiet and is handed over 300 ms later (Timer1 runs meanwhile), where ParseReply judges it.
// - ParseReply judges the burst against the request last written (an adapter's echo skipped),
//   logs "接收:" and one outcome line, and decodes only a reply that fits the pending read.
// - The reply wait's end says 无应答 when nothing came; bytes still arriving then are ParseReply's.
//   The wait counts from when the frame went out: a frame the shared line holds back behind a
//   monitor's poll is not given up on before it has been on the line for the whole wait.
// - Bytes that come with no request awaited (a late answer, a device talking) are read the same
//   way and handed over as a burst of their own (the engine's reads between requests).
// - One request at a time: a button clicked while a reply is awaited waits its turn, and goes out
//   (its code pending, its controls blanked, its frame built from what its controls held at the
//   click) once that reply has been handled or given up. Each reply is decoded for its own request.
// - PendingCmd -1 lends the port object and Timer1 to a search: the engine stands aside (it lets
//   go of the port until the port is opened again or an operation takes it back).
//
// An echo is not a confirmation. The module confirms a write of one register (function 06) with an
// exact copy of the request, which is also what an echoing RS-485 adapter hands back. On an opening
// where the adapter's echo is not known yet (no reply has shown it either way), a lone copy is not
// taken for 设置成功: the engine waits out the write's reply wait (a second copy, or another answer,
// shows the first was the echo), then reads the register back ("00 03 <register> 00 01" + CRC, one
// frame more on the line) and says what the read-back shows: 设置成功 when the adapter proves not
// to echo and the module holds what was written, otherwise why the write is not confirmed. Once
// the echo is known, nothing is added.
//
// What the module confirms or is read to hold (its address, baud-rate code, offsets and sensor
// types) is reported to the line's picture of the module (core/ModulePicture.h).
//
// Modbus RTU has no transaction number, so after a 无应答 the request stays owed: a burst that fits
// it is its late answer, logged as such and decoded into nothing, even when another request (of the
// same shape, say CH2 after CH1) waits meanwhile. The debt lapses when a later request is answered
// by a reply that fits only that request, when the port is opened or lent to a search, or when a
// new request goes out once the line has been quiet for the answer allowance after the 无应答
// (LineTiming::QuietAfterFailureMs) with nothing arriving.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/FrameCodec.h"
#include "console/Decoders.h"
#include "console/UnsolicitedSummary.h"
#include "core/SharedLine.h"
#include "core/TransactionEngine.h"
#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "port/cComm.h"

namespace vx {

struct ReadOperation;
struct WriteOperation;
struct ReplyDecision;

// What a control holds when a write reads it: a text box's text, or a list's current entry and its
// index (-1: nothing selected).
struct ControlValue {
    std::string text;
    int index = -1;
};

class WindowEngine {
public:
    // The port object and the transaction engine are built on the owner's side of `line`; their
    // timers come from `timers`. AllowMonitor is on and PendingCmd 0, as when the window loads.
    WindowEngine(SharedLine& line, TickClock& clock, TimerFactory& timers, MessageBox& messages);
    ~WindowEngine();
    WindowEngine(const WindowEngine&) = delete;
    WindowEngine& operator=(const WindowEngine&) = delete;

    // A read button: its code pending, its controls blanked, its request sent (after the reply
    // awaited, if one is).
    void runRead(const ReadOperation& op);
    // A write button, with what its source controls hold (in the operation's source order):
    // refused with a message (nothing sent, PendingCmd untouched) when a list has no selection, a
    // value cannot be encoded, or the module's rate would leave the console unable to reach it.
    void runWrite(const WriteOperation& op, const std::vector<ControlValue>& sources);

    // SendCommand: sends a hex template with its CRC and starts the reply wait.
    void SendCommand(const std::string& hexTemplate);

    // PendingCmd: the code of the operation whose reply is awaited (ReadOperations' codes; 0 after a write).
    int PendingCmd() const { return m_PendingCmd; }
    // -1 lends the port object and Timer1 to a search (and drops any owed answer); an operation's
    // own code takes them back.
    void setPendingCmd(int code);
    // RxFrame: the burst last fetched; AllowMonitor: requests are logged (always on).
    const ByteFrame& RxFrame() const { return m_RxFrame; }
    bool AllowMonitor() const { return m_AllowMonitor; }

    // The port object (oComm), its poll timer (timerPCComm) and the settle timer (Timer1, 300 ms),
    // which a search and the fast scan borrow. Timer1 runs while a burst the engine read settles.
    cComm& oComm() { return *m_oComm; }
    Timer& Timer1() { return *m_Timer1; }
    Timer& timerPCComm() { return *m_timerPCComm; }
    SharedLine& line() { return m_line; }
    // The engine the window's requests go through.
    TransactionEngine& transactions() { return *m_engine; }

    // A port has just been opened: whether its adapter echoes is not known yet, and nothing is owed.
    void portOpened();
    // The window unloads: the port is closed and no reply is taken any more.
    void shutDown();

    // The request last written; how long it waits for its answer (0 when none waits); whether this
    // opening's adapter echoes; the request that got 无应答 and may still be answered late.
    const ByteFrame& request() const { return m_request; }
    int replyWaitMs() const { return m_awaiting ? m_replyWaitMs : 0; }
    bool echoSeen() const { return m_echo == EchoState::Echoes; }
    EchoState echo() const { return m_echo; }
    // A write of one register answered so far only by a copy of itself waits to be read back.
    bool readingBack() const { return m_copyOnly || m_readBack.has_value(); }
    // Buttons clicked while a reply was awaited, waiting their turn.
    std::size_t waitingTurns() const { return m_turns.size(); }
    std::optional<ByteFrame> owedRequest() const;

    // An entry for the log pane (the pane ends it with CR LF).
    Event<const std::string&> OnLog;
    // Controls to blank before a read, or to fill from its reply.
    Event<const ControlUpdates&> OnControls;

private:
    class PortObjectLine;
    class EngineLine;
    // A click's request, made when it was clicked and sent when its turn comes.
    struct Turn {
        int code = 0;
        ControlUpdates blanks;
        std::string hexTemplate;
    };
    struct Owed {
        ByteFrame request;
        std::uint32_t since = 0;  // tick of its 无应答
    };
    // A write of one register whose only answer was a copy of itself, read back.
    struct ReadBack {
        ByteFrame write;
        std::uint16_t reg = 0;
        std::uint16_t value = 0;
    };

    // Sends `turn` now, or queues it while a reply is awaited.
    void request(Turn turn);
    void take(const Turn& turn);
    void nextTurn_Tick();
    // Has the engine write `frame` and await its reply; false when the write failed (nothing is
    // on the line then, and nothing awaited).
    bool writeRequest(const ByteFrame& frame);
    // The engine on the port object's open port, its grid counted from the port's opening.
    void takePort();
    void AwaitReply(const ByteFrame& request);
    // `answered` false: the request was given up on, and its answer may still come.
    void EndWait(bool answered = true);
    void noReply();
    void ownerFramesSent();
    // A burst the engine handed over while the request `serial` awaits its reply; true when the
    // request has its outcome (or its wait is over).
    bool requestBurst(std::uint64_t serial, const ByteFrame& burst, bool waitOver);
    // The engine ended the request `serial`: its wait is over unless a burst answered it.
    void requestEnded(std::uint64_t serial, const Transaction& transaction);
    // A burst that came with no request awaited.
    void idleBurst(const ByteFrame& burst);
    // What this opening's adapter is known to do: as this engine learnt it, else as the monitor's
    // polls on the same opening showed it.
    EchoState knownEcho() const;
    // Learns from a conclusive burst whether this opening's adapter echoes.
    void learnEcho(const ReplyDecision& decision);
    bool isLoneCopyOfWrite(const ReplyDecision& decision) const;
    void sendReadBack();
    void readBackAnswered(const ReplyDecision& decision);
    void forgetReadBack();
    void reportToPicture(const ReplyDecision& decision);
    // ParseReply: judges, logs and decodes a burst, for the request awaited if one is. With the
    // wait over, an inconclusive burst leaves the request to requestEnded.
    void ParseReply(const ByteFrame& burst, bool waitOver);
    // The burst is the late answer to the owed request: said, never decoded.
    bool isOwedAnswer(const ReplyDecision& decision) const;
    void lapseOwedIfQuiet();
    std::int32_t lineRate() const;
    void AppendMonitor(const std::string& entry) { OnLog.raise(entry); }
    void showMessage(const std::string& text);

    SharedLine& m_line;
    TickClock& m_clock;
    MessageBox& m_messages;

    // Declared before the port object, which holds the poll timer until it is gone.
    std::unique_ptr<Timer> m_Timer1;
    std::unique_ptr<Timer> m_timerPCComm;
    // Starts the next click's turn from the event loop, once the reply before it is handled.
    std::unique_ptr<Timer> m_nextTurn;
    std::deque<Turn> m_turns;
    std::unique_ptr<PortObjectLine> m_portLine;
    std::unique_ptr<cComm> m_oComm;
    std::unique_ptr<EngineLine> m_engineLine;
    std::unique_ptr<TransactionEngine> m_engine;
    std::unique_ptr<UnsolicitedSummary> m_unsolicited;

    int m_PendingCmd = 0;
    ByteFrame m_RxFrame;
    bool m_AllowMonitor = true;

    ByteFrame m_request;       // the request last written
    std::uint64_t m_serial = 0;  // counts the requests written, so that a stale outcome is known
    bool m_awaiting = false;   // its outcome has not been logged yet
    bool m_onlyEcho = false;   // all that came for it so far is the adapter's echo
    // The wait ran out with a burst still arriving: its outcome is the engine's to end, and the
    // shared line is handed back after it as after any burst.
    bool m_endedOnBurst = false;
    int m_replyWaitMs = 0;
    EchoState m_echo = EchoState::Unknown;  // whether this opening's adapter echoes what it sends
    std::optional<Owed> m_owed;
    bool m_copyOnly = false;   // all that came for the write waiting is a copy of it
    std::optional<ReadBack> m_readBack;
    bool m_shutDown = false;

    Subscription m_framesSentSubscription;
    Subscription m_timer1Subscription;
    Subscription m_nextTurnSubscription;
    Subscription m_settlingSubscription;
    Subscription m_idleBurstSubscription;
};

}  // namespace vx
