#pragma once
// The VX36-M as operations: reads of its registers as values, and writes that are read back and
// compared. Asynchronous over a TransactionEngine; every callback comes from the engine's timer,
// except that a value the module does not take is refused at once, before the call returns, with
// nothing sent.
//
// One client talks to one station (0, the default, reaches whichever module is on the line).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/ModuleData.h"
#include "core/TransactionEngine.h"
#include "platform/LifetimeGuard.h"

namespace vx {

class ModuleClient {
public:
    template <typename T>
    using Then = std::function<void(const Result<T>&)>;

    struct BaudChange {
        // The rate the module answered at afterwards; 0 when it was not heard at either rate (the
        // write was confirmed all the same) or could not be asked (a network port).
        std::int32_t answersAt = 0;
        bool appliedNow = false;     // false: it keeps the old rate until its next power-up
        // The module confirmed the write of the new code.
        bool confirmed = false;
        // The port is a network gateway's: the module's line runs at the gateway's rate, which
        // must now be changed to match; the console cannot change or know it.
        bool viaGateway = false;
    };

    explicit ModuleClient(TransactionEngine& engine, int station = kAnyStation);
    // Callbacks of requests still under way are not called after this.
    ~ModuleClient();
    ModuleClient(const ModuleClient&) = delete;
    ModuleClient& operator=(const ModuleClient&) = delete;

    int station() const { return m_station; }
    void setStation(int station) { m_station = station; }
    TransactionEngine& engine() { return m_engine; }

    // `what` names the read in a failure's text ("reading the offsets").
    void readRegisters(std::uint16_t first, std::uint16_t count, const std::string& what,
                       Then<std::vector<std::uint16_t>> then);

    void readTemperatures(Then<ChannelValues> then);
    void readTemperature(int channel, Then<int> then);  // channel 1 to 8
    void readOffsets(Then<ChannelValues> then);
    void readOffset(int channel, Then<int> then);
    void readTypes(Then<ChannelValues> then);
    void readAddress(Then<int> then);
    // The low byte of the baud-rate register, as the window reads it.
    void readModuleBaudCode(Then<int> then);
    void readModuleTemperature(Then<int> then);
    // Address, baud-rate code, sensor types and offsets: four requests.
    void readSettings(Then<ModuleSettings> then);
    // The settings, the eight temperatures and the module temperature: six requests.
    void readAll(Then<ModuleSnapshot> then);

    // Each write is read back and compared; a difference is a Mismatch.
    void writeOffset(int channel, int tenths, Then<Done> then);
    void writeOffsets(const ChannelValues& tenths, Then<Done> then);
    void writeType(int channel, int code, Then<Done> then);
    void writeTypes(const ChannelValues& codes, Then<Done> then);
    // Read back at the new station. A client that talks to a station follows the module to it.
    // A write the module confirmed but that cannot be read back at the new station fails with
    // `Failure::written` set: the module may hold the new address.
    void writeAddress(int address, Then<Done> then);
    // Writes the code of `rate` (300 to 38400), then opens the port again at the new rate and asks
    // there; if nothing answers, at the old rate again. The module may take the new rate at once or
    // only at its next power-up; the result says which rate it answers at. A write the module
    // confirmed is never a failure, even when it is then heard at neither rate. On a network port
    // the line's rate is the gateway's: the port is not opened again, and the result says that
    // the gateway must follow. Needs an engine that opened its port itself.
    void writeBaud(std::int32_t rate, Then<BaudChange> then);
    // Any holding register, with function 06, read back and compared: for diagnosis. Nothing is
    // checked against the map: the module takes or refuses the value. `what` names the register in
    // a failure's text ("register 0x01F4 (CH1 offset)").
    void writeRegister(std::uint16_t reg, std::uint16_t value, const std::string& what, Then<Done> then);

private:
    void submit(ByteFrame request, std::function<void(const Transaction&)> handle);
    void writeVerified(ByteFrame request, std::uint16_t first, std::vector<std::uint16_t> expected,
                       std::string what, std::function<std::string(std::size_t, std::uint16_t)> describe,
                       Then<Done> then);
    void reopenAndAsk(std::int32_t rate, std::function<void(bool opened, const Outcome&)> then);

    TransactionEngine& m_engine;
    int m_station;
    LifetimeGuard m_guard;
};

}  // namespace vx
