// vx36 set offset CH VALUE | offsets V1,...,V8 | type CH pt100|pt1000 | address N | baud RATE

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliMessages.h"
#include "cli/CliQuestion.h"
#include "cli/CliSession.h"
#include "codec/Text.h"
#include "module/Values.h"

namespace vx {

namespace {

// The module runs at 1200 to 38400 bit/s; it can be set to 300 and 600, which its maker does not
// support.
constexpr std::int32_t kLowestSupportedRate = 1200;
constexpr const char* kModuleRatesText =
    "the module runs at 1200, 2400, 4800, 9600, 19200 or 38400 bit/s (300 and 600 are not supported by its "
    "maker, but can be written)";

// Accepts a whole number from 1 to kChannels. Anything else, or text that is not a number, gives
// nullopt.
std::optional<int> Channel(const std::string& text)
{
    const std::optional<long> channel = WholeNumber(text);
    if (!channel || *channel < 1 || *channel > kChannels)
        return std::nullopt;
    return static_cast<int>(*channel);
}

// An offset as typed, checked against the module's range; the error names the range.
std::optional<int> Offset(const std::string& text, std::string& error)
{
    // The value is held in tenths, which the range check and TenthsFixedText both take.
    const std::optional<int> tenths = ParseWholeTenths(text);
    if (!tenths) {
        error = "offset \"" + text + "\": give °C with at most one decimal, from " + OffsetRangeText();
        return std::nullopt;
    }
    if (!OffsetInModuleRange(*tenths)) {
        error = "offset " + TenthsFixedText(*tenths) + " °C is outside the module's range " + OffsetRangeText() + " °C";
        return std::nullopt;
    }
    return tenths;
}

// getline yields no item for a trailing empty field, so a trailing comma adds one back. "1,2,"
// gives three items, "1,,2" also gives three, and empty text gives none.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    std::istringstream stream(text);
    while (std::getline(stream, item, ','))
        items.push_back(item);
    if (!text.empty() && text.back() == ',')
        items.emplace_back();
    return items;
}

// Runs a write after reading what it replaces; prints the change when both went well.
template <typename Before, typename ReadBefore, typename Write, typename Print>
int ReadThenWrite(CliSession& session, ReadBefore readBefore, Write write, Print print)
{
    // An empty result means the wait was interrupted. A failed read stops here, so nothing is
    // written without the old value.
    const std::optional<Result<Before>> before = session.wait<Before>(readBefore);
    if (!before)
        return Exit::kInterrupted;
    if (!before->ok())
        return session.fail(*before->failure);
    const std::optional<Result<Done>> written = session.wait<Done>(write);
    if (!written)
        return Exit::kInterrupted;
    if (!written->ok())
        return session.fail(*written->failure);
    // print gets the value read before the write, and runs only after both the read and the write
    // succeeded.
    print(before->value);
    session.env().out.flush();
    return Exit::kOk;
}

}  // namespace

int RunSet(CliEnvironment& env, const CliOptions& options)
{
    // a[0] names what to set; the remaining arguments are its values.
    const std::vector<std::string>& a = options.args;
    const std::string what = a.empty() ? "" : a[0];
    auto usage = [&](const std::string& text) { return UsageError(env, text, "set"); };
    // Gives empty text when exactly count values follow the subcommand; otherwise it gives the
    // form to type.
    auto arity = [&](std::size_t count, const char* form) {
        return a.size() == count + 1 ? std::string() : std::string("give: vx36 set ") + form;
    };
    std::string error;

    // Everything is checked before the port is opened: a value out of range sends nothing.
    if (what == "offset") {
        if (const std::string e = arity(2, "offset CH VALUE"); !e.empty())
            return usage(e);
        const std::optional<int> channel = Channel(a[1]);
        if (!channel)
            return usage("channel \"" + a[1] + "\": give 1 to 8");
        const std::optional<int> tenths = Offset(a[2], error);
        if (!tenths)
            return usage(error);
        // The port is opened only after the channel and offset have both passed their checks.
        CliSession session(env, options);
        if (const int status = session.open(); status != Exit::kOk)
            return status;
        ModuleClient& client = session.client();
        return ReadThenWrite<int>(
            session, [&](auto then) { client.readOffset(*channel, then); },
            [&](auto then) { client.writeOffset(*channel, *tenths, then); },
            [&](int before) {
                env.out << "CH" << *channel << " offset " << TenthsFixedText(before) << " → " << TenthsFixedText(*tenths)
                        << " °C (read back)\n";
            });
    }
    if (what == "offsets") {
        if (const std::string e = arity(1, "offsets V1,V2,V3,V4,V5,V6,V7,V8"); !e.empty())
            return usage(e);
        const std::vector<std::string> items = SplitCommas(a[1]);
        // Exactly kChannels items are needed. For example, "1,2,3" is refused as "not 3".
        if (items.size() != kChannels)
            return usage("give eight offsets separated by commas, not " + std::to_string(items.size()));
        ChannelValues tenths{};
        for (std::size_t i = 0; i < kChannels; ++i) {
            const std::optional<int> offset = Offset(items[i], error);
            if (!offset)
                return usage("CH" + std::to_string(i + 1) + ": " + error);
            tenths[i] = *offset;
        }
        CliSession session(env, options);
        if (const int status = session.open(); status != Exit::kOk)
            return status;
        ModuleClient& client = session.client();
        return ReadThenWrite<ChannelValues>(
            session, [&](auto then) { client.readOffsets(then); }, [&](auto then) { client.writeOffsets(tenths, then); },
            [&](const ChannelValues& before) {
                for (std::size_t i = 0; i < kChannels; ++i)
                    env.out << "CH" << i + 1 << " offset " << TenthsFixedText(before[i]) << " → "
                            << TenthsFixedText(tenths[i]) << " °C\n";
                env.out << "(read back)\n";
            });
    }
    if (what == "type") {
        if (const std::string e = arity(2, "type CH pt100|pt1000"); !e.empty())
            return usage(e);
        const std::optional<int> channel = Channel(a[1]);
        if (!channel)
            return usage("channel \"" + a[1] + "\": give 1 to 8");
        const std::optional<int> code = SensorTypeCode(a[2]);
        if (!code)
            return usage("sensor type \"" + a[2] + "\": give pt100 or pt1000");
        CliSession session(env, options);
        if (const int status = session.open(); status != Exit::kOk)
            return status;
        ModuleClient& client = session.client();
        // All channels' types are read, and the chosen channel's old type is picked at index
        // channel − 1.
        return ReadThenWrite<ChannelValues>(
            session, [&](auto then) { client.readTypes(then); },
            [&](auto then) { client.writeType(*channel, *code, then); },
            [&](const ChannelValues& before) {
                env.out << "CH" << *channel << " sensor type " << TypeText(before[static_cast<std::size_t>(*channel - 1)])
                        << " → " << TypeText(*code) << " (read back)\n";
            });
    }
    if (what == "address") {
        if (const std::string e = arity(1, "address N"); !e.empty())
            return usage(e);
        const std::optional<long> address = WholeNumber(a[1]);
        // Both a value that is not a number and one outside the module's station range are refused
        // before the port is opened.
        if (!address || !StationInModuleRange(*address))
            return usage("station address \"" + a[1] + "\": the module takes 1 to 247");
        CliSession session(env, options);
        if (const int status = session.open(); status != Exit::kOk)
            return status;
        ModuleClient& client = session.client();
        return ReadThenWrite<int>(
            session, [&](auto then) { client.readAddress(then); },
            [&](auto then) { client.writeAddress(static_cast<int>(*address), then); },
            [&](int before) {
                env.out << "station address " << before << " → " << *address << " (read back at station " << *address
                        << ")\n";
            });
    }
    if (what == "baud") {
        if (const std::string e = arity(1, "baud RATE"); !e.empty())
            return usage(e);
        const std::optional<long> rate = WholeNumber(a[1]);
        // RunnableModuleBaudCode decides which rates are taken at all. Taken rates below
        // kLowestSupportedRate still need a confirmation below.
        if (!rate || !RunnableModuleBaudCode(static_cast<std::int32_t>(*rate)))
            return usage("rate \"" + a[1] + "\": " + kModuleRatesText);
        // A rate the maker does not support is written only when the user says so: the module may
        // then answer only there. Asked before the port is opened: nothing is sent without a yes.
        if (*rate < kLowestSupportedRate) {
            const std::string r = std::to_string(*rate);
            // ConfirmWrite gives an exit status when the write is not confirmed; nullopt means go
            // on.
            if (const std::optional<int> status = ConfirmWrite(
                    env, options,
                    r + " bit/s is not supported by the module's maker (the window lists it \"(不支持)\"). The module "
                        "takes it at once or at its next power-up and then answers only at " + r +
                        " bit/s, where it may not work reliably; to leave it, open it at " + r +
                        " bit/s and set another rate.\nWrite " + r + " bit/s to the module?",
                    "writing " + r + " bit/s, which the module's maker does not support,"))
                return *status;
        }
        CliSession session(env, options);
        if (const int status = session.open(); status != Exit::kOk)
            return status;
        ModuleClient& client = session.client();
        // This is the rate the port was opened at; the messages below compare the module's answer
        // against it.
        const std::int32_t oldRate = session.engine().baud();
        // The module's current rate code is read first, so the change can be printed with
        // BaudText.
        const std::optional<Result<int>> before = session.wait<int>([&](auto then) { client.readModuleBaudCode(then); });
        if (!before)
            return Exit::kInterrupted;
        if (!before->ok())
            return session.fail(*before->failure);
        const auto newRate = static_cast<std::int32_t>(*rate);
        const std::optional<Result<ModuleClient::BaudChange>> change =
            session.wait<ModuleClient::BaudChange>([&](auto then) { client.writeBaud(newRate, then); });
        if (!change)
            return Exit::kInterrupted;
        if (!change->ok())
            return session.fail(*change->failure);
        const ModuleClient::BaudChange& how = change->value;
        // Three cases follow. Through a gateway, the line rate is the gateway's to change. With
        // answersAt 0, the module answered at neither rate. Otherwise, answersAt is where the
        // value was read back.
        if (how.viaGateway) {
            env.out << "baud rate " << BaudText(before->value) << " → " << newRate
                    << " (written and confirmed)\n";
            env.out << "the module's line runs at the gateway's rate: change the gateway's own line rate to " << newRate
                    << " bit/s to match (a module that takes a new rate only at power-up keeps the old one until then)\n";
            env.out.flush();
            return Exit::kOk;
        }
        if (how.answersAt == 0) {
            env.out << "baud rate " << BaudText(before->value) << " → " << newRate << " (written and confirmed)\n";
            env.out << "the module answered neither at " << newRate << " nor at " << oldRate
                    << " bit/s afterwards: try --baud " << newRate << " again in a moment, or vx36 scan\n";
            env.out.flush();
            return Exit::kOk;
        }
        env.out << "baud rate " << BaudText(before->value) << " → " << newRate << " (read back at "
                << how.answersAt << " bit/s)\n";
        // When the new rate takes effect at once and equals the opening rate, no extra advice is
        // printed.
        if (how.appliedNow) {
            if (newRate != oldRate)
                env.out << "the module answers at " << newRate << " bit/s now: use --baud " << newRate << "\n";
        } else {
            env.out << "the module still answers at " << oldRate << " bit/s; it takes " << newRate
                    << " bit/s at its next power-up\n";
        }
        env.out.flush();
        return Exit::kOk;
    }
    // With no subcommand, or an unknown one, the usage lists the five things that can be set.
    if (what.empty())
        return usage("set what? give offset, offsets, type, address or baud");
    return usage("cannot set '" + what + "': give offset, offsets, type, address or baud");
}

}  // namespace vx
