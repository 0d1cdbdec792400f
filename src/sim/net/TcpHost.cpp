/*
 * Runs a simulated serial gateway in front of one SimModule on its own thread: raw TCP bytes, or
 * Modbus TCP ADUs turned into RTU frames, go onto a timed serial line. Bytes pile up in `frame`
 * while `wireEnd` tracks when the last of them has left the wire, and a silence after that ends
 * the frame and hands it to the module in `complete`. Replies are planned against the line's
 * timing and held in `outgoing` until due. In Modbus TCP mode requests wait in `queue`, and only
 * one of them is on the line at a time. The public methods talk to the thread only through the
 * mutex-guarded module and hooks, the atomic counter and the wake pipe.
 */
#include "sim/net/TcpHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "port/net/Mbap.h"
#include "port/net/MbapReader.h"
#include "sim/LineTiming.h"
#include "sim/ReplySchedule.h"

namespace vx::sim {

namespace {

using Clock = LineClock;

// Command bytes written into the wake pipe to interrupt the serving thread's poll: one asks it to
// stop, the other to drop every connection.
constexpr std::uint8_t kWakeStop = 'S';
constexpr std::uint8_t kWakeDrop = 'D';
constexpr int kListenBacklog = 8;

// Also sets close-on-exec; F_SETFD replaces the descriptor flags with FD_CLOEXEC alone.
void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Resets the descriptor to -1, so calling it again on the same variable closes nothing twice.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Numeric host and port of the far end, for log lines; "?" when either lookup fails.
std::string Peer(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return "?";
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return std::string(host) + ":" + service;
}

}  // namespace

// State shared by the host's methods and its serving thread; the thread holds a reference to it,
// so it must outlive the thread.
struct TcpHost::Impl {
    struct Connection {
        int fd = -1;
        std::uint64_t id = 0;
        mbap::MbapReader reader;
    };
    struct Request {
        std::uint64_t connection = 0;
        std::uint16_t transaction = 0;
        ByteFrame rtu;
    };
    struct Outgoing {
        Clock::time_point due;
        ByteFrame bytes;
        std::optional<std::uint64_t> to;  // none: every connection
    };

    TcpHostOptions options;
    int listenFd = -1;
    // Two ends of a pipe: writers put one command byte in, and poll on the read end wakes the
    // serving thread.
    int wakeRead = -1;
    int wakeWrite = -1;
    std::uint16_t port = 0;
    // Bit rate of the simulated serial line; the module hears a frame only when it listens at this
    // same rate.
    std::int32_t lineRate = 9600;

    mutable std::mutex mutex;  // guards the module, the two hooks and the connection count
    SimModule module;
    std::function<void(const std::string&)> log;
    std::function<void(SimModule&)> beforeReply;
    std::size_t connectionCount = 0;

    // dropConnections takes a ticket from dropsAsked and waits until dropsDone catches up with it.
    std::mutex dropMutex;
    std::condition_variable dropDone;
    std::uint64_t dropsAsked = 0;
    std::uint64_t dropsDone = 0;

    // Atomic, so requestsAnswered can read it without the mutex.
    std::atomic<std::uint64_t> answered{0};
    std::thread thread;
    Clock::time_point startTime = Clock::now();

    // Serving thread only.
    std::vector<Connection> connections;
    std::uint64_t nextConnectionId = 1;
    // Bytes heard on the line since the last completed frame; empty means the line is quiet.
    ByteFrame frame;  // on the serial line towards the module
    // When the last byte put on the line will have finished crossing the wire.
    Clock::time_point wireEnd{};
    std::deque<Outgoing> outgoing;
    std::deque<Request> queue;
    // The Modbus TCP request now on the line, waiting for its frame to complete.
    std::optional<Request> current;
    // Earliest time the next queued request may go onto the line: after the reply has come and
    // been passed on, or after the response time-out.
    Clock::time_point lineFreeAt{};

    Impl(ModuleConfig config, TcpHostOptions o) : options(std::move(o)), module(std::move(config)) {}

    void serve();
    void stop();
    void accept();
    void receive(std::size_t index);
    void close(std::size_t index, const std::string& why);
    void closeAll(const std::string& why);
    void putOnLine(const ByteFrame& bytes, Clock::time_point now);
    void complete(Clock::time_point now);
    void startNextRequest(Clock::time_point now);
    void send(const Outgoing& out);
    void say(const std::string& line);
    bool modbus() const { return options.mode == GatewayMode::ModbusTcp; }
};

// Copies the sink under the lock and calls it without holding the lock, so the log callback may
// itself take the lock.
void TcpHost::Impl::say(const std::string& line)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sink = log;
    }
    if (sink)
        sink(line);
}

// The listening socket is non-blocking, so a failed or empty accept simply returns.
void TcpHost::Impl::accept()
{
    const int fd = ::accept(listenFd, nullptr, nullptr);
    if (fd < 0)
        return;
    SetNonBlocking(fd);
    // A refused connection is still accepted first, so its peer can be logged, and then closed at
    // once.
    if (connections.size() >= kMaxConnections) {
        say("refused  " + Peer(fd) + " (" + std::to_string(kMaxConnections) + " connections already)");
        ::close(fd);
        return;
    }
    // No Nagle delay, so small replies leave as soon as they are sent.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Connection connection;
    connection.fd = fd;
    connection.id = nextConnectionId++;
    say("connect  " + Peer(fd));
    connections.push_back(std::move(connection));
    std::lock_guard<std::mutex> lock(mutex);
    connectionCount = connections.size();
}

// Erasing shifts every later connection down by one index, which is why callers close from the
// back.
void TcpHost::Impl::close(std::size_t index, const std::string& why)
{
    Connection& connection = connections[index];
    say("close    " + Peer(connection.fd) + " (" + why + ")");
    const std::uint64_t id = connection.id;
    // Queued requests of this connection are discarded; a reply already planned for it later
    // matches no connection and goes nowhere.
    queue.erase(std::remove_if(queue.begin(), queue.end(), [id](const Request& r) { return r.connection == id; }),
                queue.end());
    ::close(connection.fd);
    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
    std::lock_guard<std::mutex> lock(mutex);
    connectionCount = connections.size();
}

// Closing from the back keeps the remaining indices valid; the current request and the bytes on
// the line are left in place.
void TcpHost::Impl::closeAll(const std::string& why)
{
    while (!connections.empty())
        close(connections.size() - 1, why);
    queue.clear();
    outgoing.clear();
}

// Bytes that arrive while earlier ones are still on the wire queue behind them; once the wire is
// idle they start at `now`.
void TcpHost::Impl::putOnLine(const ByteFrame& bytes, Clock::time_point now)
{
    // The gateway passes bytes on as they come; on the wire they take their time.
    wireEnd = std::max(now, wireEnd) + WireTime(bytes.size(), lineRate);
    frame.insert(frame.end(), bytes.begin(), bytes.end());
}

// Reads at most 4096 bytes per call; more waiting data shows up on the next poll.
void TcpHost::Impl::receive(std::size_t index)
{
    std::uint8_t buffer[4096];
    Connection& connection = connections[index];
    const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    // A return of 0 is an orderly shutdown by the peer.
    if (n == 0) {
        close(index, "closed by the peer");
        return;
    }
    // A non-blocking socket with nothing to read, or an interrupted call, is not an error; any
    // other failure closes the connection.
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            close(index, std::strerror(errno));
        return;
    }
    const Clock::time_point now = Clock::now();
    // Raw mode forwards bytes onto the line unframed, so several clients' bytes can mix into one
    // frame.
    if (!modbus()) {
        putOnLine(ByteFrame(buffer, buffer + n), now);
        return;
    }
    // The reader keeps partial ADUs between calls; the loop drains every complete one already
    // buffered.
    connection.reader.feed(buffer, static_cast<std::size_t>(n));
    mbap::Adu adu;
    while (true) {
        const mbap::MbapReader::Status status = connection.reader.next(adu);
        if (status == mbap::MbapReader::Status::NeedMore)
            return;
        // `close` erases the connection, so the reference above is no longer valid and the
        // function must return at once.
        if (status == mbap::MbapReader::Status::BadHeader) {
            close(index, "not a Modbus TCP header");
            return;
        }
        // Each ADU keeps its connection id and transaction number, so the reply can be routed back
        // and tagged with them.
        queue.push_back(Request{connection.id, adu.transaction, mbap::ToRtu(adu)});
    }
}

// Starts a queued request only when none is on the line, the line is quiet and the previous
// exchange has released it.
void TcpHost::Impl::startNextRequest(Clock::time_point now)
{
    if (current || queue.empty() || now < lineFreeAt || !frame.empty())
        return;
    current = std::move(queue.front());
    queue.pop_front();
    putOnLine(current->rtu, now);
}

// With no `to`, the bytes go to every connection.
void TcpHost::Impl::send(const Outgoing& out)
{
    for (const Connection& connection : connections) {
        if (out.to && *out.to != connection.id)
            continue;
        // A peer that does not read loses what does not fit, as on a line with no listener.
        (void)::send(connection.fd, out.bytes.data(), out.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

// Called by serve once the line has been silent long enough after the last byte; takes the heard
// frame and the current request off the line.
void TcpHost::Impl::complete(Clock::time_point now)
{
    const ByteFrame heardFrame = std::move(frame);
    frame.clear();
    const std::string hex = GetHEXString(heardFrame);
    std::optional<Request> request = std::move(current);
    current.reset();
    // Without a reply the gateway gives up after its response time-out.
    lineFreeAt = wireEnd + std::chrono::milliseconds(kResponseTimeoutMs);
    // In raw mode a frame that arrives while replies are still pending is dropped instead of being
    // answered.
    if (!modbus() && !outgoing.empty()) {
        say("ignored  " + hex + " (still answering the previous request)");
        return;
    }
    // The module's clock counts milliseconds since the host was created.
    const auto nowMs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - startTime).count());
    ReplyPlan plan;
    Answer answer;
    std::int32_t listening = 0;
    bool heard = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        listening = module.listeningBaud();
        // A module listening at another rate hears nothing intelligible, so the frame is ignored.
        heard = listening == lineRate;
        if (heard) {
            answer = module.handle(heardFrame, nowMs);
            // The hook runs under the lock after the module has answered but before the reply is
            // planned, so any change it makes to the config or faults shapes this reply's delay
            // and pieces.
            if (answer.replied && beforeReply)
                beforeReply(module);
            plan = PlanReply(answer, module.config(), module.faults());
        }
    }
    const std::string line = " (line at " + std::to_string(lineRate) + " 8N1";
    if (!heard) {
        say("ignored  " + hex + line + ", the module listens at " + std::to_string(listening) + " 8N1)");
        return;
    }
    say("request  " + hex + line + (request ? ", transaction " + std::to_string(request->transaction) : "") + ")");
    // Nothing goes out; lineFreeAt stays at the time-out set above.
    if (plan.pieces.empty()) {
        say(answer.reply.empty() ? "no reply (another station, or a damaged frame)" : "no reply (the module is silent)");
        return;
    }
    answered.fetch_add(1);

    // The reply's pieces on the gateway's serial side (ReplySchedule.h).
    const Micros silence = Silence(lineRate);
    std::vector<Clock::time_point> ends;
    // End time of each reply piece on the wire, one per piece in plan order; the reply starts no
    // earlier than the request's end.
    for (const PieceTime<Clock::time_point>& piece : ScheduleReply(plan, wireEnd, now, lineRate, true))
        ends.push_back(piece.end);
    // Raw mode has no request record: each piece goes to every connection at its own end time.
    if (!request) {
        // A raw port passes each piece on once it has come through.
        for (std::size_t i = 0; i < plan.pieces.size(); ++i)
            outgoing.push_back(Outgoing{ends[i], plan.pieces[i], std::nullopt});
        return;
    }
    // The gateway takes as the reply what comes before the first silence of 3.5 characters.
    ByteFrame reply = plan.pieces.front();
    std::size_t last = 0;
    // The gap is the same between every pair of pieces, so either all pieces join into one reply
    // (gap shorter than the silence) or only the first piece counts.
    while (last + 1 < plan.pieces.size() && std::chrono::milliseconds(plan.gapMs) < silence) {
        ++last;
        reply.insert(reply.end(), plan.pieces[last].begin(), plan.pieces[last].end());
    }
    const std::optional<mbap::Adu> adu = mbap::FromRtu(reply, request->transaction);
    // Bad CRC or stray bytes: the client gets nothing, and the line stays busy until the last
    // piece has passed or the time-out runs out, whichever is later.
    if (!adu) {
        say("dropped  " + GetHEXString(reply) + " (no Modbus RTU frame with a good CRC)");
        lineFreeAt = std::max(lineFreeAt, ends.back());
        return;
    }
    // The gateway knows the reply has ended only after the silence that follows it.
    const Clock::time_point due = ends[last] + silence;
    outgoing.push_back(Outgoing{due, mbap::Encode(*adu), request->connection});
    lineFreeAt = std::max(due, ends.back());
}

// Each pass first handles anything already due and restarts with a fresh clock; otherwise it polls
// until the nearest deadline or until a descriptor is ready.
void TcpHost::Impl::serve()
{
    std::vector<pollfd> fds;
    while (true) {
        Clock::time_point now = Clock::now();
        // The end of a frame is a silence after its last byte.
        if (!frame.empty() && now >= wireEnd + Silence(lineRate)) {
            complete(now);
            continue;
        }
        // Replies go out in queue order, one per pass.
        if (!outgoing.empty() && now >= outgoing.front().due) {
            say("reply    " + GetHEXString(outgoing.front().bytes));
            send(outgoing.front());
            outgoing.pop_front();
            continue;
        }
        // The queue is used only in Modbus TCP mode; raw bytes go straight onto the line.
        if (modbus())
            startNextRequest(now);

        // -1 blocks until a descriptor is ready when nothing is scheduled; otherwise the shortest
        // wait over all pending deadlines wins.
        int timeout = -1;
        auto until = [&](Clock::time_point when) {
            const int ms = PollTimeout(now, when);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (!frame.empty())
            until(wireEnd + Silence(lineRate));
        if (!outgoing.empty())
            until(outgoing.front().due);
        if (modbus() && !current && !queue.empty())
            until(lineFreeAt);

        fds.clear();
        fds.push_back({wakeRead, POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        for (const Connection& connection : connections)
            fds.push_back({connection.fd, POLLIN, 0});
        // Slot 0 is the wake pipe, slot 1 the listening socket, and from slot 2 on the connections
        // in their vector order.
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Any other poll failure ends the serving thread without closing anything; the
            // destructor then closes the descriptors.
            return;
        }
        if (fds[0].revents != 0) {
            std::uint8_t command = 0;
            bool stopAsked = false;
            bool dropAsked = false;
            // The pipe is drained, so several requests collapse into one pass; a stop takes
            // precedence over a drop.
            while (::read(wakeRead, &command, 1) == 1) {
                stopAsked = stopAsked || command == kWakeStop;
                dropAsked = dropAsked || command == kWakeDrop;
            }
            if (stopAsked) {
                closeAll("the gateway stops");
                return;
            }
            // Setting dropsDone to dropsAsked releases every caller that asked up to now.
            // Connection events are left for the next poll.
            if (dropAsked) {
                closeAll("the gateway drops its connections");
                std::lock_guard<std::mutex> lock(dropMutex);
                dropsDone = dropsAsked;
                dropDone.notify_all();
            }
            continue;
        }
        // Connections are served before new ones are taken, last first so that closing one
        // leaves the indices still to do unchanged.
        for (std::size_t i = fds.size(); i-- > 2;) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                receive(i - 2);
            else if (fds[i].revents & POLLNVAL)
                close(i - 2, "invalid descriptor");
        }
        if (fds[1].revents & POLLIN)
            accept();
    }
}

// Safe to call when the thread never started or has already been joined.
void TcpHost::Impl::stop()
{
    if (!thread.joinable())
        return;
    while (::write(wakeWrite, &kWakeStop, 1) < 0 && errno == EINTR) {
    }
    thread.join();
}

TcpHost::TcpHost() = default;

// Stop first, so the serving thread no longer touches the descriptors being closed here.
TcpHost::~TcpHost()
{
    if (!m_impl)
        return;
    m_impl->stop();
    for (auto& connection : m_impl->connections)
        CloseFd(connection.fd);
    CloseFd(m_impl->listenFd);
    CloseFd(m_impl->wakeRead);
    CloseFd(m_impl->wakeWrite);
}

// On any failure the partly built host is destroyed by the lambda's early return, its destructor
// closes what was opened so far, and the caller gets null with the reason in `error` if given.
std::unique_ptr<TcpHost> TcpHost::start(ModuleConfig config, TcpHostOptions options, std::string* error)
{
    auto fail = [error](const std::string& what) -> std::unique_ptr<TcpHost> {
        if (error)
            *error = what;
        return nullptr;
    };

    std::unique_ptr<TcpHost> host(new TcpHost());
    host->m_impl = std::make_unique<Impl>(std::move(config), std::move(options));
    Impl& impl = *host->m_impl;
    // A line rate of 0 or less in the options means the rate the module listens at when it starts.
    impl.lineRate = impl.options.lineRate > 0 ? impl.options.lineRate : impl.module.listeningBaud();

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // A numeric address only: binding never waits for a name service.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(impl.options.port);
    if (const int rc = ::getaddrinfo(impl.options.bindAddress.c_str(), service.c_str(), &hints, &found); rc != 0)
        return fail("\"" + impl.options.bindAddress + "\" is not a numeric IPv4 or IPv6 address: " + ::gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, ::freeaddrinfo);

    // Only the first address that getaddrinfo returns is tried.
    impl.listenFd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (impl.listenFd < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    // A restarted simulator takes its port again at once, though the last run's connections linger.
    ::setsockopt(impl.listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(impl.listenFd, found->ai_addr, found->ai_addrlen) != 0)
        return fail("bind " + impl.options.bindAddress + " port " + service + ": " + std::strerror(errno));
    if (::listen(impl.listenFd, kListenBacklog) != 0)
        return fail(std::string("listen: ") + std::strerror(errno));
    SetNonBlocking(impl.listenFd);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // Reads back the bound port, so binding to port 0 reports the port the system chose.
    if (::getsockname(impl.listenFd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return fail(std::string("getsockname: ") + std::strerror(errno));
    impl.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    int wake[2];
    if (::pipe(wake) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    impl.wakeRead = wake[0];
    impl.wakeWrite = wake[1];
    SetNonBlocking(impl.wakeRead);
    SetNonBlocking(impl.wakeWrite);

    // The lambda captures the heap-held Impl, which stays put while the TcpHost pointer is moved.
    impl.thread = std::thread([&impl] { impl.serve(); });
    return host;
}

std::uint16_t TcpHost::port() const { return m_impl->port; }

std::int32_t TcpHost::lineRate() const { return m_impl->lineRate; }

std::string TcpHost::address() const
{
    const std::string& host = m_impl->options.bindAddress;
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(m_impl->modbus() ? "modbus-tcp" : "tcp") + "://" + shown + ":" + std::to_string(m_impl->port);
}

// `fn` runs with the lock held, so the serving thread's handling of a request waits for it; `fn`
// must not call this host's methods that take the same lock.
void TcpHost::withModule(const std::function<void(SimModule&)>& fn)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    fn(m_impl->module);
}

// Blocks until the serving thread has closed every connection in a drop pass that began after this
// call's ticket was taken.
void TcpHost::dropConnections()
{
    std::unique_lock<std::mutex> lock(m_impl->dropMutex);
    const std::uint64_t ticket = ++m_impl->dropsAsked;
    while (::write(m_impl->wakeWrite, &kWakeDrop, 1) < 0 && errno == EINTR) {
    }
    // The wait releases dropMutex, so the serving thread can record the drop and notify.
    m_impl->dropDone.wait(lock, [&] { return m_impl->dropsDone >= ticket; });
}

std::size_t TcpHost::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connectionCount;
}

// Counts requests that led to at least one reply piece, whether or not the client received it.
std::uint64_t TcpHost::requestsAnswered() const { return m_impl->answered.load(); }

void TcpHost::setTrafficLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->log = std::move(log);
}

// The hook is called on the serving thread with the lock held, so it must not call withModule or
// other methods that take that lock.
void TcpHost::setBeforeReply(std::function<void(SimModule&)> prepare)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->beforeReply = std::move(prepare);
}

}  // namespace vx::sim
