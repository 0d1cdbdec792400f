#pragma once
// The monitor as it runs in the console, in virtual time: the simulated module on an in-process
// line, the window's request/reply cycle as the port's owner, and the monitor's session as guest.

#include <gtest/gtest.h>

#include <vector>

#include "core/SharedLine.h"
#include "monitor/MonitorSession.h"
#include "monitor/TimeText.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"
#include "support/VirtualWallClock.h"
#include "support/WindowEngineHarness.h"

namespace vx::test {

class MonitorFixture : public ::testing::Test {
protected:
    static constexpr int kPort = 1;

    MonitorFixture()
    {
        sim::ModuleConfig config;
        config.realistic = false;
        module = &line.attachModule(kPort, config);
        readingSubscription = session.OnReading.subscribe([this](const Reading& r) { readings.push_back(r); });
        missedSubscription = session.OnMissed.subscribe([this](const MissedPoll&) { ++missed; });
    }
    ~MonitorFixture() override { session.stop(); }

    std::optional<OwnerPort> ownerPort()
    {
        if (!owner.engine.oComm().PortOpen())
            return std::nullopt;
        return OwnerPort{owner.engine.oComm().PortSettings().PortNumber, baud, "COM1", "/dev/ttyUSB0"};
    }

    void openAndStart(std::int32_t rate = 9600)
    {
        baud = rate;
        ASSERT_TRUE(owner.open(kPort, rate));
        session.start();
    }

    std::int32_t baud = 9600;
    VirtualScheduler clock;
    VirtualWallClock wallClock{clock};
    sim::SimLine line{clock, &clock};
    SharedLine shared{line, clock};
    WindowEngineHarness owner{shared, clock};
    MonitorSession session{shared, clock, clock, [this] { return ownerPort(); }};
    sim::SimModule* module = nullptr;
    std::vector<Reading> readings;
    int missed = 0;
    Subscription readingSubscription;
    Subscription missedSubscription;
};

}  // namespace vx::test
