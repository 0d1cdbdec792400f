#pragma once
// The fixture of the sweeps over answer times and kinds of slave, in virtual time: the simulated
// module on an in-process line, every request's answer logged (WireLog), the engine and the
// module's operations over it. The module is at station 17 and each channel has a sensor type, an
// offset and a base temperature of its own, so that a value taken from another request's answer
// shows.

#include <cstdint>

#include "core/Failure.h"
#include "core/ModuleClient.h"
#include "core/TransactionEngine.h"
#include "module/RegisterMap.h"
#include "sim/SimLine.h"
#include "support/VirtualEventLoop.h"
#include "support/VirtualScheduler.h"
#include "support/WireLog.h"

namespace vx::test {

// What a slow or unsteady module may honestly end in: no reply, or answered late.
inline bool Honest(Failure::Kind kind) { return kind == Failure::Kind::NoReply || kind == Failure::Kind::Late; }

class ModuleSweep {
protected:
    static constexpr int kPort = 1;
    static constexpr int kStation = 17;
    static inline const ChannelValues kTypes{1, 0, 1, 1, 0, 0, 1, 0};
    static inline const ChannelValues kOffsets{11, -12, 13, -14, 15, -16, 17, -18};

    // The temperatures read all finds, channel 1 reading `ch1` (base and offset).
    static ChannelValues Temperatures(int ch1 = 212) { return {ch1, 190, 216, 190, 220, 190, 224, 190}; }

    // The swept module at `rate`, with what else the case sets in `config` (answer time, jitter ...).
    void attach(std::int32_t rate, sim::ModuleConfig config)
    {
        config.realistic = false;
        config.stationAddress = kStation;
        config.moduleBaudCode = *RunnableModuleBaudCode(rate);
        config.offsetTenths = {11, -12, 13, -14, 15, -16, 17, -18};
        config.sensorTypes = {1, 0, 1, 1, 0, 0, 1, 0};
        config.baseTenths = {201, 202, 203, 204, 205, 206, 207, 208};
        module = &line.attachModule(kPort, config);
    }

    VirtualScheduler clock;
    VirtualEventLoop loop{clock};
    sim::SimLine line{clock, &clock};
    WireLog wire{line};
    TransactionEngine engine{wire, clock, clock};
    ModuleClient client{engine};
    sim::SimModule* module = nullptr;
};

}  // namespace vx::test
