#include "serve/http/MetricsHttpServer.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "serve/HttpExchange.h"

namespace vx {

struct MetricsHttpServer::Connection {
    enum class State {
        Idle,     // kept, no request begun: `idleMs`
        Reading,  // a request's head has begun: `headTimeMs` from its first byte
        Sending,  // an answer goes out: `sendTimeMs`
        Closing,  // the last answer is out, the connection ends: `sendTimeMs`
    };
    // Deleted from the loop: a drop may come from inside their own signals.
    QTcpSocket* socket = nullptr;
    QTimer* timer = nullptr;
    std::string buffer;
    State state = State::Idle;
    bool closeAfter = false;
};

MetricsHttpServer::MetricsHttpServer(std::function<std::string()> render, HttpLimits limits)
    : m_render(std::move(render)), m_limits(limits), m_acceptRetry(std::make_unique<QTimer>())
{
    m_acceptRetry->setSingleShot(true);
    // Still starved until a connection is taken: a failure meanwhile is not news.
    QObject::connect(m_acceptRetry.get(), &QTimer::timeout, [this] { resumeIfRoom(); });
#ifdef _WIN32
    m_server = std::make_unique<QTcpServer>();
    // Connections are taken as they come: the server keeps none waiting for us.
    m_server->setMaxPendingConnections(1);
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { acceptSome(); });
    QObject::connect(m_server.get(), &QTcpServer::acceptError, m_server.get(), [this](QAbstractSocket::SocketError) {
        m_acceptError = m_server->errorString().toStdString();
        acceptFailed();
    });
#endif
}

MetricsHttpServer::~MetricsHttpServer()
{
#ifndef _WIN32
    m_acceptable.reset();
    if (m_listening >= 0)
        ::close(m_listening);
#else
    m_server->close();
#endif
    for (auto& [key, connection] : m_connections) {
        QObject::disconnect(connection->socket, nullptr, nullptr, nullptr);
        connection->socket->abort();
        delete connection->socket;
        delete connection->timer;
    }
    m_connections.clear();
}

bool MetricsHttpServer::listen(const std::string& host, int port, std::string& error)
{
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(host))) {
        // A name: its first address (localhost is 127.0.0.1 here, never every interface). Looked up
        // once, at start, before anything is polled.
        const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
        if (info.addresses().isEmpty()) {
            error = "cannot listen on " + host + ": no such host";
            return false;
        }
        address = info.addresses().first();
    }
    const auto failed = [&](const std::string& why) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + why;
        return false;
    };
#ifndef _WIN32
    sockaddr_storage socketAddress{};
    socklen_t length = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&socketAddress);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof in6->sin6_addr);
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&socketAddress);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<std::uint16_t>(port));
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *in4;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed(std::strerror(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), length) != 0 || ::listen(fd, 64) != 0) {
        const int why = errno;
        ::close(fd);
        return failed(why == EADDRINUSE ? "the address is in use"
                      : why == EADDRNOTAVAIL ? "the address is not this machine's"
                                             : std::strerror(why));
    }
    length = sizeof socketAddress;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length);
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&socketAddress)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&socketAddress)->sin_port);
    m_listening = fd;
    m_acceptable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_acceptable.get(), &QSocketNotifier::activated, m_acceptable.get(), [this] { acceptSome(); });
#else
    if (!m_server->listen(address, static_cast<quint16>(port))) {
        const QString why = m_server->errorString();
        return failed(why.isEmpty() ? std::string("the address is in use, or not this machine's") : why.toStdString());
    }
    m_port = m_server->serverPort();
#endif
    m_beyondLoopback = !address.isLoopback();
    return true;
}

void MetricsHttpServer::pauseAccepting()
{
#ifndef _WIN32
    if (m_acceptable)
        m_acceptable->setEnabled(false);
#else
    m_server->pauseAccepting();
#endif
}

void MetricsHttpServer::resumeAccepting()
{
#ifndef _WIN32
    if (m_acceptable)
        m_acceptable->setEnabled(true);
#else
    m_server->resumeAccepting();
#endif
}

void MetricsHttpServer::acceptSome()
{
#ifndef _WIN32
    // A few at a time, so that a flood of connections never holds the loop.
    for (int taken = 0; taken < 16; ++taken) {
        if (static_cast<int>(m_connections.size()) >= m_limits.mostConnections) {
            // The next ones wait in the system's queue until one of these ends.
            m_full = true;
            pauseAccepting();
            return;
        }
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int why = errno;
            if (why == EAGAIN || why == EWOULDBLOCK)
                return;
            if (why == EINTR || why == ECONNABORTED || why == EPROTO)
                continue;  // that client is gone; the next may not be
            // No descriptor (EMFILE, ENFILE), no memory, or worse: not in a loop.
            m_acceptError = std::strerror(why);
            acceptFailed();
            return;
        }
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        take(socket);
    }
#else
    while (m_server->hasPendingConnections()) {
        if (static_cast<int>(m_connections.size()) >= m_limits.mostConnections) {
            m_full = true;
            pauseAccepting();
            return;
        }
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        socket->setParent(nullptr);
        take(socket);
    }
#endif
}

void MetricsHttpServer::take(QTcpSocket* socket)
{
    if (m_starved) {
        m_starved = false;
        m_acceptRetry->stop();
        if (std::exchange(m_starvedTold, false))
            Noted.raise("metrics: taking connections again");
    }
    auto owned = std::make_unique<Connection>();
    Connection& c = *owned;
    c.socket = socket;
    c.timer = new QTimer;
    c.timer->setSingleShot(true);
    // The limits are what the README says, not 5 % sooner (Qt's coarse timers may fire early).
    c.timer->setTimerType(Qt::PreciseTimer);
    // What the socket holds for us is bounded too: a client that sends more waits (TCP).
    socket->setReadBufferSize(static_cast<qint64>(m_limits.mostHeadBytes));
    m_connections.emplace(&c, std::move(owned));
    QObject::connect(socket, &QIODevice::readyRead, c.timer, [this, &c] { readable(c); });
    QObject::connect(socket, &QIODevice::bytesWritten, c.timer, [this, &c] { written(c); });
    QObject::connect(socket, &QAbstractSocket::disconnected, c.timer, [this, &c] { drop(c); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, c.timer, [this, &c](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::SocketTimeoutError)
            drop(c);
    });
    QObject::connect(c.timer, &QTimer::timeout, c.timer, [this, &c] { timedOut(c); });
    c.timer->start(m_limits.idleMs);
    readable(c);
    if (static_cast<int>(m_connections.size()) >= m_limits.mostConnections) {
        m_full = true;
        pauseAccepting();
    }
}

void MetricsHttpServer::acceptFailed()
{
    // Accepting pauses (no descriptor, or no memory) and is tried again after a while, never in a
    // loop.
    ++m_refusedAccepts;
    if (!m_starved) {
        m_starved = true;
        // Said at most once a minute: connections that come and go may end and begin it often.
        if (!m_starvedSaid.isValid() || m_starvedSaid.elapsed() >= kSayStarvedEveryMs) {
            m_starvedSaid.start();
            m_starvedTold = true;
            Noted.raise("metrics: cannot take a connection (" + m_acceptError + "): trying again every " +
                        std::to_string((m_limits.acceptRetryMs + 999) / 1000) + " s");
        }
    }
    pauseAccepting();
    m_acceptRetry->start(m_limits.acceptRetryMs);
}

void MetricsHttpServer::resumeIfRoom()
{
    if (static_cast<int>(m_connections.size()) < m_limits.mostConnections) {
        m_full = false;
        resumeAccepting();
        // Connections may wait already: the notifier says so at once, QTcpServer does not.
#ifdef _WIN32
        if (m_server->hasPendingConnections())
            acceptSome();
#endif
    }
}

void MetricsHttpServer::readable(Connection& c)
{
    if (c.state == Connection::State::Sending || c.state == Connection::State::Closing)
        return;  // read once the answer is out
    const std::size_t room = m_limits.mostHeadBytes + 1 > c.buffer.size() ? m_limits.mostHeadBytes + 1 - c.buffer.size() : 0;
    if (room > 0 && c.socket->bytesAvailable() > 0) {
        const QByteArray bytes = c.socket->read(static_cast<qint64>(room));
        c.buffer.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (c.buffer.empty())
        return;
    if (c.state == Connection::State::Idle) {
        c.state = Connection::State::Reading;
        c.timer->start(m_limits.headTimeMs);
    }
    HttpRequestHead head;
    std::size_t used = 0;
    const HeadStatus status = ReadRequestHead(c.buffer, m_limits.mostHeadBytes, head, used);
    if (status == HeadStatus::Incomplete)
        return;
    if (status != HeadStatus::Complete) {
        const HttpResponse fault = AnswerFault(status);
        send(c, fault.bytes, true);
        return;
    }
    c.buffer.erase(0, used);
    const HttpResponse answer = AnswerRequest(head, m_render);
    send(c, answer.bytes, answer.close);
}

void MetricsHttpServer::send(Connection& c, const std::string& bytes, bool close)
{
    c.state = Connection::State::Sending;
    c.closeAfter = close;
    c.timer->start(m_limits.sendTimeMs);
    c.socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void MetricsHttpServer::written(Connection& c)
{
    if (c.state != Connection::State::Sending || c.socket->bytesToWrite() > 0)
        return;
    if (c.closeAfter) {
        c.state = Connection::State::Closing;
        c.buffer.clear();
        // Ends when the peer has it; `disconnected` drops the connection.
        c.socket->disconnectFromHost();
        return;
    }
    c.state = Connection::State::Idle;
    c.timer->start(m_limits.idleMs);
    // A request that came meanwhile (pipelined) is answered now.
    readable(c);
}

void MetricsHttpServer::timedOut(Connection& c)
{
    switch (c.state) {
    case Connection::State::Idle:
        c.state = Connection::State::Closing;
        c.timer->start(m_limits.sendTimeMs);
        c.socket->disconnectFromHost();
        return;
    case Connection::State::Reading: {
        const HttpResponse fault = AnswerFault(HeadStatus::Incomplete, true);
        send(c, fault.bytes, true);
        return;
    }
    case Connection::State::Sending:
    case Connection::State::Closing:
        // The client takes nothing: it is dropped.
        drop(c);
        return;
    }
}

void MetricsHttpServer::drop(Connection& c)
{
    const auto it = m_connections.find(&c);
    if (it == m_connections.end())
        return;
    std::unique_ptr<Connection> gone = std::move(it->second);
    m_connections.erase(it);
    QObject::disconnect(gone->socket, nullptr, nullptr, nullptr);
    gone->timer->stop();
    QObject::disconnect(gone->timer, nullptr, nullptr, nullptr);
    gone->socket->abort();
    gone->socket->deleteLater();
    gone->timer->deleteLater();
    // A descriptor is free now, and maybe room under the cap.
    if (m_full || m_starved)
        resumeIfRoom();
}

}  // namespace vx
