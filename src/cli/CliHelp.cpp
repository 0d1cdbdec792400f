#include "cli/CliHelp.h"

#include <map>

namespace vx {

namespace {

constexpr const char* kCommon = R"(
Choosing the module (any command):
  --port PORT       COM<n> as the console numbers its ports ('vx36 ports' lists them; the
                    [Ports] section of the console's settings applies), a device path such
                    as /dev/ttyUSB0 or /dev/serial/by-id/..., or a network port:
                    tcp://HOST:PORT (a serial device server's raw TCP port) or
                    modbus-tcp://HOST[:PORT] (a Modbus TCP gateway, port 502 by default)
  --baud RATE       the line's rate in bit/s (the module runs at 300 to 38400). A network
                    port's gateway sets its line's rate itself: vx36 does not set it, says
                    so on standard error, and times its waits by --baud
  --station N       0 (default: whichever module is on the line, as the console asks) or the
                    module's own address, 1 to 247, on a line shared by several modules
  Without --port and --baud the port and rate last opened in the console's window are used, so
  that after a search there the command line talks to the same module (9600 bit/s when the
  window has saved no rate).

  --retries N       repeats of a request that gets no usable answer (default 2)
  --answer-time MS  the module's time to answer, added to each wait (default 50)
  --verbose         show every frame sent and received, in hexadecimal, on standard error
  --help            show the help of the command

Exit status: 0 done; 1 the module refused, or what was read back differs from what was
written; 2 usage; 3 port problem (missing, no permission, busy, lost); 4 no reply.
)";

const std::map<std::string, std::string>& Texts()
{
    static const std::map<std::string, std::string> texts = {
        {"",
         R"(Usage: vx36 [OPTION]... COMMAND [ARGUMENT]...
Commissions a VX36-M eight-channel RTD temperature transmitter over Modbus RTU: reads it,
sets it, records it. Results go to standard output, messages to standard error.

Commands:
  ports                      list the COM numbers and their devices
  scan                       find the modules on every port at once, or on one bus
  read [WHAT]                read temps, offsets, address, baud, types, module-temp or all
  watch                      read the eight temperatures over and over, with timestamps
  set WHAT VALUE...          set an offset, the offsets, a sensor type, the address or the rate
  save FILE                  save the module's settings to a profile
  apply FILE                 write a profile to the module, step by step, each step verified
  calibrate CH REFERENCE     correct a channel's offset against a reference temperature
  serve                      watch many modules, publish to Prometheus and MQTT
  help [COMMAND]             show this help, or a command's

Examples:
  vx36 scan
  vx36 read all --port COM1 --baud 9600
  vx36 read --port tcp://10.0.0.5:4001 --baud 19200
  vx36 set offset 3 -0.5
  vx36 apply line7.ini --record records.csv

'vx36 help COMMAND' or 'vx36 COMMAND --help' tells more.
)"},
        {"ports",
         R"(Usage: vx36 ports [--json]
Lists the COM numbers this machine has, the device each one opens, and whether it can be opened
now (free, busy, no permission). The port last opened in the console's window is marked '*'.
On Linux the numbers come from the [Ports] section of the console's settings when it has any,
and otherwise go to the serial devices found, USB adapters first.

Examples:
  vx36 ports
  vx36 ports --json
)"},
        {"scan",
         R"(Usage: vx36 scan [--ports LIST] [--baud RATE] [--station N] [--json]
       vx36 scan --port PORT [--baud RATE] --stations LIST [--json]
Finds modules. The first form probes every port at the same time (COM1 to COM16 by default)
with the read of registers 0 to 4, at 9600, 19200, 38400, 4800, 2400, 1200, 600 and 300 bit/s
in that order, each wait only as long as its rate needs; a port stops at its first module.
Only a reply with a good CRC, function 03 and the probe's byte count is a module: noise, an
adapter's echo, a refusal and a damaged reply are not (they are told, to show what is on the
line). A network port is probed once: its gateway sets the line's rate. Serial ports go first,
network ports after them, since connecting one may hold the program for up to 3 s.

The second form scans one bus: every station of LIST (1 to 247) at one rate, one after the
other, and finds every module by its own address. Station 0 is never asked there: every module
on the bus would answer it at once.

For each module: the port, its device, the rate it answered at ("gateway" on a network port),
its station address, the baud-rate setting it holds, and its own temperature. Ports without a
module follow, with why: no answer (and what came instead), or why the port cannot be opened.

  --ports LIST      ports to scan, separated by commas: COM numbers, ranges of them
                    (COM3-COM5), device paths and network ports
  --port PORT       one port (with --stations, the bus to scan)
  --baud RATE       try this rate only; on a bus, the bus's rate (default: the one the
                    console's window saved, else 9600)
  --station N       probe station N instead of 0 (every port, every rate)
  --stations LIST   the stations of a bus: 1-247, or numbers and ranges such as 3,12,40-45
  --answer-time MS  the module's time to answer, in every wait (default 50); no probe is
                    repeated (--retries does not apply)
  --json            one JSON object: {"modules":[...],"ports":[...],"elapsed_ms":...}

Exit status: 0 when a module was found; 4 when no module answered on any port that opened;
3 when no port could be opened; 2 usage.

Examples:
  vx36 scan
  vx36 scan --ports COM1,COM3-COM5
  vx36 scan --ports /dev/ttyUSB0,tcp://10.0.0.5:4001 --json
  vx36 scan --port COM1 --baud 9600 --stations 1-247
)"},
        {"read",
         R"(Usage: vx36 read [temps|offsets|address|baud|types|module-temp|all] [--json|--csv]
Reads from the module and prints the values in °C and by name (temps when nothing is named):
  temps        the eight channel temperatures
  offsets      the eight channel offsets
  address      the station address
  baud         the baud-rate setting
  types        the eight sensor types (PT100 or PT1000)
  module-temp  the module's own temperature
  all          everything above
A channel whose sensor is open reads "open" (null in JSON): that is a reading, not a failure,
and the exit status stays 0.

  --json       one JSON object: {"channels":[{"channel":1,"temperature":23.1},...]}
  --csv        CSV with a header line, one row a channel

Examples:
  vx36 read
  vx36 read all --port COM3 --baud 19200
  vx36 read temps --json | jq '.channels[].temperature'
  vx36 read offsets --csv > offsets.csv
)"},
        {"watch",
         R"(Usage: vx36 watch [--interval SECONDS] [--count N] [--csv FILE] [--json]
Reads the eight temperatures over and over and prints each poll as a line: the time (ISO 8601,
local, milliseconds) and the eight values. Ctrl-C ends it; a summary (polls, failures, minimum,
maximum and mean of each channel) goes to standard error at the end.

  --interval SECONDS   time from one poll's start to the next (default 1; 0 polls as fast as
                       the line allows)
  --count N            stop after N polls
  --csv FILE           also record every poll to FILE (CSV, created or replaced)
  --json               one JSON object a line instead of text

A poll that fails is counted and reported on standard error, and watching goes on; a lost port
ends it. The exit status is 0 when at least one poll was answered.

Examples:
  vx36 watch
  vx36 watch --interval 0 --count 100
  vx36 watch --interval 10 --csv overnight.csv
)"},
        {"set",
         R"(Usage: vx36 set offset CH VALUE
       vx36 set offsets V1,V2,V3,V4,V5,V6,V7,V8
       vx36 set type CH pt100|pt1000
       vx36 set address N
       vx36 set baud RATE
Writes to the module, reads back what was written and compares. CH is a channel, 1 to 8;
offsets are in °C with at most one decimal, from -12.8 to 12.7; an address is 1 to 247; the
module runs at 300, 600, 1200, 2400, 4800, 9600, 19200 and 38400 bit/s. A value outside its
range is refused before anything is sent (status 2); a read-back that differs is status 1.

After 'address' the module is read back at its new station. After 'baud' the module is asked at
the new rate, then at the old one: a module may take a new rate at once or at its next
power-up, and the command says which rate it answers at.

Examples:
  vx36 set offset 3 -0.5
  vx36 set offsets 0,0,0.5,-0.3,0,0,0,1.2
  vx36 set type 8 pt1000
  vx36 set address 12
  vx36 set baud 19200 --port COM1 --baud 9600
)"},
        {"save",
         R"(Usage: vx36 save FILE
Reads the module's settings (station address, rate, sensor types, offsets) and writes them to
FILE as a profile, a small INI file to read, edit and apply to other modules. FILE '-' is
standard output.

Example:
  vx36 save line7.ini
)"},
        {"apply",
         R"(Usage: vx36 apply FILE [--record RECORD]
Writes the profile in FILE (as 'vx36 save' makes it; '-' is standard input) to the module: the
sensor types and offsets first, the station address next, the rate last. A setting the profile
leaves out, or that the module holds already, is not written. Each step is read back and
compared; the first failure stops it, and the command says what was and was not written.

  --record RECORD   append one line to the CSV file RECORD (created with its header): time,
                    port, rate, station, the settings before and after, and the eight
                    temperatures at the end. A failed apply is recorded too.

Example, one module after another on the same port:
  for n in 1 2 3; do read -p "connect module $n, then press Enter "; vx36 apply line7.ini --record line7.csv; done
)"},
        {"calibrate",
         R"(Usage: vx36 calibrate CH REFERENCE [--samples N] [--interval SECONDS] [--yes]
With channel CH at a known temperature REFERENCE (°C, from a calibrator or a reference
thermometer), takes N readings of the channel (default 10, one every --interval seconds,
default 0.5), and proposes the offset that makes their mean equal the reference:
  new offset = old offset + (reference - mean)
It asks before writing (--yes writes without asking), reads the offset back, and reports the
channel before and after. A proposal outside the module's range (-12.8 to 12.7 °C) is refused
(status 1); so is a channel whose sensor reads open.

Example:
  vx36 calibrate 3 100.0 --samples 20
)"},
        {"serve",
         R"(Usage: vx36 serve --module PORT[,baud=RATE][,station=N][,name=NAME] [--module ...]
                  [--config FILE] [--interval SECONDS] [--metrics HOST:PORT]
                  [--mqtt mqtt://HOST[:PORT]/PREFIX]
Watches many modules at once and publishes them to Prometheus and MQTT, until SIGTERM or
Ctrl-C. Modules on one port (one bus, each at its station) are asked one request at a time;
different ports are polled at the same time. Read only: serve never writes to a module.

  --module SPEC       a module: its port (as --port takes it), then baud=, station= and name=
                      (the name is its `module` label and topic; default: the port and station)
  --config FILE       an INI file with [serve] (interval, metrics, mqtt, mqtt_credentials,
                      mqtt_ca_file, mqtt_cert_file, mqtt_key_file) and a [module NAME] section
                      a module (port, baud, station, tag); /etc/vx36/serve.ini for the service
  --interval SECONDS  time between polls of the temperatures, 0.1 to 86400 (default 1); the
                      module temperature and the settings are read at start and every 10 min
  --metrics HOST:PORT serve the Prometheus text format at http://HOST:PORT/metrics (default
                      127.0.0.1:9936 when neither --metrics nor --mqtt is given)
  --mqtt URL          publish to PREFIX/NAME/state (retained JSON a poll) and
                      PREFIX/NAME/availability (online/offline, last will); mqtts:// for TLS.
                      A user and password come only from the config's mqtt_credentials file

A port that does not open or is lost is opened again with backoff (1 s to 30 s); its modules
show vx36_up 0 and offline meanwhile. Changes of a port or of a module's state are noted on
standard error.

Examples:
  vx36 serve --module /dev/ttyUSB0,station=1,name=kiln1 --module /dev/ttyUSB0,station=2,name=kiln2
  vx36 serve --module COM3 --metrics 127.0.0.1:9936 --mqtt mqtt://127.0.0.1/plant/line7
  vx36 serve --config /etc/vx36/serve.ini
)"},
        {"help",
         R"(Usage: vx36 help [COMMAND]
Shows the help of vx36, or of one command.

Example:
  vx36 help apply
)"},
    };
    return texts;
}

}  // namespace

std::string CliHelpText(const std::string& command)
{
    const auto it = Texts().find(command);
    const std::string& text = it == Texts().end() ? Texts().at("") : it->second;
    return text + kCommon;
}

}  // namespace vx
