// What serve sends its broker, without a broker: serve's own availability and last will, each
// module's availability never dropped (under back-pressure, while disconnected) and sent again on
// every connection, states capped and counted when dropped.

#include <gtest/gtest.h>

#include <algorithm>

#include "serve/MqttOutbox.h"

namespace vx {
namespace {

ModuleState State(const std::string& name, bool up, std::int64_t at = 1'709'618'829'000)
{
    ModuleState state;
    state.module.name = name;
    state.up = up;
    state.lastOutcome = up ? "answered" : "no_reply";
    state.lastPollEpochMs = at;
    if (up)
        state.temperatures = ChannelValues{231, 228, 235, 226, 240, 219, 233, 225};
    return state;
}

std::vector<std::string> Topics(const std::vector<MqttMessage>& messages)
{
    std::vector<std::string> topics;
    for (const MqttMessage& message : messages)
        topics.push_back(message.topic + " " + (message.payload.size() < 10 ? message.payload : "{...}"));
    return topics;
}

TEST(MqttOutboxTest, ServeHasItsOwnAvailabilityAndLastWill)
{
    MqttOutbox outbox("plant/line7", {"kiln1", "kiln2"}, 64);
    EXPECT_EQ(outbox.serveTopic(), "plant/line7/availability");
    EXPECT_EQ(outbox.will(), (MqttMessage{"plant/line7/availability", "offline"}));
    // Connected before any poll: serve online, each module offline (not heard yet), no state.
    EXPECT_EQ(Topics(outbox.connected()),
              (std::vector<std::string>{"plant/line7/availability online", "plant/line7/kiln1/availability offline",
                                        "plant/line7/kiln2/availability offline"}));
    EXPECT_EQ(Topics(outbox.stopping()),
              (std::vector<std::string>{"plant/line7/kiln1/availability offline", "plant/line7/kiln2/availability offline",
                                        "plant/line7/availability offline"}));
}

TEST(MqttOutboxTest, AnAvailabilityChangeIsNeverDroppedUnderBackPressureAndStatesAreCounted)
{
    MqttOutbox outbox("p", {"a", "b"}, 8);
    // Room: the change and the state.
    EXPECT_EQ(Topics(outbox.polled(State("a", true), true, 0)), (std::vector<std::string>{"p/a/availability online", "p/a/state {...}"}));
    EXPECT_EQ(Topics(outbox.polled(State("a", true), true, 7)), (std::vector<std::string>{"p/a/state {...}"}));
    // The broker is slow: eight wait. States are dropped and counted...
    EXPECT_TRUE(outbox.polled(State("a", true), true, 8).empty());
    EXPECT_TRUE(outbox.polled(State("a", true), true, 500).empty());
    EXPECT_EQ(outbox.droppedStates(), 2u);
    // ... a change of availability never is, however many wait.
    EXPECT_EQ(Topics(outbox.polled(State("a", false), true, 500)), (std::vector<std::string>{"p/a/availability offline"}));
    EXPECT_EQ(Topics(outbox.polled(State("b", true), true, 10'000)), (std::vector<std::string>{"p/b/availability online"}));
    EXPECT_EQ(outbox.droppedStates(), 4u);
    // An unchanged availability is not said again.
    EXPECT_TRUE(outbox.polled(State("a", false), true, 500).empty());
    // Unknown modules say nothing.
    EXPECT_TRUE(outbox.polled(State("zz", true), true, 0).empty());
}

TEST(MqttOutboxTest, WhatChangesWhileDisconnectedIsSentOnTheNextConnectionAsItIsThen)
{
    MqttOutbox outbox("p", {"a", "b"}, 64);
    outbox.polled(State("a", true), true, 0);
    outbox.polled(State("b", true), true, 0);
    // The connection goes; a goes down, then up and down again; b keeps answering.
    EXPECT_TRUE(outbox.polled(State("a", false, 1), false, 0).empty());
    EXPECT_TRUE(outbox.polled(State("a", true, 2), false, 0).empty());
    EXPECT_TRUE(outbox.polled(State("a", false, 3), false, 0).empty());
    EXPECT_TRUE(outbox.polled(State("b", true, 4), false, 0).empty());
    const std::vector<MqttMessage> again = outbox.connected();
    EXPECT_EQ(Topics(again), (std::vector<std::string>{"p/availability online", "p/a/availability offline", "p/a/state {...}",
                                                       "p/b/availability online", "p/b/state {...}"}));
    // Each module's latest state, nothing older.
    EXPECT_NE(again[2].payload.find("\"time\":\"1970-01-01T00:00:00.003Z\""), std::string::npos) << again[2].payload;
    EXPECT_NE(again[4].payload.find("\"time\":\"1970-01-01T00:00:00.004Z\""), std::string::npos) << again[4].payload;
    EXPECT_EQ(outbox.droppedStates(), 0u);
    // And again on the connection after that (the broker may have lost what it had).
    EXPECT_EQ(Topics(outbox.connected()), Topics(again));
}

}  // namespace
}  // namespace vx
