#pragma once
// Writing a profile to a module, step by step, each step verified, in an order that cannot lose
// the module: sensor types and offsets first, the station address next, the rate last. What the
// module already holds is not written again. The first failure ends it; the report says what was
// and was not written.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/ModuleClient.h"
#include "core/ModuleData.h"
#include "core/Profile.h"

namespace vx {

struct ApplyStep {
    enum class State {
        NotInProfile,  // the profile does not name it
        Unchanged,     // the module holds it already
        Written,       // written and verified
        Confirmed,     // the module confirmed the write, but it could not be read back: it may hold it
        Unconfirmed,   // the write got no usable answer; `detail` says what a read back found
        Failed,        // this step failed
        NotWritten,    // not reached: an earlier step failed
    };
    std::string name;  // "sensor types", "offsets", "station address", "baud rate"
    State state = State::NotWritten;
    std::string detail;  // what changed: "CH3 PT100 → PT1000", "1 → 5"
};

struct ApplyReport {
    std::optional<ModuleSettings> before;
    std::optional<ModuleSettings> after;
    std::optional<ChannelValues> temperatures;  // read at the end
    std::vector<ApplyStep> steps;               // the four steps, in their order
    std::optional<Failure> failure;
    std::int32_t baud = 0;  // the rate the module answers at in the end
    int station = 0;        // the station the client talks to in the end

    bool ok() const { return !failure; }
};

// What is under way: the report so far and the step that starts (kApplyReadingBefore,
// kApplyReadingAfter, or the index of a step in `steps` whose write starts).
constexpr int kApplyReadingBefore = -1;
constexpr int kApplyReadingAfter = 4;
using ApplyProgress = std::function<void(const ApplyReport& soFar, int starting)>;

// `done` is called once, from the engine's timer. The client must live until then. `progress`, when
// given, is called as each part of the work starts.
void ApplyProfile(ModuleClient& client, const Profile& profile, std::function<void(const ApplyReport&)> done,
                  ApplyProgress progress = {});

}  // namespace vx
