/*
 * Holds the command-line tool's fixed descriptions: the options every command shares, the exit
 * statuses, and one row per command with its runner function, help texts, own options and
 * examples. The file also answers questions about these tables. Each table is a function-local
 * static built on its first call and handed out by reference, so the pointers the lookups return
 * stay valid for the whole run. Option lookups share one rule: a command's own option shadows the
 * common option of the same name, and a name in the row's refusal list removes a common option
 * from that command. CliCommandTakes, CliCommonOptionsOf and CliOptionNames apply both halves of
 * the rule; FindCliOption applies only the shadowing, so it still finds a refused common option's
 * row.
 */
#include "cli/CliCommandTable.h"

#include <algorithm>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"

namespace vx {

// Texts may hold {answer} and {scan-answer}: the answer allowance a command and the scan use when
// --answer-time is not given, filled in where the help is made (cli/CliHelp.cpp).

const std::vector<CliOptionRow>& CliCommonOptions()
{
    // Built once, on the first call, and never changed afterwards: FindCliOption and
    // CliCommonOptionsOf hand out pointers to its rows, and an insertion could invalidate them.
    // Each row gives the option's name, the placeholder for its value (nullptr for a flag, with
    // CliValueKind::None), the kind of value, its CliSet tag and its help text.
    static const std::vector<CliOptionRow> options = {
        {"--port", "PORT", CliValueKind::Port, CliSet::Port,
         "COM<n> as the console numbers its ports ('vx36 ports' lists them; the\n"
         "[Ports] section of the console's settings applies), a device path such\n"
         "as /dev/ttyUSB0 or /dev/serial/by-id/..., or a network port:\n"
         "tcp://HOST:PORT (a serial device server's raw TCP port) or\n"
         "modbus-tcp://HOST[:PORT] (a Modbus TCP gateway, port 502 by default)"},
        {"--baud", "RATE", CliValueKind::Rate, CliSet::Baud,
         "the line's rate in bit/s. The module runs at 1200, 2400, 4800, 9600,\n"
         "19200 and 38400; 300 and 600 are not supported by the module's maker\n"
         "(the window lists them \"(不支持)\") but can still be written and used.\n"
         "A network port's gateway sets its line's rate itself: vx36 does not\n"
         "set it, says so on standard error, and times its waits by --baud"},
        {"--station", "N", CliValueKind::Number, CliSet::Station,
         "0 (default: whichever module is on the line, as the console asks) or the\n"
         "module's own address, 1 to 247, on a line shared by several modules"},
        {"--retries", "N", CliValueKind::Number, CliSet::Retries, "repeats of a request that gets no usable answer (default 2)"},
        {"--answer-time", "MS", CliValueKind::Number, CliSet::AnswerTime,
         "the module's time to answer, 0 to 10000 ms, in each wait (default {answer});\n"
         "a slow module or gateway needs more"},
        {"--verbose", nullptr, CliValueKind::None, CliSet::Verbose, "show every frame sent and received, in hexadecimal, on standard error"},
        {"--help", nullptr, CliValueKind::None, CliSet::Help, "show the help of vx36 or of the command, and exit"},
        {"--version", nullptr, CliValueKind::None, CliSet::Version, "show the version of vx36, and exit"},
    };
    return options;
}

const std::vector<CliExitStatus>& CliExitStatuses()
{
    // Pairs an Exit value with the phrase that describes it, success first and interruption last.
    static const std::vector<CliExitStatus> statuses = {
        {Exit::kOk, "done"},
        {Exit::kRefused, "the module refused, or what was read back differs from what was written"},
        {Exit::kUsage, "usage"},
        {Exit::kPort, "port problem (missing, no permission, busy, lost)"},
        {Exit::kNoReply, "no reply"},
        {Exit::kFile, "a file could not be written (full disk, write error, not a regular file)"},
        {Exit::kInterrupted,
         "interrupted (Ctrl-C); watch and serve, which run until Ctrl-C, end with 0 then (or with the status of what "
         "failed)"},
    };
    return statuses;
}

const std::vector<CliCommandRow>& CliCommandTable()
{
    // Each row holds the command's name, a short form with its arguments, a one-line summary, the
    // function that runs it, the usage lines, the long help, its own options, a note on exit
    // statuses (empty when there is none), examples, the words it takes as a first argument, and a
    // boolean that is true for save and apply only. Serve's row adds the common options it refuses
    // and the reason given for that. Row order sets the order of CliCommandList and CliCommands
    // and, for an empty command name, decides whose option FindCliOption finds first.
    static const std::vector<CliCommandRow> commands = {
        {"ports", "ports", "list the COM numbers and their devices", RunPorts,
         "Usage: vx36 ports [--json]",
         "Lists the COM numbers this machine has, the device each one opens, and whether it can be opened\n"
         "now (free, busy, no permission). The port last opened in the console's window is marked '*'.\n"
         "On Linux the numbers come from the [Ports] section of the console's settings when it has any,\n"
         "and otherwise go to the serial devices found, USB adapters first.",
         {{"--json", nullptr, CliValueKind::None, CliSet::Json, "one JSON array: [{\"port\":\"COM1\",\"device\":...,\"state\":...}]"}},
         "",
         {"vx36 ports", "vx36 ports --json"},
         {},
         false},
        {"scan", "scan", "find the modules on every port at once, or on one bus", RunScan,
         "Usage: vx36 scan [--ports LIST] [--baud RATE] [--station N] [--json]\n"
         "       vx36 scan --port PORT [--baud RATE] --stations LIST [--json]",
         "Finds modules. The first form probes every port at the same time (COM1 to COM16 by default)\n"
         "with the read of registers 0 to 4, at 9600, 19200, 38400, 4800, 2400, 1200, 600 and 300 bit/s\n"
         "in that order, each wait only as long as its rate needs; a port stops at its first module.\n"
         "Only a reply with a good CRC, function 03 and the probe's byte count is a module: noise, an\n"
         "adapter's echo, a refusal and a damaged reply are not (they are told, to show what is on the\n"
         "line). A network port is probed once: its gateway sets the line's rate. Serial ports go first,\n"
         "network ports after them, since connecting one may hold the program for up to 3 s.\n"
         "\n"
         "The second form scans one bus: every station of LIST (1 to 247) at one rate, one after the\n"
         "other, and finds every module by its own address. Station 0 is never asked there: every module\n"
         "on the bus would answer it at once.\n"
         "\n"
         "For each module: the port, its device, the rate it answered at (\"gateway\" on a network port),\n"
         "its station address, the baud-rate setting it holds, and its own temperature. Ports without a\n"
         "module follow, with why: no answer (and what came instead), or why the port cannot be opened.\n"
         "On a terminal, a bus scan shows the station it is at and the modules found so far.",
         {{"--ports", "LIST", CliValueKind::Port, CliSet::Ports,
           "ports to scan, separated by commas: COM numbers, ranges of them\n"
           "(COM3-COM5), device paths and network ports"},
          {"--port", "PORT", CliValueKind::Port, CliSet::Port, "one port (with --stations, the bus to scan)"},
          {"--baud", "RATE", CliValueKind::Rate, CliSet::Baud,
           "try this rate only; on a bus, the bus's rate (default: the one the\n"
           "console's window saved, else 9600)"},
          {"--station", "N", CliValueKind::Number, CliSet::Station, "probe station N instead of 0 (every port, every rate)"},
          {"--stations", "LIST", CliValueKind::Text, CliSet::Stations, "the stations of a bus: 1-247, or numbers and ranges such as 3,12,40-45"},
          {"--answer-time", "MS", CliValueKind::Number, CliSet::AnswerTime,
           "the module's time to answer, in every wait (default {scan-answer}); no probe is\n"
           "repeated (--retries does not apply)"},
          {"--json", nullptr, CliValueKind::None, CliSet::Json, "one JSON object: {\"modules\":[...],\"ports\":[...],\"elapsed_ms\":...}"}},
         "Exit status: 0 when a module was found; 4 when no module answered on any port that opened;\n"
         "3 when no port could be opened; 2 usage.",
         {"vx36 scan", "vx36 scan --ports COM1,COM3-COM5", "vx36 scan --ports /dev/ttyUSB0,tcp://10.0.0.5:4001 --json",
          "vx36 scan --port COM1 --baud 9600 --stations 1-247"},
         {},
         false},
        {"read", "read [WHAT]", "read temps, offsets, address, baud, types, module-temp or all", RunRead,
         "Usage: vx36 read [temps|offsets|address|baud|types|module-temp|all] [--json|--csv]",
         "Reads from the module and prints the values in °C and by name (temps when nothing is named):\n"
         "  temps        the eight channel temperatures\n"
         "  offsets      the eight channel offsets\n"
         "  address      the station address\n"
         "  baud         the baud-rate setting\n"
         "  types        the eight sensor types (PT100 or PT1000)\n"
         "  module-temp  the module's own temperature\n"
         "  all          everything above\n"
         "A channel whose sensor is open reads \"open\" (null in JSON): that is a reading, not a failure,\n"
         "and the exit status stays 0.",
         {{"--json", nullptr, CliValueKind::None, CliSet::Json, "one JSON object: {\"channels\":[{\"channel\":1,\"temperature\":23.1},...]}"},
          {"--csv", nullptr, CliValueKind::None, CliSet::Csv, "CSV with a header line, one row a channel"}},
         "",
         {"vx36 read", "vx36 read all --port COM3 --baud 19200", "vx36 read temps --json | jq '.channels[].temperature'",
          "vx36 read offsets --csv > offsets.csv"},
         {"temps", "offsets", "address", "baud", "types", "module-temp", "all"},
         false},
        {"watch", "watch", "read the eight temperatures over and over, with timestamps", RunWatch,
         "Usage: vx36 watch [--interval SECONDS] [--count N] [--csv FILE] [--json]",
         "Reads the eight temperatures over and over and prints each poll as a line: the time (ISO 8601,\n"
         "local, milliseconds) and the eight values. Ctrl-C ends it; a summary (polls, failures, minimum,\n"
         "maximum and mean of each channel) goes to standard error at the end.",
         {{"--interval", "SECONDS", CliValueKind::Number, CliSet::Interval,
           "time from one poll's start to the next (default 1; 0 polls as fast as\n"
           "the line allows)"},
          {"--count", "N", CliValueKind::Number, CliSet::PollCount, "stop after N polls"},
          {"--csv", "FILE", CliValueKind::File, CliSet::CsvFile,
           "also record every poll to FILE (CSV, created or replaced), a row\n"
           "whole or not at all; a FIFO needs its reader first"},
          {"--json", nullptr, CliValueKind::None, CliSet::Json, "one JSON object a line instead of text"}},
         "A poll that fails is counted and reported on standard error, and watching goes on; a lost port\n"
         "ends it, and so does a record that cannot be written (status 5, with the number of polls\n"
         "recorded). Ctrl-C is its normal end, not an interruption: the exit status is then 0 when at\n"
         "least one poll was answered, and 4 when none was (never 130).",
         {"vx36 watch", "vx36 watch --interval 0 --count 100", "vx36 watch --interval 10 --csv overnight.csv"},
         {},
         false},
        {"set", "set WHAT VALUE...", "set an offset, the offsets, a sensor type, the address or the rate", RunSet,
         "Usage: vx36 set offset CH VALUE\n"
         "       vx36 set offsets V1,V2,V3,V4,V5,V6,V7,V8\n"
         "       vx36 set type CH pt100|pt1000\n"
         "       vx36 set address N\n"
         "       vx36 set baud RATE",
         "Writes to the module, reads back what was written and compares. CH is a channel, 1 to 8;\n"
         "offsets are in °C with at most one decimal, from -12.8 to 12.7; an address is 1 to 247. The\n"
         "module runs at 1200, 2400, 4800, 9600, 19200 and 38400 bit/s; 300 and 600 are not supported\n"
         "by the module's maker (the window lists them \"(不支持)\") but can still be written and used:\n"
         "on a terminal the command asks first, and in a script it needs --yes. A value outside its\n"
         "range is refused before anything is sent (status 2); a read-back that differs is status 1.\n"
         "\n"
         "After 'address' the module is read back at its new station. After 'baud' the module is asked at\n"
         "the new rate, then at the old one: a module may take a new rate at once or at its next\n"
         "power-up, and the command says which rate it answers at.",
         {{"--yes", nullptr, CliValueKind::None, CliSet::Yes,
           "write a rate the module's maker does not support (300, 600) without\n"
           "asking; needed when standard input is not a terminal"}},
         "",
         {"vx36 set offset 3 -0.5", "vx36 set offsets 0,0,0.5,-0.3,0,0,0,1.2", "vx36 set type 8 pt1000",
          "vx36 set address 12", "vx36 set baud 19200 --port COM1 --baud 9600"},
         {"offset", "offsets", "type", "address", "baud"},
         false},
        {"save", "save FILE", "save the module's settings to a profile", RunSave,
         "Usage: vx36 save FILE [--with-address]",
         "Reads the module's settings (rate, sensor types, offsets, station address) and writes them to\n"
         "FILE as a profile, a small INI file to read, edit and apply to other modules. The station\n"
         "address is left out (as a comment naming it) unless --with-address is given: a profile applied\n"
         "to the modules of a shared bus must not give them all one address. FILE '-' is standard\n"
         "output. FILE is replaced whole or not at all; a symbolic link is followed and its target\n"
         "replaced. A directory, a device or a FIFO is refused, and nothing is touched.",
         {{"--with-address", nullptr, CliValueKind::None, CliSet::WithAddress, "write the module's station address into the profile too"}},
         "",
         {"vx36 save line7.ini", "vx36 save kiln3.ini --with-address"},
         {},
         true},
        {"apply", "apply FILE", "write a profile to the module, step by step, each step verified", RunApply,
         "Usage: vx36 apply FILE [--record RECORD]",
         "Writes the profile in FILE (as 'vx36 save' makes it; '-' is standard input) to the module: the\n"
         "sensor types and offsets first, the station address next, the rate last. A setting the profile\n"
         "leaves out, or that the module holds already, is not written; a station address is written only\n"
         "when the profile names one, and the command says so before it writes anything. Each step is read back and\n"
         "compared; the first failure stops it, and the command says what was and was not written. So\n"
         "does Ctrl-C, which also names the rate the module may now answer at. A profile is a file of at\n"
         "most 1 MiB in which each key is given once. On a terminal, each step is shown as it starts.",
         {{"--record", "RECORD", CliValueKind::File, CliSet::RecordFile,
           "append one line to the CSV file RECORD (created with its header): time,\n"
           "port, rate, station, result, the settings before and after, and the\n"
           "eight temperatures at the end. A failed or interrupted apply is\n"
           "recorded too (result 'interrupted' for Ctrl-C)."}},
         "",
         {"for n in 1 2 3; do read -p \"connect module $n, then press Enter \"; vx36 apply line7.ini --record line7.csv; done"},
         {},
         true},
        {"calibrate", "calibrate CH REFERENCE", "correct a channel's offset against a reference temperature",
         RunCalibrate,
         "Usage: vx36 calibrate CH REFERENCE [--samples N] [--interval SECONDS] [--yes]",
         "With channel CH at a known temperature REFERENCE (°C, from a calibrator or a reference\n"
         "thermometer), takes N readings of the channel, and proposes the offset that makes their mean\n"
         "equal the reference:\n"
         "  new offset = old offset + (reference - mean)\n"
         "It asks before writing (--yes writes without asking), reads the offset back, and reports the\n"
         "channel before and after. A proposal outside the module's range (-12.8 to 12.7 °C) is refused\n"
         "(status 1); so is a channel whose sensor reads open. On a terminal, each reading is shown as it\n"
         "comes, with the running mean.",
         {{"--samples", "N", CliValueKind::Number, CliSet::Samples, "readings to take, 1 to 1000 (default 10)"},
          {"--interval", "SECONDS", CliValueKind::Number, CliSet::Interval, "time between readings (default 0.5)"},
          {"--yes", nullptr, CliValueKind::None, CliSet::Yes, "write the proposed offset without asking"}},
         "",
         {"vx36 calibrate 3 100.0 --samples 20"},
         {},
         false},
        {"registers", "registers", "show the module's holding registers as they are, for diagnosis", RunRegisters,
         "Usage: vx36 registers [--from ADDR] [--count N]",
         "Reads holding registers (function 03) and prints each one: its address (hexadecimal and\n"
         "decimal), its name in the module's register map where it has one, its value in hexadecimal,\n"
         "unsigned and signed, and what the value means (a temperature, a rate, a sensor type). Without\n"
         "--from and --count every register of the map is read: 0x0000 to 0x0005, the temperatures\n"
         "(0x0028), the offsets (0x01F4) and the sensor types (0x0258). ADDR is 0 to 65535, decimal or\n"
         "0x0000 to 0xFFFF. A read the module refuses (a register it does not have) is read again one\n"
         "register at a time, and the refused ones are shown as such; the exit status is 1 when it\n"
         "refused every one.",
         {{"--from", "ADDR", CliValueKind::Number, CliSet::FromRegister, "the first register (default 0)"},
          {"--count", "N", CliValueKind::Number, CliSet::RegisterCount, "registers to read, 1 to 125 (default 8)"}},
         "",
         {"vx36 registers", "vx36 registers --from 0x01F4 --count 8", "vx36 registers --from 40 --count 2 --verbose"},
         {},
         false},
        {"write-register", "write-register ADDR VALUE", "write one holding register (function 06) and read it back",
         RunWriteRegister,
         "Usage: vx36 write-register ADDR VALUE [--yes]",
         "Writes VALUE to holding register ADDR with function 06, reads it back and compares, for\n"
         "diagnosis: nothing is checked against the register map, the module takes the value or refuses\n"
         "it (status 1). ADDR is 0 to 65535 (or 0x0000 to 0xFFFF); VALUE is 0 to 65535, -32768 to -1\n"
         "(written as its 16-bit two's complement) or 0x0000 to 0xFFFF. The register is read first; on a\n"
         "terminal the command then asks, showing the old and the new value, and in a script it needs\n"
         "--yes. The station address (0x0001) and the baud-rate code (0x0003) are written with 'vx36 set\n"
         "address' and 'vx36 set baud', which follow the module to its new station or rate.",
         {{"--yes", nullptr, CliValueKind::None, CliSet::Yes,
           "write without asking; needed when standard input is not a terminal"}},
         "",
         {"vx36 write-register 0x01F4 12", "vx36 write-register 0x0258 1 --yes"},
         {},
         false},
        {"serve", "serve", "watch many modules, publish to Prometheus and MQTT", RunServe,
         "Usage: vx36 serve --module PORT[,baud=RATE][,station=N][,name=NAME] [--module ...]\n"
         "                  [--config FILE] [--interval SECONDS] [--metrics HOST:PORT]\n"
         "                  [--mqtt mqtt://HOST[:PORT]/PREFIX] [--mqtt-discovery[=PREFIX]]",
         "Watches many modules at once and publishes them to Prometheus and MQTT, until SIGTERM or\n"
         "Ctrl-C. Modules on one port (one bus, each at its station) are asked one request at a time;\n"
         "different ports are polled at the same time. Read only: serve never writes to a module.",
         {{"--module", "MODULE", CliValueKind::Port, CliSet::Module,
           "a module: its port (as --port takes it), then baud=, station= and name=\n"
           "(the name is its `module` label and topic; default: the port and station)"},
          {"--config", "FILE", CliValueKind::File, CliSet::ConfigFile,
           "an INI file with [serve] (interval, metrics, mqtt, mqtt_credentials,\n"
           "mqtt_ca_file, mqtt_cert_file, mqtt_key_file, mqtt_discovery) and a [module\n"
           "NAME] section per module (port, baud, station, tag); /etc/vx36/serve.ini\n"
           "for the service"},
          {"--interval", "SECONDS", CliValueKind::Number, CliSet::Interval,
           "time between polls of the temperatures, 0.1 to 86400 (default 1); the\n"
           "module temperature and the settings are read at start and every 10 min"},
          {"--metrics", "HOST:PORT", CliValueKind::Text, CliSet::Metrics,
           "serve the Prometheus text format at http://HOST:PORT/metrics (default\n"
           "127.0.0.1:9936 when neither --metrics nor --mqtt is given)"},
          {"--mqtt", "URL", CliValueKind::Text, CliSet::Mqtt,
           "publish to PREFIX/NAME/state (retained JSON a poll),\n"
           "PREFIX/NAME/availability (the module's online/offline) and\n"
           "PREFIX/availability (serve's, its last will), over one connection;\n"
           "mqtts:// for TLS. A user and password come only from the config's\n"
           "mqtt_credentials file"},
          {"--mqtt-discovery", "[=PREFIX]", CliValueKind::None, CliSet::MqttDiscovery,
           "publish Home Assistant's MQTT discovery under PREFIX (default\n"
           "homeassistant): a device a module, its eight temperatures, the module\n"
           "temperature and an open-sensor problem a channel"}},
         "A port that does not open or is lost is opened again with backoff (1 s to 30 s); its modules\n"
         "show vx36_up 0, offline and the outcome port_lost meanwhile. A network port connects in the\n"
         "background: a gateway that does not answer holds nothing up. A module that stops answering\n"
         "is asked once, 1 s later, then less and less often (up to a minute), so that a dead module\n"
         "costs its bus little. Changes of a port, of a module's state and of the broker's connection\n"
         "are noted on standard error, once a change.",
         {"vx36 serve --module /dev/ttyUSB0,station=1,name=kiln1 --module /dev/ttyUSB0,station=2,name=kiln2",
          "vx36 serve --module COM3 --metrics 127.0.0.1:9936 --mqtt mqtt://127.0.0.1/plant/line7",
          "vx36 serve --config /etc/vx36/serve.ini"},
         {},
         false,
         {"--port", "--station"},
         "give each module's port and station in --module PORT,station=N"},
        {"help", "help [COMMAND]", "show this help, or a command's", RunHelp,
         "Usage: vx36 help [COMMAND]",
         "Shows the help of vx36, or of one command.",
         {},
         "",
         {"vx36 help apply"},
         {},
         false},
    };
    // Has the same lifetime as the common options: FindCliCommand and FindCliOption return
    // pointers into this vector and into its rows' option lists.
    return commands;
}

// Searches the table linearly, comparing each row's name exactly and case-sensitively; the first
// match in table order wins. An unknown name, or an empty one since no row is named "", gives
// nullptr. FindCliOption, CliCommandTakes, CliNotTakenError and CliOptionNames each treat nullptr
// as "no command".
const CliCommandRow* FindCliCommand(const std::string& name)
{
    const auto& commands = CliCommandTable();
    const auto it = std::find_if(commands.begin(), commands.end(), [&](const CliCommandRow& c) { return name == c.name; });
    return it == commands.end() ? nullptr : &*it;
}

namespace {

// Returns the first row in the given list whose name equals name exactly, or nullptr. The pointer
// points into that list, so it lives as long as the list does, and every caller here passes a
// static table.
const CliOptionRow* FindIn(const std::vector<CliOptionRow>& options, const std::string& name)
{
    const auto it = std::find_if(options.begin(), options.end(), [&](const CliOptionRow& o) { return name == o.name; });
    return it == options.end() ? nullptr : &*it;
}

}  // namespace

// Looks for the option's row in three places, in this order: the named command's own options, the
// common options and, only when command is empty, every command's own options. So for "scan",
// "--baud" finds scan's own row with its bus wording, not the common one. The refusal list is not
// consulted: for "serve", "--port" still finds the common row.
const CliOptionRow* FindCliOption(const std::string& name, const std::string& command)
{
    // An unknown command skips this step and goes straight to the common options.
    if (const CliCommandRow* row = FindCliCommand(command)) {
        if (const CliOptionRow* own = FindIn(row->options, name))
            return own;
    }
    if (const CliOptionRow* common = FindIn(CliCommonOptions(), name))
        return common;
    // A non-empty command that is not in the table, or that has neither its own nor a common
    // option of this name, stops here with nullptr rather than borrowing another command's option.
    if (!command.empty())
        return nullptr;
    // With no command, the first row in table order that has the option answers. So "--interval"
    // resolves to watch's row ("time from one poll's start to the next"), never to calibrate's or
    // serve's, and "--json" resolves to ports'.
    for (const CliCommandRow& row : CliCommandTable()) {
        if (const CliOptionRow* own = FindIn(row.options, name))
            return own;
    }
    return nullptr;
}

namespace {

// Returns true when name matches one of the row's commonNotTaken entries, compared as strings with
// the C-string entries. In this table only serve's row lists any: "--port" and "--station".
bool Refuses(const CliCommandRow& row, const std::string& name)
{
    return std::any_of(row.commonNotTaken.begin(), row.commonNotTaken.end(), [&](const char* refused) { return name == refused; });
}

}  // namespace

// Tells whether the command accepts the option. Its own options always count, and a common option
// counts unless the row refuses it. For example, serve takes "--baud" (common, not refused) but
// not "--port" (refused), and read takes "--csv" (its own) but not "--stations" (scan's own only).
bool CliCommandTakes(const std::string& command, const std::string& name)
{
    const CliCommandRow* row = FindCliCommand(command);
    if (row && FindIn(row->options, name))
        return true;
    // With an unknown command, row is null, so every common option counts, no command's own option
    // does, and nothing is refused.
    return FindIn(CliCommonOptions(), name) && !(row && Refuses(*row, name));
}

// Builds the message for an option the command does not take. The reason is appended only when the
// row refuses that common option and the reason is non-empty. "--port" with "serve" gives "--port
// does not apply to 'serve': give each module's port and station in --module PORT,station=N",
// while "--stations" with "read" gives only the first part.
std::string CliNotTakenError(const std::string& command, const std::string& name)
{
    std::string text = name + " does not apply to '" + command + "'";
    if (const CliCommandRow* row = FindCliCommand(command); row && Refuses(*row, name) && *row->commonNotTakenWhy)
        text += ": " + std::string(row->commonNotTakenWhy);
    return text;
}

// Lists the option names that apply, for a known command, or all names the tool knows, for any
// other name, each name once.
std::vector<std::string> CliOptionNames(const std::string& command)
{
    std::vector<std::string> names;
    // Appends a name only the first time it is seen, so the list keeps the order of first
    // appearance and a name shared by several sources appears once. The search is linear over the
    // names gathered so far.
    const auto add = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    // For a known command, its own options come first, then the common ones it takes: the same set
    // CliCommandTakes accepts. For serve that is its six own options followed by --baud,
    // --retries, --answer-time, --verbose, --help and --version, with the refused --port and
    // --station left out.
    if (const CliCommandRow* row = FindCliCommand(command)) {
        for (const CliOptionRow& option : row->options)
            add(option.name);
        for (const CliOptionRow* option : CliCommonOptionsOf(*row))
            add(option->name);
        return names;
    }
    // With an empty or unknown command name, every name the tool knows: the common options, then
    // each command's own options in table order, with shared names such as "--json" or "--port"
    // kept once.
    for (const CliOptionRow& option : CliCommonOptions())
        add(option.name);
    for (const CliCommandRow& row : CliCommandTable()) {
        for (const CliOptionRow& option : row.options)
            add(option.name);
    }
    return names;
}

// Returns the common options that apply to the command as the common table describes them. Options
// the command redefines are skipped so its own rows, with their own help text, stand in for them,
// and refused options are dropped. For scan, --port, --baud, --station and --answer-time are its
// own, which leaves --retries, --verbose, --help and --version. The pointers point into the static
// common table.
std::vector<const CliOptionRow*> CliCommonOptionsOf(const CliCommandRow& command)
{
    std::vector<const CliOptionRow*> options;
    for (const CliOptionRow& option : CliCommonOptions()) {
        // A common option is kept only when the command neither defines a row of that name nor
        // refuses it, which matches the second half of CliCommandTakes.
        if (!FindIn(command.options, option.name) && !Refuses(command, option.name))
            options.push_back(&option);
    }
    return options;
}


// Joins the command names into prose, with ", " between names and " and " before the last. With
// the twelve rows above this gives "ports, scan, read, ... serve and help"; a single row would
// give just its name, and an empty table an empty string.
std::string CliCommandList()
{
    const auto& commands = CliCommandTable();
    std::string list;
    // For i = 0 the prefix is "", for the last index (i + 1 == size) it is " and ", and otherwise
    // it is ", ". With one row both tests hold at i = 0 and the first one wins, so no " and "
    // appears.
    for (std::size_t i = 0; i < commands.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i].name;
    return list;
}

// Returns the names alone, in table order, copied into strings on the first call and kept for the
// run, so callers can hold references to them.
const std::vector<std::string>& CliCommands()
{
    // The lambda runs once, when the static is first initialized; C++ makes that initialization
    // happen once even if several threads call at the same time.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const CliCommandRow& row : CliCommandTable())
            list.emplace_back(row.name);
        return list;
    }();
    return names;
}

}  // namespace vx
