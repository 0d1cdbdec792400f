/*
 * Turns the module's registers into asynchronous reads, and into writes that are checked
 * afterwards, all over one TransactionEngine. Every request passes through submit, which drops its
 * callback once the client's LifetimeGuard no longer holds. Reads go through readRegisters, and
 * Converting turns the raw words into a typed Result. Compound reads chain each request inside the
 * previous callback and stop at the first failure. Writes go through writeVerified, which reads
 * the same registers back and compares them; writeAddress reads back at the new station instead,
 * and writeBaud may reopen the port at the new rate and then at the old one.
 */
#include "core/ModuleClient.h"

#include <cstdio>

#include "module/Modbus.h"
#include "module/Values.h"
#include "port/PortInfo.h"

namespace vx {

namespace {

std::string ChannelText(int channel) { return "channel " + std::to_string(channel); }

// Channels count from 1 up to kChannels; 0 is not a channel.
bool ValidChannel(int channel) { return channel >= 1 && channel <= kChannels; }

// The failure that every argument check returns before anything is sent; only kind and text are
// set.
Failure OutOfRange(const std::string& text)
{
    Failure failure;
    failure.kind = Failure::Kind::OutOfRange;
    failure.text = text;
    return failure;
}

// Fills at most kChannels entries, each register through SignedValue; a shorter list leaves the
// remaining entries at 0, and extra registers are ignored.
ChannelValues SignedChannels(const std::vector<std::uint16_t>& registers)
{
    ChannelValues values{};
    for (std::size_t i = 0; i < values.size() && i < registers.size(); ++i)
        values[i] = SignedValue(registers[i]);
    return values;
}

// Like SignedChannels, but keeps each register as its unsigned value, for codes.
ChannelValues UnsignedChannels(const std::vector<std::uint16_t>& registers)
{
    ChannelValues values{};
    for (std::size_t i = 0; i < values.size() && i < registers.size(); ++i)
        values[i] = registers[i];
    return values;
}

// Each int is converted to a 16-bit word modulo 65536, so an offset of -15 tenths becomes 0xFFF1
// and goes on the line as that word.
std::vector<std::uint16_t> Registers(const ChannelValues& values)
{
    std::vector<std::uint16_t> registers;
    for (const int value : values)
        registers.push_back(static_cast<std::uint16_t>(value));
    return registers;
}

std::string RateText(std::int32_t rate) { return std::to_string(rate) + " bit/s"; }

// Turns a raw offset word back into degrees, so a mismatch text reads in °C rather than as a word.
std::string OffsetText(std::uint16_t raw) { return TenthsFixedText(SignedValue(raw)) + " °C"; }

// An unknown code still gets a text, as "code N", so a read-back holding an unexpected code can be
// reported.
std::string TypeText(std::uint16_t code)
{
    const std::optional<std::string> name = SensorTypeName(code);
    return name ? *name : "code " + std::to_string(code);
}

}  // namespace

ModuleClient::ModuleClient(TransactionEngine& engine, int station) : m_engine(engine), m_station(station) {}

ModuleClient::~ModuleClient() = default;

void ModuleClient::submit(ByteFrame request, std::function<void(const Transaction&)> handle)
{
    // The token is taken when the request is submitted and tested when the engine answers, so a
    // handler never runs against a client destroyed in between.
    m_engine.submit(std::move(request), [alive = m_guard.token(), handle = std::move(handle)](const Transaction& transaction) {
        if (alive)
            handle(transaction);
    });
}

void ModuleClient::readRegisters(std::uint16_t first, std::uint16_t count, const std::string& what,
                                 Then<std::vector<std::uint16_t>> then)
{
    // The station number is narrowed to one byte for the frame. Only a Values outcome succeeds;
    // every other outcome becomes a Failure built by Failure::FromOutcome with `what` as its
    // context.
    submit(ReadRequest(static_cast<std::uint8_t>(m_station), first, count),
           [what, then = std::move(then)](const Transaction& t) {
               if (t.outcome.kind == Outcome::Kind::Values)
                   then(Result<std::vector<std::uint16_t>>::Of(t.outcome.registers));
               else
                   then(Result<std::vector<std::uint16_t>>::Failed(Failure::FromOutcome(t.outcome, what)));
           });
}

namespace {

// A read of registers turned into a value of another type.
template <typename T, typename Convert>
std::function<void(const Result<std::vector<std::uint16_t>>&)> Converting(ModuleClient::Then<T> then, Convert convert)
{
    // A failed read passes its Failure through unchanged and convert is never called; convert only
    // sees a successful register list.
    return [then = std::move(then), convert](const Result<std::vector<std::uint16_t>>& registers) {
        if (!registers.ok())
            then(Result<T>::Failed(*registers.failure));
        else
            then(Result<T>::Of(convert(registers.value)));
    };
}

}  // namespace

void ModuleClient::readTemperatures(Then<ChannelValues> then)
{
    // Temperatures are signed words, read in one request starting at the first channel's register.
    readRegisters(Reg::kTemperature1, kChannels, "reading the temperatures", Converting<ChannelValues>(std::move(then), SignedChannels));
}

void ModuleClient::readTemperature(int channel, Then<int> then)
{
    // The early return calls `then` synchronously; readRegisters is never reached, so no request
    // exists for this call.
    if (!ValidChannel(channel))
        return then(Result<int>::Failed(OutOfRange("there is no channel " + std::to_string(channel) + " (1 to 8)")));
    // ChannelRegister picks this channel's register from the first channel's; because this is a
    // one-register read, the conversion can take r[0].
    readRegisters(ChannelRegister(Reg::kTemperature1, channel), 1, "reading the temperature of " + ChannelText(channel),
                  Converting<int>(std::move(then), [](const std::vector<std::uint16_t>& r) { return SignedValue(r[0]); }));
}

void ModuleClient::readOffsets(Then<ChannelValues> then)
{
    readRegisters(Reg::kOffset1, kChannels, "reading the offsets", Converting<ChannelValues>(std::move(then), SignedChannels));
}

void ModuleClient::readOffset(int channel, Then<int> then)
{
    if (!ValidChannel(channel))
        return then(Result<int>::Failed(OutOfRange("there is no channel " + std::to_string(channel) + " (1 to 8)")));
    readRegisters(ChannelRegister(Reg::kOffset1, channel), 1, "reading the offset of " + ChannelText(channel),
                  Converting<int>(std::move(then), [](const std::vector<std::uint16_t>& r) { return SignedValue(r[0]); }));
}

void ModuleClient::readTypes(Then<ChannelValues> then)
{
    readRegisters(Reg::kSensorType1, kChannels, "reading the sensor types",
                  Converting<ChannelValues>(std::move(then), UnsignedChannels));
}

void ModuleClient::readAddress(Then<int> then)
{
    readRegisters(Reg::kStationAddress, 1, "reading the station address",
                  Converting<int>(std::move(then), [](const std::vector<std::uint16_t>& r) { return int{r[0]}; }));
}

void ModuleClient::readModuleBaudCode(Then<int> then)
{
    // Only the low byte is kept: a register holding 0x0203 reads as 3. writeBaud applies the same
    // mask when it reads the code back.
    readRegisters(Reg::kModuleBaudCode, 1, "reading the baud-rate code",
                  Converting<int>(std::move(then), [](const std::vector<std::uint16_t>& r) { return r[0] & 0xFF; }));
}

void ModuleClient::readModuleTemperature(Then<int> then)
{
    readRegisters(Reg::kModuleTemperature, 1, "reading the module temperature",
                  Converting<int>(std::move(then), [](const std::vector<std::uint16_t>& r) { return SignedValue(r[0]); }));
}

void ModuleClient::readSettings(Then<ModuleSettings> then)
{
    // The settings live behind a shared pointer because each step's callback runs after this
    // function has returned; every nested lambda copies the pointer and fills its own field.
    auto settings = std::make_shared<ModuleSettings>();
    auto fail = [then](const Failure& failure) { then(Result<ModuleSettings>::Failed(failure)); };
    // Four requests in order: address, baud-rate code, types, offsets. Each is submitted only from
    // the previous callback, after that step succeeded, so the first failure reaches `then` once
    // and nothing further is sent.
    readAddress([this, settings, then, fail](const Result<int>& address) {
        if (!address.ok())
            return fail(*address.failure);
        settings->address = address.value;
        readModuleBaudCode([this, settings, then, fail](const Result<int>& code) {
            if (!code.ok())
                return fail(*code.failure);
            settings->moduleBaudCode = code.value;
            readTypes([this, settings, then, fail](const Result<ChannelValues>& types) {
                if (!types.ok())
                    return fail(*types.failure);
                settings->types = types.value;
                // The last step captures no `this`, as it submits nothing more.
                readOffsets([settings, then, fail](const Result<ChannelValues>& offsets) {
                    if (!offsets.ok())
                        return fail(*offsets.failure);
                    settings->offsets = offsets.value;
                    then(Result<ModuleSettings>::Of(*settings));
                });
            });
        });
    });
}

void ModuleClient::readAll(Then<ModuleSnapshot> then)
{
    // Same chaining as readSettings: the settings first (four requests), then the temperatures,
    // then the module temperature, all filling one shared snapshot.
    auto snapshot = std::make_shared<ModuleSnapshot>();
    auto fail = [then](const Failure& failure) { then(Result<ModuleSnapshot>::Failed(failure)); };
    readSettings([this, snapshot, then, fail](const Result<ModuleSettings>& settings) {
        if (!settings.ok())
            return fail(*settings.failure);
        snapshot->settings = settings.value;
        readTemperatures([this, snapshot, then, fail](const Result<ChannelValues>& temperatures) {
            if (!temperatures.ok())
                return fail(*temperatures.failure);
            snapshot->temperatures = temperatures.value;
            readModuleTemperature([snapshot, then, fail](const Result<int>& module) {
                if (!module.ok())
                    return fail(*module.failure);
                snapshot->moduleTemperature = module.value;
                then(Result<ModuleSnapshot>::Of(*snapshot));
            });
        });
    });
}

// ---- writes -----------------------------------------------------------------------------------

void ModuleClient::writeRegister(std::uint16_t reg, std::uint16_t value, const std::string& what, Then<Done> then)
{
    // The index argument is ignored for a single register; a value of 500 is described as 0x01F4
    // in a mismatch text.
    writeVerified(WriteSingleRequest(static_cast<std::uint8_t>(m_station), reg, value), reg, {value}, what,
                  [](std::size_t, std::uint16_t v) {
                      char text[16];
                      std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(v));
                      return std::string(text);
                  },
                  std::move(then));
}

void ModuleClient::writeVerified(ByteFrame request, std::uint16_t first, std::vector<std::uint16_t> expected,
                                 std::string what, std::function<std::string(std::size_t, std::uint16_t)> describe,
                                 Then<Done> then)
{
    // `this` is captured to issue the read-back; through submit, the lambda runs only while the
    // client lives.
    submit(std::move(request), [this, first, expected, what, describe, then](const Transaction& t) {
        // Only a Confirmed outcome goes on to the read-back; anything else fails with "writing"
        // plus `what` as the context.
        if (t.outcome.kind != Outcome::Kind::Confirmed)
            return then(Result<Done>::Failed(Failure::FromOutcome(t.outcome, "writing " + what)));
        // The read-back covers the same run of registers: from `first`, for as many words as were
        // written.
        readRegisters(first, static_cast<std::uint16_t>(expected.size()), "reading back " + what,
                      [expected, what, describe, then](const Result<std::vector<std::uint16_t>>& back) {
                          if (!back.ok())
                              return then(Result<Done>::Failed(*back.failure));
                          // Compares word by word. The first differing register ends it with a
                          // Mismatch that describes both the written and the held value at that
                          // index; only a full match gives Done.
                          for (std::size_t i = 0; i < expected.size(); ++i) {
                              if (back.value[i] == expected[i])
                                  continue;
                              Failure failure;
                              failure.kind = Failure::Kind::Mismatch;
                              failure.text = "read back " + what + ": wrote " + describe(i, expected[i]) +
                                             ", the module holds " + describe(i, back.value[i]);
                              return then(Result<Done>::Failed(failure));
                          }
                          then(Result<Done>::Of(Done{}));
                      });
    });
}

void ModuleClient::writeOffset(int channel, int tenths, Then<Done> then)
{
    if (!ValidChannel(channel))
        return then(Result<Done>::Failed(OutOfRange("there is no channel " + std::to_string(channel) + " (1 to 8)")));
    // Checked before anything is sent; OffsetRangeText supplies the range for the message.
    if (!OffsetInModuleRange(tenths))
        return then(Result<Done>::Failed(OutOfRange("offset " + TenthsFixedText(tenths) +
                                                    " °C is outside the module's range " + OffsetRangeText() + " °C")));
    const std::uint16_t reg = ChannelRegister(Reg::kOffset1, channel);
    // Negative tenths become their 16-bit two's-complement word, so -15 is written, and expected
    // back, as 0xFFF1.
    const auto raw = static_cast<std::uint16_t>(tenths);
    writeVerified(WriteSingleRequest(static_cast<std::uint8_t>(m_station), reg, raw), reg, {raw},
                  "the offset of " + ChannelText(channel), [](std::size_t, std::uint16_t v) { return OffsetText(v); },
                  std::move(then));
}

void ModuleClient::writeOffsets(const ChannelValues& tenths, Then<Done> then)
{
    // Every channel is checked before the single request is built, so one bad value sends nothing.
    // The message names the first bad channel, with index i reported as channel i + 1.
    for (std::size_t i = 0; i < tenths.size(); ++i) {
        if (!OffsetInModuleRange(tenths[i]))
            return then(Result<Done>::Failed(OutOfRange("offset " + TenthsFixedText(tenths[i]) + " °C of " +
                                                        ChannelText(static_cast<int>(i) + 1) +
                                                        " is outside the module's range " + OffsetRangeText() + " °C")));
    }
    // One multiple-register write, starting at the first offset register, covers all channels, and
    // the same word list is what the read-back must match.
    writeVerified(WriteMultipleRequest(static_cast<std::uint8_t>(m_station), Reg::kOffset1, Registers(tenths)),
                  Reg::kOffset1, Registers(tenths), "the offsets",
                  [](std::size_t i, std::uint16_t v) { return OffsetText(v) + " on " + ChannelText(static_cast<int>(i) + 1); },
                  std::move(then));
}

void ModuleClient::writeType(int channel, int code, Then<Done> then)
{
    if (!ValidChannel(channel))
        return then(Result<Done>::Failed(OutOfRange("there is no channel " + std::to_string(channel) + " (1 to 8)")));
    // SensorTypeName gives no name for a code it does not know, and such a code is refused.
    if (!SensorTypeName(code))
        return then(Result<Done>::Failed(OutOfRange("sensor-type code " + std::to_string(code) + " is not PT100 (0) or PT1000 (1)")));
    const std::uint16_t reg = ChannelRegister(Reg::kSensorType1, channel);
    const auto raw = static_cast<std::uint16_t>(code);
    writeVerified(WriteSingleRequest(static_cast<std::uint8_t>(m_station), reg, raw), reg, {raw},
                  "the sensor type of " + ChannelText(channel), [](std::size_t, std::uint16_t v) { return TypeText(v); },
                  std::move(then));
}

void ModuleClient::writeTypes(const ChannelValues& codes, Then<Done> then)
{
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (!SensorTypeName(codes[i]))
            return then(Result<Done>::Failed(OutOfRange("sensor-type code " + std::to_string(codes[i]) + " of " +
                                                        ChannelText(static_cast<int>(i) + 1) +
                                                        " is not PT100 (0) or PT1000 (1)")));
    }
    writeVerified(WriteMultipleRequest(static_cast<std::uint8_t>(m_station), Reg::kSensorType1, Registers(codes)),
                  Reg::kSensorType1, Registers(codes), "the sensor types",
                  [](std::size_t i, std::uint16_t v) { return TypeText(v) + " on " + ChannelText(static_cast<int>(i) + 1); },
                  std::move(then));
}

void ModuleClient::writeAddress(int address, Then<Done> then)
{
    if (!StationInModuleRange(address))
        return then(Result<Done>::Failed(OutOfRange("station address " + std::to_string(address) +
                                                    " is outside the module's range 1 to 247")));
    const auto raw = static_cast<std::uint16_t>(address);
    // The write goes to the current station. The read-back cannot go through writeVerified,
    // because it must be addressed to the new station.
    submit(WriteSingleRequest(static_cast<std::uint8_t>(m_station), Reg::kStationAddress, raw),
           [this, address, raw, then](const Transaction& t) {
               if (t.outcome.kind != Outcome::Kind::Confirmed)
                   return then(Result<Done>::Failed(Failure::FromOutcome(t.outcome, "writing the station address")));
               const std::string what = "reading the station address back at station " + std::to_string(address);
               // Addressed to `address`, not m_station: after a confirmed write the module is
               // expected to answer at its new address.
               submit(ReadRequest(static_cast<std::uint8_t>(address), Reg::kStationAddress, 1),
                      [this, address, raw, what, then](const Transaction& back) {
                          if (back.outcome.kind != Outcome::Kind::Values) {
                              // The module confirmed the write: it may well hold the new address
                              // and answer there only after a moment, or at another rate.
                              Failure failure = Failure::FromOutcome(back.outcome, what);
                              failure.written = true;
                              failure.text = "the station address write was confirmed, but " + what + " got " +
                                             OutcomeText(back.outcome) + ": the module may now hold address " +
                                             std::to_string(address);
                              return then(Result<Done>::Failed(failure));
                          }
                          // A module that answered at the new address but holds another value is a
                          // plain Mismatch, without `written`.
                          if (back.outcome.registers[0] != raw) {
                              Failure failure;
                              failure.kind = Failure::Kind::Mismatch;
                              failure.text = what + ": wrote " + std::to_string(address) + ", the module holds " +
                                             std::to_string(back.outcome.registers[0]);
                              return then(Result<Done>::Failed(failure));
                          }
                          // kAnyStation already reaches the module at whatever address it holds,
                          // so it is left as it is.
                          if (m_station != kAnyStation)
                              m_station = address;
                          then(Result<Done>::Of(Done{}));
                      });
           });
}

// The port number is read before close so the same port can be opened again at `rate`. If opening
// fails, `then` gets false and an empty Outcome at once. Otherwise it gets the outcome of one read
// of the baud-rate register at the current station.
void ModuleClient::reopenAndAsk(std::int32_t rate, std::function<void(bool opened, const Outcome&)> then)
{
    const int port = m_engine.port();
    m_engine.close();
    if (!m_engine.open(port, rate).opened())
        return then(false, Outcome{});
    submit(ReadRequest(static_cast<std::uint8_t>(m_station), Reg::kModuleBaudCode, 1),
           [then](const Transaction& t) { then(true, t.outcome); });
}

void ModuleClient::writeBaud(std::int32_t rate, Then<BaudChange> then)
{
    using R = Result<BaudChange>;
    // RunnableModuleBaudCode maps a rate to the module's code and gives nothing for a rate the
    // module does not run at.
    const std::optional<int> code = RunnableModuleBaudCode(rate);
    if (!code)
        return then(R::Failed(OutOfRange(RateText(rate) +
                                         " is not a rate the module runs at (300, 600, 1200, 2400, 4800, 9600, 19200, 38400)")));
    const std::int32_t oldRate = m_engine.baud();
    const auto raw = static_cast<std::uint16_t>(*code);
    // Same rate as now: nothing on the line changes, so an ordinary verified write is enough, and
    // the result says the module answers at `rate`, applied now.
    if (rate == oldRate) {
        writeVerified(WriteSingleRequest(static_cast<std::uint8_t>(m_station), Reg::kModuleBaudCode, raw), Reg::kModuleBaudCode, {raw},
                      "the baud-rate code",
                      [](std::size_t, std::uint16_t v) { return "code " + std::to_string(v); },
                      [rate, then](const Result<Done>& done) {
                          if (!done.ok())
                              return then(R::Failed(*done.failure));
                          then(R::Of(BaudChange{rate, true, true, false}));
                      });
        return;
    }
    // Reports a port that could not be reopened at `at` as PortLost.
    auto lost = [then](std::int32_t at) {
        Failure failure;
        failure.kind = Failure::Kind::PortLost;
        failure.text = "the port could not be opened again at " + RateText(at);
        then(R::Failed(failure));
    };
    // Whether the module holds the new code, read at `at`.
    auto judge = [then, raw, rate](std::int32_t at, bool appliedNow, const Outcome& outcome) {
        // Only the low byte counts. With code 5 written and 5 held, the result names `at` as the
        // rate the module answers at; appliedNow is true when it was heard at the new rate and
        // false when heard at the old one.
        const int held = outcome.registers[0] & 0xFF;
        if (held == raw)
            return then(R::Of(BaudChange{at, appliedNow, true, false}));
        Failure failure;
        failure.kind = Failure::Kind::Mismatch;
        failure.text = "read back the baud-rate code at " + RateText(at) + ": wrote " + std::to_string(raw) + " (" +
                       RateText(rate) + "), the module holds " + std::to_string(held);
        then(R::Failed(failure));
    };
    // Without port information for the engine's library, the port is treated as not a network one.
    const PortInfo* info = PortInfoOf(m_engine.library());
    const bool viaGateway = info && IsNetworkKind(info->portKind(m_engine.port()));
    submit(WriteSingleRequest(static_cast<std::uint8_t>(m_station), Reg::kModuleBaudCode, raw),
           [this, rate, oldRate, raw, then, lost, judge, viaGateway](const Transaction& t) {
               // A refusal or a lost port ends it here. A write without an answer may still have
               // been taken: a module that switches before it answers says nothing at the old rate.
               if (t.outcome.kind == Outcome::Kind::Exception || t.outcome.kind == Outcome::Kind::PortLost)
                   return then(R::Failed(Failure::FromOutcome(t.outcome, "writing the baud-rate code")));
               // The write's outcome is kept so a later failure can still report how the write
               // itself ended.
               const Outcome written = t.outcome;
               const bool confirmed = written.kind == Outcome::Kind::Confirmed;
               if (viaGateway) {
                   // The gateway runs the module's line at its own rate: opening the port again at
                   // another rate changes nothing there, and the console cannot know that rate.
                   if (confirmed)
                       return then(R::Of(BaudChange{0, false, true, true}));
                   return then(R::Failed(Failure::FromOutcome(written, "writing the baud-rate code")));
               }
               // Ask at the new rate first. A Values answer is judged there, and a lost port or an
               // exception fails. Any other outcome falls through to asking at the old rate. Going
               // from 9600 to 19200, a module that switches at once is heard here at 19200.
               reopenAndAsk(rate, [this, rate, oldRate, raw, written, confirmed, then, lost, judge](bool opened, const Outcome& atNew) {
                   if (!opened)
                       return lost(rate);
                   if (atNew.kind == Outcome::Kind::Values)
                       return judge(rate, true, atNew);
                   if (atNew.kind == Outcome::Kind::PortLost || atNew.kind == Outcome::Kind::Exception)
                       return then(R::Failed(Failure::FromOutcome(atNew, "reading the baud-rate code at " + RateText(rate))));
                   // Second try, at the old rate, for a module that holds the code but has not
                   // switched yet.
                   reopenAndAsk(oldRate, [rate, oldRate, raw, written, confirmed, then, lost, judge](bool reopened, const Outcome& atOld) {
                       if (!reopened)
                           return lost(oldRate);
                       // An unanswered write that left the code as it was did not reach the module.
                       if (atOld.kind == Outcome::Kind::Values && !confirmed && (atOld.registers[0] & 0xFF) != raw)
                           return then(R::Failed(Failure::FromOutcome(written, "writing the baud-rate code")));
                       // Heard at the old rate: judge decides between success with appliedNow
                       // false and a Mismatch.
                       if (atOld.kind == Outcome::Kind::Values)
                           return judge(oldRate, false, atOld);
                       // The module confirmed the write: it took, whatever is heard afterwards.
                       if (confirmed)
                           return then(R::Of(BaudChange{0, false, true, false}));
                       // Neither rate answered and the write was not confirmed: the failure keeps
                       // atOld's kind, but its text names both rates.
                       Failure failure = Failure::FromOutcome(atOld, "reading the baud-rate code");
                       failure.text = "the module answers neither at " + RateText(rate) + " nor at " + RateText(oldRate) +
                                      " (" + OutcomeText(atOld) + ")";
                       then(R::Failed(failure));
                   });
               });
           });
}

}  // namespace vx
