#pragma once
// Where `vx36 serve` sends the modules' state and availability: the program gives an MQTT
// publisher (serve/mqtt); the command's code knows only this.

#include <string>
#include <vector>

#include "serve/ModuleState.h"

namespace vx {

class StatePublisher {
public:
    virtual ~StatePublisher() = default;

    // Starts connecting (a peer that is down now is connected to later). False with `error` for
    // settings that cannot work (a TLS file that cannot be read, ...).
    virtual bool start(std::string& error) = 0;
    // After a poll, or when a module stops answering: its state and availability.
    virtual void publish(const ModuleState& state) = 0;
    // Says every module `offline`, and itself, waits until that is taken (at most `waitMs`), then
    // disconnects.
    virtual void shutdown(int waitMs) = 0;
    // What happened to the connection since the last call, a line a change ("MQTT: lost the
    // broker ..."), for standard error; called from the program's thread.
    virtual std::vector<std::string> takeNotes() { return {}; }
};

}  // namespace vx
