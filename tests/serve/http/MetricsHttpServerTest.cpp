// The metrics' HTTP server over loopback, with its limits made short: kept connections, pipelined
// requests, HEAD, HTTP/1.0 and `Connection: close`, a head too large, a head too slow, an idle
// connection, a client that reads nothing, the cap on connections, and descriptors used up.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "port/serial/CpuUse.h"
#include "support/qt/EventLoopWait.h"
#include "serve/http/MetricsHttpServer.h"

namespace vx {
namespace {

using test::RunEventsFor;
using test::RunEventsUntil;

constexpr const char* kBody = "vx36_up{module=\"a\"} 1\n";

class Client {
public:
    explicit Client(int port)
    {
        QObject::connect(&socket, &QIODevice::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            received.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        });
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    }
    bool connected(int ms = 2000)
    {
        return RunEventsUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }, ms);
    }
    void send(const std::string& text)
    {
        socket.write(text.data(), static_cast<qint64>(text.size()));
        socket.flush();
    }
    // The next whole answer (its head, and its body unless `headOnly`), taken from what came.
    std::string answer(int ms = 2000, bool headOnly = false)
    {
        std::string whole;
        RunEventsUntil(
            [&] {
                const auto end = received.find("\r\n\r\n");
                if (end == std::string::npos)
                    return false;
                std::smatch length;
                const std::string head = received.substr(0, end + 4);
                std::size_t body = 0;
                if (!headOnly && std::regex_search(head, length, std::regex("Content-Length: (\\d+)")))
                    body = std::stoul(length[1].str());
                if (received.size() < end + 4 + body)
                    return false;
                whole = received.substr(0, end + 4 + body);
                received.erase(0, whole.size());
                return true;
            },
            ms);
        return whole;
    }
    bool closedByServer(int ms)
    {
        return RunEventsUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }

    QTcpSocket socket;
    std::string received;
};

class MetricsHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        limits.headTimeMs = 300;
        limits.idleMs = 400;
        limits.sendTimeMs = 300;
        limits.mostConnections = 3;
        limits.acceptRetryMs = 200;
    }
    void start()
    {
        server = std::make_unique<MetricsHttpServer>([this] {
            ++renders;
            return body;
        }, limits);
        notes = server->Noted.subscribe([this](const std::string& line) { noted.push_back(line); });
        std::string error;
        ASSERT_TRUE(server->listen("127.0.0.1", 0, error)) << error;
        EXPECT_FALSE(server->reachableFromOtherMachines());
    }

    HttpLimits limits;
    std::string body = kBody;
    int renders = 0;
    std::unique_ptr<MetricsHttpServer> server;
    Subscription notes;
    std::vector<std::string> noted;
};

TEST_F(MetricsHttpServerTest, AKeptConnectionAnswersRequestAfterRequestPipelinedOrNot)
{
    start();
    Client c(server->port());
    ASSERT_TRUE(c.connected());
    c.send("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string first = c.answer();
    EXPECT_EQ(first.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << first;
    EXPECT_NE(first.find(std::string("\r\n\r\n") + kBody), std::string::npos) << first;
    EXPECT_EQ(first.find("Connection: close"), std::string::npos);
    // Two at once, then a HEAD: each answered in turn on the same connection, the HEAD without a body.
    c.send("GET /metrics HTTP/1.1\r\n\r\nGET /other HTTP/1.1\r\n\r\nHEAD /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(c.answer().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(c.answer().rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
    const std::string head = c.answer(2000, true);
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Content-Length: 22\r\n"), std::string::npos) << head;
    RunEventsFor(100);
    EXPECT_EQ(c.received, "") << "HEAD sent a body";
    EXPECT_EQ(c.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(renders, 3);
}

TEST_F(MetricsHttpServerTest, Http10AndConnectionCloseAreAnsweredThenClosed)
{
    start();
    for (const std::string request : {"GET /metrics HTTP/1.0\r\n\r\n", "GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n",
                                      "HEAD /metrics HTTP/1.0\r\n\r\n"}) {
        Client c(server->port());
        ASSERT_TRUE(c.connected());
        c.send(request);
        const bool head = request.rfind("HEAD", 0) == 0;
        const std::string answer = c.answer(2000, head);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << request;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
        EXPECT_TRUE(c.closedByServer(1000)) << request;
        EXPECT_EQ(c.received, "") << request;
    }
    EXPECT_TRUE(RunEventsUntil([&] { return server->connections() == 0; }, 1000));
}

TEST_F(MetricsHttpServerTest, AHeadTooLargeIsRefusedAndClosedWithoutBeingKept)
{
    start();
    Client c(server->port());
    ASSERT_TRUE(c.connected());
    // A header line that never ends: the server stops at its limit.
    c.send("GET /metrics HTTP/1.1\r\nX-Endless: ");
    const std::string chunk(64 * 1024, 'a');
    for (int i = 0; i < 16; ++i)
        c.send(chunk);
    const std::string answer = c.answer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u) << answer.substr(0, 200);
    EXPECT_TRUE(c.closedByServer(2000));
    EXPECT_EQ(renders, 0);
}

TEST_F(MetricsHttpServerTest, AHalfSentRequestTimesOutAndAnIdleConnectionIsClosed)
{
    start();
    // Timed from before the connections: the server times each from when it takes it, later.
    QElapsedTimer since;
    since.start();
    Client slow(server->port());
    Client idle(server->port());
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(idle.connected());
    slow.send("GET /metrics HTTP/1.1\r\nHost: x\r\n");
    const std::string answer = slow.answer(2000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << answer;
    EXPECT_GE(since.elapsed(), limits.headTimeMs - 20);
    EXPECT_TRUE(slow.closedByServer(1000));
    // The idle one, kept without a request, goes at its own limit.
    EXPECT_TRUE(idle.closedByServer(2000));
    EXPECT_GE(since.elapsed(), limits.idleMs - 20);
    EXPECT_EQ(idle.received, "");
    EXPECT_TRUE(RunEventsUntil([&] { return server->connections() == 0; }, 1000));
}

TEST_F(MetricsHttpServerTest, AClientThatReadsNothingIsDroppedAndHoldsNoMemory)
{
    body = std::string(32 * 1024 * 1024, '#');
    start();
    Client c(server->port());
    c.socket.setReadBufferSize(1);
    QObject::disconnect(&c.socket, &QIODevice::readyRead, nullptr, nullptr);
    ASSERT_TRUE(c.connected());
    c.send("GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(RunEventsUntil([&] { return server->connections() == 1; }, 1000));
    EXPECT_TRUE(RunEventsUntil([&] { return server->connections() == 0; }, 3000)) << "kept a client that reads nothing";
}

TEST_F(MetricsHttpServerTest, NoMoreConnectionsThanTheCapAndTheNextIsServedWhenOneEnds)
{
    limits.idleMs = 30'000;
    start();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<Client>(server->port()));
        clients.back()->connected();
    }
    RunEventsFor(200);
    EXPECT_EQ(server->connections(), 3);
    clients[4]->send("GET /metrics HTTP/1.1\r\n\r\n");
    RunEventsFor(200);
    EXPECT_EQ(clients[4]->received, "") << "served beyond the cap";
    // One ends: the waiting ones are taken, the request answered.
    clients[0]->socket.disconnectFromHost();
    clients[1]->socket.disconnectFromHost();
    EXPECT_EQ(clients[4]->answer().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_LE(server->connections(), 3);
}

// The descriptor limit under which this process can open `free` more (new descriptors take the
// lowest free numbers).
rlim_t LimitLeaving(int free)
{
    std::vector<int> open;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                open.push_back(std::atoi(entry->d_name));
        }
        ::closedir(dir);
    }
    rlim_t limit = 1;
    while (static_cast<int>(limit) - std::count_if(open.begin(), open.end(), [&](int fd) { return fd < static_cast<int>(limit); }) < free)
        ++limit;
    return limit;
}

TEST_F(MetricsHttpServerTest, WithDescriptorsUsedUpItNeitherSpinsNorStopsForGood)
{
    limits.idleMs = 30'000;
    limits.mostConnections = 32;
    start();
    // What earlier tests left to be deleted is deleted now, its descriptors freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RunEventsFor(50);
    // Sockets made before the limit is lowered, connected after it: the server then has two
    // descriptors left for eight connections.
    std::vector<int> sockets;
    for (int i = 0; i < 8; ++i)
        sockets.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = LimitLeaving(2);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int fd : sockets)
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const test::CpuUse cpu;
    RunEventsFor(1000);
    const double used = cpu.fraction();
    const std::uint64_t refused = server->refusedAccepts();
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_GE(refused, 1u);
    // Tried again every 200 ms, not in a loop.
    EXPECT_LE(refused, 8u);
    EXPECT_LT(used, 0.2);
    ASSERT_FALSE(noted.empty());
    EXPECT_EQ(noted[0].rfind("metrics: cannot take a connection (", 0), 0u) << noted[0];
    // Descriptors free again: the waiting connections are taken, and a request is answered.
    for (int fd : sockets)
        ::close(fd);
    Client c(server->port());
    ASSERT_TRUE(c.connected(3000));
    c.send("GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(c.answer(3000).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(noted.size(), 2u);
    EXPECT_EQ(noted.back(), "metrics: taking connections again");
}

TEST_F(MetricsHttpServerTest, ListeningOnEveryAddressIsReachableFromOtherMachines)
{
    MetricsHttpServer any([] { return std::string(); }, limits);
    std::string error;
    ASSERT_TRUE(any.listen("0.0.0.0", 0, error)) << error;
    EXPECT_TRUE(any.reachableFromOtherMachines());
    MetricsHttpServer local([] { return std::string(); }, limits);
    ASSERT_TRUE(local.listen("localhost", 0, error)) << error;
    EXPECT_FALSE(local.reachableFromOtherMachines());
}

}  // namespace
}  // namespace vx
