#pragma once
// What `serve` sends its MQTT broker, decided without the broker: the publisher (serve/mqtt) owns
// the one connection and hands every message this gives it to the connection, in order, within a
// tenth of a second (in batches). All are retained, at QoS 1.
//
//   PREFIX/availability        "online" when the connection is made; "offline" as its last will
//                              (the broker says it when serve dies or its network goes) and at a
//                              clean stop
//   PREFIX/NAME/availability   the module's own: "online" while it answers, "offline" while not
//   PREFIX/NAME/state          after every poll (serve/StateMessage.h)
//
// A module is available when both say "online": the module's own availability is the last serve
// said, and stays retained when serve is gone.
//
// Nothing is kept without bound, and no availability is ever dropped:
// - a module's availability goes out whenever it changes, whatever is in flight; while the
//   connection is down it is kept (one a module) and sent when the connection is made;
// - a state goes out unless `mostStatesInFlight` messages wait for the broker's acknowledgement
//   (then it is dropped and counted) or the connection is down (then the latest is kept, one a
//   module, and sent when the connection is made).

#include <cstdint>
#include <unordered_map>
#include <set>
#include <string>
#include <vector>

#include "serve/ModuleState.h"

namespace vx {

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool operator==(const MqttMessage& other) const { return topic == other.topic && payload == other.payload; }
};

class MqttOutbox {
public:
    MqttOutbox(std::string prefix, const std::vector<std::string>& moduleNames, int mostStatesInFlight);

    // serve's own availability, and its last will.
    std::string serveTopic() const;
    MqttMessage will() const;

    // After a poll of `state`'s module. `connected`, `inFlight`: the connection now.
    std::vector<MqttMessage> polled(const ModuleState& state, bool connected, int inFlight);
    // The connection is made (first, or again): serve online, then each module's availability
    // and latest state.
    std::vector<MqttMessage> connected() const;
    // A clean stop: every module offline, then serve.
    std::vector<MqttMessage> stopping();

    // Home Assistant's discovery (serve/HomeAssistant.h): its configs go out on every connection,
    // after serve's `online`; a config that comes back on its subscription and is not one of them
    // is answered with its removal.
    void setDiscovery(std::string discoveryPrefix);
    const std::string& discoverySubscription() const { return m_discoverySubscription; }
    std::vector<MqttMessage> received(const std::string& topic, const std::string& payload) const;

    std::uint64_t droppedStates() const { return m_dropped; }
    int mostStatesInFlight() const { return m_mostStatesInFlight; }

private:
    struct Module {
        std::string name;
        std::string stateTopic;
        std::string availabilityTopic;
        bool online = false;
        std::string latestState;  // empty before the first poll
    };

    std::string m_prefix;
    std::vector<Module> m_modules;
    std::unordered_map<std::string, std::size_t> m_byName;  // looked up after every poll
    int m_mostStatesInFlight;
    std::vector<MqttMessage> m_discovery;
    std::set<std::string> m_discoveryTopics;
    std::string m_discoverySubscription;
    std::uint64_t m_dropped = 0;
};

}  // namespace vx
