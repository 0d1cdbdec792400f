// The module's operations over the engine and the simulated line, in virtual time: reads as
// values, writes read back and compared, the station address followed, the rate changed.

#include <gtest/gtest.h>

#include "core/Await.h"
#include "core/ModuleClient.h"
#include "module/Modbus.h"
#include "sim/SimLine.h"
#include "support/GatewayLine.h"
#include "support/VirtualEventLoop.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using sim::SimModule;
using test::VirtualEventLoop;
using test::VirtualScheduler;
using FailKind = Failure::Kind;

// The simulated port that each test's module is attached to and the engine opens.
constexpr int kPort = 1;

// Everything runs on one virtual clock, so waits take no real time. The members are declared in
// dependency order: the loop, line and engine take the clock, and the client takes the engine.
class ModuleClientTest : public ::testing::Test {
protected:
    void SetUp() override { start(ModuleConfig{}); }

    // Rebuilds the setup around a fresh module config. Tests call it again after SetUp to change
    // the module, the rate or the client's station.
    void start(ModuleConfig config, std::int32_t baud = 9600, int station = 0)
    {
        config.realistic = false;
        // Closes what SetUp or an earlier start opened, so the engine opens again at the given
        // rate against the newly attached module.
        engine.close();
        module = &line.attachModule(kPort, config);
        ASSERT_TRUE(engine.open(kPort, baud).opened());
        client.setStation(station);
    }

    // Starts the operation with a completion callback and drives the virtual loop through Await;
    // value() returns the Result handed to that callback.
    template <typename T, typename Start>
    Result<T> wait(Start start)
    {
        return Await<Result<T>>(loop, start).value();
    }

    // Shorthand for writes, whose success carries only Done.
    Result<Done> done(const std::function<void(ModuleClient::Then<Done>)>& start) { return wait<Done>(start); }

    VirtualScheduler clock;
    VirtualEventLoop loop{clock};
    SimLine line{clock, &clock};
    TransactionEngine engine{line, clock, clock};
    ModuleClient client{engine};
    // Points into the line's attached module and is reset on each start; tests use it to set
    // faults and to inspect what the module holds.
    SimModule* module = nullptr;
};

TEST_F(ModuleClientTest, ReadAllGivesTheModulesSettingsAndReadingsWithAnOpenSensorAsTheFaultValue)
{
    ModuleConfig config;
    config.stationAddress = 12;
    config.moduleBaudCode = 6;
    config.offsetTenths = {5, -5, 0, 0, 127, -128, 0, 1};
    config.sensorTypes = {0, 1, 0, 1, 0, 0, 0, 1};
    // Channel 3's sensor is open, so its reading comes back as the fault marker whatever its
    // offset.
    config.openCircuit[2] = true;
    start(config, 19200);
    const Result<ModuleSnapshot> all = wait<ModuleSnapshot>([&](auto then) { client.readAll(then); });
    ASSERT_TRUE(all.ok()) << all.failure->text;
    EXPECT_EQ(all.value.settings.address, 12);
    EXPECT_EQ(all.value.settings.moduleBaudCode, 6);
    EXPECT_EQ(all.value.settings.offsets, (ChannelValues{5, -5, 0, 0, 127, -128, 0, 1}));
    EXPECT_EQ(all.value.settings.types, (ChannelValues{0, 1, 0, 1, 0, 0, 0, 1}));
    // Base readings plus offsets.
    EXPECT_EQ(all.value.temperatures, (ChannelValues{236, 223, kTemperatureFaultMarker, 226, 367, 91, 233, 226}));
    EXPECT_EQ(all.value.moduleTemperature, 312);
    // One read-all takes six requests on the line.
    EXPECT_EQ(line.written(kPort).size(), 6u);
}

TEST_F(ModuleClientTest, FailedReadSaysWhatWasBeingReadAndWhy)
{
    // Exception 04 turns into a Refused failure whose text starts with the operation's name.
    module->faults().exceptionCode = Exc::kDeviceFailure;
    const Result<ChannelValues> temps = wait<ChannelValues>([&](auto then) { client.readTemperatures(then); });
    ASSERT_FALSE(temps.ok());
    EXPECT_EQ(temps.failure->kind, FailKind::Refused);
    EXPECT_EQ(temps.failure->text, "reading the temperatures: the module refused: exception 04 (device failure)");
    // The exception is cleared before the module is made silent, so the address read fails only
    // for lack of a reply.
    module->faults().exceptionCode = 0;
    module->faults().silent = true;
    const Result<int> address = wait<int>([&](auto then) { client.readAddress(then); });
    EXPECT_EQ(address.failure->kind, FailKind::NoReply);
    EXPECT_EQ(address.failure->text, "reading the station address: no reply");
}

// ---- writes, read back ------------------------------------------------------------------------

struct WriteCase {
    const char* what;
    // Starts one write through the client.
    std::function<void(ModuleClient&, ModuleClient::Then<Done>)> write;
    // Checks, after the write, that the simulated module holds the written value.
    std::function<bool(const SimModule&)> holds;
    std::size_t frames;  // write and read-back
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class Writes : public ModuleClientTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Writes, WriteIsConfirmedAndReadBack)
{
    const WriteCase& c = GetParam();
    const Result<Done> result = done([&](auto then) { c.write(client, then); });
    ASSERT_TRUE(result.ok()) << result.failure->text;
    EXPECT_TRUE(c.holds(*module));
    // Each write is followed by exactly one read-back, so two frames in all.
    EXPECT_EQ(line.written(kPort).size(), c.frames);
}

// Channels are numbered from 1 here: writeOffset(3, -15) sets channel 3 to -1.5 °C, and
// offsetTenths(8) is the last channel of the offsets block.
INSTANTIATE_TEST_SUITE_P(
    ModuleClient, Writes,
    ::testing::Values(
        WriteCase{"offset", [](ModuleClient& m, auto then) { m.writeOffset(3, -15, then); },
                  [](const SimModule& s) { return s.offsetTenths(3) == -15; }, 2},
        WriteCase{"offsets", [](ModuleClient& m, auto then) { m.writeOffsets({1, 2, 3, 4, 5, 6, 7, -128}, then); },
                  [](const SimModule& s) { return s.offsetTenths(8) == -128 && s.offsetTenths(1) == 1; }, 2},
        WriteCase{"type", [](ModuleClient& m, auto then) { m.writeType(8, 1, then); },
                  [](const SimModule& s) { return s.sensorType(8) == 1; }, 2},
        WriteCase{"types", [](ModuleClient& m, auto then) { m.writeTypes({1, 1, 0, 0, 1, 1, 0, 0}, then); },
                  [](const SimModule& s) { return s.sensorType(2) == 1 && s.sensorType(3) == 0; }, 2},
        WriteCase{"address", [](ModuleClient& m, auto then) { m.writeAddress(247, then); },
                  [](const SimModule& s) { return s.stationAddress() == 247; }, 2}));

TEST_F(ModuleClientTest, ValueThatDiffersOnReadBackIsAMismatchNamingBoth)
{
    // The module confirms the write but holds something else by the time it is read back.
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame& request) {
        // Only the read-back is a read-holding request, so the offset changes after the write is
        // confirmed; index 2 is channel 3.
        if (request[1] == Fn::kReadHolding)
            module->config().offsetTenths[2] = 14;
    });
    const Result<Done> result = done([&](auto then) { client.writeOffset(3, 15, then); });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure->kind, FailKind::Mismatch);
    EXPECT_EQ(result.failure->text, "read back the offset of channel 3: wrote 1.5 °C, the module holds 1.4 °C");
}

struct RefusedCase {
    const char* what;
    std::function<void(ModuleClient&, ModuleClient::Then<Done>)> write;
    const char* text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class OutOfRange : public ModuleClientTest, public ::testing::WithParamInterface<RefusedCase> {};

// The refusal must reach the callback during the call itself, before any virtual time passes, and
// no frame may be written.
TEST_P(OutOfRange, IsRefusedAtOnceWithTheRangeNamedAndNothingSent)
{
    const RefusedCase& c = GetParam();
    std::optional<Result<Done>> result;
    c.write(client, [&](const Result<Done>& r) { result = r; });
    ASSERT_TRUE(result.has_value()) << "refused only later";
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->failure->kind, FailKind::OutOfRange);
    EXPECT_EQ(result->failure->text, c.text);
    EXPECT_TRUE(line.written(kPort).empty());
}

// The limits refused here: offsets -128 to 127 tenths, channels 1 to 8, type codes 0 and 1,
// station addresses 1 to 247.
INSTANTIATE_TEST_SUITE_P(
    ModuleClient, OutOfRange,
    ::testing::Values(
        RefusedCase{"offset 12.8", [](ModuleClient& m, auto then) { m.writeOffset(1, 128, then); },
                    "offset 12.8 °C is outside the module's range -12.8 ~ 12.7 °C"},
        RefusedCase{"offsets", [](ModuleClient& m, auto then) { m.writeOffsets({0, 0, 0, 0, 0, 0, -129, 0}, then); },
                    "offset -12.9 °C of channel 7 is outside the module's range -12.8 ~ 12.7 °C"},
        RefusedCase{"channel 9", [](ModuleClient& m, auto then) { m.writeOffset(9, 0, then); },
                    "there is no channel 9 (1 to 8)"},
        RefusedCase{"type 2", [](ModuleClient& m, auto then) { m.writeType(1, 2, then); },
                    "sensor-type code 2 is not PT100 (0) or PT1000 (1)"},
        RefusedCase{"address 0", [](ModuleClient& m, auto then) { m.writeAddress(0, then); },
                    "station address 0 is outside the module's range 1 to 247"},
        RefusedCase{"address 248", [](ModuleClient& m, auto then) { m.writeAddress(248, then); },
                    "station address 248 is outside the module's range 1 to 247"}));

TEST_F(ModuleClientTest, AddressIsVerifiedAtTheNewStationAndAClientOfAStationFollowsIt)
{
    ModuleConfig config;
    config.stationAddress = 3;
    start(config, 9600, 3);
    ASSERT_TRUE(done([&](auto then) { client.writeAddress(9, then); }).ok());
    // The read-back goes to the new station 9, and the client then uses 9 for later requests.
    EXPECT_EQ(line.written(kPort).back(), ReadRequest(9, Reg::kStationAddress, 1));
    EXPECT_EQ(client.station(), 9);
    // At station 0 the module still answers: the client stays there.
    client.setStation(0);
    ASSERT_TRUE(done([&](auto then) { client.writeAddress(4, then); }).ok());
    // From station 0 the read-back still goes to the new address 4, but the client keeps asking at
    // 0.
    EXPECT_EQ(line.written(kPort).back(), ReadRequest(4, Reg::kStationAddress, 1));
    EXPECT_EQ(client.station(), 0);
}

// ---- the rate ---------------------------------------------------------------------------------

struct BaudCase {
    const char* what;
    bool atPowerUp;
    bool silentToTheWrite;  // switches before it answers
    // The rate requested from writeBaud.
    std::int32_t rate;
    bool ok;
    // The rate the module answers at once the change is done; the engine's port is expected to end
    // there.
    std::int32_t answersAt;
    // Whether the module switched at once rather than at its next power-up.
    bool appliedNow;
    // The expected failure text when ok is false.
    const char* failure;
};

void PrintTo(const BaudCase& c, std::ostream* os) { *os << c.what; }

class BaudChange : public ModuleClientTest, public ::testing::WithParamInterface<BaudCase> {};

TEST_P(BaudChange, NewRateIsTriedThenTheOldAndTheResultSaysWhichOneAnswers)
{
    const BaudCase& c = GetParam();
    ModuleConfig config;
    config.newRateAtPowerUp = c.atPowerUp;
    start(config);
    int writes = 0;
    // Makes the module silent only to the first rate write when the case asks for it; any other
    // request clears silence, so the reads that follow are answered.
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame& request) {
        if (request[1] == Fn::kWriteSingle)
            module->faults().silent = c.silentToTheWrite && writes++ == 0;
        else
            module->faults().silent = false;
    });
    const Result<ModuleClient::BaudChange> change =
        wait<ModuleClient::BaudChange>([&](auto then) { client.writeBaud(c.rate, then); });
    ASSERT_EQ(change.ok(), c.ok) << (change.failure ? change.failure->text : "");
    if (c.ok) {
        EXPECT_EQ(change.value.answersAt, c.answersAt);
        EXPECT_EQ(change.value.appliedNow, c.appliedNow);
        // The engine's port must end at whichever rate the module answered.
        EXPECT_EQ(engine.baud(), c.answersAt);
    } else {
        EXPECT_EQ(change.failure->text, c.failure);
    }
}

// At power-up the module keeps 9600 until restarted, so it answers at 9600 with appliedNow false.
// "switches before it answers" loses the write's reply but is read back at 2400. 57600 is refused
// before anything is sent, with the eight module rates listed.
INSTANTIATE_TEST_SUITE_P(
    ModuleClient, BaudChange,
    ::testing::Values(BaudCase{"at once", false, false, 19200, true, 19200, true, ""},
                      BaudCase{"at power-up", true, false, 38400, true, 9600, false, ""},
                      BaudCase{"switches before it answers", false, true, 2400, true, 2400, true, ""},
                      BaudCase{"the same rate", false, false, 9600, true, 9600, true, ""},
                      BaudCase{"not a module rate", false, false, 57600, false, 0, false,
                               "57600 bit/s is not a rate the module runs at (300, 600, 1200, 2400, 4800, 9600, "
                               "19200, 38400)"}));

TEST_F(ModuleClientTest, ConfirmedRateWriteIsNoFailureEvenWhenTheModuleThenFallsSilent)
{
    // Silent once more than one frame has been written: the write is answered, but every read-back
    // at either rate goes unanswered.
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame&) { module->faults().silent = line.written(kPort).size() > 1; });
    const Result<ModuleClient::BaudChange> change =
        wait<ModuleClient::BaudChange>([&](auto then) { client.writeBaud(4800, then); });
    ASSERT_TRUE(change.ok()) << change.failure->text;
    EXPECT_TRUE(change.value.confirmed);
    // An answersAt of 0 means the module answered at neither rate after the confirmed write; the
    // result is still a success.
    EXPECT_EQ(change.value.answersAt, 0);
    EXPECT_FALSE(change.value.viaGateway);
    // Code 4 is the 4800 that was asked for, so the write took effect even though nothing answered
    // afterwards.
    EXPECT_EQ(module->moduleBaudCode(), 4);
    EXPECT_EQ(engine.baud(), 9600);
}

TEST_F(ModuleClientTest, RateWrittenThroughAGatewayLeavesThePortAsItIsAndSaysTheGatewayMustFollow)
{
    // The simulated line seen as a Modbus TCP gateway's port: its line rate is the gateway's.
    test::GatewayLine gateway{line, clock};
    // Marks the port as a Modbus TCP gateway, whose serial line rate the console does not control.
    gateway.gateways[kPort].kind = PortKind::ModbusTcp;
    TransactionEngine viaGateway{gateway, clock, clock};
    // From here only viaGateway talks on the port.
    engine.close();
    ASSERT_TRUE(viaGateway.open(kPort, 9600).opened());
    ModuleClient gatewayClient{viaGateway};
    const Result<ModuleClient::BaudChange> change =
        wait<ModuleClient::BaudChange>([&](auto then) { gatewayClient.writeBaud(19200, then); });
    ASSERT_TRUE(change.ok()) << change.failure->text;
    EXPECT_TRUE(change.value.confirmed);
    EXPECT_TRUE(change.value.viaGateway);
    EXPECT_EQ(change.value.answersAt, 0) << "the console cannot know the rate the gateway's line runs at";
    EXPECT_EQ(module->moduleBaudCode(), 6);
    EXPECT_EQ(viaGateway.baud(), 9600);
    // Only the write itself goes out, with no read-back at either rate.
    EXPECT_EQ(line.written(kPort).size(), 1u) << "nothing is asked at a rate the gateway does not run";
}

// Silent from the start: the new rate is tried, then the old one, and the failure names both
// rates.
TEST_F(ModuleClientTest, RateChangeToAModuleSilentThroughoutNamesBothRates)
{
    module->faults().silent = true;
    const Result<ModuleClient::BaudChange> change =
        wait<ModuleClient::BaudChange>([&](auto then) { client.writeBaud(4800, then); });
    ASSERT_FALSE(change.ok());
    EXPECT_EQ(change.failure->kind, FailKind::NoReply);
    EXPECT_EQ(change.failure->text, "the module answers neither at 4800 bit/s nor at 9600 bit/s (no reply)");
    EXPECT_EQ(engine.baud(), 9600);
}

TEST_F(ModuleClientTest, UnansweredRateWriteThatDidNotReachTheModuleIsNoReply)
{
    // The write is lost on the line (the module listens at another rate meanwhile); it hears the
    // reads that follow at its own rate.
    Subscription sub = engine.OnSent.subscribe(
        [&](const ByteFrame& request) { module->config().moduleBaudCode = request[1] == Fn::kWriteSingle ? 7 : 5; });
    const Result<ModuleClient::BaudChange> change =
        wait<ModuleClient::BaudChange>([&](auto then) { client.writeBaud(19200, then); });
    ASSERT_FALSE(change.ok());
    EXPECT_EQ(change.failure->kind, FailKind::NoReply);
    EXPECT_EQ(change.failure->text, "writing the baud-rate code: no reply");
    EXPECT_EQ(engine.baud(), 9600);
}

// A refused write sends nothing after it: one frame, and the port stays at 9600.
TEST_F(ModuleClientTest, RefusedRateChangeLeavesThePortAsItWas)
{
    module->faults().exceptionCode = Exc::kIllegalValue;
    const Result<ModuleClient::BaudChange> change =
        wait<ModuleClient::BaudChange>([&](auto then) { client.writeBaud(19200, then); });
    ASSERT_FALSE(change.ok());
    EXPECT_EQ(change.failure->kind, FailKind::Refused);
    EXPECT_EQ(engine.baud(), 9600);
    EXPECT_EQ(line.written(kPort).size(), 1u);
}

TEST_F(ModuleClientTest, ClientGoneBeforeTheAnswerIsNotCalled)
{
    auto own = std::make_unique<ModuleClient>(engine);
    bool called = false;
    // The client is destroyed while its read is pending; running 500 ms of virtual time afterwards
    // must not call its callback.
    own->readTemperatures([&](const Result<ChannelValues>&) { called = true; });
    own.reset();
    clock.advance(500);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vx
