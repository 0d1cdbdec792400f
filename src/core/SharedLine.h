#pragma once
// One port, one owner, and a guest that speaks between the owner's requests.
//
// The main window's port object owns the port: it opens and closes it, and its requests come
// first. The monitor's transaction engine is the guest: it is attached to the owner's open port and
// polls it while the owner is quiet. Both reach the port through this object, each through its own
// side, and this object decides who speaks, so that their frames are never both on the wire and no
// frame goes out while a reply is owed (port/LineTiming.h):
//
// - A frame the owner writes waits while a guest request is under way (its retries included), and
//   then until the guest's engine says the line is free: the end-of-frame silence after its last
//   byte, or the quiet it keeps after an attempt with no usable reply. The engine is held, and its
//   OnIdle lets the frame go out; with the line free it goes out at once. Either way the owner's
//   write reports the frame as written.
// - From the owner's frame on, every byte read goes to the owner's side and the guest stays held,
//   until the owner says it has handled its reply (ownerReplyHandled), or until the owner's own
//   wait for a reply would long have ended: the reply's wait with the answer allowance, the port
//   object's quiet time and the window's settle time after the last byte seen. When no byte came
//   for the owner, the guest stays held until whatever the module may still send for the owner's
//   request would have come (the reply's wait and the quiet after a failed attempt): such a late
//   answer reaches the owner's side, never the guest's.
// - Otherwise the bytes belong to the guest: the owner's side reads nothing, so a late answer to a
//   poll never reaches the window's reply handling.
//
// - The owner's turn lasts at least as long as the owner's own wait for its reply, counted from
//   when its frame really went out (OnOwnerFramesSent tells the owner when a waiting frame went),
//   and at least the quiet and settle time after the last byte that came for it. An owner that gave
//   up on its reply without an answer keeps the guest held until the answer can no longer come.
//
// One loss: a port that fails (a read or write answered with an I/O error), on either side, is lost
// for both. The owner's side then reads the error, so that the owner's port object reports the loss
// however quiet the owner was; the guest's requests fail as lost. The line stays lost until the
// owner opens a port again.
//
// The line also carries the picture of the module on it (core/ModulePicture.h), which every user
// of the line reports what it learnt to; it is cleared when the owner closes the port.
//
// With no guest the owner's side passes every call straight through: the window behaves exactly as
// it does without a monitor.

#include <cstdint>
#include <deque>
#include <memory>

#include "codec/FrameCodec.h"
#include "core/ModulePicture.h"
#include "core/TransactionEngine.h"
#include "platform/Event.h"
#include "platform/Timer.h"
#include "port/LineTiming.h"
#include "port/PComm.h"

namespace vx {

class SharedLine {
public:
    // How long the owner's turn lasts without word from the owner after its last byte came: the
    // port object reports a burst after more than its quiet time, tested every poll, and the
    // window then lets the reply settle; 100 ms more for a busy machine. 100 + 50 + 300 + 100 ms.
    static constexpr int kOwnerQuietMs = LineTiming::BurstEndAfterReadMs(LineTiming::kWindow);
    static constexpr int kOwnerSettleMs = LineTiming::kWindow.settleMs;
    static constexpr int kOwnerMarginMs = LineTiming::kSharedLineOwnerMarginMs;

    enum class Turn {
        Guest,         // the guest may speak; the owner's side reads nothing
        OwnerWaiting,  // the owner wrote while a guest request was under way: its frames wait
        Owner,         // the owner's frames are out; its side reads the line, the guest is held
    };

    SharedLine(PComm& line, TimerFactory& timers);
    ~SharedLine();
    SharedLine(const SharedLine&) = delete;
    SharedLine& operator=(const SharedLine&) = delete;

    // The window's port object is built on this side.
    PComm& ownerSide();
    // The guest's engine is built on this side and attached to the owner's open port.
    PComm& guestSide();

    // The guest's engine, held while the owner speaks; nullptr when there is none (frames waiting
    // for it go out at once). The engine must outlive its time as guest.
    void setGuest(TransactionEngine* engine);
    TransactionEngine* guest() const { return m_guest; }

    // The owner has handled the reply to what it sent: the guest may speak. `answered` false: the
    // owner gave up without an answer, which may still come; the guest waits until it cannot.
    void ownerReplyHandled(bool answered = true);

    Turn turn() const { return m_turn; }
    // The owner's frames wait for the guest's request under way: they are not on the line yet.
    bool ownerFramesHeld() const { return m_turn == Turn::OwnerWaiting; }
    // Owner frames that went out after waiting for a guest request, since this object was made.
    std::uint64_t deferredFrames() const { return m_deferredFrames; }
    // The answer allowance the owner's requests are waited for with: the default, or the guest
    // engine's when that is longer.
    int answerAllowanceMs() const;

    // The port failed since the owner last opened one, whichever side noticed it.
    bool lost() const { return m_lost; }
    // Ports the owner has opened through this line: a guest attached to an earlier opening must
    // attach again.
    std::uint64_t openings() const { return m_openings; }
    // Whether the port's adapter echoes, as the guest's replies since the owner opened the port
    // have shown it; Unknown while the guest has not spoken on this opening.
    EchoState guestEcho() const;

    // What the program knows the module on this line holds.
    ModulePicture& picture() { return m_picture; }

    // The owner's turn ended and the guest was released.
    Event<> OnGuestResumed;
    // Owner frames that waited for the guest have now gone out.
    Event<> OnOwnerFramesSent;
    // The port failed (raised once, by whichever side noticed it first).
    Event<> OnLost;

private:
    class OwnerSide;
    class GuestSide;
    friend class OwnerSide;
    friend class GuestSide;

    struct Pending {
        int port;
        ByteFrame frame;
    };

    int ownerWrite(int port, const std::uint8_t* buf, int len);
    int ownerRead(int port, std::uint8_t* buf, int len);
    void ownerOpened();
    void ownerClosed(int port);
    // Notes a library result: an I/O error loses the port. Returns the result.
    int noted(int result);
    int guestRead(int port, std::uint8_t* buf, int len);
    int guestWrite(int port, const std::uint8_t* buf, int len);

    void guestIdle();
    // Reads away what waits on the port: it was meant for the guest.
    void drain(int port);
    int writeThrough(int port, const ByteFrame& frame);
    void beginOwnerTurn(int port, const ByteFrame& frame);
    void endOwnerTurn();
    void armDeadline(int ms);
    void deadline();
    void turnOver();
    void owed();

    PComm& m_line;
    std::unique_ptr<OwnerSide> m_ownerSide;
    std::unique_ptr<GuestSide> m_guestSide;
    // While frames wait: when to look at the guest again. In the owner's turn: the quiet and settle
    // time after the last byte that came for the owner.
    std::unique_ptr<Timer> m_timer;
    // Runs from the owner's frame until its own wait for the reply would long have ended.
    std::unique_ptr<Timer> m_turnTimer;
    // Runs while the module may still answer the owner's last frame.
    std::unique_ptr<Timer> m_owedTimer;
    Subscription m_timerSubscription;
    Subscription m_turnSubscription;
    Subscription m_owedSubscription;
    Subscription m_idleSubscription;
    // Bytes came for the owner since its last frame; the owner said it handled its reply.
    bool m_ownerGotBytes = false;
    bool m_ownerHandled = false;
    TransactionEngine* m_guest = nullptr;

    Turn m_turn = Turn::Guest;
    std::deque<Pending> m_pending;
    // A deferred frame's write failed: the owner's next read reports it, as its own write would have.
    int m_deferredError = 0;
    std::uint64_t m_deferredFrames = 0;

    bool m_guestSpoke = false;  // the guest wrote on this opening
    bool m_lost = false;
    // The loss is still to be read by the owner's port object.
    bool m_lossForOwner = false;
    std::uint64_t m_openings = 0;
    ModulePicture m_picture;
};

}  // namespace vx
