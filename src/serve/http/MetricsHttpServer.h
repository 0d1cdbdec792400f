#pragma once
// /metrics over HTTP/1.x on Qt Network's sockets, on the program's one thread, bounded in every
// way a client could make it grow (the protocol is serve/HttpExchange.h's):
// - a request's head is at most `mostHeadBytes` (431 beyond) and must be whole within
//   `headTimeMs` of its first byte (408, then closed); a kept connection on which no request begins
//   within `idleMs` is closed; an answer the client does not take within `sendTimeMs` is dropped
//   with its connection;
// - at most `mostConnections` at once: beyond, connections wait in the system's queue, not here;
// - nothing is read from a connection while its answer is being sent (TCP's flow control holds
//   the client back), and the socket's own buffer is bounded;
// - when the system has no descriptor for a new connection (EMFILE), accepting pauses and is tried
//   again every `acceptRetryMs`: no busy loop, and polling goes on; Noted says so (at most once
//   a minute), and when connections are taken again. The listening socket is this class's own
//   (accept4 under a QSocketNotifier): QTcpServer keeps the first error its socket engine ever
//   had (the end of an accept loop, EAGAIN, is one), and then takes EMFILE for it, never pausing:
//   a busy loop. On Windows QTcpServer serves, as it is.
// Listens on one address (127.0.0.1 unless the configuration says otherwise).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "serve/MetricsServer.h"

#include <QElapsedTimer>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vx {

struct HttpLimits {
    std::size_t mostHeadBytes = 8192;
    int headTimeMs = 10'000;
    int idleMs = 30'000;
    int sendTimeMs = 30'000;
    int mostConnections = 32;
    int acceptRetryMs = 1000;
};

class MetricsHttpServer : public MetricsServer {
public:
    explicit MetricsHttpServer(std::function<std::string()> render, HttpLimits limits = {});
    ~MetricsHttpServer() override;
    MetricsHttpServer(const MetricsHttpServer&) = delete;
    MetricsHttpServer& operator=(const MetricsHttpServer&) = delete;

    bool listen(const std::string& host, int port, std::string& error) override;
    int port() const override { return m_port; }
    bool reachableFromOtherMachines() const override { return m_beyondLoopback; }

    // Connections open now, and accepts the system refused (no descriptor), for tests.
    int connections() const { return static_cast<int>(m_connections.size()); }
    std::uint64_t refusedAccepts() const { return m_refusedAccepts; }

private:
    struct Connection;

    void acceptSome();
    void take(QTcpSocket* socket);
    void pauseAccepting();
    void resumeAccepting();
    void readable(Connection& connection);
    void written(Connection& connection);
    void timedOut(Connection& connection);
    void send(Connection& connection, const std::string& bytes, bool close);
    void drop(Connection& connection);
    void acceptFailed();
    void resumeIfRoom();

    std::function<std::string()> m_render;
    HttpLimits m_limits;
#ifndef _WIN32
    int m_listening = -1;
    std::unique_ptr<QSocketNotifier> m_acceptable;
#else
    std::unique_ptr<QTcpServer> m_server;
#endif
    std::unique_ptr<QTimer> m_acceptRetry;
    std::string m_acceptError;  // the system's words for the last accept that failed
    std::map<Connection*, std::unique_ptr<Connection>> m_connections;
    int m_port = 0;
    bool m_beyondLoopback = false;
    bool m_full = false;           // paused at the connection cap
    bool m_starved = false;        // paused for want of descriptors
    bool m_starvedTold = false;    // ... and said so
    QElapsedTimer m_starvedSaid;
    static constexpr qint64 kSayStarvedEveryMs = 60'000;
    std::uint64_t m_refusedAccepts = 0;
};

}  // namespace vx
