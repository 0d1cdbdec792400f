// The transaction engine against the simulated line, in virtual time: when a reply ends, how long
// an attempt waits, what the module's refusals, an echoing adapter, retries and other stations
// come to.

#include <gtest/gtest.h>

#include <optional>

#include "core/Failure.h"
#include "core/TransactionEngine.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "port/ForwardingPComm.h"
#include "port/LineTiming.h"
#include "sim/SimLine.h"
#include "support/FaultyAdapter.h"
#include "support/Frames.h"
#include "support/RecordingPComm.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using sim::SimModule;
using test::VirtualScheduler;
using test::WithCrc;
using Kind = Outcome::Kind;

constexpr int kEnginePort = 1;

ModuleConfig Steady(int moduleBaudCode = 5, int stationAddress = 1)
{
    ModuleConfig config;
    config.realistic = false;
    config.moduleBaudCode = moduleBaudCode;
    config.stationAddress = stationAddress;
    return config;
}

const ByteFrame kReadTemps = ReadRequest(0, Reg::kTemperature1, 8);
const ByteFrame kReadOne = ReadRequest(0, Reg::kTemperature1, 1);
const ByteFrame kWriteOffset = WriteSingleRequest(0, Reg::kOffset1, 5);
const ByteFrame kWriteTypes = WriteMultipleRequest(0, Reg::kSensorType1, {1, 0, 1, 0, 1, 0, 1, 0});

class EngineTest : public ::testing::Test {
protected:
    void open(std::int32_t baud = 9600, int moduleBaudCode = 5, int station = 1)
    {
        module = &line.attachModule(kEnginePort, Steady(moduleBaudCode, station));
        ASSERT_TRUE(engine.open(kEnginePort, baud).opened());
    }

    // Runs one request to its end; the end time is virtual ms after the submit. The line is let
    // free first (the silence after the last request), so that the time is the request's own.
    Transaction run(const ByteFrame& request)
    {
        clock.advance(engine.lineFreeInMs());
        bool done = false;
        Transaction result;
        const std::uint64_t start = clock.elapsed();
        engine.submit(request, [&](const Transaction& t) {
            done = true;
            result = t;
            endMs = clock.elapsed() - start;
        });
        EXPECT_TRUE(clock.advanceUntil([&] { return done; }, 60000)) << GetHEXString(request);
        return result;
    }

    // The next request to a module that now answers at once: what it ends in.
    Kind OutcomeKindAfterNextPromptRequest()
    {
        module->faults().replyDelayMs = 0;
        return run(kReadTemps).outcome.kind;
    }

    VirtualScheduler clock;
    SimLine line{clock, &clock};
    TransactionEngine engine{line, clock, clock};
    SimModule* module = nullptr;
    std::uint64_t endMs = 0;
};

// ---- the end of a reply ----------------------------------------------------------------------

struct FrameEndCase {
    const char* what;
    ByteFrame request;
    int pieces;
    int gapMs;
    std::vector<std::uint8_t> noise;
    Kind kind;
    // When the reply's last byte has passed: request + 5 ms answer delay + noise and reply + gaps,
    // at 9600 bit/s (1.0417 ms a byte).
    double lastByteMs;
};

void PrintTo(const FrameEndCase& c, std::ostream* os) { *os << c.what; }

class FrameEnd : public EngineTest, public ::testing::WithParamInterface<FrameEndCase> {};

TEST_P(FrameEnd, ReplyEndsWithItsLastByteWhateverThePiecesAndNoiseBefore)
{
    const FrameEndCase& c = GetParam();
    open();
    // A read first: the port is then known not to echo, and a write's copy is its answer at once.
    ASSERT_EQ(run(kReadOne).outcome.kind, Kind::Values);
    module->faults().splitPieces = c.pieces;
    module->faults().splitGapMs = c.gapMs;
    module->faults().noiseBefore = c.noise;
    const Transaction t = run(c.request);
    EXPECT_EQ(t.outcome.kind, c.kind);
    EXPECT_EQ(t.attempts, 1);
    // Ended by the first poll after the last byte, not by a silence or the time-out.
    EXPECT_GE(static_cast<double>(endMs), c.lastByteMs);
    EXPECT_LE(static_cast<double>(endMs), c.lastByteMs + engine.timing().pollIntervalMs + 1);
    if (c.kind == Kind::Values) {
        EXPECT_EQ(t.outcome.registers.size(), ReadCount(c.request));
    }
}

// Read of eight: 8 bytes out (8.33 ms), 5 ms, 21 bytes back (21.88 ms) = 35.2 ms.
INSTANTIATE_TEST_SUITE_P(
    Engine, FrameEnd,
    ::testing::Values(FrameEndCase{"whole", kReadTemps, 1, 0, {}, Kind::Values, 35.21},
                      FrameEndCase{"3 pieces 20 ms apart", kReadTemps, 3, 20, {}, Kind::Values, 75.21},
                      FrameEndCase{"21 pieces 3 ms apart", kReadTemps, 21, 3, {}, Kind::Values, 95.21},
                      FrameEndCase{"noise before", kReadTemps, 1, 0, {0xFF, 0x00, 0x03, 0x10, 0x55}, Kind::Values, 40.42},
                      // Noise that starts like the reply (station 00, function 03, count 10).
                      FrameEndCase{"reply-like noise, 2 pieces", kReadTemps, 2, 15, {0x00, 0x03, 0x10, 0x00}, Kind::Values, 54.38},
                      FrameEndCase{"one register", kReadOne, 2, 10, {0x42}, Kind::Values, 8.33 + 5 + 8 * 1.0417 + 10},
                      FrameEndCase{"write one", kWriteOffset, 2, 10, {}, Kind::Confirmed, 8.33 + 5 + 8.33 + 10},
                      FrameEndCase{"write eight", kWriteTypes, 4, 5, {0x00}, Kind::Confirmed, 26.04 + 5 + 9.375 + 15}));

// ---- time-outs --------------------------------------------------------------------------------

struct TimeoutCase {
    std::int32_t baud;
    int moduleBaudCode;
    ByteFrame request;
    std::uint32_t timeoutMs;
};

class Timeouts : public EngineTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(Timeouts, SilenceEndsEachAttemptAtLineTimePlusAnswerTimePlusMargin)
{
    const TimeoutCase& c = GetParam();
    open(c.baud, c.moduleBaudCode);
    EXPECT_EQ(engine.timeoutMs(c.request), c.timeoutMs);
    module->faults().silent = true;
    engine.timing().retries = 1;
    const Transaction t = run(c.request);
    EXPECT_EQ(t.outcome.kind, Kind::NoReply);
    EXPECT_EQ(t.attempts, 2);
    // The retry waits for the quiet after the first attempt, and the outcome for the quiet after
    // the last: an answer in it would be said as late.
    const std::uint32_t quiet = engine.quietAfterFailureMs();
    EXPECT_GE(t.elapsedMs, 2 * c.timeoutMs + 2 * quiet);
    EXPECT_LE(t.elapsedMs, 2 * c.timeoutMs + 2 * quiet + 2);
    EXPECT_EQ(line.written(kEnginePort).size(), 2u);
    EXPECT_EQ(t.outcome.lateAfterMs, 0u);
    EXPECT_EQ(engine.lineFreeInMs(), 0u);
}

TEST_P(Timeouts, AReplyEndingJustBeforeTheTimeOutIsTakenOneJustAfterIsNot)
{
    const TimeoutCase& c = GetParam();
    open(c.baud, c.moduleBaudCode);
    engine.timing().retries = 0;
    const std::size_t replyBytes = ExpectedReplyLength(c.request);
    // The module answers so late that its last byte passes 3 ms before, then 3 ms after, the end.
    const std::uint32_t lineMs = LineTiming::LineTimeMs(c.request.size() + replyBytes, c.baud);
    const int lateBy = static_cast<int>(c.timeoutMs - lineMs) - module->config().answerDelayMs;
    module->faults().replyDelayMs = lateBy - 3;
    EXPECT_TRUE(run(c.request).outcome.answered());
    // At the time-out the reply is not whole: its rest comes in the quiet, and the request ends as
    // answered late (a single attempt, and the allowance kept as it is), never decoded.
    engine.timing().answerTimeCapMs = 0;
    module->faults().replyDelayMs = lateBy + 3;
    const Transaction late = run(c.request);
    EXPECT_EQ(late.outcome.kind, Kind::Late);
    EXPECT_TRUE(late.outcome.registers.empty());
}

// Request, silence, the 500 ms allowance, reply and 50 ms margin, each rounded up: at 300 bit/s
// 267 + 117 + 500 + 700 + 50 = 1634 for a read of eight, 267 + 117 + 500 + 267 + 50 = 1201 for a
// write of one; at 38400 3 + 2 + 500 + 6 + 50 = 561, and a write of eight 7 + 2 + 500 + 3 + 50 = 562.
INSTANTIATE_TEST_SUITE_P(Engine, Timeouts,
                         ::testing::Values(TimeoutCase{300, 0, kReadTemps, 1634}, TimeoutCase{300, 0, kWriteOffset, 1201},
                                           TimeoutCase{38400, 7, kReadTemps, 561},
                                           TimeoutCase{38400, 7, kWriteTypes, 562}));

TEST_F(EngineTest, LateReplyIsSaidAsLateAndNotTakenForTheNextRequestsAnswer)
{
    open();
    engine.timing().retries = 0;
    std::vector<ByteFrame> dropped;
    std::vector<ByteFrame> late;
    Subscription sub = engine.OnDropped.subscribe([&](const ByteFrame& bytes) { dropped.push_back(bytes); });
    Subscription lateSub = engine.OnLate.subscribe([&](const ByteFrame& bytes) { late.push_back(bytes); });
    // Past the 500 ms allowance: the attempt gives up at 585 ms, the answer starts at 717 ms.
    module->faults().replyDelayMs = 700;
    const Transaction first = run(kReadTemps);
    EXPECT_EQ(first.outcome.kind, Kind::Late);
    // 8 bytes (8.3 ms), the module's 5 ms and 700 ms: the first byte is read 714 ms after the write.
    EXPECT_NEAR(first.outcome.lateAfterMs, 714u, 2u);
    EXPECT_EQ(first.outcome.waitedMs, 585u);
    module->faults().replyDelayMs = 0;
    // The next request is submitted at once, and waits for the quiet.
    clock.advance(10);
    const Transaction t = run(ReadRequest(0, Reg::kOffset1, 8));
    ASSERT_EQ(t.outcome.kind, Kind::Values);
    EXPECT_EQ(t.outcome.registers, std::vector<std::uint16_t>(8, 0));
    EXPECT_TRUE(dropped.empty());
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].size(), 21u);
}

// ---- exceptions -------------------------------------------------------------------------------

struct ExceptionCase {
    ByteFrame request;
    std::uint8_t forced;  // the module's exception switch; 0 lets the module refuse by itself
    std::uint8_t code;
    const char* name;
};

class Exceptions : public EngineTest, public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(Exceptions, RefusalIsNamedAndNotRepeated)
{
    const ExceptionCase& c = GetParam();
    open();
    module->faults().exceptionCode = c.forced;
    const Transaction t = run(c.request);
    EXPECT_EQ(t.outcome.kind, Kind::Exception);
    EXPECT_EQ(t.outcome.exception, c.code);
    EXPECT_STREQ(ExceptionName(t.outcome.exception), c.name);
    EXPECT_EQ(t.attempts, 1);
    // 8 bytes out, 5 ms, 5 bytes back: 18.5 ms; no waiting for the time-out.
    EXPECT_LE(endMs, 22u);
}

INSTANTIATE_TEST_SUITE_P(Engine, Exceptions,
                         ::testing::Values(ExceptionCase{kReadTemps, Exc::kIllegalFunction, 1, "illegal function"},
                                           ExceptionCase{ReadRequest(0, 0x0100, 1), 0, 2, "illegal data address"},
                                           ExceptionCase{WriteSingleRequest(0, Reg::kOffset1, 0x0080), 0, 3,
                                                         "illegal data value"},
                                           ExceptionCase{kWriteOffset, Exc::kDeviceFailure, 4, "device failure"}));

// ---- echo -------------------------------------------------------------------------------------

struct EchoCase {
    const char* what;
    bool echo;
    std::vector<ByteFrame> requests;  // run in turn; the last is checked
    Kind kind;
    bool echoed;
    EchoState learnt;
    std::uint32_t lastEndsByMs;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.what; }

class Echo : public EngineTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(Echo, EchoIsPassedOverAndRememberedForTheOpening)
{
    const EchoCase& c = GetParam();
    open();
    line.setEcho(kEnginePort, c.echo);
    Transaction t;
    for (const ByteFrame& request : c.requests)
        t = run(request);
    EXPECT_EQ(t.outcome.kind, c.kind);
    EXPECT_EQ(t.outcome.echoed, c.echoed);
    EXPECT_EQ(t.attempts, 1);
    EXPECT_EQ(engine.echo(), c.learnt);
    EXPECT_LE(endMs, c.lastEndsByMs);
}

// Write of one: 8.33 + 5 + 8.33 = 21.7 ms. Until the echo is known a bare copy of a write waits for
// the time-out (9 + 4 + 500 + 9 + 50 = 572 ms), in case the module's answer follows it.
INSTANTIATE_TEST_SUITE_P(
    Engine, Echo,
    ::testing::Values(
        EchoCase{"read, no echo", false, {kReadTemps}, Kind::Values, false, EchoState::NoEcho, 38},
        EchoCase{"read, echo", true, {kReadTemps}, Kind::Values, true, EchoState::Echoes, 38},
        EchoCase{"first write, no echo: the copy is the answer at the time-out", false, {kWriteOffset},
                 Kind::Confirmed, false, EchoState::Unknown, 574},
        EchoCase{"first write, echo: echo then answer", true, {kWriteOffset}, Kind::Confirmed, true,
                 EchoState::Echoes, 24},
        EchoCase{"write after a read, no echo", false, {kReadOne, kWriteOffset}, Kind::Confirmed, false,
                 EchoState::NoEcho, 24},
        EchoCase{"write after a read, echo", true, {kReadOne, kWriteOffset}, Kind::Confirmed, true,
                 EchoState::Echoes, 24},
        EchoCase{"write of eight, echo", true, {kWriteTypes}, Kind::Confirmed, true, EchoState::Echoes, 42},
        EchoCase{"refused write, echo", true, {WriteSingleRequest(0, Reg::kOffset1, 0x0080)}, Kind::Exception, true,
                 EchoState::Echoes, 22}));

TEST_F(EngineTest, EchoAloneIsNoAnswerOnceTheAdapterIsKnownToEcho)
{
    open();
    line.setEcho(kEnginePort, true);
    engine.timing().retries = 0;
    ASSERT_EQ(run(kReadOne).outcome.kind, Kind::Values);
    module->faults().silent = true;
    const Transaction t = run(kWriteOffset);
    EXPECT_EQ(t.outcome.kind, Kind::NoReply);
    EXPECT_TRUE(t.outcome.echoed);
}

TEST_F(EngineTest, EchoIsForgottenWhenThePortIsOpenedAgain)
{
    open();
    line.setEcho(kEnginePort, true);
    run(kReadOne);
    ASSERT_EQ(engine.echo(), EchoState::Echoes);
    engine.close();
    ASSERT_TRUE(engine.open(kEnginePort, 9600).opened());
    EXPECT_EQ(engine.echo(), EchoState::Unknown);
}

// ---- retries ----------------------------------------------------------------------------------

enum class Fault { Silent, BadCrc, Misfit };

struct RetryCase {
    const char* what;
    Fault fault;
    int faultyAttempts;
    int retries;
    Kind kind;
    int attempts;
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.what; }

class Retries : public EngineTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(Retries, AttemptsWithoutAUsableAnswerAreRepeatedAsConfigured)
{
    const RetryCase& c = GetParam();
    open();
    engine.timing().retries = c.retries;
    int sent = 0;
    // Each request is heard after its last byte passes, so a switch set as it is written holds for it.
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame&) {
        const bool faulty = ++sent <= c.faultyAttempts;
        module->faults().silent = faulty && c.fault == Fault::Silent;
        module->faults().badCrc = faulty && c.fault != Fault::Silent;
        // A frame with a good CRC that answers nothing asked, before a damaged answer.
        module->faults().noiseBefore = faulty && c.fault == Fault::Misfit ? WriteSingleRequest(0, 1, 5) : ByteFrame{};
    });
    const Transaction t = run(kReadTemps);
    EXPECT_EQ(t.outcome.kind, c.kind);
    EXPECT_EQ(t.attempts, c.attempts);
    EXPECT_EQ(line.written(kEnginePort).size(), static_cast<std::size_t>(c.attempts));
    // Every failed attempt waited out its time-out (131 ms at 9600) before the next.
    const int failed = std::min(c.faultyAttempts, c.attempts);
    EXPECT_GE(t.elapsedMs, static_cast<std::uint32_t>(failed) * engine.timeoutMs(kReadTemps));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Retries,
    ::testing::Values(RetryCase{"silent once, 2 retries", Fault::Silent, 1, 2, Kind::Values, 2},
                      RetryCase{"bad CRC twice, 2 retries", Fault::BadCrc, 2, 2, Kind::Values, 3},
                      RetryCase{"misfit always, 2 retries", Fault::Misfit, 99, 2, Kind::Misfit, 3},
                      RetryCase{"bad CRC always, 1 retry", Fault::BadCrc, 99, 1, Kind::BadCrc, 2},
                      RetryCase{"silent always, no retry", Fault::Silent, 99, 0, Kind::NoReply, 1},
                      RetryCase{"silent once, no retry", Fault::Silent, 1, 0, Kind::NoReply, 1}));

// ---- stations ---------------------------------------------------------------------------------

struct StationCase {
    int moduleAddress;
    std::uint8_t asked;
    Kind kind;
};

class Stations : public EngineTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(Stations, ModuleAnswersStationZeroAndItsOwnAddressOnly)
{
    const StationCase& c = GetParam();
    open(9600, 5, c.moduleAddress);
    engine.timing().retries = 0;
    const Transaction t = run(ReadRequest(c.asked, Reg::kStationAddress, 1));
    EXPECT_EQ(t.outcome.kind, c.kind);
    if (c.kind == Kind::Values) {
        EXPECT_EQ(t.outcome.registers, std::vector<std::uint16_t>{static_cast<std::uint16_t>(c.moduleAddress)});
        EXPECT_EQ(t.outcome.frame[0], c.asked);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, Stations,
                         ::testing::Values(StationCase{1, 0, Kind::Values}, StationCase{17, 17, Kind::Values},
                                           StationCase{247, 247, Kind::Values}, StationCase{17, 0, Kind::Values},
                                           StationCase{17, 18, Kind::NoReply}, StationCase{17, 1, Kind::NoReply}));

// ---- the port ---------------------------------------------------------------------------------

// ---- timing on a real line ------------------------------------------------------------------

TEST_F(EngineTest, NextRequestLeavesTheEndOfFrameSilenceAfterTheLastReply)
{
    open(300, 0);
    std::vector<std::uint64_t> sentAt;
    std::vector<std::uint64_t> receivedAt;
    Subscription sent = engine.OnSent.subscribe([&](const ByteFrame&) { sentAt.push_back(clock.elapsed()); });
    Subscription received = engine.OnReceived.subscribe([&](const ByteFrame&) { receivedAt.push_back(clock.elapsed()); });
    int done = 0;
    engine.submit(kReadOne, [&](const Transaction& t) { done += t.outcome.answered(); });
    engine.submit(kReadOne, [&](const Transaction& t) { done += t.outcome.answered(); });
    ASSERT_TRUE(clock.advanceUntil([&] { return done == 2; }, 10000));
    ASSERT_EQ(sentAt.size(), 2u);
    ASSERT_EQ(receivedAt.size(), 2u);
    // 3.5 characters at 300 bit/s: 116.7 ms → 117.
    EXPECT_EQ(sentAt[1] - receivedAt[0], LineTiming::FrameSilenceMs(300));
}

TEST_F(EngineTest, OnALineWithoutLineTimeTheNextRequestWaitsOnlyTheSilenceAfterTheAnswer)
{
    // A software slave on a virtual pair: its answer is whole at once, long before a wire could
    // have carried the request (267 ms at 300 bit/s); the next request leaves the silence after
    // the answer (117 ms), and not the request's line time as well.
    open(300, 0);
    line.setPrompt(kEnginePort, true);
    module->config().answerDelayMs = 0;
    std::vector<std::uint64_t> sentAt;
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame&) { sentAt.push_back(clock.elapsed()); });
    std::vector<Transaction> ends;
    engine.submit(kReadTemps, [&](const Transaction& t) { ends.push_back(t); });
    engine.submit(kReadTemps, [&](const Transaction& t) { ends.push_back(t); });
    ASSERT_TRUE(clock.advanceUntil([&] { return ends.size() == 2; }, 5000));
    for (const Transaction& t : ends) {
        EXPECT_EQ(t.outcome.kind, Kind::Values) << OutcomeText(t.outcome);
        EXPECT_EQ(t.attempts, 1);
    }
    ASSERT_EQ(sentAt.size(), 2u);
    EXPECT_LE(sentAt[1] - sentAt[0], LineTiming::FrameSilenceMs(300) + 2u);
}

TEST_F(EngineTest, AnswerTooLateForTheFirstAttemptIsRetriedWithTheAllowanceGrownTowardIt)
{
    open();
    engine.timing().retries = 2;
    std::vector<ByteFrame> late;
    std::vector<int> grown;
    Subscription sub = engine.OnLate.subscribe([&](const ByteFrame& bytes) { late.push_back(bytes); });
    Subscription grownSub = engine.OnAnswerTimeGrown.subscribe([&](int ms) { grown.push_back(ms); });
    // The attempt gives up at 585 ms; the answer starts in the quiet, and is said, never decoded.
    // The module is alive: the retry goes out once the quiet is over, and waits long enough.
    module->faults().replyDelayMs = 700;
    const Transaction t = run(kReadTemps);
    EXPECT_EQ(t.outcome.kind, Kind::Values);
    EXPECT_EQ(t.attempts, 2);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].size(), 21u);
    // 714 ms after the write, less the request's 9 ms and its 4 ms silence: 701, and a quarter more.
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_NEAR(grown[0], 877, 3);
    EXPECT_EQ(engine.answerTimeMs(), grown[0]);
    // The line was quiet from the give-up at 585 ms until the late frame had ended, before the retry.
    ASSERT_EQ(line.written(kEnginePort).size(), 2u);
}

TEST_F(EngineTest, OnlyTheLastAttemptsLateAnswerEndsTheRequestAsLate)
{
    open();
    engine.timing().retries = 1;
    engine.timing().answerTimeCapMs = 0;  // no growth: every attempt is answered late
    std::vector<ByteFrame> late;
    Subscription sub = engine.OnLate.subscribe([&](const ByteFrame& bytes) { late.push_back(bytes); });
    module->faults().replyDelayMs = 700;
    const Transaction t = run(kReadTemps);
    EXPECT_EQ(t.outcome.kind, Kind::Late);
    EXPECT_EQ(t.attempts, 2) << "the first late answer was retried";
    EXPECT_EQ(t.outcome.frame.size(), 21u);
    EXPECT_TRUE(t.outcome.registers.empty()) << "a late answer is never decoded";
    EXPECT_EQ(late.size(), 2u);
    EXPECT_EQ(OutcomeKindAfterNextPromptRequest(), Kind::Values);
}

TEST_F(EngineTest, AnswerBeyondTheCapGrowsTheAllowanceOnlyToTheCap)
{
    open();
    engine.timing().retries = 1;
    engine.timing().answerTimeCapMs = 800;
    // First byte 914 ms after the write: in the quiet after the give-up at 585 ms. The allowance
    // would grow to 1126 ms; the cap holds it at 800, and the retry's answer is late again.
    module->faults().replyDelayMs = 900;
    const Transaction t = run(kReadTemps);
    EXPECT_EQ(t.outcome.kind, Kind::Late);
    EXPECT_EQ(engine.answerTimeMs(), 800);
}

TEST_F(EngineTest, AnswerWithinALongAllowanceIsTaken)
{
    open();
    engine.timing().answerTimeMs = 2000;
    module->faults().replyDelayMs = 1900;
    const Transaction t = run(kReadTemps);
    EXPECT_EQ(t.outcome.kind, Kind::Values);
    EXPECT_EQ(t.attempts, 1);
}

TEST_F(EngineTest, BytesRightAfterTheRequestArePassedOverAndTheAnswerTaken)
{
    // The adapter's noise comes right after the request's last byte, before a module on a real line
    // could have heard the request: it is read with the answer, and the answer is found after it.
    test::FaultyAdapter adapter(line, clock);
    adapter.noise = ReadRequest(0, Reg::kOffset1, 8);
    TransactionEngine polled{adapter, clock, clock};
    module = &line.attachModule(kEnginePort, Steady());
    ASSERT_TRUE(polled.open(kEnginePort, 9600).opened());
    EXPECT_FALSE(polled.wakesOnBytes()) << "this adapter cannot say when bytes come: the engine polls";
    std::vector<ByteFrame> dropped;
    Subscription sub = polled.OnDropped.subscribe([&](const ByteFrame& bytes) { dropped.push_back(bytes); });
    std::optional<Transaction> result;
    polled.submit(kReadTemps, [&](const Transaction& t) { result = t; });
    ASSERT_TRUE(clock.advanceUntil([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->outcome.kind, Kind::Values);
    EXPECT_EQ(result->attempts, 1);
    EXPECT_TRUE(dropped.empty());
}

// Counts the engine's reads of the port.
class ReadCounter : public ForwardingPComm {
public:
    using ForwardingPComm::ForwardingPComm;
    int sio_read(int port, std::uint8_t* buf, int len) override
    {
        ++reads;
        return inner().sio_read(port, buf, len);
    }
    int reads = 0;
};

TEST_F(EngineTest, WakesWhenBytesComeNotEveryMillisecond)
{
    module = &line.attachModule(kEnginePort, Steady(0));
    ReadCounter counter{line};
    TransactionEngine woken{counter, clock, clock};
    ASSERT_TRUE(woken.open(kEnginePort, 300).opened());
    EXPECT_TRUE(woken.wakesOnBytes());
    std::optional<Transaction> result;
    woken.submit(kReadTemps, [&](const Transaction& t) { result = t; });
    ASSERT_TRUE(clock.advanceUntil([&] { return result.has_value(); }, 5000));
    ASSERT_EQ(result->outcome.kind, Kind::Values);
    // A read of eight takes 1089 ms at 300 bit/s: a read a millisecond would be over a thousand;
    // a read for each of the 21 bytes that come, and one before the write, is all it takes.
    EXPECT_LE(counter.reads, 21 + 2);
}

TEST_F(EngineTest, PortGoneMidRequestIsPortLostAndNotRepeated)
{
    open();
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame&) { line.removePort(kEnginePort); });
    const Transaction t = run(kReadTemps);
    EXPECT_EQ(t.outcome.kind, Kind::PortLost);
    EXPECT_EQ(t.attempts, 1);
}

TEST_F(EngineTest, RequestOnAClosedEngineIsPortLostDeliveredFromTheTimerNotFromSubmit)
{
    bool called = false;
    Transaction result;
    engine.submit(kReadTemps, [&](const Transaction& t) {
        called = true;
        result = t;
    });
    EXPECT_FALSE(called);
    clock.advance(5);
    EXPECT_TRUE(called);
    EXPECT_EQ(result.outcome.kind, Kind::PortLost);
}

TEST_F(EngineTest, RequestsQueueAndRunOneAfterAnotherInOrder)
{
    open();
    std::vector<std::size_t> ends;
    for (const ByteFrame& request : {kReadTemps, kReadOne, kWriteOffset})
        engine.submit(request, [&](const Transaction& t) { ends.push_back(t.outcome.frame.size()); });
    EXPECT_EQ(engine.queued(), 2u);
    int idle = 0;
    Subscription sub = engine.OnIdle.subscribe([&] { ++idle; });
    clock.advance(1000);
    EXPECT_EQ(ends, (std::vector<std::size_t>{21, 7, 8}));
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(line.written(kEnginePort), (std::vector<ByteFrame>{kReadTemps, kReadOne, kWriteOffset}));
}

// A click goes before the polls queued ahead of it, after the clicks before it; the request
// under way is never cut short.
TEST_F(EngineTest, ClickGoesBeforeQueuedPollsAfterEarlierClicks)
{
    open();
    const ByteFrame pollA = ReadRequest(0, Reg::kTemperature1, 8);
    const ByteFrame pollB = ReadRequest(0, Reg::kTemperature1, 2);
    const ByteFrame pollC = ReadRequest(0, Reg::kTemperature1, 3);
    const ByteFrame click1 = ReadRequest(0, Reg::kModuleTemperature, 1);
    const ByteFrame click2 = ReadRequest(0, Reg::kStationAddress, 1);
    std::vector<ByteFrame> ended;
    const auto note = [&](const Transaction& t) { ended.push_back(t.request); };
    engine.submit(pollA, note);
    engine.submit(pollB, note);
    engine.submit(pollC, note);
    engine.submit(click1, note, std::nullopt, true, Priority::Click);
    engine.submitRaw(RawRequest{click2}, note);
    EXPECT_EQ(line.written(kEnginePort), std::vector<ByteFrame>{pollA});
    ASSERT_TRUE(clock.advanceUntil([&] { return ended.size() == 5; }, 5000));
    const std::vector<ByteFrame> order{pollA, click1, click2, pollB, pollC};
    EXPECT_EQ(ended, order);
    EXPECT_EQ(line.written(kEnginePort), order);
}

// ---- raw requests -----------------------------------------------------------------------------

TEST_F(EngineTest, RawRequestGoesOutAsItsBytesStandAndEndsOnItsFittingReply)
{
    open();
    // A hand-built frame with a wrong CRC: written as it is; the module does not answer it.
    ByteFrame damaged = kReadOne;
    damaged.back() ^= 0xFF;
    std::optional<Transaction> t;
    RawRequest raw{damaged};
    raw.waitMs = 200;
    engine.submitRaw(raw, [&](const Transaction& done) { t = done; });
    ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 5000));
    EXPECT_EQ(line.written(kEnginePort), std::vector<ByteFrame>{damaged});
    EXPECT_EQ(t->outcome.kind, Kind::NoReply);
    EXPECT_EQ(t->attempts, 1);  // a raw request is asked once
    EXPECT_EQ(t->elapsedMs, 200u);
    // A good frame ends on its reply's last byte, as a request does, and carries the bytes as they came.
    module->faults().noiseBefore = {0x42};
    clock.advance(engine.lineFreeInMs());
    t.reset();
    engine.submitRaw(RawRequest{kReadOne}, [&](const Transaction& done) { t = done; });
    ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 5000));
    EXPECT_EQ(t->outcome.kind, Kind::Values);
    ASSERT_EQ(t->received.size(), 8u);
    EXPECT_EQ(t->received[0], 0x42);
    // 8 bytes out, 5 ms, 8 back at 1.04 ms a byte: 21.7 ms.
    EXPECT_LE(t->elapsedMs, 23u);
}

// The line as the engine reads it: when the last byte was read.
class ReadClock : public ForwardingPComm {
public:
    ReadClock(PComm& inner, VirtualScheduler& clock) : ForwardingPComm(inner), m_clock(clock) {}
    int sio_read(int port, std::uint8_t* buf, int len) override
    {
        const int n = inner().sio_read(port, buf, len);
        if (n > 0)
            lastByteAt = m_clock.elapsed();
        return n;
    }
    std::uint64_t lastByteAt = 0;

private:
    VirtualScheduler& m_clock;
};

// A reply that ends on the line's quiet: whatever the bytes, the attempt ends once the line has
// been quiet for more than `quietMs` after the last of them, against the three kinds of peer (a module keeping line time, one answering at
// once, one whose answer time varies), whole or in pieces closer than the quiet.
struct QuietEndCase {
    const char* what;
    bool prompt;
    int jitterMs;
    int pieces;
    int gapMs;
};

void PrintTo(const QuietEndCase& c, std::ostream* os) { *os << c.what; }

class QuietEnd : public ::testing::TestWithParam<QuietEndCase> {
protected:
    VirtualScheduler clock;
    SimLine line{clock, &clock};
    ReadClock reads{line, clock};
    TransactionEngine engine{reads, clock, clock};
};

TEST_P(QuietEnd, ReplyEndsTheQuietTimeAfterItsLastByte)
{
    const QuietEndCase& c = GetParam();
    SimModule& module = line.attachModule(kEnginePort, Steady(0));
    ASSERT_TRUE(engine.open(kEnginePort, 300).opened());
    line.setPrompt(kEnginePort, c.prompt);
    module.config().answerJitterMs = c.jitterMs;
    module.faults().splitPieces = c.pieces;
    module.faults().splitGapMs = c.gapMs;
    for (int i = 0; i < 4; ++i) {
        clock.advance(engine.lineFreeInMs());
        std::optional<Transaction> t;
        std::uint64_t endAt = 0;
        engine.submitRaw(RawRequest{kReadTemps, ReplyEnd::Quiet, 100}, [&](const Transaction& done) {
            t = done;
            endAt = clock.elapsed();
        });
        ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 60000));
        EXPECT_EQ(t->outcome.kind, Kind::Values) << OutcomeText(t->outcome);
        EXPECT_EQ(t->received.size(), 21u);
        // More than the quiet: the first millisecond after 100 ms of it.
        EXPECT_EQ(endAt, reads.lastByteAt + 101) << "request " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, QuietEnd,
                         ::testing::Values(QuietEndCase{"line time", false, 0, 1, 0},
                                           QuietEndCase{"at once", true, 0, 1, 0},
                                           QuietEndCase{"varying", false, 300, 1, 0},
                                           QuietEndCase{"pieces 60 ms apart", false, 0, 3, 60},
                                           QuietEndCase{"at once, pieces 99 ms apart", true, 0, 2, 99}));

TEST_F(EngineTest, QuietEndWaitsPastTheEchoAndLetsABurstEndAfterTheWait)
{
    open();
    line.setEcho(kEnginePort, true);
    // The adapter's echo comes at once, the module's answer 300 ms later: the echo's quiet ends
    // nothing, the answer does.
    module->faults().replyDelayMs = 300;
    std::optional<Transaction> t;
    engine.submitRaw(RawRequest{kReadOne, ReplyEnd::Quiet, 100, 1000}, [&](const Transaction& done) { t = done; });
    ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 5000));
    EXPECT_EQ(t->outcome.kind, Kind::Values);
    EXPECT_TRUE(t->outcome.echoed);
    EXPECT_EQ(t->received.size(), kReadOne.size() + 7);
    // An answer still arriving when the wait is over is let end: its quiet, not the wait, ends it.
    line.setEcho(kEnginePort, false);
    module->faults().replyDelayMs = 0;
    module->faults().splitPieces = 2;
    module->faults().splitGapMs = 80;
    clock.advance(engine.lineFreeInMs());
    t.reset();
    const std::uint64_t start = clock.elapsed();
    engine.submitRaw(RawRequest{kReadOne, ReplyEnd::Quiet, 100, 30}, [&](const Transaction& done) { t = done; });
    ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 5000));
    EXPECT_EQ(t->outcome.kind, Kind::Values);
    EXPECT_GT(clock.elapsed() - start, 30u + 80u);
    // Nothing at all: no reply at the end of the wait.
    module->faults().silent = true;
    clock.advance(engine.lineFreeInMs());
    t.reset();
    engine.submitRaw(RawRequest{kReadOne, ReplyEnd::Quiet, 100, 700}, [&](const Transaction& done) { t = done; });
    ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 5000));
    EXPECT_EQ(t->outcome.kind, Kind::NoReply);
    EXPECT_EQ(t->elapsedMs, 700u);
    EXPECT_TRUE(t->received.empty());
}

// The window's profile reads on its 50 ms grid between requests too: a burst then ends on the first
// read more than 100 ms after the read that brought its last byte, settles 300 ms, and is handed
// out before the read of that moment (which starts the next burst).
class WindowGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.open(kPort, 9600).opened());
        m_settling = engine.OnSettling.subscribe([this] { settlingAt.push_back(clock.elapsed()); });
        m_idle = engine.OnIdleBurst.subscribe([this](const ByteFrame& burst) { idleBursts.emplace_back(clock.elapsed(), burst); });
    }
    // Bytes the port has from `atMs` (ms after the opening) on.
    void arriveAt(std::uint64_t atMs, const ByteFrame& bytes)
    {
        clock.advance(static_cast<std::uint32_t>(atMs - clock.elapsed()));
        lib.incoming.push_back(bytes);
    }

    test::RecordingPComm lib;
    VirtualScheduler clock;
    TransactionEngine engine{lib, clock, clock, WindowTiming()};
    std::vector<std::uint64_t> settlingAt;
    std::vector<std::pair<std::uint64_t, ByteFrame>> idleBursts;

private:
    Subscription m_settling;
    Subscription m_idle;
};

TEST_F(WindowGrid, BetweenRequestsABurstIsReadOnTheGridEndedByTheQuietAndHandedOutAfterTheSettle)
{
    arriveAt(10, {1, 2, 3});  // read at 50; quiet at 200 (150 ms > 100); handed out at 500
    arriveAt(480, {4, 5});    // read at 500, after the hand-out: a burst of its own
    clock.advance(2000);
    EXPECT_EQ(settlingAt, (std::vector<std::uint64_t>{200, 650}));
    using Burst = std::pair<std::uint64_t, ByteFrame>;
    EXPECT_EQ(idleBursts, (std::vector<Burst>{{500, {1, 2, 3}}, {950, {4, 5}}}));
    EXPECT_FALSE(engine.burstPending());
}

TEST_F(WindowGrid, RequesterJudgesEachBurstAndAHeldFramesWaitCountsFromItsGoingOut)
{
    const ByteFrame reply = WithCrc({0, 3, 2, 0x00, 0xFD});
    std::vector<std::pair<ByteFrame, bool>> judged;
    std::optional<Transaction> t;
    std::uint64_t endAt = 0;
    RawRequest raw = WindowRequest(kReadOne, 9600);
    ASSERT_EQ(raw.waitMs, 1000u);
    raw.onBurst = [&](const ByteFrame& burst, bool waitOver) {
        judged.emplace_back(burst, waitOver);
        return burst == reply;
    };
    engine.submitRaw(raw, [&](const Transaction& done) {
        t = done;
        endAt = clock.elapsed();
    });
    ASSERT_EQ(lib.written.size(), 1u);
    // The port holds the frame back: no wait runs until it has gone out, at 1200.
    engine.frameHeld();
    clock.advance(1200);
    EXPECT_FALSE(t.has_value());
    engine.frameWentOut();
    arriveAt(1201, kReadOne);  // the adapter's echo: read at 1250, handed out at 1700, judged no answer
    arriveAt(1690, reply);     // read at 1700 after that hand-out; handed out at 2150, before the wait's end
    ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 3000));
    EXPECT_EQ(judged, (std::vector<std::pair<ByteFrame, bool>>{{kReadOne, false}, {reply, false}}));
    EXPECT_EQ(endAt, 2150u);
    EXPECT_EQ(t->outcome.kind, Kind::Values);
    EXPECT_TRUE(t->outcome.echoed);
    // Nothing at all: 无应答 when the wait from the write is over, at 1000 ms.
    const std::uint64_t start = clock.elapsed();
    t.reset();
    engine.submitRaw(WindowRequest(kReadOne, 9600), [&](const Transaction& done) {
        t = done;
        endAt = clock.elapsed();
    });
    ASSERT_TRUE(clock.advanceUntil([&] { return t.has_value(); }, 3000));
    EXPECT_EQ(t->outcome.kind, Kind::NoReply);
    EXPECT_EQ(endAt - start, 1000u);
}

TEST_F(EngineTest, HeldEngineFinishesTheRequestUnderWayAndStartsNoOtherUntilReleased)
{
    open();
    int done = 0;
    engine.submit(kReadTemps, [&](const Transaction&) { ++done; });
    engine.submit(kReadOne, [&](const Transaction&) { ++done; });
    engine.hold();
    clock.advance(500);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(engine.idle());
    EXPECT_EQ(line.written(kEnginePort).size(), 1u);
    engine.release();
    clock.advance(500);
    EXPECT_EQ(done, 2);
}

TEST_F(EngineTest, CallbackMayDestroyTheEngine)
{
    line.attachModule(kEnginePort, Steady());
    auto own = std::make_unique<TransactionEngine>(line, clock, clock);
    ASSERT_TRUE(own->open(kEnginePort, 9600).opened());
    bool second = false;
    own->submit(kReadOne, [&](const Transaction&) { own.reset(); });
    own->submit(kReadOne, [&](const Transaction&) { second = true; });
    clock.advance(500);
    EXPECT_EQ(own, nullptr);
    EXPECT_FALSE(second);
    EXPECT_FALSE(line.isOpen(kEnginePort));
}

TEST(EngineOpen, OpensWithTheConsolesSequenceAndSaysWhichRoutineRefused)
{
    VirtualScheduler clock;
    test::RecordingPComm lib;
    TransactionEngine engine(lib, clock, clock);
    EXPECT_EQ(engine.open(3, 43000).code, TransactionEngine::OpenResult::Code::UnknownRate);
    EXPECT_TRUE(lib.calls.empty());
    ASSERT_TRUE(engine.open(3, 19200).opened());
    EXPECT_EQ(lib.calls, (std::vector<std::string>{"sio_open(3)", "sio_ioctl(3, 13, 3)", "sio_flowctrl(3, 0)",
                                                   "sio_DTR(3, 1)", "sio_RTS(3, 1)", "sio_getbaud(3)",
                                                   "sio_SetWriteTimeouts(3, 100)"}));
    EXPECT_EQ(engine.open(3, 9600).code, TransactionEngine::OpenResult::Code::AlreadyOpen);
    engine.close();
    lib.calls.clear();
    lib.failing["sio_open"] = Sio::kBusy;
    const TransactionEngine::OpenResult refused = engine.open(3, 9600);
    EXPECT_EQ(refused.code, TransactionEngine::OpenResult::Code::Refused);
    EXPECT_EQ(refused.line.failedAt, LineOpenResult::Step::Open);
    EXPECT_EQ(refused.line.libraryResult, Sio::kBusy);
    EXPECT_EQ(lib.calls, (std::vector<std::string>{"sio_open(3)", "sio_close(3)"}));
    EXPECT_FALSE(engine.isOpen());
}

}  // namespace
}  // namespace vx
