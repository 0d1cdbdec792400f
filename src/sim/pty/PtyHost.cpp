#include "sim/pty/PtyHost.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sim/LineTiming.h"
#include "sim/ReplySchedule.h"
#include "sim/pty/PtyLineSettings.h"

namespace vx::sim {

namespace {

using Clock = LineClock;

// Timing for a terminal that reports no speed (B0): the module does not hear it anyway.
constexpr std::int32_t kFallbackRate = 9600;

// How long ppoll() may wait until `deadline`: to the microsecond, so that the module answers when
// the wire would let it and not up to a millisecond later.
timespec WaitUntil(Clock::time_point now, Clock::time_point deadline)
{
    const std::int64_t us =
        deadline <= now ? 0 : std::min<std::int64_t>(std::chrono::duration_cast<Micros>(deadline - now).count(), 3600LL * 1000000);
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(us / 1000000);
    wait.tv_nsec = static_cast<long>(us % 1000000 * 1000);
    return wait;
}

void SetFlags(int fd, int flags)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | flags);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string Framing(const PtyLineSettings& s)
{
    std::string text = std::to_string(s.baud) + " ";
    text += s.eightBits ? "8" : "<8";
    text += s.parity ? "P" : "N";
    text += s.twoStopBits ? "2" : "1";
    return text;
}

// The length a request announces by its function (03 and 06: 8 bytes; 16: 9 and its byte count);
// none while it cannot be told yet, or for another function.
std::optional<std::size_t> AnnouncedLength(const ByteFrame& frame)
{
    if (frame.size() < 2)
        return std::nullopt;
    if (frame[1] == 0x03 || frame[1] == 0x06)
        return 8;
    if (frame[1] == 0x10 && frame.size() >= 7)
        return 9 + static_cast<std::size_t>(frame[6]);
    return std::nullopt;
}

}  // namespace

struct PtyHost::Impl {
    int masterFd = -1;
    int slaveFd = -1;  // held open, never read: the master never sees a hang-up
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string slavePath;

    std::mutex mutex;  // guards the module and the two hooks
    SimModule module;
    std::vector<SimModule> others;  // more modules on the bus, at stations of their own
    std::function<void(const std::string&)> log;
    std::function<void(SimModule&)> beforeReply;
    std::atomic<bool> echo{false};
    std::atomic<bool> prompt{false};

    std::atomic<std::uint64_t> answered{0};
    std::thread thread;
    Clock::time_point startTime = Clock::now();

    explicit Impl(ModuleConfig config) : module(std::move(config)) {}

    void serve();
    void stop();
    void complete(const ByteFrame& frame, Clock::time_point wireEnd, std::deque<std::pair<Clock::time_point, ByteFrame>>& pending);
    void writeAll(const ByteFrame& bytes);
    void say(const std::string& line);
};

void PtyHost::Impl::say(const std::string& line)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sink = log;
    }
    // Outside the lock: a slow log never holds up withModule.
    if (sink)
        sink(line);
}

void PtyHost::Impl::writeAll(const ByteFrame& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(masterFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The terminal's input queue is full (nobody reads the slave) or the line is gone:
        // what does not fit is lost, as on a wire with no listener.
        return;
    }
}

void PtyHost::Impl::complete(const ByteFrame& frame, Clock::time_point wireEnd,
                             std::deque<std::pair<Clock::time_point, ByteFrame>>& pending)
{
    const auto settings = readPtyLineSettings(masterFd);
    const std::string hex = GetHEXString(frame);
    if (!settings) {
        say("ignored  " + hex + " (the terminal reports no settings)");
        return;
    }
    if (!pending.empty()) {
        say("ignored  " + hex + " (still answering the previous request)");
        return;
    }
    const Clock::time_point now = Clock::now();
    const auto nowMs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - startTime).count());
    ReplyPlan plan;
    Answer answer;
    bool heard = false;
    std::int32_t listening = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        listening = module.listeningBaud();
        heard = prompt.load() || (settings->baud == listening && settings->eightBits && !settings->parity);
        if (heard) {
            answer = module.handle(frame, nowMs);
            SimModule* answering = &module;
            // handle() leaves the reply empty for another station: then it may be one of the others'.
            for (std::size_t i = 0; i < others.size() && !answer.replied && answer.reply.empty(); ++i) {
                answering = &others[i];
                answer = answering->handle(frame, nowMs);
            }
            if (answer.replied && beforeReply)
                beforeReply(*answering);
            plan = PlanReply(answer, answering->config(), answering->faults());
        }
    }
    if (!heard) {
        say("ignored  " + hex + " (line at " + Framing(*settings) + ", the module listens at " + std::to_string(listening) +
            " 8N1)");
        return;
    }
    say("request  " + hex + " (" + Framing(*settings) + ")");
    if (plan.pieces.empty()) {
        // handle() leaves the reply empty for another station or a damaged frame.
        say(answer.reply.empty() ? "no reply (another station, or a damaged frame)" : "no reply (the module is silent)");
        return;
    }
    answered.fetch_add(1);
    // Each piece is handed over when its last byte would have passed on the wire (ReplySchedule.h):
    // 21 bytes at 9600 bit/s take 21.9 ms, which the console waits for on a real line too. A prompt
    // module hands each piece over whole as soon as it starts.
    const auto times = ScheduleReply(plan, wireEnd, now, settings->baud, !prompt.load());
    for (std::size_t i = 0; i < plan.pieces.size(); ++i)
        pending.emplace_back(times[i].end, plan.pieces[i]);
}

void PtyHost::Impl::serve()
{
    ByteFrame frame;
    Clock::time_point wireEnd{};     // when the last byte heard has passed on the wire
    Micros silence = kMinSilence;
    std::deque<std::pair<Clock::time_point, ByteFrame>> pending;  // reply pieces and when they go
    bool masterUsable = true;
    std::uint8_t buffer[4096];

    while (true) {
        Clock::time_point now = Clock::now();
        const bool whole = prompt.load() && AnnouncedLength(frame) && frame.size() >= *AnnouncedLength(frame);
        if (!frame.empty() && (whole || now >= wireEnd + silence)) {
            complete(frame, wireEnd, pending);
            frame.clear();
            continue;
        }
        if (!pending.empty() && now >= pending.front().first) {
            say("reply    " + GetHEXString(pending.front().second));
            writeAll(pending.front().second);
            pending.pop_front();
            continue;
        }

        // Until the request's end is due to be seen, or the next reply piece is due; without either,
        // until something happens.
        std::optional<Clock::time_point> deadline;
        if (!frame.empty())
            deadline = wireEnd + silence;
        if (!pending.empty())
            deadline = deadline ? std::min(*deadline, pending.front().first) : pending.front().first;
        timespec wait{};
        if (deadline)
            wait = WaitUntil(now, *deadline);
        pollfd fds[2] = {{wakeRead, POLLIN, 0}, {masterUsable ? masterFd : -1, POLLIN, 0}};
#if defined(__linux__)
        const int ready = ::ppoll(fds, 2, deadline ? &wait : nullptr, nullptr);
#else
        // poll() counts whole milliseconds: round up, so that it never wakes before the deadline.
        const int ready = ::poll(fds, 2, deadline ? static_cast<int>(wait.tv_sec * 1000 + (wait.tv_nsec + 999999) / 1000000) : -1);
#endif
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
            if (n > 0) {
                const auto settings = readPtyLineSettings(masterFd);
                const std::int32_t rate = settings && settings->baud > 0 ? settings->baud : kFallbackRate;
                // The terminal hands the bytes over at once; on the wire they would take their time.
                now = Clock::now();
                if (prompt.load()) {
                    // A software slave knows a request is whole by its length; for a frame that
                    // announces none, the shortest gap a host can tell.
                    wireEnd = now;
                    silence = kMinSilence;
                } else {
                    wireEnd = std::max(now, wireEnd) + WireTime(static_cast<std::size_t>(n), rate);
                    silence = Silence(rate);
                }
                frame.insert(frame.end(), buffer, buffer + n);
                if (echo.load())
                    writeAll(ByteFrame(buffer, buffer + n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // The terminal has failed (EIO): stop listening to it rather than spin on it.
                masterUsable = false;
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Cannot happen while the host holds the slave open; if it does, do not spin on it.
            masterUsable = false;
        }
    }
}

void PtyHost::Impl::stop()
{
    if (!thread.joinable())
        return;
    const std::uint8_t byte = 1;
    while (::write(wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    thread.join();
}

PtyHost::PtyHost() = default;

PtyHost::~PtyHost()
{
    if (!m_impl)
        return;
    m_impl->stop();
    CloseFd(m_impl->masterFd);
    CloseFd(m_impl->slaveFd);
    CloseFd(m_impl->wakeRead);
    CloseFd(m_impl->wakeWrite);
}

std::unique_ptr<PtyHost> PtyHost::start(ModuleConfig config, std::string* error)
{
    auto fail = [error](const std::string& what) -> std::unique_ptr<PtyHost> {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return nullptr;
    };

    std::unique_ptr<PtyHost> host(new PtyHost());
    host->m_impl = std::make_unique<Impl>(std::move(config));
    Impl& impl = *host->m_impl;

    impl.masterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (impl.masterFd < 0)
        return fail("posix_openpt");
    SetFlags(impl.masterFd, O_NONBLOCK);
    if (::grantpt(impl.masterFd) != 0)
        return fail("grantpt");
    if (::unlockpt(impl.masterFd) != 0)
        return fail("unlockpt");
    char name[256];
#if defined(__linux__)
    if (::ptsname_r(impl.masterFd, name, sizeof name) != 0)
        return fail("ptsname_r");
#else
    const char* shared = ::ptsname(impl.masterFd);
    if (!shared)
        return fail("ptsname");
    std::snprintf(name, sizeof name, "%s", shared);
#endif
    impl.slavePath = name;

    impl.slaveFd = ::open(impl.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (impl.slaveFd < 0)
        return fail("open " + impl.slavePath);
    // Raw before any program opens it: no echo, no line editing, no CR/LF translation, all 8 bits.
    termios t{};
    if (::tcgetattr(impl.slaveFd, &t) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    if (::tcsetattr(impl.slaveFd, TCSANOW, &t) != 0)
        return fail("tcsetattr");

    int wake[2];
    if (::pipe(wake) != 0)
        return fail("pipe");
    impl.wakeRead = wake[0];
    impl.wakeWrite = wake[1];
    SetFlags(impl.wakeRead, O_NONBLOCK);
    SetFlags(impl.wakeWrite, O_NONBLOCK);

    impl.thread = std::thread([&impl] { impl.serve(); });
    return host;
}

const std::string& PtyHost::slavePath() const { return m_impl->slavePath; }

void PtyHost::withModule(const std::function<void(SimModule&)>& fn)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    fn(m_impl->module);
}

void PtyHost::addModule(ModuleConfig config)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->others.emplace_back(std::move(config));
}

void PtyHost::hangUp()
{
    // The thread goes first, so that nobody polls a descriptor while it is closed.
    m_impl->stop();
    CloseFd(m_impl->masterFd);
    CloseFd(m_impl->slaveFd);
}

std::uint64_t PtyHost::requestsAnswered() const { return m_impl->answered.load(); }

void PtyHost::setTrafficLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->log = std::move(log);
}

void PtyHost::setEcho(bool echo) { m_impl->echo.store(echo); }

void PtyHost::setPrompt(bool prompt) { m_impl->prompt.store(prompt); }

void PtyHost::setBeforeReply(std::function<void(SimModule&)> prepare)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->beforeReply = std::move(prepare);
}

}  // namespace vx::sim
