// vx36 calibrate CH REFERENCE [--samples N] [--interval SECONDS] [--yes]

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"
#include "cli/CliProgress.h"
#include "cli/CliQuestion.h"
#include "cli/CliSession.h"
#include "core/Calibration.h"
#include "module/Values.h"

namespace vx {

namespace {

// Used when --interval is not given: 0.5 s becomes 500 ms between readings.
constexpr double kDefaultIntervalSeconds = 0.5;
// RTDs of this module read from -200 °C to 850 °C; a reference beyond is a typing error.
constexpr double kLowestReference = -200.0;
// The reference is checked against these bounds before the port is opened, so a mistyped value
// ends as a usage error without a word sent to the module.
constexpr double kHighestReference = 850.0;

std::string Degrees(double tenths, int decimals)
{
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(decimals);
    text << tenths / 10.0;
    return text.str();
}

// Zero and positive values get an explicit "+", and negative ones carry the stream's own "-": a
// deviation of -3 tenths prints "-0.30", and one of 0 prints "+0.00".
std::string Signed(double tenths, int decimals) { return (tenths >= 0 ? "+" : "") + Degrees(tenths, decimals); }

}  // namespace

// Checks the arguments before opening the port, reads the channel's current offset, averages the
// readings, proposes a new offset, asks, writes it and takes one reading with it in force. An
// empty result from any wait ends with Exit::kInterrupted, and a failed Result goes to
// session.fail.
int RunCalibrate(CliEnvironment& env, const CliOptions& options)
{
    auto usage = [&](const std::string& text) { return UsageError(env, text, "calibrate"); };
    if (options.args.size() != 2)
        return usage("give the channel and the reference temperature: vx36 calibrate CH REFERENCE");
    const std::string& channelText = options.args[0];
    // Exactly one character from '1' to '8' is accepted, so "01", "9" and "10" are all refused.
    if (channelText.size() != 1 || channelText[0] < '1' || channelText[0] > '8')
        return usage("channel \"" + channelText + "\": give 1 to 8");
    const int channel = channelText[0] - '0';
    const std::optional<double> reference = ParseDecimal(options.args[1]);
    if (!reference || *reference < kLowestReference || *reference > kHighestReference)
        return usage("reference \"" + options.args[1] + "\": give °C from -200 to 850");
    // Readings and offsets are handled in tenths of a degree, so the reference is scaled to match:
    // 100.0 °C becomes 1000.
    const double referenceTenths = *reference * 10.0;

    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    ModuleClient& client = session.client();
    const std::string name = "CH" + std::to_string(channel);

    const std::optional<Result<int>> offset = session.wait<int>([&](auto then) { client.readOffset(channel, then); });
    if (!offset)
        return Exit::kInterrupted;
    if (!offset->ok())
        return session.fail(*offset->failure);

    const double interval = options.intervalSeconds.value_or(kDefaultIntervalSeconds);
    // Rounded to whole milliseconds: --interval 0.5 gives 500, and 0.0004 gives 0.
    const auto intervalMs = static_cast<std::uint32_t>(std::llround(interval * 1000));
    // On a terminal, each reading as it comes and the mean so far: twenty readings take ten seconds.
    CliProgress progress(env);
    RunningStats running;
    // Every reading but the first waits one interval first, so N readings span N - 1 pauses.
    for (int i = 0; i < options.samples; ++i) {
        if (i > 0 && !session.pause(intervalMs))
            return Exit::kInterrupted;
        const std::optional<Result<int>> reading = session.wait<int>([&](auto then) { client.readTemperature(channel, then); });
        if (!reading)
            return Exit::kInterrupted;
        if (!reading->ok()) {
            // The progress line is removed before any message, so the two never share a terminal
            // line.
            progress.clear();
            return session.fail(*reading->failure);
        }
        // A fault reading stops the command with Exit::kRefused instead of entering the mean.
        if (IsSensorFault(reading->value)) {
            progress.clear();
            SayError(env, name + " reads open: connect its sensor before calibrating");
            return Exit::kRefused;
        }
        running.add(reading->value);
        progress.show(name + ": reading " + std::to_string(i + 1) + " of " + std::to_string(options.samples) + ", " +
                      TenthsFixedText(reading->value) + " °C, mean " + Degrees(running.meanTenths(), 2) + " °C");
    }
    progress.clear();

    const ReadingStats stats = running.stats();
    // The calibrate help gives the rule as new offset = old offset + (reference - mean). For
    // example, an old offset of 0.5 °C, a mean of 99.2 °C and a reference of 100.0 °C propose 1.3
    // °C: 5 + 1000 - 992 = 13 tenths.
    const OffsetProposal proposal = ProposeOffset(offset->value, stats.meanTenths, referenceTenths);
    env.out << name << ": " << stats.count << " readings, mean " << Degrees(stats.meanTenths, 2) << " °C, spread "
            << TenthsFixedText(stats.spreadTenths()) << " °C (" << TenthsFixedText(stats.minTenths) << " to "
            << TenthsFixedText(stats.maxTenths) << ")\n"
            << "reference " << Degrees(referenceTenths, 2) << " °C, deviation "
            << Signed(stats.meanTenths - referenceTenths, 2) << " °C\n";
    if (!proposal.inModuleRange) {
        // Standard output is flushed first, so the summary above appears before the error.
        env.out.flush();
        SayError(env, "the offset needed, " + TenthsFixedText(proposal.proposedTenths) +
                          " °C, is outside the module's range " + OffsetRangeText() +
                          " °C: check the sensor, its wiring and the reference");
        return Exit::kRefused;
    }
    env.out << "offset " << TenthsFixedText(proposal.currentTenths) << " → " << TenthsFixedText(proposal.proposedTenths)
            << " °C\n";
    env.out.flush();
    // An equal proposal writes nothing and still ends with success.
    if (proposal.proposedTenths == proposal.currentTenths) {
        SayNote(env, "the offset is right already: nothing to write");
        return Exit::kOk;
    }

    if (!options.yes) {
        const CliAnswer answer =
            AskYesNo(env, "Write offset " + TenthsFixedText(proposal.proposedTenths) + " °C to " + name + "?");
        // With no answer, an interruption ends as such; otherwise the command ends with a usage
        // error that points to --yes.
        if (answer == CliAnswer::None) {
            if (env.interrupted && env.interrupted())
                return Exit::kInterrupted;
            return usage("no answer to the question: give --yes to write without asking");
        }
        if (answer == CliAnswer::No) {
            SayNote(env, "nothing written");
            return Exit::kOk;
        }
    }

    const std::optional<Result<Done>> written =
        session.wait<Done>([&](auto then) { client.writeOffset(channel, proposal.proposedTenths, then); });
    if (!written)
        return Exit::kInterrupted;
    if (!written->ok())
        return session.fail(*written->failure);
    env.out << name << " offset " << TenthsFixedText(proposal.currentTenths) << " → "
            << TenthsFixedText(proposal.proposedTenths) << " °C (read back)\n";
    env.out.flush();

    // The module's next conversion carries the new offset.
    if (!session.pause(intervalMs))
        return Exit::kInterrupted;
    // A single reading after the pause shows the channel with the new offset. It is printed as
    // read, with no check for a sensor fault.
    const std::optional<Result<int>> after = session.wait<int>([&](auto then) { client.readTemperature(channel, then); });
    if (!after)
        return Exit::kInterrupted;
    if (!after->ok())
        return session.fail(*after->failure);
    env.out << name << " now reads " << TenthsFixedText(after->value) << " °C (before " << Degrees(stats.meanTenths, 2)
            << " °C, reference " << Degrees(referenceTenths, 2) << " °C)\n";
    env.out.flush();
    return Exit::kOk;
}

}  // namespace vx
