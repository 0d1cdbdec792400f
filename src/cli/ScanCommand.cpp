// vx36 scan [--ports LIST | --port PORT [--stations LIST]] [--baud RATE] [--station N] [--json]

#include <algorithm>
#include <deque>
#include <map>
#include <ostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliMessages.h"
#include "cli/CliProgress.h"
#include "cli/CliSession.h"
#include "codec/FrameCodec.h"
#include "core/Failure.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "port/LineTiming.h"
#include "port/PortInfo.h"
#include "scan/ModuleScan.h"
#include "scan/ScanTiming.h"

namespace vx {

namespace {

// The ports a scan with no --ports tries, as the window's search does.
constexpr int kFirstDefaultCom = 1;
// COM1 to COM16 are tried only when --ports, --port and --stations are all absent.
constexpr int kLastDefaultCom = 16;

// A port as the user named it, and whether it is scanned.
struct Row {
    std::string label;   // "COM3", "/dev/ttyUSB0", "tcp://10.0.0.5:4001"
    std::string device;  // what it opens
    // Only addRow sets library; a refused row keeps null. UnusableText, which dereferences it, is
    // reached only for rows that have a scan result, and those rows come from addRow.
    const PortLibrary* library = nullptr;
    std::optional<std::size_t> target;  // its place in the plan; none when it is not scanned
    std::string refused;                // why it is not scanned
};

// RawTcp and ModbusTcp have their own names; every other kind is reported as serial.
std::string KindName(PortKind kind)
{
    switch (kind) {
    case PortKind::RawTcp:
        return "tcp";
    case PortKind::ModbusTcp:
        return "modbus-tcp";
    default:
        return "serial";
    }
}

// These are the JSON names of the scan states; any state not listed reads as not scanned.
std::string StateName(PortScanResult::State state)
{
    switch (state) {
    case PortScanResult::State::Found:
        return "found";
    case PortScanResult::State::Silent:
        return "silent";
    case PortScanResult::State::Unusable:
        return "unusable";
    case PortScanResult::State::Lost:
        return "lost";
    case PortScanResult::State::Stopped:
        return "stopped";
    default:
        return "not scanned";
    }
}

std::string Join(const std::vector<std::string>& items, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? separator : "") + items[i];
    return text;
}

// The rates are written as one list with a single unit, e.g. 9600, 19200 bit/s.
std::string RatesText(const std::vector<std::int32_t>& rates)
{
    std::vector<std::string> texts;
    for (const std::int32_t rate : rates)
        texts.push_back(std::to_string(rate));
    return Join(texts, ", ") + " bit/s";
}

// "COM3, COM5-COM16"
std::string ComRanges(const std::vector<int>& numbers)
{
    // Runs of consecutive numbers collapse, so 3, 5, 6, 7 gives COM3, COM5-COM7. The numbers must
    // be ascending, as the missing list is built.
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        parts.push_back("COM" + std::to_string(numbers[i]) + (j > i ? "-COM" + std::to_string(numbers[j]) : ""));
        i = j + 1;
    }
    return Join(parts, ", ");
}

// Why a scanned port could not be used, in words.
std::string UnusableText(const Row& row, const PortScanResult& r)
{
    // A lost network connection adds its fault detail when there is one; a lost serial device says
    // only that it went away.
    const bool network = IsNetworkKind(r.kind);
    if (r.state == PortScanResult::State::Lost) {
        return network ? "the connection was lost while it was scanned" + (r.faultDetail.empty() ? "" : " (" + r.faultDetail + ")")
                       : "the device went away while it was scanned";
    }
    // For any other unusable port, the library explains why the open failed, and a network error's
    // detail is appended.
    std::string why = row.library->openFailureWhy(row.device, r.open);
    if (r.fault == PortFailure::NetworkError && !r.faultDetail.empty())
        why += " (" + r.faultDetail + ")";
    return "cannot be opened: " + why;
}

// What came that was no module, grouped: "a damaged reply (bad CRC) at 9600, 19200 bit/s".
std::vector<std::string> SightingTexts(const PortScanResult& r, bool bus)
{
    // order keeps each outcome in the place it first appeared; the map alone would sort the groups
    // by their text.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> where;
    for (const ProbeStep& step : r.sightings) {
        const std::string what = OutcomeText(step.outcome);
        if (!where.count(what))
            order.push_back(what);
        // On a bus each sighting names its station and rate, e.g. "station 3 at 9600"; otherwise
        // it names only the rate.
        const std::string at = bus ? "station " + std::to_string(step.station) + " at " + std::to_string(step.rate)
                                   : std::to_string(step.rate);
        where[what].push_back(at);
    }
    std::vector<std::string> texts;
    for (const std::string& what : order)
        texts.push_back(what + (bus ? " from " : " at ") + Join(where[what], ", ") + " bit/s");
    return texts;
}

// notFoundText uses a bad CRC on a scan without --stations to suggest scanning the port as a bus.
bool SawGarble(const PortScanResult& r)
{
    return std::any_of(r.sightings.begin(), r.sightings.end(),
                       [](const ProbeStep& step) { return step.outcome.kind == Outcome::Kind::BadCrc; });
}

// The text is "?" when the temperature was not read, and "fault" for the open-sensor marker.
// Otherwise it is the tenths as a fixed-point figure with °C.
std::string ModuleTemperatureText(const FoundModule& m)
{
    if (!m.moduleTemperature)
        return "?";
    return IsSensorFault(*m.moduleTemperature) ? "fault" : TenthsFixedText(*m.moduleTemperature) + " °C";
}

// Gives the rate that the module's baud code stands for, followed by the code itself.
std::string ModuleBaudText(const FoundModule& m) { return BaudText(m.moduleBaudCode) + " (code " + std::to_string(m.moduleBaudCode) + ")"; }

// Columns padded to the widest entry; the degree sign is two bytes and one column.
std::size_t Columns(const std::string& text)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). The degree sign's two
    // bytes therefore count once, so "21.5 °C" is eight bytes and seven columns.
    std::size_t columns = 0;
    for (const char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows)
{
    // Rows may differ in length; widths grows to the longest row, and each column is as wide as
    // its widest cell.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], Columns(row[i]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Two spaces follow each padded cell, and the last cell of a row is never padded.
            if (i + 1 < row.size())
                line += std::string(widths[i] - Columns(row[i]) + 2, ' ');
        }
        out << line << "\n";
    }
}

// choosePorts fills m_plan and m_rows. run then drives a ModuleScan over the plan through the
// event loop, and printText or printJson matches each result back to its row by plan index.
// choosePorts must succeed before anything else uses the rows.
class Scan {
public:
    Scan(CliEnvironment& env, const CliOptions& options) : m_env(env), m_options(options) {}

    int run();

private:
    int choosePorts();
    const PortLibrary* comLibrary();
    void addRow(const PortLibrary& library, int port, std::string label, std::string device);
    void printText(const std::vector<PortScanResult>& results, const std::vector<FoundModule>& modules);
    void printJson(const std::vector<PortScanResult>& results, const std::vector<FoundModule>& modules,
                   std::uint32_t elapsedMs);
    std::string notFoundText(const Row& row, const PortScanResult* r) const;

    CliEnvironment& m_env;
    const CliOptions& m_options;
    // This is a deque because Row::library and m_comLibrary point into it, and push_back on a
    // deque leaves existing elements where they are.
    std::deque<PortLibrary> m_libraries;
    // The one library shared by every COMn name, made on first use.
    const PortLibrary* m_comLibrary = nullptr;
    std::vector<Row> m_rows;
    ScanPlan m_plan;
};

const PortLibrary* Scan::comLibrary()
{
    if (!m_comLibrary) {
        // portLibrary with an empty name gives the numbered-port library, made once and shared by
        // all COM rows.
        m_libraries.push_back(m_env.portLibrary(""));
        m_comLibrary = &m_libraries.back();
    }
    return m_comLibrary;
}

void Scan::addRow(const PortLibrary& library, int port, std::string label, std::string device)
{
    Row row;
    row.label = std::move(label);
    row.device = std::move(device);
    row.library = &library;
    // The row's target is the index its port takes in m_plan.targets, and the printers read its
    // result at that same index.
    row.target = m_plan.targets.size();
    m_plan.targets.push_back({library.comm, port});
    m_rows.push_back(std::move(row));
}

int Scan::choosePorts()
{
    // By default the plan has one station and the default rates, or the single --baud rate;
    // --answer-time replaces the plan's wait.
    m_plan.stations = {m_options.station};
    if (m_options.answerTimeMs)
        m_plan.answerTimeMs = *m_options.answerTimeMs;
    m_plan.rates = m_options.baud ? std::vector<std::int32_t>{*m_options.baud} : DefaultScanRates();

    if (!m_options.stations.empty()) {
        // A bus: one port and one rate, as every other command chooses them.
        m_libraries.emplace_back();
        std::int32_t baud = 0;
        // --stations makes a bus scan. The port and rate are chosen as for other commands, and the
        // plan keeps only that rate while asking every listed station.
        if (const int status = ChoosePortAndRate(m_env, m_options, m_libraries.back(), baud); status != Exit::kOk)
            return status;
        const PortLibrary& library = m_libraries.back();
        m_plan.rates = {baud};
        m_plan.stations = m_options.stations;
        addRow(library, library.port, library.label, library.device);
        return Exit::kOk;
    }

    // --port replaces any --ports list.
    std::vector<std::string> names = m_options.ports;
    if (m_options.port)
        names = {*m_options.port};
    // With no names, each present port among COM1 to COM16 becomes a row. Absent numbers get no
    // row at all, only a note, and only when stderr is a terminal.
    if (names.empty()) {
        const PortLibrary* com = comLibrary();
        if (!com->comm) {
            SayError(m_env, com->error);
            return Exit::kPort;
        }
        std::vector<int> missing;
        for (int n = kFirstDefaultCom; n <= kLastDefaultCom; ++n) {
            const auto it = com->comNumbers.find(n);
            if (it == com->comNumbers.end())
                missing.push_back(n);
            else
                addRow(*com, n, "COM" + std::to_string(n), it->second);
        }
        // None of the sixteen exist, so there is nothing to scan.
        if (m_rows.empty()) {
            SayError(m_env, "no ports among COM1 to COM16 on this machine ('vx36 ports' lists them; --ports chooses others)");
            return Exit::kPort;
        }
        if (!missing.empty() && m_env.errIsTerminal)
            SayNote(m_env, ComRanges(missing) + ": no such port on this machine, not scanned");
        return Exit::kOk;
    }

    for (const std::string& name : names) {
        // A COMn name goes through the shared numbered library. If the port is not on this
        // machine, or the library failed, the name gets a refused row that is listed but not
        // scanned.
        if (const std::optional<int> n = ComNumberOf(name)) {
            const PortLibrary* com = comLibrary();
            const std::string label = "COM" + std::to_string(*n);
            const auto it = com->comm ? com->comNumbers.find(*n) : com->comNumbers.end();
            if (it != com->comNumbers.end()) {
                addRow(*com, *n, label, it->second);
            } else {
                Row row;
                row.label = label;
                row.refused = com->comm ? "not a port on this machine ('vx36 ports' lists them)" : com->error;
                m_rows.push_back(row);
            }
            continue;
        }
        // Any other name gets its own library. An unknown kind of name stops the whole scan as a
        // usage error, while a port that fails to open stays as a refused row.
        m_libraries.push_back(m_env.portLibrary(name));
        const PortLibrary& library = m_libraries.back();
        if (!library.comm) {
            if (library.unknownKind)
                return UsageError(m_env, library.error, "scan");
            Row row;
            row.label = name;
            row.device = name;
            row.refused = library.error;
            m_rows.push_back(row);
            continue;
        }
        addRow(library, library.port, library.label, library.device);
    }
    return Exit::kOk;
}

std::string Scan::notFoundText(const Row& row, const PortScanResult* r) const
{
    // A row that was never scanned reports the reason it was refused.
    if (!r)
        return "cannot be opened: " + row.refused;
    switch (r->state) {
    case PortScanResult::State::Unusable:
    case PortScanResult::State::Lost:
        return UnusableText(row, *r);
    case PortScanResult::State::Stopped:
        return "not scanned to its end (stopped)";
    default:
        break;
    }
    const bool network = IsNetworkKind(r->kind);
    // The base text depends on the scan: a bus scan, a network gateway that sets the line's rate
    // itself, or a serial port naming the rates tried.
    std::string text = m_plan.busScan() ? "no module answered at any station"
                                        : network ? "no module answered (the gateway sets the line's rate)"
                                                  : "no module answered at " + RatesText(r->ratesTried);
    // Late answers replace all other detail. For example, with 2 late answers and a 100 ms
    // allowance, the text reads "2 answers came after the probe's wait and were not used: a module
    // slower than 100 ms is there; ...".
    if (r->lateAnswers > 0) {
        // Something answers, only later than the probes wait: saying "no module" would send the
        // user to the wiring.
        text = std::to_string(r->lateAnswers) + (r->lateAnswers == 1 ? " answer" : " answers") +
               " came after the probe's wait and " + (r->lateAnswers == 1 ? "was" : "were") +
               " not used: a module slower than " + std::to_string(r->answerAllowanceMs) +
               " ms is there; scan again with a longer --answer-time MS";
        return text;
    }
    // What follows is appended in order: bytes outside the waits, grouped sightings, the bus-scan
    // hint, and finally the probe's wait.
    if (r->setAside > 0)
        text += "; bytes came " + std::to_string(r->setAside) + (r->setAside == 1 ? " time" : " times") +
                " outside the probes' waits and were not used (a module slower than " +
                std::to_string(r->answerAllowanceMs) + " ms, or another master on the line)";
    const std::vector<std::string> seen = SightingTexts(*r, m_plan.busScan());
    if (!seen.empty())
        text += "; seen: " + Join(seen, "; ");
    // The hint names this port's label so that the suggested command can be used as given.
    if (!m_plan.busScan() && SawGarble(*r))
        text += " (several modules on one bus answer station 0 at once and garble it: scan the bus with --port " +
                row.label + " --stations 1-247)";
    text += "; each probe waited " + std::to_string(r->answerAllowanceMs) +
            " ms for an answer to start (a slower module: give --answer-time MS)";
    return text;
}

void Scan::printText(const std::vector<PortScanResult>& results, const std::vector<FoundModule>& modules)
{
    std::ostream& out = m_env.out;
    if (!modules.empty()) {
        std::vector<std::vector<std::string>> table = {{"port", "device", "rate", "station", "module baud", "module temp"}};
        for (const FoundModule& m : modules) {
            // Each module carries the plan index of its port, which finds the port's row.
            const Row& row = *std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.target == m.target; });
            // Network modules show "gateway" instead of a rate.
            table.push_back({row.label, row.device, IsNetworkKind(m.kind) ? "gateway" : std::to_string(m.rate),
                             std::to_string(m.address), ModuleBaudText(m), ModuleTemperatureText(m)});
        }
        PrintTable(out, table);
    }
    std::vector<std::vector<std::string>> others;
    std::vector<std::string> extra;
    for (const Row& row : m_rows) {
        // Rows without a target were refused and have no result.
        const PortScanResult* r = row.target ? &results[*row.target] : nullptr;
        // A port with modules is already in the first table; only its other sightings are added,
        // after both tables.
        if (r && !r->modules.empty()) {
            // A bus on which modules answered, and something else too.
            for (const std::string& seen : SightingTexts(*r, m_plan.busScan()))
                extra.push_back(row.label + ": also seen: " + seen);
            continue;
        }
        others.push_back({row.label, row.device, notFoundText(row, r)});
    }
    if (!others.empty()) {
        // A blank line separates the two tables when both are printed.
        if (!modules.empty())
            out << "\n";
        PrintTable(out, others);
    }
    for (const std::string& line : extra)
        out << line << "\n";
}

void Scan::printJson(const std::vector<PortScanResult>& results, const std::vector<FoundModule>& modules,
                     std::uint32_t elapsedMs)
{
    std::ostream& out = m_env.out;
    // The JSON is written by hand: strings go through JsonString, and values that are absent are
    // written as null.
    out << "{\"modules\":[";
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const FoundModule& m = modules[i];
        const Row& row = *std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.target == m.target; });
        // An unknown baud code gives a module_baud of null, while baud_code still carries the raw
        // code.
        const std::optional<std::int32_t> moduleBaud = RateOfModuleBaudCode(m.moduleBaudCode);
        out << (i ? "," : "") << "{\"port\":" << JsonString(row.label) << ",\"device\":" << JsonString(row.device)
            << ",\"kind\":" << JsonString(KindName(m.kind))
            << ",\"rate\":" << (IsNetworkKind(m.kind) ? std::string("null") : std::to_string(m.rate))
            << ",\"station\":" << m.address << ",\"probed_station\":" << m.station << ",\"baud_code\":" << m.moduleBaudCode
            << ",\"module_baud\":" << (moduleBaud ? std::to_string(*moduleBaud) : std::string("null"))
            << ",\"module_temperature\":" << (m.moduleTemperature ? JsonTemperature(*m.moduleTemperature) : "null")
            << "}";
    }
    out << "],\"ports\":[";
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        const PortScanResult* r = row.target ? &results[*row.target] : nullptr;
        out << (i ? "," : "") << "{\"port\":" << JsonString(row.label) << ",\"device\":" << JsonString(row.device)
            << ",\"kind\":" << JsonString(KindName(r ? r->kind : PortKind::Serial))
            << ",\"state\":" << JsonString(r ? StateName(r->state) : "unusable");
        if (r) {
            out << ",\"rates\":[";
            for (std::size_t k = 0; k < r->ratesTried.size(); ++k)
                out << (k ? "," : "") << r->ratesTried[k];
            out << "],\"modules\":" << r->modules.size() << ",\"seen\":[";
            for (std::size_t k = 0; k < r->sightings.size(); ++k) {
                const ProbeStep& step = r->sightings[k];
                out << (k ? "," : "") << "{\"rate\":" << step.rate << ",\"station\":" << step.station
                    << ",\"what\":" << JsonString(OutcomeText(step.outcome)) << "}";
            }
            out << "]";
        }
        // reason appears only for ports that could not be used: refused, unusable or lost.
        if (!r || r->state == PortScanResult::State::Unusable || r->state == PortScanResult::State::Lost)
            out << ",\"reason\":" << JsonString(r ? UnusableText(row, *r) : "cannot be opened: " + row.refused);
        out << "}";
    }
    out << "],\"elapsed_ms\":" << elapsedMs << "}\n";
}

int Scan::run()
{
    if (!m_options.args.empty())
        return UsageError(m_env, "scan takes no arguments", "scan");
    if (const int status = choosePorts(); status != Exit::kOk)
        return status;

    // Each library that opened gets one note subscription, kept in notes for the rest of run. The
    // numbered library names its ports COMn; any other uses its own label.
    std::vector<Subscription> notes;
    for (const PortLibrary& library : m_libraries) {
        if (!library.comm)
            continue;
        const bool numbered = &library == m_comLibrary;
        const std::string label = library.label;
        notes.push_back(ShowPortNotes(m_env, *library.comm, [numbered, label](int port) {
            return numbered ? "COM" + std::to_string(port) : label;
        }));
    }

    ModuleScan scan(m_plan, m_env.clock, m_env.timers);
    bool finished = false;
    // finished is set by the scan's Finished event and ends the loop below.
    Subscription end = scan.Finished.subscribe([&finished] { finished = true; });
    Subscription trace;
    // --verbose notes every probe with its port, rate, station, outcome and the raw frame in hex.
    if (m_options.verbose) {
        trace = scan.Probed.subscribe([this](const ProbeStep& step) {
            SayNote(m_env, m_rows[step.target].label + " at " + std::to_string(step.rate) + " bit/s, station " +
                               std::to_string(step.station) + ": " + OutcomeText(step.outcome) +
                               (step.outcome.frame.empty() ? "" : " [" + GetHEXString(step.outcome.frame) + "]"));
        });
    }
    // The estimate is given only for a bus scan on a terminal. (most + 999) / 1000 rounds up to
    // whole seconds, so 12001 ms is told as 13 s.
    if (m_plan.busScan() && m_env.errIsTerminal) {
        // Every station a probe's wait, and the quiet after the last, in which a late answer to it
        // would be seen.
        const std::uint32_t most =
            static_cast<std::uint32_t>(m_plan.stations.size()) * ProbeWaitMs(m_plan.rates.front(), false, m_plan.answerTimeMs) +
            LineTiming::QuietAfterFailureMs(m_plan.rates.front(), m_plan.answerTimeMs, ScanTiming::kMarginMs);
        SayNote(m_env, "scanning " + std::to_string(m_plan.stations.size()) + " stations of " + m_rows.front().label +
                           " at " + std::to_string(m_plan.rates.front()) + " bit/s: up to " +
                           std::to_string((most + 999) / 1000) + " s");
    }
    // On a terminal, a bus scan says where it is and what it has found: it may take half a minute.
    CliProgress progress(m_env);
    Subscription progressing;
    Subscription progressFound;
    std::size_t asked = 0;
    // showProgress redraws one line, e.g. "station 12 of 247, 2 modules found (3, 7)". The asked
    // count is clamped so it never passes the total.
    const auto showProgress = [&] {
        const std::vector<FoundModule> found = scan.modules();
        std::string stations;
        for (const FoundModule& m : found)
            stations += (stations.empty() ? "" : ", ") + std::to_string(m.address);
        progress.show("station " + std::to_string(std::min(asked, m_plan.stations.size())) + " of " +
                      std::to_string(m_plan.stations.size()) + ", " + std::to_string(found.size()) +
                      (found.size() == 1 ? " module" : " modules") + " found" +
                      (stations.empty() ? "" : " (" + stations + ")"));
    };
    // Progress is shown only for a bus scan where progress.shown() says a line can be drawn, and
    // not with --verbose, which already prints a note for each probe.
    if (m_plan.busScan() && progress.shown() && !m_options.verbose) {
        progressing = scan.Probed.subscribe([&](const ProbeStep&) {
            ++asked;
            showProgress();
        });
        progressFound = scan.Found.subscribe([&](const FoundModule&) { showProgress(); });
    }
    scan.start();
    // The loop ends on the Finished event, or on the interrupt check, which is called only when
    // the environment provides one.
    m_env.loop.runUntil([&] { return finished || (m_env.interrupted && m_env.interrupted()); });
    // The progress subscriptions are dropped before the line is cleared, so no later event draws
    // it again.
    progressing.reset();
    progressFound.reset();
    progress.clear();
    const bool interrupted = !finished;
    // An interrupted scan is stopped, and the results it gathered are still printed below.
    if (interrupted)
        scan.stop();

    const std::vector<PortScanResult> results = scan.results();
    const std::vector<FoundModule> modules = scan.modules();
    if (m_options.json)
        printJson(results, modules, scan.elapsedMs());
    else
        printText(results, modules);
    m_env.out.flush();
    // The summary note rounds to the nearest tenth of a second: (12345 + 50) / 100 gives 123
    // tenths.
    if (m_env.errIsTerminal && !interrupted)
        SayNote(m_env, std::to_string(modules.size()) + (modules.size() == 1 ? " module" : " modules") + " found on " +
                           std::to_string(m_rows.size()) + (m_rows.size() == 1 ? " port" : " ports") + " in " +
                           TenthsFixedText(static_cast<int>((scan.elapsedMs() + 50) / 100)) + " s");
    if (interrupted)
        return Exit::kInterrupted;
    if (!modules.empty())
        return Exit::kOk;
    // With no module found, a Silent port means one opened and was probed without an answer, which
    // gives kNoReply; if no port got that far, the exit is kPort.
    const bool anyOpened = std::any_of(results.begin(), results.end(), [](const PortScanResult& r) {
        return r.state == PortScanResult::State::Silent;
    });
    return anyOpened ? Exit::kNoReply : Exit::kPort;
}

}  // namespace

int RunScan(CliEnvironment& env, const CliOptions& options)
{
    Scan scan(env, options);
    return scan.run();
}

}  // namespace vx
