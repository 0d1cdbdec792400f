#pragma once
// The modules' state and availability on an MQTT broker, through Debian's libmosquitto: one
// connection for the whole process, whatever the number of modules, run by one thread of its own.
//
// What goes out, and when, is serve/MqttOutbox.h's: the connection's last will says serve itself
// `offline` (PREFIX/availability), each module's availability stays retained as the polls find
// it, a change of availability is never dropped, and every (re)connection publishes serve
// `online`, then each module's availability and latest state again.
//
// The connection's thread makes the connection (the broker's name is looked up there, never on the
// program's thread), runs it, and connects again after 1 s, then 2, 4 ... up to 30 s, whatever
// ended it (down, refused, unreachable, a name not found). What happens to it is said once a change
// (takeNotes): connected, connected again, refused and why, lost, unreachable.
//
// What the polls give is handed to the connection every `kBatchEveryMs`, all at once, in the order
// given: one wake of the connection's thread for a tenth of a second of polls, not one a message
// (a plant of a thousand modules polls some nine hundred times a second).
//
// Nothing is kept without bound: while the connection is down only each module's latest state is
// kept; while the broker is slow, states beyond the in-flight cap (twice the modules, at least 64)
// are dropped (counted in dropped()).
//
// Call from the program's thread only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serve/ModuleState.h"
#include "serve/MqttOutbox.h"
#include "serve/ServeConfig.h"
#include "serve/StatePublisher.h"

struct mosquitto;

namespace vx {

class MqttPublisher : public StatePublisher {
public:
    static constexpr int kKeepAliveSeconds = 30;
    static constexpr unsigned kFirstReconnectDelaySeconds = 1;
    static constexpr unsigned kLongestReconnectDelaySeconds = 30;
    static constexpr int kBatchEveryMs = 100;
    // The most packets read from the broker in one go: more than a batch brings back.
    static constexpr int kMostPacketsReadAtOnce = 4096;

    MqttPublisher(MqttSettings settings, std::vector<std::string> moduleNames);
    ~MqttPublisher() override;
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets up the connection and starts its thread (a broker that is down now is connected to
    // later). False with `error` for settings libmosquitto refuses (a TLS file it cannot read, ...).
    bool start(std::string& error) override;
    void publish(const ModuleState& state) override;
    void shutdown(int waitMs) override;
    std::vector<std::string> takeNotes() override;

    bool connected() const { return m_connected.load(); }
    std::uint64_t dropped() const;

private:
    void run();
    // One turn of the connection: the batch when it is due, then the network, for at most the
    // time until the next batch. A libmosquitto result: anything but success ends the connection.
    int turn();
    // Reads what the broker has sent, until nothing waits; a libmosquitto error otherwise.
    int readWaiting();
    // Hands the messages to the connection; the outbox's lock is held.
    void send(const std::vector<MqttMessage>& messages);
    // Says `line` unless it is what was said last (a change, not a repeat).
    void note(const std::string& line);
    void stop();

    MqttSettings m_settings;
    std::string m_where;  // HOST:PORT, for the notes
    mosquitto* m_client = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_inFlight{0};
    // Set by the connection's thread: this attempt was refused (said by the callback).
    bool m_refused = false;
    bool m_everConnected = false;
    unsigned m_delaySeconds = kFirstReconnectDelaySeconds;
    std::mutex m_waitMutex;
    std::condition_variable m_wake;

    // The outbox, and what is handed to the connection, under one lock: a change of availability
    // never overtakes another.
    mutable std::mutex m_outboxMutex;
    MqttOutbox m_outbox;
    // What the polls gave since the last batch (counted in flight already), for the connection's
    // thread; and when that thread sent its last batch.
    std::vector<MqttMessage> m_batch;
    std::chrono::steady_clock::time_point m_batchSent;

    std::mutex m_notesMutex;
    std::vector<std::string> m_notes;
    std::string m_lastNote;
    bool m_started = false;
};

}  // namespace vx
