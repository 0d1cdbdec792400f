#pragma once
// Where `vx36 serve` offers its /metrics: the program gives an HTTP server (serve/http); the
// command's code knows only this.

#include <string>

#include "platform/Event.h"

namespace vx {

class MetricsServer {
public:
    virtual ~MetricsServer() = default;

    // `host` is an address (127.0.0.1, ::1, 0.0.0.0) or a name ("localhost"); port 0 lets the
    // system choose. False with `error` when it cannot listen.
    virtual bool listen(const std::string& host, int port, std::string& error) = 0;
    // The port it listens on (the chosen one for port 0).
    virtual int port() const = 0;
    // It listens where other machines may reach it (not on a loopback address alone).
    virtual bool reachableFromOtherMachines() const { return false; }

    // What is worth a line on standard error, once a change: connections refused for want of
    // descriptors, and taken again.
    Event<const std::string&> Noted;
};

}  // namespace vx
