// The window's profile of the transaction engine (WindowTiming, WindowRequest) read straight off
// the line, against the window's cycle (WindowEngine: the engine reading what its port object's
// poll gathered, and judging each burst itself), in virtual time: the same module,
// the same request at the same moment, and the outcome at the same millisecond with the same
// bytes, at each rate, against a module keeping line time, one answering at once, one whose answer
// time varies, a silent one, one answering too late, an echoing adapter and a reply in pieces.

#include <gtest/gtest.h>

#include <optional>

#include "core/SharedLine.h"
#include "core/TransactionEngine.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "port/LineTiming.h"
#include "sim/SimLine.h"
#include "support/WindowEngineHarness.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using sim::SimModule;
using test::VirtualScheduler;
using test::WindowEngineHarness;

constexpr int kPort = 1;

struct ProfileCase {
    const char* what;
    std::int32_t rate;
    int moduleBaudCode;
    bool prompt;
    bool echo;
    bool silent;
    int jitterMs;
    int replyDelayMs;
    int pieces;
    int gapMs;
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.what << " at " << c.rate; }

// One side: its own scheduler, line and module, so that the two never meet.
struct Side {
    explicit Side(const ProfileCase& c)
    {
        ModuleConfig config;
        config.realistic = false;
        config.moduleBaudCode = c.moduleBaudCode;
        config.answerJitterMs = c.jitterMs;
        SimModule& module = line.attachModule(kPort, config);
        module.faults().silent = c.silent;
        module.faults().replyDelayMs = c.replyDelayMs;
        module.faults().splitPieces = c.pieces;
        module.faults().splitGapMs = c.gapMs;
        line.setPrompt(kPort, c.prompt);
        line.setEcho(kPort, c.echo);
    }
    VirtualScheduler clock;
    SimLine line{clock, &clock};
};

// What the window's log shows of a request: when its outcome came (ms after the click), and the
// bytes of its "接收:" entries (none for 无应答).
struct Seen {
    std::uint64_t atMs = 0;
    bool noReply = false;
    ByteFrame bytes;
};

class WindowProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(WindowProfile, EngineEndsTheWindowsRequestWhenTheWindowDoes)
{
    const ProfileCase& c = GetParam();
    const ByteFrame requests[] = {ReadRequest(0, Reg::kTemperature1, 8), ReadRequest(0, Reg::kModuleTemperature, 1),
                                  WriteSingleRequest(0, Reg::kOffset1, 5)};
    // Clicks at different places between the port object's polls.
    const int clickAfterMs[] = {0, 17, 50, 1033};

    Side window(c);
    SharedLine shared(window.line, window.clock);
    WindowEngineHarness h(shared, window.clock);
    ASSERT_TRUE(h.open(kPort, c.rate));

    Side engineSide(c);
    TransactionEngine engine(engineSide.line, engineSide.clock, engineSide.clock, WindowTiming());
    ASSERT_TRUE(engine.open(kPort, c.rate).opened());

    for (const ByteFrame& request : requests) {
        for (int after : clickAfterMs) {
            window.clock.advance(static_cast<std::uint64_t>(after));
            engineSide.clock.advance(static_cast<std::uint64_t>(after));
            ASSERT_EQ(window.clock.elapsed(), engineSide.clock.elapsed());

            const std::size_t logged = h.log.size();
            const std::uint64_t start = window.clock.elapsed();
            h.send(request);
            std::optional<Seen> seen;
            const auto outcomeLogged = [&] {
                const std::string since = h.log.substr(logged);
                const bool noReply = since.find("无应答") != std::string::npos;
                if (!noReply && since.find("接收") == std::string::npos)
                    return false;
                if (!seen) {
                    seen = Seen{window.clock.elapsed() - start, noReply, {}};
                    const std::vector<ByteFrame> frames = h.received();
                    if (!noReply && !frames.empty())
                        seen->bytes = frames.back();
                }
                return true;
            };
            ASSERT_TRUE(window.clock.advanceUntil(outcomeLogged, 20000)) << GetHEXString(request);

            std::optional<Transaction> t;
            std::uint64_t endMs = 0;
            const std::uint64_t engineStart = engineSide.clock.elapsed();
            engine.submitRaw(WindowRequest(request, c.rate), [&](const Transaction& done) {
                t = done;
                endMs = engineSide.clock.elapsed() - engineStart;
            });
            ASSERT_TRUE(engineSide.clock.advanceUntil([&] { return t.has_value(); }, 20000));
            const std::string where = GetHEXString(request) + " clicked " + std::to_string(after) + " ms on";
            EXPECT_EQ(endMs, seen->atMs) << where;
            EXPECT_EQ(t->outcome.kind == Outcome::Kind::NoReply, seen->noReply) << where;
            if (!seen->noReply) {
                // What "接收:" shows: the bytes after the adapter's echo.
                ByteFrame shown = t->received;
                if (t->outcome.echoed)
                    shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(request.size()));
                EXPECT_EQ(GetHEXString(shown), GetHEXString(seen->bytes)) << where;
            }
            // Both sides let the line go quiet before the next click: whatever came late is gone.
            window.clock.advance(3000);
            engineSide.clock.advance(3000);
        }
    }
}

// At 300 bit/s a read of eight takes 267 ms out and 700 back; the window's wait for it is 1734 ms.
// The late module answers past every wait (1 s at 9600 for a read of one, 1734 for a read of eight
// at 300); its pieces come 120 ms apart, more than the window's quiet: two bursts.
INSTANTIATE_TEST_SUITE_P(
    Peers, WindowProfile,
    ::testing::Values(ProfileCase{"line time", 9600, 5, false, false, false, 0, 0, 1, 0},
                      ProfileCase{"line time", 300, 0, false, false, false, 0, 0, 1, 0},
                      ProfileCase{"line time", 38400, 7, false, false, false, 0, 0, 1, 0},
                      ProfileCase{"at once", 9600, 5, true, false, false, 0, 0, 1, 0},
                      ProfileCase{"at once", 300, 0, true, false, false, 0, 0, 1, 0},
                      ProfileCase{"varying", 9600, 5, false, false, false, 400, 0, 1, 0},
                      ProfileCase{"varying", 1200, 2, false, false, false, 700, 0, 1, 0},
                      ProfileCase{"silent", 9600, 5, false, false, true, 0, 0, 1, 0},
                      ProfileCase{"silent", 300, 0, false, false, true, 0, 0, 1, 0},
                      ProfileCase{"too late", 9600, 5, false, false, false, 0, 1900, 1, 0},
                      ProfileCase{"echo, answer 200 ms on", 9600, 5, false, true, false, 0, 200, 1, 0},
                      ProfileCase{"echo, silent module", 9600, 5, false, true, true, 0, 0, 1, 0},
                      ProfileCase{"pieces 60 ms apart", 9600, 5, false, false, false, 0, 0, 3, 60},
                      ProfileCase{"pieces 120 ms apart", 9600, 5, false, false, false, 0, 0, 2, 120}));

}  // namespace
}  // namespace vx
