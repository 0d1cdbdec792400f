#pragma once
// Host names to addresses, within a bounded wait. The system's resolver can block for many
// seconds (an unreachable name server is retried); the console's thread must not, so the lookup
// runs on a thread of its own and is given up when the wait is over.

#include <functional>
#include <string>
#include <vector>

#include "port/PortInfo.h"

namespace vx {

struct Resolution {
    std::vector<std::string> addresses;  // numeric addresses, in the order to try
    PortFailure fault = PortFailure::None;   // HostNotFound, TimedOut or NetworkError when there are none
    std::string detail;
};

// Looks `host` up, giving up after `waitMs`.
using HostResolver = std::function<Resolution(const std::string& host, int waitMs)>;

// The system's resolver (QHostInfo).
HostResolver SystemResolver();

// Runs a blocking lookup on a thread of its own and waits at most `waitMs` for it; a lookup
// still running then is left to finish on its own and its result is dropped.
Resolution ResolveWithin(std::function<Resolution(const std::string& host)> blockingLookup, const std::string& host,
                         int waitMs);

}  // namespace vx
