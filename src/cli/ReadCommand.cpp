// vx36 read [temps|offsets|address|baud|types|module-temp|all] [--json|--csv]

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliMessages.h"
#include "cli/CliSession.h"
#include "module/Values.h"

namespace vx {

namespace {

// What one read gave; only what was asked for is there.
struct Readout {
    // Each field is set only when that value was read and arrived.
    std::optional<ChannelValues> temperatures;
    std::optional<ChannelValues> offsets;
    std::optional<ChannelValues> types;
    std::optional<int> address;
    std::optional<int> moduleBaudCode;
    std::optional<int> moduleTemperature;

    // True when any per-channel list is present; this is what makes the printers add a table.
    bool hasChannels() const { return temperatures || offsets || types; }
};

// Values are in tenths of a degree, and a sensor fault is written as "fault" in place of a number.
std::string ModuleTemperatureText(int tenths) { return IsSensorFault(tenths) ? "fault" : TenthsFixedText(tenths); }

std::string Padded(const std::string& text, std::size_t width)
{
    // The degree sign is two bytes and one column.
    std::size_t columns = 0;
    // Counts only bytes that do not start with the bits 10, that is, one per UTF-8 character. For
    // example, "25.0 °C" is 8 bytes but 7 columns.
    for (const char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Text already at or past the width is returned uncut.
    return columns >= width ? text : text + std::string(width - columns, ' ');
}

std::string PaddedLeft(const std::string& text, std::size_t width)
{
    // Counts bytes, not characters, so it is used only for ASCII text such as numbers and "open".
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void PrintText(CliEnvironment& env, const Readout& r)
{
    std::ostream& out = env.out;
    if (r.address)
        out << Padded("address", 20) << *r.address << "\n";
    if (r.moduleBaudCode)
        out << Padded("baud", 20) << BaudText(*r.moduleBaudCode) << " (code " << *r.moduleBaudCode << ")\n";
    if (r.moduleTemperature)
        out << Padded("module temperature", 20) << ModuleTemperatureText(*r.moduleTemperature)
            << (IsSensorFault(*r.moduleTemperature) ? "" : " °C") << "\n";
    if (!r.hasChannels())
        return;
    // The heading line is printed only when more than one per-channel list is shown. With one, the
    // channel label is 4 wide and the value follows without the two-blank gap.
    const int columns = (r.temperatures ? 1 : 0) + (r.offsets ? 1 : 0) + (r.types ? 1 : 0);
    if (columns > 1) {
        // A blank line separates the module's lines from the table only when both are there.
        if (r.address || r.moduleBaudCode || r.moduleTemperature)
            out << "\n";
        out << "channel";
        if (r.temperatures)
            out << "  temperature";
        if (r.offsets)
            out << "    offset";
        if (r.types)
            out << "  type";
        out << "\n";
    }
    for (std::size_t i = 0; i < kChannels; ++i) {
        // 7 wide under a heading, to line up with "channel".
        out << Padded("CH" + std::to_string(i + 1), columns > 1 ? 7 : 4);
        if (r.temperatures) {
            const int t = (*r.temperatures)[i];
            // An open sensor prints "open" padded to 8 plus three blanks, so the columns after it
            // line up with those after " °C".
            const std::string value = IsSensorFault(t) ? Highlighted(env, PaddedLeft("open", 8)) + "   "
                                                       : PaddedLeft(TenthsFixedText(t), 8) + " °C";
            out << (columns > 1 ? "  " : "") << value;
        }
        if (r.offsets)
            out << (columns > 1 || r.temperatures ? "  " : "") << PaddedLeft(TenthsFixedText((*r.offsets)[i]), 6) << " °C";
        if (r.types)
            out << "  " << TypeText((*r.types)[i]);
        out << "\n";
    }
}

void PrintJson(std::ostream& out, const Readout& r)
{
    std::vector<std::string> fields;
    if (r.address)
        fields.push_back("\"address\":" + std::to_string(*r.address));
    if (r.moduleBaudCode) {
        // A baud code with no known rate gives "baud": null, with the code still given beside it.
        const std::optional<std::int32_t> rate = RateOfModuleBaudCode(*r.moduleBaudCode);
        fields.push_back("\"baud\":" + (rate ? std::to_string(*rate) : std::string("null")));
        fields.push_back("\"baud_code\":" + std::to_string(*r.moduleBaudCode));
    }
    if (r.moduleTemperature)
        fields.push_back("\"module_temperature\":" + JsonTemperature(*r.moduleTemperature));
    if (r.hasChannels()) {
        std::string channels = "\"channels\":[";
        for (std::size_t i = 0; i < kChannels; ++i) {
            // Commas go between the channel objects, not before the first.
            channels += i ? ",{" : "{";
            channels += "\"channel\":" + std::to_string(i + 1);
            if (r.temperatures) {
                const int t = (*r.temperatures)[i];
                // Each temperature comes with an "open" flag, so a reader need not know how a
                // fault is coded.
                channels += ",\"temperature\":" + JsonTemperature(t) + ",\"open\":" + (IsSensorFault(t) ? "true" : "false");
            }
            if (r.offsets)
                channels += ",\"offset\":" + TenthsFixedText((*r.offsets)[i]);
            if (r.types)
                channels += ",\"type\":" + JsonString(TypeText((*r.types)[i]));
            channels += "}";
        }
        fields.push_back(channels + "]");
    }
    out << "{";
    for (std::size_t i = 0; i < fields.size(); ++i)
        out << (i ? "," : "") << fields[i];
    out << "}\n";
}

void PrintCsv(std::ostream& out, const Readout& r)
{
    std::vector<std::string> header;
    std::vector<std::string> scalars;
    // header and scalars are built in step, so each name lines up with its value.
    if (r.address) {
        header.push_back("address");
        scalars.push_back(std::to_string(*r.address));
    }
    if (r.moduleBaudCode) {
        header.push_back("baud");
        scalars.push_back(BaudText(*r.moduleBaudCode));
    }
    if (r.moduleTemperature) {
        header.push_back("module_temperature");
        scalars.push_back(ModuleTemperatureText(*r.moduleTemperature));
    }
    auto join = [](const std::vector<std::string>& items) {
        std::string line;
        for (std::size_t i = 0; i < items.size(); ++i)
            line += (i ? "," : "") + items[i];
        return line;
    };
    // With no per-channel list, the output is one heading line and one value line.
    if (!r.hasChannels()) {
        out << join(header) << "\n" << join(scalars) << "\n";
        return;
    }
    // One row a channel; what belongs to the module is repeated on each, so that every row stands alone.
    std::vector<std::string> channelHeader = {"channel"};
    if (r.temperatures)
        channelHeader.push_back("temperature");
    if (r.offsets)
        channelHeader.push_back("offset");
    if (r.types)
        channelHeader.push_back("type");
    // The module's columns follow the channel columns. For "all" this gives channel, temperature,
    // offset, type, address, baud, module_temperature.
    channelHeader.insert(channelHeader.end(), header.begin(), header.end());
    out << join(channelHeader) << "\n";
    for (std::size_t i = 0; i < kChannels; ++i) {
        std::vector<std::string> row = {std::to_string(i + 1)};
        if (r.temperatures)
            row.push_back(TemperatureText((*r.temperatures)[i]));
        if (r.offsets)
            row.push_back(TenthsFixedText((*r.offsets)[i]));
        if (r.types)
            row.push_back(TypeText((*r.types)[i]));
        row.insert(row.end(), scalars.begin(), scalars.end());
        out << join(row) << "\n";
    }
}

}  // namespace

int RunRead(CliEnvironment& env, const CliOptions& options)
{
    if (options.args.size() > 1)
        return UsageError(env, "read takes one of temps, offsets, address, baud, types, module-temp, all", "read");
    // With no argument, the temperatures are read.
    const std::string what = options.args.empty() ? "temps" : options.args[0];
    static const char* const kWhats[] = {"temps", "offsets", "address", "baud", "types", "module-temp", "all"};
    // The word is checked before the session opens, so a misspelt one never reaches the module.
    if (std::find(std::begin(kWhats), std::end(kWhats), what) == std::end(kWhats))
        return UsageError(env, "cannot read '" + what + "': give temps, offsets, address, baud, types, module-temp or all",
                          "read");

    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    ModuleClient& client = session.client();
    Readout readout;
    std::optional<Failure> failure;
    bool interrupted = false;

    // Sorts out each read's outcome. An empty result means Ctrl-C, a failed result keeps its
    // failure, and a good one fills the chosen field.
    auto take = [&](auto result, auto& into) {
        if (!result) {
            interrupted = true;
            return;
        }
        if (!result->ok())
            failure = result->failure;
        else
            into = result->value;
    };
    if (what == "temps")
        take(session.wait<ChannelValues>([&](auto then) { client.readTemperatures(then); }), readout.temperatures);
    else if (what == "offsets")
        take(session.wait<ChannelValues>([&](auto then) { client.readOffsets(then); }), readout.offsets);
    else if (what == "types")
        take(session.wait<ChannelValues>([&](auto then) { client.readTypes(then); }), readout.types);
    else if (what == "address")
        take(session.wait<int>([&](auto then) { client.readAddress(then); }), readout.address);
    else if (what == "baud")
        take(session.wait<int>([&](auto then) { client.readModuleBaudCode(then); }), readout.moduleBaudCode);
    else if (what == "module-temp")
        take(session.wait<int>([&](auto then) { client.readModuleTemperature(then); }), readout.moduleTemperature);
    else {
        // "all" is one readAll whose snapshot fills every field of the readout.
        std::optional<ModuleSnapshot> all;
        take(session.wait<ModuleSnapshot>([&](auto then) { client.readAll(then); }), all);
        if (all) {
            readout.address = all->settings.address;
            readout.moduleBaudCode = all->settings.moduleBaudCode;
            readout.moduleTemperature = all->moduleTemperature;
            readout.temperatures = all->temperatures;
            readout.offsets = all->settings.offsets;
            readout.types = all->settings.types;
        }
    }
    // An interrupt is reported before any failure and takes the interrupted exit status.
    if (interrupted) {
        SayNote(env, "interrupted");
        return Exit::kInterrupted;
    }
    if (failure)
        return session.fail(*failure);
    // --json wins when both --json and --csv are given; with neither, a text table is printed.
    if (options.json)
        PrintJson(env.out, readout);
    else if (options.csv)
        PrintCsv(env.out, readout);
    else
        PrintText(env, readout);
    env.out.flush();
    return Exit::kOk;
}

}  // namespace vx
