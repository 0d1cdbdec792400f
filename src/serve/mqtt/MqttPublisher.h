#pragma once
// The modules' state and availability on an MQTT broker, through Debian's libmosquitto.
//
// Each module has a connection of its own, because a connection carries one last will: the broker
// publishes that module's `offline` (retained) when the process dies or its network goes. The
// connections run in libmosquitto's threads and reconnect by themselves with backoff (1 s,
// doubled up to 30 s). On every (re)connection a module's availability and its latest state are
// published again.
//
// Nothing is kept without bound: while a connection is down, only the latest state of its module
// is kept (to be sent on reconnection); while the broker is slow to take messages, at most
// kMostInFlight wait per connection and newer states are dropped (counted in dropped()).
//
// Call from the program's thread only (the callbacks of libmosquitto stay inside).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serve/ModuleState.h"
#include "serve/ServeConfig.h"
#include "serve/StatePublisher.h"

namespace vx {

class MqttPublisher : public StatePublisher {
public:
    static constexpr int kMostInFlight = 32;
    static constexpr int kKeepAliveSeconds = 30;

    MqttPublisher(MqttSettings settings, std::vector<std::string> moduleNames);
    ~MqttPublisher() override;
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets up the connections and starts connecting (in the background: a broker that is down now
    // is connected to later). False with `error` for settings libmosquitto refuses (a TLS file it
    // cannot read, ...).
    bool start(std::string& error) override;

    // After a poll: the module's state (retained), and its availability when that changed.
    void publish(const ModuleState& state) override;
    // Publishes `offline` for every module, waits until the broker has them (at most `waitMs`),
    // then disconnects cleanly (so that no last will follows).
    void shutdown(int waitMs) override;

    // Connections up now, and states dropped because a broker was too slow.
    int connectedCount() const;
    std::uint64_t dropped() const { return m_dropped.load(); }

private:
    struct Connection;
    Connection* find(const std::string& name);
    bool send(Connection& connection, const std::string& topic, const std::string& payload);

    MqttSettings m_settings;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::atomic<std::uint64_t> m_dropped{0};
    bool m_started = false;
};

}  // namespace vx
