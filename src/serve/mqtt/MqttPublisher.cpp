#include "serve/mqtt/MqttPublisher.h"

#include <mosquitto.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "serve/StateMessage.h"

namespace vx {

namespace {

constexpr int kQos = 1;
constexpr unsigned kFirstReconnectDelaySeconds = 1;
constexpr unsigned kLongestReconnectDelaySeconds = 30;
// Where Debian keeps the system's certificate authorities, for TLS without a CA file of its own.
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

void EnsureLibrary()
{
    static Library library;
}

}  // namespace

struct MqttPublisher::Connection {
    std::string name;
    std::string stateTopic;
    std::string availabilityTopic;
    mosquitto* client = nullptr;
    std::atomic<bool> connected{false};
    std::atomic<int> inFlight{0};

    // What a (re)connection publishes again; written by the program's thread, read by the
    // connection's.
    std::mutex mutex;
    bool online = false;
    std::string latestState;

    ~Connection()
    {
        if (client)
            mosquitto_destroy(client);
    }

    // Counted before it is handed over: the broker's acknowledgement may come (on the connection's
    // thread) before mosquitto_publish returns.
    bool publish(const std::string& topic, const std::string& payload)
    {
        ++inFlight;
        if (mosquitto_publish(client, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), kQos,
                              true) == MOSQ_ERR_SUCCESS)
            return true;
        --inFlight;
        return false;
    }

    void republish()
    {
        std::string state;
        bool on = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = latestState;
            on = online;
        }
        publish(availabilityTopic, on ? kOnline : kOffline);
        if (!state.empty())
            publish(stateTopic, state);
    }
};

MqttPublisher::MqttPublisher(MqttSettings settings, std::vector<std::string> moduleNames)
    : m_settings(std::move(settings))
{
    for (const std::string& name : moduleNames) {
        auto connection = std::make_unique<Connection>();
        connection->name = name;
        connection->stateTopic = StateTopic(m_settings.prefix, name);
        connection->availabilityTopic = AvailabilityTopic(m_settings.prefix, name);
        m_connections.push_back(std::move(connection));
    }
}

MqttPublisher::~MqttPublisher()
{
    for (auto& connection : m_connections) {
        if (connection->client && m_started) {
            mosquitto_disconnect(connection->client);
            mosquitto_loop_stop(connection->client, true);
        }
    }
    m_connections.clear();
}

bool MqttPublisher::start(std::string& error)
{
    EnsureLibrary();
    for (auto& owned : m_connections) {
        Connection& c = *owned;
        // A random client identifier and a clean session: nothing is kept for us at the broker.
        c.client = mosquitto_new(nullptr, true, &c);
        if (!c.client) {
            error = "cannot make an MQTT client (out of memory)";
            return false;
        }
        mosquitto_int_option(c.client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_reconnect_delay_set(c.client, kFirstReconnectDelaySeconds, kLongestReconnectDelaySeconds, true);
        mosquitto_max_inflight_messages_set(c.client, kMostInFlight);
        mosquitto_connect_callback_set(c.client, [](mosquitto*, void* self, int rc) {
            auto* connection = static_cast<Connection*>(self);
            if (rc != 0)
                return;
            connection->connected = true;
            connection->inFlight = 0;
            connection->republish();
        });
        mosquitto_disconnect_callback_set(c.client, [](mosquitto*, void* self, int) {
            auto* connection = static_cast<Connection*>(self);
            connection->connected = false;
        });
        mosquitto_publish_callback_set(c.client, [](mosquitto*, void* self, int) {
            auto* connection = static_cast<Connection*>(self);
            if (connection->inFlight > 0)
                --connection->inFlight;
        });
        int rc = mosquitto_will_set(c.client, c.availabilityTopic.c_str(), static_cast<int>(std::strlen(kOffline)),
                                    kOffline, kQos, true);
        if (rc == MOSQ_ERR_SUCCESS && !m_settings.username.empty())
            rc = mosquitto_username_pw_set(c.client, m_settings.username.c_str(),
                                           m_settings.password.empty() ? nullptr : m_settings.password.c_str());
        if (rc == MOSQ_ERR_SUCCESS && m_settings.tls) {
            rc = mosquitto_tls_set(c.client, m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str(),
                                   m_settings.caFile.empty() ? kSystemCaPath : nullptr,
                                   m_settings.certFile.empty() ? nullptr : m_settings.certFile.c_str(),
                                   m_settings.keyFile.empty() ? nullptr : m_settings.keyFile.c_str(), nullptr);
            if (rc != MOSQ_ERR_SUCCESS) {
                error = "the MQTT TLS settings are refused (" + std::string(mosquitto_strerror(rc)) +
                        "): check mqtt_ca_file, mqtt_cert_file and mqtt_key_file";
                return false;
            }
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the MQTT settings are refused: " + std::string(mosquitto_strerror(rc));
            return false;
        }
        rc = mosquitto_loop_start(c.client);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "cannot start the MQTT connection's thread: " + std::string(mosquitto_strerror(rc));
            return false;
        }
        // A broker that is down now is tried again by the connection's thread, with backoff.
        mosquitto_connect_async(c.client, m_settings.host.c_str(), m_settings.port, kKeepAliveSeconds);
    }
    m_started = true;
    return true;
}

MqttPublisher::Connection* MqttPublisher::find(const std::string& name)
{
    for (auto& connection : m_connections) {
        if (connection->name == name)
            return connection.get();
    }
    return nullptr;
}

bool MqttPublisher::send(Connection& c, const std::string& topic, const std::string& payload)
{
    if (!c.connected || c.inFlight >= kMostInFlight)
        return false;
    return c.publish(topic, payload);
}

void MqttPublisher::publish(const ModuleState& state)
{
    Connection* c = find(state.module.name);
    if (!c || !m_started)
        return;
    const std::string json = StateJson(state);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->latestState = json;
        changed = c->online != state.up;
        c->online = state.up;
    }
    if (!c->connected)
        return;  // sent on reconnection
    if (changed)
        send(*c, c->availabilityTopic, state.up ? kOnline : kOffline);
    if (!send(*c, c->stateTopic, json))
        ++m_dropped;
}

void MqttPublisher::shutdown(int waitMs)
{
    if (!m_started)
        return;
    for (auto& c : m_connections) {
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            c->online = false;
        }
        if (c->connected)
            c->publish(c->availabilityTopic, kOffline);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    const auto pending = [this] {
        for (auto& c : m_connections) {
            if (c->connected && c->inFlight > 0)
                return true;
        }
        return false;
    };
    while (pending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto& c : m_connections) {
        mosquitto_disconnect(c->client);
        mosquitto_loop_stop(c->client, true);
    }
    m_started = false;
}

int MqttPublisher::connectedCount() const
{
    int count = 0;
    for (const auto& c : m_connections)
        count += c->connected ? 1 : 0;
    return count;
}

}  // namespace vx
