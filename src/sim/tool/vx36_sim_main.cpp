// vx36-sim: a simulated VX36-M on a new pseudo-terminal, or behind a simulated network gateway
// (raw TCP or Modbus TCP), for the console or any Modbus tool. Prints the terminal's path (or the
// gateway's address) on the first line of standard output and serves until SIGINT or SIGTERM.

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/SimModule.h"
#include "sim/net/TcpHost.h"
#include "sim/pty/PtyHost.h"

namespace {

using vx::sim::FaultSwitches;
using vx::sim::ModuleConfig;

// Exit codes as the usage text's last paragraph gives them: kExitOk also serves --help and
// --version, kExitFailed covers a host that cannot start and a link that cannot be made.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Printed as it stands by --help; the ranges it states are the ones parseOptions enforces, so a
// change to either belongs in both.
constexpr const char* kUsage = R"(Usage: vx36-sim [OPTION]...
Starts a simulated VX36-M eight-channel RTD transmitter on a new pseudo-terminal, prints the
terminal's path on the first line and answers Modbus RTU requests on it until interrupted
(Ctrl+C, SIGINT or SIGTERM). The module answers station 0 and its own address.
With --tcp or --modbus-tcp the module sits behind a simulated network gateway instead, and the
first line is the gateway's address as the console's [Ports] section takes it.

  --address N          station address, 1 to 247 (default 1)
  --baud RATE          rate the module listens at: 300, 600, 1200, 2400, 4800, 9600, 19200
                       or 38400 (default 9600); framing is always 8N1
  --delay MS           answer delay after a request, 0 to 10000 ms (default 5)
  --jitter MS          each answer waits a further 0 to MS ms (0 to 10000), drawn afresh
                       for every request (default 0)
  --seed N             seed of the jitter's draws and of the readings' noise, 0 to
                       4294967295 (default 1): the same seed gives the same answer times
  --prompt             answer as a software slave on a virtual pair does: at whatever rate
                       the terminal is set to, as soon as a request's bytes are in (no
                       end-of-frame silence), the reply at once after the answer delay with
                       no time on a wire; with --delay 0 it answers at once (on the
                       pseudo-terminal only)
  --temps T1,...,T8    room temperature of the eight channels in degrees Celsius, one
                       decimal at most, -200.0 to 850.0 (default 23.1,22.8,23.5,22.6,24.0,
                       21.9,23.3,22.5)
  --offsets O1,...,O8  channel offsets in degrees Celsius, -12.8 to 12.7 (default all 0)
  --open-circuit CH[,CH...]
                       channels (1 to 8) whose sensor is open: they read -204.8
  --stations N         N modules (1 to 247) on the terminal's bus, at stations ADDRESS to
                       ADDRESS+N-1, alike but for their address; station 0 reaches the first
                       (default 1; on the pseudo-terminal only)
  --rate-at-power-up   keep listening at the old rate after a baud-rate write (the new code
                       is stored and read back, as by a module that takes it at power-up)
  --steady             no drift and no noise: each channel reads its temperature plus offset
  --silent             hear and keep writes, never answer
  --bad-crc            every reply carries a wrong CRC
  --split N:GAPMS      send each reply in N pieces (1 to 255) with GAPMS ms (0 to 10000)
                       of silence between them
  --noise N            N random bytes (0 to 64) before each reply
  --exception CODE     answer every request with this Modbus exception code (1 to 255,
                       such as 4 for a device failure) and do nothing it asks
  --echo               hand back every byte received, as an RS-485 adapter that hears
                       itself does (on the pseudo-terminal only)
  --link PATH          make PATH a symbolic link to the terminal (removed at exit)
  --tcp PORT           serve as a serial device server's raw TCP port: the RTU bytes as they
                       are (PORT 0 lets the system pick a free one)
  --modbus-tcp PORT    serve as a Modbus TCP to RTU gateway (unit identifier = station)
  --bind ADDRESS       numeric IPv4 or IPv6 address to listen on (default 127.0.0.1; 0.0.0.0
                       or :: lets other machines reach the simulator)
                       The gateway's serial side runs at the --baud rate: after the console
                       writes another baud-rate code the module no longer hears it, as a real
                       module behind a gateway would not.
  --verbose            log each request and reply as hexadecimal on standard error
  --help               show this text and exit
  --version            show the version and exit

Exit status: 0 when stopped by a signal, 1 when the terminal cannot be made or the address
cannot be listened on, 2 for a bad option.
)";

// Filled by parseOptions. The config is copied into the host and, with its station shifted, into
// each extra module; faults and the noise count are put on the module only after the host has
// started. A set gateway means a TCP host, none the pseudo-terminal. bindAddress is optional so
// that a --bind without a gateway can be told apart and refused.
struct Options {
    ModuleConfig config;
    FaultSwitches faults;
    int noiseCount = 0;
    int stations = 1;
    std::string link;
    std::optional<vx::sim::GatewayMode> gateway;
    std::uint16_t listenPort = 0;
    std::optional<std::string> bindAddress;
    bool verbose = false;
    bool echo = false;
    bool prompt = false;
    bool help = false;
    bool version = false;
};

// A bad option is thrown as std::invalid_argument with the message the user sees.
using UsageError = std::invalid_argument;

// from_chars must consume the whole text: "12x" stops at 'x' and is refused, as are empty text, a
// leading '+' or space, and values beyond long's range (result.ec). "-5" is accepted.
std::optional<long> parseInteger(const std::string& text)
{
    long value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// Both bounds are inclusive; a value that is no number and one out of range get the same message,
// which names the range.
long integerOption(const std::string& option, const std::string& text, long lowest, long highest)
{
    const auto value = parseInteger(text);
    if (!value || *value < lowest || *value > highest)
        throw UsageError(option + ": \"" + text + "\" is not a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest));
    return *value;
}

// "23.4" -> 234, "-0.5" -> -5, "22" -> 220; more than one decimal is refused, not rounded.
std::optional<long> parseTenths(const std::string& text)
{
    // The sign is taken off first, so a bare "-" leaves whole empty and is refused; "+5" gives 50.
    std::string digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.erase(0, 1);
    }
    const auto dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    // With no dot the tenth is "0", so "22" gives 220. ".5" leaves whole empty and "5." leaves
    // tenth empty; both are refused, as is "1.25", whose tenth has two digits.
    std::string tenth = dot == std::string::npos ? "0" : digits.substr(dot + 1);
    // At most six whole digits keeps 999999 * 10 + 9 well inside long, so stol and the
    // multiplication cannot overflow.
    if (whole.empty() || tenth.size() != 1 || whole.size() > 6)
        return std::nullopt;
    // Checking every character first means stol never throws here; "1e3" and "2,5" are refused.
    for (char c : whole + tenth) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // "-0.5": whole "0", tenth '5', value 5, negated afterwards to -5.
    const long value = std::stol(whole) * 10 + (tenth[0] - '0');
    return negative ? -value : value;
}

// getline keeps empty fields in the middle ("1,,3" gives "1", "", "3") but drops a trailing one.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        items.push_back(item);
    // Puts back the trailing empty field, so "1,2," counts three items and its empty item is
    // refused by the callers; empty text yields no items at all.
    if (!text.empty() && text.back() == ',')
        items.emplace_back();
    return items;
}

// Exactly eight items, each in tenths within [lowest, highest].
std::array<std::int16_t, 8> eightTenths(const std::string& option, const std::string& text, long lowest, long highest)
{
    const auto items = splitList(text);
    if (items.size() != 8)
        throw UsageError(option + ": give eight values separated by commas, not " + std::to_string(items.size()));
    std::array<std::int16_t, 8> values{};
    for (std::size_t i = 0; i < 8; ++i) {
        const auto tenths = parseTenths(items[i]);
        // The bounds are shown back in degrees: lowest -128 gives -128 / 10 = -12 and |−128 % 10|
        // = 8, so "-12.8"; -2000 gives "-200.0".
        if (!tenths || *tenths < lowest || *tenths > highest)
            throw UsageError(option + ": value " + std::to_string(i + 1) + " (\"" + items[i] +
                             "\") is not a temperature with at most one decimal from " +
                             std::to_string(lowest / 10) + "." + std::to_string(std::abs(lowest % 10)) + " to " +
                             std::to_string(highest / 10) + "." + std::to_string(std::abs(highest % 10)));
        // The narrowing is exact, since the callers' bounds (-2000 to 8500, -128 to 127) fit in
        // int16.
        values[i] = static_cast<std::int16_t>(*tenths);
    }
    return values;
}

// A rate is accepted only when RunnableModuleBaudCode maps it to a code; text that is no number
// gets the same message listing the rates.
int moduleBaudCodeOption(const std::string& text)
{
    if (const auto rate = parseInteger(text)) {
        if (const auto code = vx::RunnableModuleBaudCode(static_cast<std::int32_t>(*rate)))
            return *code;
    }
    throw UsageError("--baud: \"" + text + "\" is not a rate the module runs at (300, 600, 1200, 2400, 4800, 9600, "
                     "19200, 38400)");
}

// Options may come in any order and a later one overrides an earlier one, except --tcp and
// --modbus-tcp, which are refused a second time. The checks that relate options to each other run
// after the loop.
Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::optional<std::string> inlineValue;
        // Only arguments starting with "--" are split, at the first '=': "--link=a=b" gives the
        // option "--link" with the value "a=b", and "--bind=::1" keeps its colons.
        if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.erase(eq);
        }
        // Takes the inline value or the next argument, advancing i so the value is not read as an
        // option; that argument is taken even if it starts with "--", so "--link --verbose" links
        // the path "--verbose".
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw UsageError(option + " needs a value");
            return argv[++i];
        };
        // Flags refuse "--help=1" and the like rather than ignore the value.
        auto noValue = [&] {
            if (inlineValue)
                throw UsageError(option + " takes no value");
        };

        if (option == "--help") {
            noValue();
            options.help = true;
        } else if (option == "--version") {
            noValue();
            options.version = true;
        } else if (option == "--address") {
            options.config.stationAddress = static_cast<int>(integerOption(option, value(), 1, 247));
        } else if (option == "--baud") {
            options.config.moduleBaudCode = moduleBaudCodeOption(value());
        } else if (option == "--delay") {
            options.config.answerDelayMs = static_cast<int>(integerOption(option, value(), 0, 10000));
        } else if (option == "--jitter") {
            options.config.answerJitterMs = static_cast<int>(integerOption(option, value(), 0, 10000));
        } else if (option == "--seed") {
            options.config.seed = static_cast<std::uint32_t>(integerOption(option, value(), 0, 4294967295L));
        } else if (option == "--prompt") {
            noValue();
            options.prompt = true;
        } else if (option == "--temps") {
            options.config.baseTenths = eightTenths(option, value(), -2000, 8500);
        } else if (option == "--offsets") {
            options.config.offsetTenths = eightTenths(option, value(), -128, 127);
        } else if (option == "--open-circuit") {
            const std::string text = value();
            const auto items = splitList(text);
            if (items.empty())
                throw UsageError(option + " needs channel numbers from 1 to 8");
            // Every item must be 1 to 8 and becomes a zero-based index; a repeated channel is
            // harmless, an empty item ("1,,3") fails parseInteger, and channels from repeated
            // options add up.
            for (const auto& item : items)
                options.config.openCircuit[static_cast<std::size_t>(integerOption(option, item, 1, 8) - 1)] = true;
        } else if (option == "--stations") {
            options.stations = static_cast<int>(integerOption(option, value(), 1, 247));
        } else if (option == "--rate-at-power-up") {
            noValue();
            options.config.newRateAtPowerUp = true;
        } else if (option == "--steady") {
            noValue();
            options.config.realistic = false;
        } else if (option == "--silent") {
            noValue();
            options.faults.silent = true;
        } else if (option == "--bad-crc") {
            noValue();
            options.faults.badCrc = true;
        } else if (option == "--split") {
            const std::string text = value();
            const auto colon = text.find(':');
            if (colon == std::string::npos)
                throw UsageError(option + ": \"" + text + "\" is not PIECES:GAPMS, such as 3:20");
            // PIECES is what comes before the first colon and GAPMS all after it, so "3:20:5" is
            // refused through its gap "20:5".
            options.faults.splitPieces = static_cast<int>(integerOption(option, text.substr(0, colon), 1, 255));
            options.faults.splitGapMs = static_cast<int>(integerOption(option, text.substr(colon + 1), 0, 10000));
        } else if (option == "--noise") {
            options.noiseCount = static_cast<int>(integerOption(option, value(), 0, 64));
        } else if (option == "--exception") {
            // The range 1 to 255 fits the byte exactly.
            options.faults.exceptionCode = static_cast<std::uint8_t>(integerOption(option, value(), 1, 255));
        } else if (option == "--echo") {
            noValue();
            options.echo = true;
        } else if (option == "--link") {
            options.link = value();
            if (options.link.empty())
                throw UsageError(option + " needs a path");
        } else if (option == "--tcp" || option == "--modbus-tcp") {
            if (options.gateway)
                throw UsageError(option + ": choose one of --tcp and --modbus-tcp, once");
            options.gateway = option == "--tcp" ? vx::sim::GatewayMode::RawTcp : vx::sim::GatewayMode::ModbusTcp;
            // Port 0 is passed on as it is: the host then listens on a port the system picks, and
            // address() reports it.
            options.listenPort = static_cast<std::uint16_t>(integerOption(option, value(), 0, 65535));
        } else if (option == "--bind") {
            options.bindAddress = value();
            if (options.bindAddress->empty())
                throw UsageError(option + " needs an address");
        } else if (option == "--verbose") {
            noValue();
            options.verbose = true;
        } else {
            throw UsageError("unknown option \"" + option + "\"");
        }
    }
    if (options.bindAddress && !options.gateway)
        throw UsageError("--bind goes with --tcp or --modbus-tcp");
    if (options.stations > 1 && options.gateway)
        throw UsageError("--stations puts modules on a pseudo-terminal's bus; not with --tcp or --modbus-tcp");
    // --address 240 --stations 8 reaches 247 and passes; --stations 9 would reach 248 and is
    // refused.
    if (options.config.stationAddress + options.stations - 1 > 247)
        throw UsageError("--stations: the stations from --address would pass 247");
    if (options.gateway && options.prompt)
        throw UsageError("--prompt is a software slave on the pseudo-terminal; not with --tcp or --modbus-tcp");
    if (options.gateway && !options.link.empty())
        throw UsageError("--link makes a link to a terminal; with --tcp or --modbus-tcp there is none");
    return options;
}

// A link is replaced only when it is a link already: a file of the user's is never removed.
bool makeLink(const std::string& target, const std::string& link)
{
    // A missing name is linked at once; an existing name is unlinked and relinked only when lstat
    // shows it is a symbolic link. Otherwise false goes back and main prints the current errno.
    if (::symlink(target.c_str(), link.c_str()) == 0)
        return true;
    struct stat st {};
    if (errno == EEXIST && ::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(link.c_str()) == 0)
        return ::symlink(target.c_str(), link.c_str()) == 0;
    return false;
}

void removeLink(const std::string& target, const std::string& link)
{
    char buffer[4096];
    // readlink does not NUL-terminate, hence the explicit length; a link whose text differs from
    // target is left alone.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    // Only our own link: another simulator may have taken the name meanwhile.
    if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target)
        ::unlink(link.c_str());
}

// Log times count from the start of the program.
const auto g_start = std::chrono::steady_clock::now();

std::string timestamp()
{
    using namespace std::chrono;
    // Steady clock, so the times keep rising even if the wall clock is set back.
    const auto ms = duration_cast<milliseconds>(steady_clock::now() - g_start).count();
    char text[32];
    // Seconds padded to eight columns, then milliseconds: 12345 ms gives "      12.345".
    std::snprintf(text, sizeof text, "%8lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        // The whole command line is parsed before --help is looked at, so "--help --foo" still
        // exits with kExitUsage; --help wins over --version.
        options = parseOptions(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "vx36-sim: " << e.what() << "\nTry 'vx36-sim --help'.\n";
        return kExitUsage;
    }
    if (options.help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (options.version) {
        std::cout << "vx36-sim 1.0 (VX36-M console V1.0)\n";
        return kExitOk;
    }

    // Blocked before the serving thread starts, so that it inherits the mask and the signals
    // come to sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    std::unique_ptr<vx::sim::PtyHost> pty;
    std::unique_ptr<vx::sim::TcpHost> gateway;
    std::string where;
    if (options.gateway) {
        vx::sim::TcpHostOptions listen;
        listen.mode = *options.gateway;
        listen.port = options.listenPort;
        if (options.bindAddress)
            listen.bindAddress = *options.bindAddress;
        // The config is copied into the host; the fault switches are not part of the start call
        // and are set below through withModule.
        gateway = vx::sim::TcpHost::start(options.config, listen, &error);
        if (!gateway) {
            std::cerr << "vx36-sim: cannot listen: " << error << "\n";
            return kExitFailed;
        }
        where = gateway->address();
    } else {
        pty = vx::sim::PtyHost::start(options.config, &error);
        if (!pty) {
            std::cerr << "vx36-sim: cannot make a pseudo-terminal: " << error << "\n";
            return kExitFailed;
        }
        where = pty->slavePath();
        // Stations address+1 to address+N-1, alike but for their address; parseOptions has already
        // kept the last one at or below 247.
        for (int i = 1; i < options.stations; ++i) {
            vx::sim::ModuleConfig other = options.config;
            other.stationAddress += i;
            pty->addModule(other);
        }
    }
    // From here exactly one of pty and gateway is set, and this lambda sends to whichever it is.
    auto withModule = [&](const std::function<void(vx::sim::SimModule&)>& fn) {
        pty ? pty->withModule(fn) : gateway->withModule(fn);
    };
    // Goes through the host's lock, since the serving thread is already running.
    withModule([&](vx::sim::SimModule& module) { module.faults() = options.faults; });
    if (options.noiseCount > 0) {
        // The noise bytes come from a generator seeded by std::random_device, not by --seed.
        // shared_ptr lets every copy of the hook draw from one generator.
        auto random = std::make_shared<std::mt19937>(std::random_device{}());
        const auto count = static_cast<std::size_t>(options.noiseCount);
        // Runs on the serving thread under the module's lock, after the request was handled and
        // before its reply is planned, so each reply gets count fresh bytes; on a bus it is handed
        // the module that answers.
        auto prepare = [random, count](vx::sim::SimModule& module) {
            auto& noise = module.faults().noiseBefore;
            noise.resize(count);
            for (auto& byte : noise)
                byte = static_cast<std::uint8_t>((*random)() & 0xFF);
        };
        pty ? pty->setBeforeReply(prepare) : gateway->setBeforeReply(prepare);
    }
    if (options.verbose) {
        // std::endl flushes each line; the host calls this outside the module's lock, so a slow
        // terminal never holds off withModule.
        auto log = [](const std::string& line) { std::cerr << "vx36-sim: " << timestamp() << "  " << line << std::endl; };
        pty ? pty->setTrafficLog(log) : gateway->setTrafficLog(log);
    }
    // An echoing adapter sits between a serial port and the bus; a network gateway has none.
    if (pty) {
        pty->setEcho(options.echo);
        pty->setPrompt(options.prompt);
    }

    const std::string path = where;
    // The link is made only once the host runs, so its target exists; on failure the early return
    // still stops the host through its unique_ptr.
    if (!options.link.empty() && !makeLink(path, options.link)) {
        std::cerr << "vx36-sim: cannot make the link " << options.link << ": " << std::strerror(errno) << "\n";
        return kExitFailed;
    }

    // The code came from moduleBaudCodeOption or the config's default and indexes the table of
    // rates.
    const std::string rate =
        std::to_string(vx::kModuleBaudRates[static_cast<std::size_t>(options.config.moduleBaudCode)]) + " bit/s 8N1";
    // Only this line goes to standard output, and endl flushes it at once, so a process that reads
    // the first line gets the path before it talks; every other message goes to standard error.
    std::cout << path << std::endl;
    if (gateway)
        std::cerr << "vx36-sim: module at station " << options.config.stationAddress << " behind a "
                  << (*options.gateway == vx::sim::GatewayMode::RawTcp ? "raw TCP" : "Modbus TCP")
                  << " gateway at " << path << ", serial side " << rate << "; Ctrl+C stops it" << std::endl;
    else if (options.stations == 1)
        std::cerr << "vx36-sim: module at station " << options.config.stationAddress << ", " << rate << " on " << path
                  << (options.link.empty() ? "" : " (" + options.link + ")")
                  << (options.prompt ? ", answering at once as a software slave" : "") << "; Ctrl+C stops it" << std::endl;
    else {
        // Every module of the bus, each by its station: a bus scan should find them all.
        const int first = options.config.stationAddress;
        std::string list;
        // With first 5 and three stations the list is "5, 6 and 7"; with two, "5 and 6".
        for (int i = 0; i < options.stations; ++i)
            list += (i == 0 ? "" : i + 1 == options.stations ? " and " : ", ") + std::to_string(first + i);
        std::cerr << "vx36-sim: " << options.stations << " modules on one bus, at stations " << list << ", " << rate
                  << " on " << path << (options.link.empty() ? "" : " (" + options.link + ")")
                  << (options.prompt ? ", answering at once as software slaves" : "")
                  << "; station 0 reaches station " << first << "; Ctrl+C stops it" << std::endl;
    }

    int signal = 0;
    // The signals are blocked in every thread, so this is where SIGINT or SIGTERM arrives;
    // `signal` tells which.
    sigwait(&stopSignals, &signal);

    // Removed before the hosts stop, and only if the name still points at this path.
    if (!options.link.empty())
        removeLink(path, options.link);
    // Read while the host still exists, since the accessor goes through it.
    const std::uint64_t answered = pty ? pty->requestsAnswered() : gateway->requestsAnswered();
    // Resetting stops the serving thread, then closes the terminal or the gateway's connections
    // and listener.
    pty.reset();
    gateway.reset();
    std::cerr << "vx36-sim: stopped (" << strsignal(signal) << "), " << answered << " requests answered" << std::endl;
    return kExitOk;
}
