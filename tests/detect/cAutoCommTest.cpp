// The search engine in virtual time, over the simulated line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "detect/cAutoComm.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using test::ScriptedPump;
using test::VirtualScheduler;

// What a window does around a search: it owns the port object and the settle timer, stands aside
// on the timer's ticks, and writes down every event.
struct Rig {
    Rig()
    {
        poll = clock.createTimer();
        Timer1 = clock.createTimer();
        comm = std::make_unique<cComm>(line, clock);
        comm->InitObject(*poll);
        windowTick = Timer1->Tick.subscribe([this] { Timer1->setEnabled(false); });
    }

    void start()
    {
        engine = cAutoComm::create(pump);
        subs.push_back(engine->StartDetect.subscribe([this](std::int32_t p, std::int32_t r) {
            log.push_back("start " + std::to_string(p) + " " + std::to_string(r));
            startedAt.push_back(clock.elapsed());
        }));
        subs.push_back(engine->EndDetect.subscribe([this](std::int32_t p, std::int32_t r, bool ok) {
            log.push_back("end " + std::to_string(p) + " " + std::to_string(r) + (ok ? " ok" : " timeout"));
            endedAt.push_back(clock.elapsed());
        }));
        subs.push_back(engine->RecvData.subscribe([this](ByteFrame& data, bool& isContinue) {
            log.push_back("recv " + GetHEXString(data));
            found.push_back({engine->ComPort(), engine->Baudrate()});
            isContinue = continueSearch;
        }));
        subs.push_back(engine->AllOK.subscribe([this] {
            log.push_back("allok");
            done = true;
        }));
        engine->InitComm(*comm, *Timer1, *BuildFrame("00 03 00 00 00 05"));
        engine->StartAutoDetect();
    }

    bool runToEnd(std::uint32_t limitMs = 200000)
    {
        return clock.advanceUntil([this] { return done; }, limitMs);
    }

    VirtualScheduler clock;
    SimLine line{clock};
    ScriptedPump pump;
    std::unique_ptr<Timer> poll;
    std::unique_ptr<Timer> Timer1;
    std::unique_ptr<cComm> comm;
    Subscription windowTick;
    std::shared_ptr<cAutoComm> engine;
    std::vector<Subscription> subs;
    std::vector<std::string> log;
    std::vector<std::uint64_t> startedAt, endedAt;
    std::vector<std::pair<std::int32_t, std::int32_t>> found;
    bool continueSearch = false;
    bool done = false;
};

TEST(cAutoComm, RatesComeFromTheirTextAndTheFirstStepComes300msAfterTheStart)
{
    Rig rig;
    rig.line.addSilentPort(1);
    rig.start();
    EXPECT_EQ(rig.engine->arrBaudrate(),
              (std::vector<std::int32_t>{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200}));
    EXPECT_EQ(rig.engine->ComPort(), 0);
    EXPECT_EQ(rig.engine->Baudrate(), 0);
    EXPECT_EQ(rig.Timer1->interval(), 300);
    rig.clock.advance(299);
    EXPECT_TRUE(rig.log.empty());
    rig.clock.advance(1);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"start 1 300"}));
    EXPECT_EQ(rig.engine->Baudrate(), 300);
    EXPECT_EQ(rig.line.written(1).size(), 1u);
    EXPECT_EQ(GetHEXString(rig.line.written(1)[0]), "00 03 00 00 00 05 84 18");
}

TEST(cAutoComm, PortThatDoesNotOpenGivesOneStepThenTheNextPort10msLater)
{
    Rig rig;
    rig.line.addSilentPort(2);
    rig.start();
    rig.clock.advance(300);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"start 1 300", "end 1 300 timeout"}));
    rig.clock.advance(10);
    EXPECT_EQ(rig.log.back(), "start 2 300");
}

TEST(cAutoComm, SilentPortGetsEightRatesThenFailsAt56000)
{
    Rig rig;
    rig.line.addSilentPort(1);
    rig.start();
    rig.clock.advanceUntil([&] { return rig.log.size() >= 19; }, 20000);
    const std::vector<std::string> expected = {
        "start 1 300",   "end 1 300 timeout",   "start 1 600",   "end 1 600 timeout",   "start 1 1200",
        "end 1 1200 timeout", "start 1 2400", "end 1 2400 timeout", "start 1 4800", "end 1 4800 timeout",
        "start 1 9600",  "end 1 9600 timeout",  "start 1 19200", "end 1 19200 timeout", "start 1 38400",
        "end 1 38400 timeout", "start 1 56000", "end 1 56000 timeout", "start 2 300"};
    ASSERT_GE(rig.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(rig.log.begin(), rig.log.begin() + 19), expected);
    // A silent line ends its step once the whole answer would have been on the line and polled.
    // Each step follows the last by 10 ms.
    const std::vector<std::uint64_t> waits = {1004, 563, 342, 232, 177, 149, 135, 129};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(rig.endedAt[i] - rig.startedAt[i], waits[i]) << rig.log[2 * i];
        EXPECT_EQ(rig.startedAt[i + 1] - rig.endedAt[i], 10u);
    }
}

TEST(cAutoComm, ReplyWaitAsDesignedAndWithTheReport)
{
    // 8-byte probe, 15-byte answer, 100 ms quiet time: the search's own wait, or the answer's last
    // byte (probe, silence, 50 ms, answer) + 100 + 2 × 50 + 20 ms: at 9600 9 + 4 + 50 + 16 + 220.
    const std::pair<std::int32_t, int> cases[] = {{300, 1200}, {600, 713}, {1200, 492}, {2400, 382},
                                                  {4800, 327}, {9600, 299}, {19200, 285}, {38400, 279}};
    for (const auto& [rate, wait] : cases)
        EXPECT_EQ(cAutoComm::replyWaitMs(8, 15, rate, 100), wait) << rate;
    EXPECT_EQ(cAutoComm::replyWaitMs(8, 15, 0, 100), 100);
}

TEST(cAutoComm, SilenceWaitCoversTheWholeAnswerAndOnePollButNeverTheReport)
{
    // 8-byte probe, the end-of-frame silence, 50 ms answer time, 15-byte answer, + 50 + 20 ms:
    // at 300 bit/s 267 + 117 + 50 + 500 + 70 = 1004.
    const std::pair<std::int32_t, int> cases[] = {{300, 1004}, {600, 563},  {1200, 342},  {2400, 232},
                                                  {4800, 177}, {9600, 149}, {19200, 135}, {38400, 129}};
    for (const auto& [rate, wait] : cases) {
        EXPECT_EQ(cAutoComm::silenceWaitMs(8, 15, rate), wait) << rate;
        EXPECT_LT(wait, cAutoComm::replyWaitMs(8, 15, rate, 100)) << rate;
    }
}

// Bytes that come just before the silence wait runs out make the step wait for the whole answer
// and its report: a module that starts its answer late is still found, at the step that asked it.
TEST(cAutoComm, BytesBeforeTheSilenceWaitKeepTheLongWait)
{
    for (const std::int32_t rate : {300, 2400, 9600, 38400}) {
        SCOPED_TRACE(rate);
        Rig rig;
        ModuleConfig config;
        config.moduleBaudCode = *RunnableModuleBaudCode(rate);
        // The answer's first byte has arrived 60 ms before the silence wait ends (a poll reads it
        // 10 ms before): the probe's 8 bytes, the delay, one byte.
        const int byteMs = 10000 / rate;
        config.answerDelayMs = cAutoComm::silenceWaitMs(8, 15, rate) - 60 - 8 * byteMs - byteMs;
        rig.line.attachModule(1, config);
        rig.start();
        ASSERT_TRUE(rig.runToEnd());
        ASSERT_EQ(rig.found.size(), 1u);
        EXPECT_EQ(rig.found[0], std::make_pair(1, rate));
        EXPECT_TRUE(rig.engine->lastReplyFound());
        EXPECT_EQ(rig.log[rig.log.size() - 2], "end 1 " + std::to_string(rate) + " ok");
    }
}

TEST(cAutoComm, NothingAnsweringEndsAfterPort16WithTheTimerStoppedAt10ms)
{
    Rig rig;
    rig.line.addSilentPort(3);
    rig.line.addBusyPort(9);
    rig.start();
    ASSERT_TRUE(rig.runToEnd());
    EXPECT_EQ(rig.log.back(), "allok");
    EXPECT_EQ(rig.log[rig.log.size() - 2], "end 16 300 timeout");
    EXPECT_TRUE(rig.found.empty());
    EXPECT_FALSE(rig.Timer1->enabled());
    EXPECT_EQ(rig.Timer1->interval(), 10);
    EXPECT_FALSE(rig.comm->PortOpen());
    EXPECT_EQ(rig.engine->ComPort(), 17);
    EXPECT_EQ(rig.engine->Baudrate(), 0);
    EXPECT_FALSE(rig.engine->running());
}

TEST(cAutoComm, ReplyIsReportedAndTheSearchEndsWithThePortClosed)
{
    Rig rig;
    ModuleConfig config;
    config.moduleBaudCode = *RunnableModuleBaudCode(9600);
    rig.line.attachModule(1, config);
    rig.start();
    ASSERT_TRUE(rig.runToEnd());
    ASSERT_EQ(rig.found.size(), 1u);
    EXPECT_EQ(rig.found[0], std::make_pair(1, 9600));
    const std::size_t n = rig.log.size();
    ASSERT_GE(n, 3u);
    EXPECT_EQ(rig.log[n - 3].rfind("recv 00 03 0A 00 24 00 01", 0), 0u) << rig.log[n - 3];
    EXPECT_EQ(rig.log[n - 2], "end 1 9600 ok");
    EXPECT_EQ(rig.log[n - 1], "allok");
    EXPECT_FALSE(rig.comm->PortOpen());
    EXPECT_FALSE(rig.Timer1->enabled());
    EXPECT_EQ(rig.Timer1->interval(), 300);
    EXPECT_EQ(rig.engine->DetectState(), cAutoComm::Settling);
}

TEST(cAutoComm, ContinuingGoesOnWithTheNextRateOfThePort)
{
    Rig rig;
    ModuleConfig config;
    config.moduleBaudCode = *RunnableModuleBaudCode(1200);
    rig.line.attachModule(1, config);
    rig.continueSearch = true;
    rig.start();
    rig.clock.advanceUntil([&] { return !rig.found.empty(); }, 20000);
    ASSERT_EQ(rig.found.size(), 1u);
    rig.clock.advance(10);
    EXPECT_EQ(rig.log.back(), "start 1 2400");
    EXPECT_EQ(rig.log[rig.log.size() - 2], "end 1 1200 ok");
}

// Only the probe's answer with its five registers is a find; every other burst is handed to the
// owner (who may go on) and its step ends without success.
TEST(cAutoComm, OnlyTheProbesAnswerIsAFind)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> noise;
        bool badCrc;
        Outcome::Kind kind;
    };
    const Case cases[] = {
        {"bad CRC", {}, true, Outcome::Kind::BadCrc},
        {"noise, then the answer", {0xFF, 0x00, 0x03, 0x0A, 0x55}, false, Outcome::Kind::Values},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        sim::SimModule& module = rig.line.attachModule(2, ModuleConfig{});
        module.faults().badCrc = c.badCrc;
        module.faults().noiseBefore = c.noise;
        module.config().moduleBaudCode = *RunnableModuleBaudCode(300);
        rig.start();
        ASSERT_TRUE(rig.runToEnd());
        ASSERT_EQ(rig.found.size(), 1u);
        EXPECT_EQ(rig.found[0], std::make_pair(2, 300));
        EXPECT_EQ(rig.engine->lastReply().kind, c.kind);
        const bool find = c.kind == Outcome::Kind::Values;
        EXPECT_EQ(rig.engine->lastReplyFound(), find);
        EXPECT_EQ(rig.log[rig.log.size() - 2], std::string("end 2 300 ") + (find ? "ok" : "timeout"));
    }
}

// The owner lets go of the engine, and destroys the port object and timer it lent, while a step
// yields to the window's events: the step must stop without touching any of them.
TEST(cAutoComm, OwnerGoingAwayDuringAYieldIsHarmless)
{
    for (int yield : {1, 2}) {
        auto rig = std::make_unique<Rig>();
        rig->line.addSilentPort(1);
        rig->start();
        std::weak_ptr<cAutoComm> engine = rig->engine;
        int yields = 0;
        rig->pump.onDoEvents = [&] {
            if (++yields != yield)
                return;
            rig->subs.clear();
            rig->engine->release();
            rig->engine.reset();
            rig->comm.reset();
            rig->Timer1.reset();
            rig->poll.reset();
        };
        rig->clock.advance(300);
        EXPECT_TRUE(engine.expired()) << yield;
        rig->clock.advance(5000);
    }
}

TEST(cAutoComm, ReleasingTheEngineEndsTheSearch)
{
    Rig rig;
    rig.line.addSilentPort(1);
    rig.start();
    rig.clock.advance(300);
    const auto steps = rig.log.size();
    rig.engine->release();
    rig.clock.advance(10000);
    EXPECT_EQ(rig.log.size(), steps);
    EXPECT_FALSE(rig.engine->running());
}

}  // namespace
}  // namespace vx
