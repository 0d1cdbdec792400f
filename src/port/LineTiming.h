#pragma once
// How long things take on the console's line, worked out here and nowhere else. The window's engine,
// the transaction engine of the core, the scan, the search, the shared line and the simulated
// module all ask this model; none of them computes line time itself.
//
// Modbus RTU has no transaction number: on a serial line only timing tells one reply from another.
// The figures:
//
// - Line time: a byte takes ten bits (start, eight data, stop; 8N1). 29 bytes at 9600 bit/s:
//   29 × 10 / 9600 s = 30.2 ms.
// - End-of-frame silence: a frame ends after 3.5 characters of quiet, 35 bits: 117 ms at 300 bit/s,
//   3.6 ms at 9600. Above 19200 bit/s Modbus RTU fixes it at 1.75 ms. A module answers only after
//   it, and a master leaves it after the line's last byte before its next request.
// - Answer allowance: from the end of the request's silence to the first byte of the answer. Real
//   modules and gateways answer up to 500 ms late; the default covers them. A prompt module costs
//   nothing for it: a reply ends as soon as its expected length and CRC are in.
// - Margin: for the operating system, a USB adapter's latency and a busy machine.
//
// - A profile: how a user of the line reads it and when it takes a burst of bytes as ended. The
//   window's (kWindow) is its port object's poll, the quiet that ends a burst and the settle before
//   the burst is judged; the transaction engine runs it (core/TransactionEngine.h, WindowTiming).

#include <cstddef>
#include <cstdint>

namespace vx {

namespace LineTiming {

// A byte on the line: start bit, eight data bits, no parity, one stop bit.
constexpr int kBitsPerByte = 10;
// 3.5 characters of 10 bits.
constexpr int kSilenceBits = 35;
// Above this rate the silence is fixed, as Modbus RTU prescribes.
constexpr std::int32_t kFixedSilenceAboveRate = 19200;
constexpr std::uint32_t kFixedSilenceUs = 1750;

// The module's (or a gateway's) answer allowance unless the user gives another.
constexpr int kDefaultAnswerAllowanceMs = 500;
// The margin added to every wait for a reply.
constexpr int kMarginMs = 50;
// What a prompt module takes to start its answer after the request's silence: the short allowance
// of waits that must stay short (the fast scan, the window's search and its decision waits). A
// slower module is missed by them and must be given a longer allowance.
constexpr int kPromptAnswerMs = 50;

// How a user of the line reads it, and when it takes a burst as ended and judges it.
struct Profile {
    int pollMs;          // the line is read this often, counted from the opening
    int quietMs;         // a burst has ended on the first read after more than this much silence
    int settleMs;        // and is judged this long after its end
    int minReplyWaitMs;  // a request is never given up on sooner
};

// The window's: its port object's 50 ms poll, a burst ended (OnComm) after more than 100 ms of
// quiet, the settle timer's 300 ms before the reply is parsed, and at least 1 s for an answer.
constexpr Profile kWindow{50, 100, 300, 1000};

// From the read that brought a burst's last byte to the read that finds it ended: the first poll
// more than the quiet after it. The window's: 100 + 50 = 150 ms.
constexpr int BurstEndAfterReadMs(const Profile& profile) { return profile.quietMs + profile.pollMs; }
// The same from the last byte on the line, which the next poll reads up to one interval later:
// 50 + 150 = 200 ms.
constexpr int BurstEndAfterByteMs(const Profile& profile) { return profile.pollMs + BurstEndAfterReadMs(profile); }

// Microseconds `bytes` take on a line at `rate`, rounded up; 0 for a rate of 0 or less.
// 21 bytes at 9600 bit/s: 21 × 10 × 1000000 / 9600 = 21875 µs.
std::uint64_t LineTimeUs(std::size_t bytes, std::int32_t rate);
// The same in whole milliseconds, rounded up: 29 bytes at 9600 bit/s = 30.2 ms → 31.
std::uint32_t LineTimeMs(std::size_t bytes, std::int32_t rate);

// The end-of-frame silence at `rate`: 35 bits, or 1750 µs above 19200 bit/s. Rounded up.
// 300 bit/s: 35 × 1000000 / 300 = 116667 µs; 9600: 3646 µs; 38400: 1750 µs.
std::uint64_t FrameSilenceUs(std::int32_t rate);
// 300 bit/s: 117 ms; 9600: 4 ms; 38400: 2 ms.
std::uint32_t FrameSilenceMs(std::int32_t rate);

// The earliest a module on a real line can start its answer, counted from the moment the request
// was handed to the port: the request's own line time and the silence that ends it. Nothing is
// dropped for coming sooner: a pseudo-terminal, a software slave or a TCP bridge has no line time.
// A read of eight (8 bytes) at 9600 bit/s: 8333 + 3646 = 11979 µs.
std::uint64_t EarliestAnswerUs(std::size_t requestBytes, std::int32_t rate);

// How long one attempt waits for a whole reply of `replyBytes`, from the moment the request was
// handed to the port: request line time + silence + answer allowance + reply line time + margin.
// A read of eight at 9600 bit/s with the default allowance: 9 + 4 + 500 + 22 + 50 = 585 ms (each
// part rounded up); at 300 bit/s: 267 + 117 + 500 + 700 + 50 = 1634 ms.
std::uint32_t ReplyTimeoutMs(std::size_t requestBytes, std::size_t replyBytes, std::int32_t rate,
                             int answerAllowanceMs = kDefaultAnswerAllowanceMs, int marginMs = kMarginMs);

// The quiet a master keeps after an attempt that got no usable reply, before anything more goes
// on the line: whatever the module still sends for it must have begun by then. The answer
// allowance, the silence and the margin: 500 + 4 + 50 = 554 ms at 9600 bit/s.
std::uint32_t QuietAfterFailureMs(std::int32_t rate, int answerAllowanceMs = kDefaultAnswerAllowanceMs,
                                  int marginMs = kMarginMs);

// How long the window waits for the answer to a request of `requestBytes` expecting `replyBytes`
// before it says 无应答: a whole attempt (ReplyTimeoutMs, with the default allowance and margin),
// then the quiet that ends the answer's burst, and never less than the profile's minimum; the
// minimum alone on a line that reports no rate. Read all at 300 bit/s:
// 267 + 117 + 500 + 700 + 50 ms + 100 ms of quiet = 1734 ms; a read of one at 9600: 1000 ms.
std::uint32_t WindowReplyWaitMs(std::size_t requestBytes, std::size_t replyBytes, std::int32_t rate,
                                int quietMs = kWindow.quietMs);

// The window's search (自动查找) steps through ports and rates: at each it opens the port, writes
// one probe and waits for the window's port object (kWindow) to report an answer. Its figures: the
// probe's own wait, 4.5 times its line time and at least 100 ms; the lateness of a desktop timer,
// 20 ms; the pause between steps, 10 ms.
struct SearchProfile {
    double probeLineTimes;
    int minWaitMs;
    int timerSlackMs;
    int stepPauseMs;
};
constexpr SearchProfile kSearch{4.5, 100, 20, 10};

// When a prompt module's answer to a probe has passed on the line, from the probe's write: the
// probe, the silence, the prompt allowance and the answer. 8 and 15 bytes at 9600: 9 + 4 + 50 + 16 = 79 ms.
std::uint32_t SearchLastAnswerByteMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate);
// The probe's own wait: 4.5 times its line time, at least 100 ms (the minimum alone on a line with
// no rate). 8 bytes at 300 bit/s = 267 ms → 1200 ms. Too short for the port object to report an
// answer at 4800 bit/s and above; kept to measure searches against.
std::uint32_t SearchBareWaitMs(std::size_t probeBytes, std::int32_t rate);
// How long a step waits for the report of an answer: the probe's own wait, or the answer's last
// byte and the port object's report of it (`quietMs` + 2 polls: the first poll more than the quiet
// after the poll that read the last byte, which comes up to a poll after it) and the timer slack,
// whichever is longer. At 9600 bit/s with 100 ms of quiet: 79 + 100 + 2 × 50 + 20 = 299 ms.
std::uint32_t SearchReplyWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate, int quietMs);
// How long a step waits for the first bytes before it gives up on a silent line: the answer's last
// byte, a poll and the timer slack. At 38400 bit/s 3 + 2 + 50 + 4 + 50 + 20 = 129 ms; at 300 bit/s
// 934 + 70 = 1004 ms.
std::uint32_t SearchSilenceWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate);
// Once bytes came, at least this much more for a whole answer of `replyBytes` and its report: 15
// bytes at 300 bit/s = 500 ms + 100 + 2 × 50 + 20 = 720 ms.
std::uint32_t SearchAnswerReportMs(std::size_t replyBytes, std::int32_t rate, int quietMs);

// The shared line (one port, the window's port object and a monitor's engine): the window's turn
// lasts this long past its own quiet and settle after the last byte that came for it, for a busy
// machine; and a guest whose request was cancelled (which says nothing) is looked at this often
// while the window's frames wait for it.
constexpr int kSharedLineOwnerMarginMs = 100;
constexpr int kSharedLineGuestCheckMs = 10;

// The write time-out every opening of a port is given: 1000 / rate ms a bit, rounded, at least
// 1 ms; three of them, and at least 100 ms (so too on a line that reports no rate). 300 bit/s:
// 3 ms a bit → 9 → 100 ms.
std::int32_t OpenWriteTimeoutMs(std::int32_t rate);

// The serial library's write time-out for a frame of the window at `rate`: two 256-byte frames
// at one bit a millisecond or slower. 1000 / 300 ≈ 3.33 ms a bit; × 256 × 2 = 1707 ms. Faster
// than 1000 bit/s the floor of 1 ms a bit gives 512 ms; so does a line that reports no rate.
std::int32_t WindowWriteTimeoutMs(std::int32_t rate);

}  // namespace LineTiming

}  // namespace vx
