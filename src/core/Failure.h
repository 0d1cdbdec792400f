#pragma once
// Why a module operation did not do what it was asked, as a value: the window's log, the command
// line's exit codes and the monitor's status all read the same thing.

#include <cstdint>
#include <optional>
#include <string>

#include "module/Modbus.h"

namespace vx {

struct Failure {
    enum class Kind {
        Refused,     // the module answered with an exception
        Mismatch,    // written and confirmed, but what was read back differs
        OutOfRange,  // a value the module does not take: nothing was sent
        NoReply,     // no answer at all (or only the adapter's echo)
        BadCrc,      // bytes came, but no frame with a good CRC
        Misfit,      // a frame came that does not answer the request
        PortLost,    // the port failed or could not be opened
        Late,        // an answer came only after the wait for it had ended: not used
    };
    Kind kind = Kind::NoReply;
    std::uint8_t exception = 0;  // for Refused
    std::string text{};          // what was being done and what happened, for people
    // A write the module confirmed before what failed (a read back): it took, or may have taken.
    bool written = false;
    // An answer came this long after its request's write, later than the request waited for it
    // (`waitedMs`), and was not used; 0: none came.
    std::uint32_t lateAfterMs = 0;
    std::uint32_t waitedMs = 0;

    // A failure of a request that ended in `outcome` (which is not an answer), while `doing`.
    // "reading the temperatures: no reply".
    static Failure FromOutcome(const Outcome& outcome, const std::string& doing);
};

// What an outcome that is not an answer amounts to, in words: "no reply", "refused: exception 02
// (illegal data address)".
std::string OutcomeText(const Outcome& outcome);
// An answer that came too late to be used: "answer came 714 ms after the request and was not used,
// because the request waits 585 ms for its answer".
std::string LateText(const Outcome& outcome);

template <typename T>
struct Result {
    std::optional<Failure> failure;
    T value{};
    bool ok() const { return !failure; }

    static Result Of(T value) { return Result{std::nullopt, std::move(value)}; }
    static Result Failed(Failure failure) { return Result{std::move(failure), T{}}; }
};

// The result of an operation that gives nothing but success.
struct Done {};

}  // namespace vx
