// vx36 watch [--interval SECONDS] [--count N] [--csv FILE] [--json]

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliMessages.h"
#include "cli/CliSession.h"
#include "cli/OutputFile.h"
#include "core/ReadingStats.h"
#include "module/Values.h"

namespace vx {

namespace {

constexpr double kDefaultIntervalSeconds = 1.0;

// Each value is padded on the left to 7 characters ("23.5" becomes "   23.5") so it lines up under
// the 7-wide header columns. Only sensor-fault readings are highlighted.
std::string Line(CliEnvironment& env, const std::string& time, const ChannelValues& t)
{
    std::string line = time;
    for (const int tenths : t) {
        std::string value = TemperatureText(tenths);
        if (value.size() < 7)
            value.insert(0, 7 - value.size(), ' ');
        line += " " + (IsSensorFault(tenths) ? Highlighted(env, value) : value);
    }
    return line;
}

std::string JsonLine(const std::string& time, const ChannelValues& t)
{
    // The time goes through JsonString so it is quoted and escaped. Each temperature is written by
    // JsonTemperature, comma-separated in channel order.
    std::string line = "{\"time\":" + JsonString(time) + ",\"temperatures\":[";
    for (std::size_t i = 0; i < t.size(); ++i)
        line += (i ? "," : "") + JsonTemperature(t[i]);
    return line + "]}";
}

std::string Fixed(double value, int decimals)
{
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(decimals);
    text << value;
    return text.str();
}

}  // namespace

int RunWatch(CliEnvironment& env, const CliOptions& options)
{
    // Checked before the CSV file is opened or replaced, so a wrong command line leaves an
    // existing file untouched.
    if (!options.args.empty())
        return UsageError(env, "watch takes no arguments", "watch");
    OutputFile csv;
    // The file is opened in Replace mode before the module session, so a file that cannot be
    // opened fails with kFile before any port is touched.
    if (!options.csvFile.empty() && !csv.open(options.csvFile, OutputFile::Mode::Replace)) {
        SayError(env, csv.error());
        return Exit::kFile;
    }
    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    ModuleClient& client = session.client();
    const double interval = options.intervalSeconds.value_or(kDefaultIntervalSeconds);
    // Rounds to whole milliseconds: an interval of 1.5 gives 1500 ms.
    const auto intervalMs = static_cast<std::uint32_t>(std::llround(interval * 1000));

    if (csv.isOpen() && !csv.write("time,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8\r\n")) {
        SayError(env, csv.error() + "; nothing was polled");
        return Exit::kFile;
    }
    if (!options.json && env.outIsTerminal) {
        // Above the columns of a line: the time is 29 characters, each value 7 after a blank.
        std::string header = "time";
        // Pads "time" to 29 characters; each "     CH<n>" is 8 wide, a blank plus the 7 of a
        // value.
        header.resize(29, ' ');
        for (int ch = 1; ch <= kChannels; ++ch)
            header += "     CH" + std::to_string(ch);
        env.out << header << "\n";
    }

    // Each channel gets only the readings from polls that answered; failed polls add nothing here.
    std::array<RunningStats, kChannels> readings;
    long polls = 0;
    long failures = 0;
    long recorded = 0;
    bool advised = false;
    int status = Exit::kOk;
    // A record that cannot be written ends the watch: polls nobody keeps are of no use.
    const auto record = [&](const std::string& line) {
        if (!csv.isOpen())
            return true;
        if (!csv.write(line)) {
            SayError(env, csv.error() + "; " + std::to_string(recorded) + (recorded == 1 ? " poll" : " polls") +
                              " recorded there, watching stopped");
            status = Exit::kFile;
            return false;
        }
        ++recorded;
        return true;
    };
    const std::uint32_t started = env.clock.GetTickCount();
    // With no --count the loop runs until a break.
    while (!options.count || polls < *options.count) {
        const std::uint32_t pollStart = env.clock.GetTickCount();
        const std::optional<Result<ChannelValues>> temps =
            session.wait<ChannelValues>([&](auto then) { client.readTemperatures(then); });
        // When wait gives no value at all, the loop ends without counting a poll.
        if (!temps)
            break;
        ++polls;
        const std::string time = env.now();
        if (temps->ok()) {
            const ChannelValues& t = temps->value;
            for (std::size_t i = 0; i < kChannels; ++i)
                readings[i].add(t[i]);
            env.out << (options.json ? JsonLine(time, t) : Line(env, time, t)) << "\n";
            env.out.flush();
            std::string row = time;
            for (const int tenths : t)
                row += "," + TemperatureText(tenths);
            if (!record(row + "\r\n"))
                break;
        } else {
            ++failures;
            SayNote(env, time + " " + temps->failure->text);
            // Where the module was asked and what to check, once: every poll after would say the same.
            if (const std::string advice = session.noReplyAdvice(*temps->failure); !advice.empty() && !advised) {
                SayNote(env, advice);
                advised = true;
            }
            // Eight empty fields keep a failed poll's row at the nine columns of the header.
            if (!record(time + ",,,,,,,,\r\n"))
                break;
            // A lost port ends the watch with kPort; other failures are noted and polling goes on.
            if (temps->failure->kind == Failure::Kind::PortLost) {
                status = Exit::kPort;
                break;
            }
        }
        // Stops straight after the last counted poll, so no pause is taken after it.
        if (options.count && polls >= *options.count)
            break;
        // Polls start `interval` apart; one that took longer is followed at once.
        const std::uint32_t spent = ElapsedMs(env.clock.GetTickCount(), pollStart);
        // With a 1000 ms interval, a poll that took 300 ms is followed by a 700 ms pause; one that
        // took 1200 ms gets a pause of 0.
        if (!session.pause(spent >= intervalMs ? 0 : intervalMs - spent))
            break;
    }

    // Measured from before the first poll, so the time includes the pauses; the rate is printed
    // only when both time and polls are above zero.
    const double seconds = ElapsedMs(env.clock.GetTickCount(), started) / 1000.0;
    env.err << "vx36: " << polls << " polls, " << failures << " failed, in " << Fixed(seconds, 1) << " s";
    if (seconds > 0 && polls > 0)
        env.err << " (" << Fixed(polls / seconds, 1) << " a second)";
    env.err << "\n";
    // The min/max/mean table is printed only when at least one poll answered.
    if (polls > failures) {
        auto row = [](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
            char line[96];
            std::snprintf(line, sizeof line, "%-7s%9s%9s%9s", a.c_str(), b.c_str(), c.c_str(), d.c_str());
            return std::string(line);
        };
        env.err << row("channel", "min", "max", "mean") << "\n";
        for (std::size_t i = 0; i < kChannels; ++i) {
            const ReadingStats stats = readings[i].stats();
            const std::string name = "CH" + std::to_string(i + 1);
            if (stats.count == 0) {
                // Cut to 16 characters, the 7-wide name plus the 9-wide "open", because the empty
                // max and mean columns would only add blanks.
                env.err << row(name, "open", "", "").substr(0, 16) << " (all " << stats.faults << " readings)\n";
                continue;
            }
            env.err << row(name, TenthsFixedText(stats.minTenths), TenthsFixedText(stats.maxTenths),
                           Fixed(stats.meanTenths / 10.0, 2));
            if (stats.faults > 0)
                env.err << "  (open in " << stats.faults << ")";
            env.err << "\n";
        }
    }
    env.err.flush();
    // A file or port failure status set in the loop takes precedence over the no-reply check
    // below.
    if (status != Exit::kOk)
        return status;
    // Nothing answered at all: the same as a read that gets no reply.
    if (polls > 0 && failures == polls)
        return Exit::kNoReply;
    return Exit::kOk;
}

}  // namespace vx
