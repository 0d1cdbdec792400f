#include "serve/mqtt/MqttPublisher.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "serve/StateMessage.h"

namespace vx {

namespace {

constexpr int kQos = 1;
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

// "vx36-1234-kilnhall": unique on the broker while this process runs, at most 23 characters (the
// longest MQTT 3.1.1 promises to take).
std::string ClientId()
{
    char host[64] = {};
    ::gethostname(host, sizeof host - 1);
    std::string id = "vx36-" + std::to_string(::getpid()) + "-" + host;
    return id.substr(0, 23);
}

std::string ConnackWords(int rc)
{
    std::string words = mosquitto_connack_string(rc);
    if (rc == 4)
        words += " (check the user name and password in the mqtt_credentials file)";
    else if (rc == 5)
        words += " (the broker wants a user it knows: name one in the mqtt_credentials file)";
    return words;
}

}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, std::vector<std::string> moduleNames)
    : m_settings(std::move(settings)),
      m_where(m_settings.host + ":" + std::to_string(m_settings.port)),
      m_outbox(m_settings.prefix, moduleNames, std::max(64, 2 * static_cast<int>(moduleNames.size())))
{
}

MqttPublisher::~MqttPublisher()
{
    stop();
    if (m_client)
        mosquitto_destroy(m_client);
}

bool MqttPublisher::start(std::string& error)
{
    EnsureLibrary();
    const std::string id = ClientId();
    // A clean session: nothing is kept for us at the broker.
    m_client = mosquitto_new(id.c_str(), true, this);
    if (!m_client) {
        error = "cannot make an MQTT client (out of memory)";
        return false;
    }
    // Published from the program's thread, run on the connection's.
    mosquitto_threaded_set(m_client, true);
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(m_client, 100);
    mosquitto_connect_callback_set(m_client, [](mosquitto*, void* self, int rc) {
        auto* publisher = static_cast<MqttPublisher*>(self);
        if (rc != 0) {
            publisher->m_refused = true;
            publisher->note("MQTT: the broker at " + publisher->m_where + " refuses the connection: " + ConnackWords(rc) +
                            "; trying again");
            return;
        }
        publisher->note("MQTT: connected to " + publisher->m_where + (publisher->m_everConnected ? " again" : ""));
        publisher->m_everConnected = true;
        publisher->m_delaySeconds = kFirstReconnectDelaySeconds;
        std::lock_guard<std::mutex> lock(publisher->m_outboxMutex);
        // What a batch held of the connection before is in what a connection sends first.
        publisher->m_batch.clear();
        publisher->m_inFlight = 0;
        publisher->m_connected = true;
        publisher->send(publisher->m_outbox.connected());
        // Home Assistant's configs of this serve come back: those of modules gone are removed.
        const std::string& discovery = publisher->m_outbox.discoverySubscription();
        if (!discovery.empty())
            mosquitto_subscribe(publisher->m_client, nullptr, discovery.c_str(), kQos);
    });
    mosquitto_message_callback_set(m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
        auto* publisher = static_cast<MqttPublisher*>(self);
        if (!message || !message->topic)
            return;
        const std::string payload(static_cast<const char*>(message->payload),
                                  message->payload ? static_cast<std::size_t>(message->payloadlen) : 0);
        std::lock_guard<std::mutex> lock(publisher->m_outboxMutex);
        publisher->send(publisher->m_outbox.received(message->topic, payload));
    });
    mosquitto_publish_callback_set(m_client, [](mosquitto*, void* self, int) {
        auto* publisher = static_cast<MqttPublisher*>(self);
        int now = publisher->m_inFlight.load();
        while (now > 0 && !publisher->m_inFlight.compare_exchange_weak(now, now - 1)) {
        }
    });
    const MqttMessage will = m_outbox.will();
    int rc = mosquitto_will_set(m_client, will.topic.c_str(), static_cast<int>(will.payload.size()), will.payload.data(),
                                kQos, true);
    if (rc == MOSQ_ERR_SUCCESS && !m_settings.username.empty())
        rc = mosquitto_username_pw_set(m_client, m_settings.username.c_str(),
                                       m_settings.password.empty() ? nullptr : m_settings.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && m_settings.tls) {
        rc = mosquitto_tls_set(m_client, m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str(),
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
    if (m_settings.discoveryPrefix)
        m_outbox.setDiscovery(*m_settings.discoveryPrefix);
    m_started = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void MqttPublisher::run()
{
    while (!m_stopping) {
        m_refused = false;
        // The name lookup waits here, on this thread; the connection itself does not.
        int rc = mosquitto_connect_async(m_client, m_settings.host.c_str(), m_settings.port, kKeepAliveSeconds);
        int failure = rc == MOSQ_ERR_ERRNO ? errno : 0;
        while (rc == MOSQ_ERR_SUCCESS && !m_stopping) {
            rc = turn();
            failure = rc == MOSQ_ERR_ERRNO ? errno : 0;
        }
        const bool wasConnected = m_connected.exchange(false);
        if (m_stopping)
            break;
        std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(failure) : mosquitto_strerror(rc);
        if (rc == MOSQ_ERR_EAI)
            why = "its name cannot be resolved";
        const unsigned delay = m_delaySeconds;
        if (wasConnected)
            note("MQTT: lost the broker at " + m_where + " (" + why + "); connecting again");
        else if (!m_refused)
            note("MQTT: cannot reach the broker at " + m_where + " (" + why + "); trying again, at least every " +
                 std::to_string(kLongestReconnectDelaySeconds) + " s");
        m_delaySeconds = std::min(m_delaySeconds * 2, kLongestReconnectDelaySeconds);
        std::unique_lock<std::mutex> lock(m_waitMutex);
        m_wake.wait_for(lock, std::chrono::seconds(wasConnected ? kFirstReconnectDelaySeconds : delay),
                        [this] { return m_stopping.load(); });
    }
}

int MqttPublisher::turn()
{
    // One wake-up a batch: what the broker sent since the last (its acknowledgements, mostly) is
    // read in one go, then the batch is handed over and written, then the connection rests until
    // the next is due, woken only to write what the socket would not yet take.
    if (mosquitto_socket(m_client) < 0)
        return MOSQ_ERR_NO_CONN;
    int rc = readWaiting();
    if (rc != MOSQ_ERR_SUCCESS)
        return rc;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_batchSent >= std::chrono::milliseconds(kBatchEveryMs)) {
        m_batchSent = now;
        std::vector<MqttMessage> batch;
        {
            std::lock_guard<std::mutex> lock(m_outboxMutex);
            batch.swap(m_batch);
        }
        for (const MqttMessage& message : batch) {
            if (mosquitto_publish(m_client, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                  message.payload.data(), kQos, true) != MOSQ_ERR_SUCCESS)
                --m_inFlight;
        }
    }
    if (mosquitto_want_write(m_client)) {
        rc = mosquitto_loop_write(m_client, 1);
        if (rc != MOSQ_ERR_SUCCESS)
            return rc;
    }
    rc = mosquitto_loop_misc(m_client);
    if (rc != MOSQ_ERR_SUCCESS)
        return rc;
    const auto due = m_batchSent + std::chrono::milliseconds(kBatchEveryMs);
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
    // Until the broker has taken the connection, its answer is waited for; after that, reading
    // waits for the next batch.
    const short events = static_cast<short>((m_connected ? 0 : POLLIN) | (mosquitto_want_write(m_client) ? POLLOUT : 0));
    pollfd watched{mosquitto_socket(m_client), events, 0};
    if (watched.fd < 0)
        return MOSQ_ERR_NO_CONN;
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(1, waitMs)));
    if (ready < 0 && errno != EINTR)
        return MOSQ_ERR_ERRNO;
    if (ready > 0 && (watched.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
        rc = readWaiting();
    if (rc == MOSQ_ERR_SUCCESS && ready > 0 && mosquitto_socket(m_client) >= 0 && mosquitto_want_write(m_client))
        rc = mosquitto_loop_write(m_client, 1);
    return rc;
}

int MqttPublisher::readWaiting()
{
    // libmosquitto reads one packet a call, or part of one. A read that found nothing sets EAGAIN;
    // so does a packet it answers (on its own wake-up pair), so the socket has the last word then.
    // Bounded, so that a broker that sends without pause cannot hold the connection's thread here.
    for (int packets = 0; packets < kMostPacketsReadAtOnce; ++packets) {
        errno = 0;
        const int rc = mosquitto_loop_read(m_client, 1);
        if (rc != MOSQ_ERR_SUCCESS)
            return rc;
        const int socket = mosquitto_socket(m_client);
        if (socket < 0)
            break;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            continue;
        int waiting = 0;
        if (::ioctl(socket, FIONREAD, &waiting) != 0 || waiting <= 0)
            break;
    }
    return MOSQ_ERR_SUCCESS;
}

void MqttPublisher::send(const std::vector<MqttMessage>& messages)
{
    for (const MqttMessage& message : messages) {
        // Counted before it is handed over: the acknowledgement may come first.
        ++m_inFlight;
        if (mosquitto_publish(m_client, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                              message.payload.data(), kQos, true) != MOSQ_ERR_SUCCESS)
            --m_inFlight;
    }
}

void MqttPublisher::note(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_notesMutex);
    if (line == m_lastNote)
        return;
    m_lastNote = line;
    m_notes.push_back(line);
}

std::vector<std::string> MqttPublisher::takeNotes()
{
    std::lock_guard<std::mutex> lock(m_notesMutex);
    return std::exchange(m_notes, {});
}

void MqttPublisher::publish(const ModuleState& state)
{
    if (!m_started)
        return;
    std::lock_guard<std::mutex> lock(m_outboxMutex);
    // Into the next batch, counted in flight from now: the cap holds what waits here too.
    for (MqttMessage& message : m_outbox.polled(state, m_connected, m_inFlight)) {
        ++m_inFlight;
        m_batch.push_back(std::move(message));
    }
}

std::uint64_t MqttPublisher::dropped() const
{
    std::lock_guard<std::mutex> lock(m_outboxMutex);
    return m_outbox.droppedStates();
}

void MqttPublisher::shutdown(int waitMs)
{
    if (!m_started)
        return;
    {
        // After the batch that waits, so that nothing it holds overtakes the last word.
        std::lock_guard<std::mutex> lock(m_outboxMutex);
        std::vector<MqttMessage> last = m_outbox.stopping();
        if (m_connected) {
            for (MqttMessage& message : last) {
                ++m_inFlight;
                m_batch.push_back(std::move(message));
            }
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_connected && m_inFlight > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop();
}

void MqttPublisher::stop()
{
    if (!m_started)
        return;
    m_started = false;
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // A clean end: the broker keeps the last will to itself. The connection's thread is gone, so
    // the goodbye is written from here.
    if (mosquitto_disconnect(m_client) == MOSQ_ERR_SUCCESS && mosquitto_want_write(m_client))
        mosquitto_loop_write(m_client, 1);
}

}  // namespace vx
