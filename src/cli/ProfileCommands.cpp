// vx36 save FILE, vx36 apply FILE [--record RECORD]

#include <ostream>

#include "cli/CliCommands.h"
#include "cli/CliFiles.h"
#include "cli/CliMessages.h"
#include "cli/CliProgress.h"
#include "cli/CliSession.h"
#include "cli/OutputFile.h"
#include "core/CommissioningRecord.h"
#include "core/ProfileApplication.h"

namespace vx {

namespace {

// The words printed after each step's name. The final return is reached only for a value outside
// the listed states.
const char* StateText(ApplyStep::State state)
{
    switch (state) {
    case ApplyStep::State::NotInProfile:
        return "not in the profile";
    case ApplyStep::State::Unchanged:
        return "unchanged";
    case ApplyStep::State::Written:
        return "written";
    case ApplyStep::State::Confirmed:
        return "written and confirmed, not read back";
    case ApplyStep::State::Unconfirmed:
        return "not confirmed";
    case ApplyStep::State::Failed:
        return "FAILED";
    case ApplyStep::State::NotWritten:
        return "not written";
    }
    return "";
}

// Parts 0 to 3 are the four writes in the order the steps come, and any other number is taken as
// the read-back. Example: an interrupt during part 2 reads "interrupted while writing the station
// address".
const char* PartText(int part)
{
    switch (part) {
    case kApplyReadingBefore:
        return "reading the module";
    case 0:
        return "writing the sensor types";
    case 1:
        return "writing the offsets";
    case 2:
        return "writing the station address";
    case 3:
        return "writing the baud rate";
    default:
        return "reading the module back";
    }
}

// Whether the profile names what step `index` writes.
bool Names(const Profile& profile, std::size_t index)
{
    // True when at least one entry in the list is set.
    const auto any = [](const auto& values) {
        for (const auto& value : values) {
            if (value)
                return true;
        }
        return false;
    };
    // The index is a step's position: 0 types, 1 offsets, 2 address, and anything past 2 the baud
    // rate.
    switch (index) {
    case 0:
        return any(profile.types);
    case 1:
        return any(profile.offsets);
    case 2:
        return profile.address.has_value();
    default:
        return profile.baudRate.has_value();
    }
}

// The steps, one a line: "offsets          written     CH1 0.0 → 0.1". `underWay` is the step that
// Ctrl-C cut short, if any.
void PrintSteps(CliEnvironment& env, const std::vector<ApplyStep>& steps, int underWay = -1)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ApplyStep& step = steps[i];
        std::string name = step.name;
        // Names are padded to 17 columns; resize also cuts a longer name down to 17.
        name.resize(17, ' ');
        // The step the interrupt cut short shows INTERRUPTED in place of its own state.
        std::string state = static_cast<int>(i) == underWay ? "INTERRUPTED" : StateText(step.state);
        if (!step.detail.empty())
            state.resize(std::max<std::size_t>(state.size() + 1, 12), ' ');
        env.out << name << state << step.detail << "\n";
    }
    env.out.flush();
}

// "written: sensor types; not written: offsets, station address"
std::string WrittenList(const std::vector<ApplyStep>& steps, int underWay = -1)
{
    std::string written;
    std::string notWritten;
    std::string maybe;
    std::string unconfirmed;
    const auto add = [](std::string& list, const std::string& name) { list += (list.empty() ? "" : ", ") + name; };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ApplyStep& step = steps[i];
        // Each step goes into at most one list, and the step under way goes into "maybe" whatever
        // its state. Unchanged and NotInProfile steps appear in none.
        if (static_cast<int>(i) == underWay)
            add(maybe, step.name);
        else if (step.state == ApplyStep::State::Written)
            add(written, step.name);
        else if (step.state == ApplyStep::State::Confirmed)
            add(written, step.name + " (confirmed, not read back)");
        else if (step.state == ApplyStep::State::Unconfirmed)
            add(unconfirmed, step.name + (step.detail.empty() ? std::string() : " (" + step.detail + ")"));
        else if (step.state == ApplyStep::State::Failed || step.state == ApplyStep::State::NotWritten)
            add(notWritten, step.name);
    }
    // "written" and "not written" always appear, with "nothing" when empty; the under-way and
    // not-confirmed parts appear only when they have names. Example: types Written and offsets
    // Failed give "written: <types>; not written: <offsets>".
    return "written: " + (written.empty() ? std::string("nothing") : written) +
           (maybe.empty() ? "" : "; under way, and may have taken: " + maybe) +
           (unconfirmed.empty() ? "" : "; not confirmed: " + unconfirmed) +
           "; not written: " + (notWritten.empty() ? std::string("nothing") : notWritten);
}

// Appends the record's line (and its header to a new record); false after saying why not.
bool AppendRecord(CliEnvironment& env, OutputFile& record, const CommissioningRecord& row)
{
    // With no record asked for, there is nothing to keep, which counts as success.
    if (!record.isOpen())
        return true;
    // The header goes first only into a file that was empty when it was opened. The file is closed
    // after its one row, so a failure on closing is reported as a lost record too.
    if (record.write((record.wasEmpty() ? RecordHeader() : std::string()) + RecordRow(row)) && record.close())
        return true;
    SayError(env, "the record was not kept: " + record.error());
    return false;
}

}  // namespace

int RunSave(CliEnvironment& env, const CliOptions& options)
{
    // Exactly one argument is accepted: the file, or "-".
    if (options.args.size() != 1)
        return UsageError(env, "give the file to save to: vx36 save FILE ('-' for standard output)", "save");
    const std::string& path = options.args[0];
    // A file that cannot be one is refused before the module is asked.
    if (path != "-") {
        // The path is checked before the session opens, so a bad path never reaches the module.
        if (const std::string why = WhyNotWritable(path); !why.empty()) {
            SayError(env, "cannot save to " + path + ": " + why + "; nothing was written");
            return Exit::kFile;
        }
    }
    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    // wait returns nothing when the user interrupts, and a Result with a failure when the module
    // could not be read.
    const std::optional<Result<ModuleSettings>> settings =
        session.wait<ModuleSettings>([&](auto then) { session.client().readSettings(then); });
    if (!settings)
        return Exit::kInterrupted;
    if (!settings->ok())
        return session.fail(*settings->failure);
    // The profile's heading names when it was saved and where from; the address goes into the
    // profile only with --with-address.
    const std::string text =
        FormatProfile(settings->value, "VX36-M settings, saved by vx36 at " + env.now() + "\nfrom " + session.where(),
                      options.withAddress ? ProfileAddress::Included : ProfileAddress::LeftOut);
    if (path == "-") {
        env.out << text;
        env.out.flush();
        // The stream's state is checked after the flush, so a failed write to standard output is
        // caught.
        if (!env.out) {
            SayError(env, "cannot write the profile to standard output");
            return Exit::kFile;
        }
        return Exit::kOk;
    }
    std::string error;
    // On failure the error from WriteFileWhole is shown with the path, and the command ends with
    // the file exit status.
    if (!WriteFileWhole(path, text, error)) {
        SayError(env, error + "; " + path + " is as it was");
        return Exit::kFile;
    }
    SayNote(env, "saved the settings of " + session.where() + " to " + path +
                     (options.withAddress ? ", the station address (" + std::to_string(settings->value.address) + ") included"
                                          : ", all but the station address (--with-address saves it too)"));
    return Exit::kOk;
}

int RunApply(CliEnvironment& env, const CliOptions& options)
{
    if (options.args.size() != 1)
        return UsageError(env, "give the profile to apply: vx36 apply FILE ('-' for standard input)", "apply");
    const std::string& path = options.args[0];
    std::string error;
    // The text is read before anything else, and a failure to read it counts as a usage error.
    const std::optional<std::string> text = ReadProfileText(path, env.in, error);
    if (!text)
        return UsageError(env, error, "apply");
    const ProfileParse parse = ParseProfile(*text);
    if (!parse.profile)
        return UsageError(env, path + ":" + std::to_string(parse.errorLine) + ": " + parse.error, "apply");
    // A profile that names no setting is refused before the record is opened or the module is
    // touched.
    if (parse.profile->empty())
        return UsageError(env, path + " names no setting to apply", "apply");

    // The record file is opened before the module is touched: a record that cannot be kept stops
    // the work, not the other way round.
    OutputFile record;
    // Append mode: one record file collects a row from each run.
    if (!options.recordFile.empty() && !record.open(options.recordFile, OutputFile::Mode::Append)) {
        SayError(env, "the record cannot be kept: " + record.error() + "; nothing was written to the module");
        return Exit::kFile;
    }

    // An address given to every module alike leaves a shared bus with modules that answer at once:
    // said before anything is written.
    if (parse.profile->address)
        SayNote(env, path + " names station address " + std::to_string(*parse.profile->address) +
                         ": it is written to the module (on a shared bus each module needs an address of its own)");

    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    CliProgress progress(env);
    ApplyReport soFar;
    // under starts at kApplyReadingBefore, so an interrupt before any progress says "reading the
    // module".
    int under = kApplyReadingBefore;
    const std::optional<ApplyReport> report = Await<ApplyReport>(
        env.loop,
        [&](auto then) {
            // The progress callback keeps the latest partial report and the part that is starting.
            // These are all that is known when Ctrl-C ends the Await early.
            ApplyProfile(session.client(), *parse.profile, then, [&](const ApplyReport& report, int starting) {
                soFar = report;
                under = starting;
                progress.show(PartText(starting));
            });
        },
        env.interrupted);
    // The progress line is cleared before anything else is printed.
    progress.clear();

    CommissioningRecord row;
    row.time = env.now();
    row.port = session.library().label;
    row.device = session.library().device;

    if (!report) {
        // The engine's outstanding work is cancelled before the partial report is printed.
        session.engine().cancel();
        // What was under way when Ctrl-C came: a write may have reached the module unconfirmed.
        std::vector<ApplyStep> steps = soFar.steps;
        // A part with no step of its own, such as the first read or the read-back, marks no step
        // as interrupted.
        const int underWay = under >= 0 && under < static_cast<int>(steps.size()) ? under : -1;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Steps after the interrupted one that were never reached, and that the profile does
            // not name, are shown as not in the profile rather than not written. Earlier steps
            // keep their state.
            if (static_cast<int>(i) > underWay && steps[i].state == ApplyStep::State::NotWritten &&
                !Names(*parse.profile, i))
                steps[i].state = ApplyStep::State::NotInProfile;
        }
        if (!steps.empty())
            PrintSteps(env, steps, underWay);
        SayError(env, "interrupted while " + std::string(PartText(under)) + " (" + path + ")");
        if (!steps.empty())
            SayNote(env, WrittenList(steps, underWay));
        // The rate and station the session is using now, which the module answered at last.
        const std::int32_t rate = session.engine().baud();
        const int station = session.client().station();
        std::string where = "the module answers at " + std::to_string(rate) + " bit/s, station " + std::to_string(station);
        // An interrupt during the baud write (part 3) or the address write (part 2) leaves two
        // places the module may answer, so both are named.
        if (underWay == 3 && parse.profile->baudRate)
            where = "the module answers at " + std::to_string(rate) + " bit/s, or at " +
                    std::to_string(*parse.profile->baudRate) + " bit/s if the rate write took; station " +
                    std::to_string(station);
        else if (underWay == 2 && parse.profile->address)
            where = "the module answers at " + std::to_string(rate) + " bit/s, at station " + std::to_string(station) +
                    ", or at station " + std::to_string(*parse.profile->address) + " if the address write took";
        SayNote(env, where + ": apply the profile again to finish");
        // An interrupted record holds the rate, the station and the settings read before, but no
        // after-settings or temperatures.
        row.baud = rate;
        row.station = station;
        row.result = kRecordInterrupted;
        row.before = soFar.before;
        // The interrupt decides the exit status whether or not the record was kept.
        AppendRecord(env, record, row);
        return Exit::kInterrupted;
    }

    PrintSteps(env, report->steps);
    row.baud = report->baud;
    row.station = report->station;
    // The result column is "ok", or the failure's own words.
    row.result = report->ok() ? "ok" : report->failure->text;
    row.before = report->before;
    row.after = report->after;
    row.temperatures = report->temperatures;
    // Whether the row was kept affects the exit status only when the apply itself succeeded.
    const bool recorded = AppendRecord(env, record, row);

    if (!report->ok()) {
        // This default stands when no step failed or was left unconfirmed, that is, when the
        // failure came while reading the module. Otherwise the last such step is named.
        std::string stoppedAt = "reading the module";
        for (const ApplyStep& step : report->steps) {
            if (step.state == ApplyStep::State::Failed || step.state == ApplyStep::State::Confirmed ||
                step.state == ApplyStep::State::Unconfirmed)
                stoppedAt = step.name;
        }
        SayError(env, "stopped at " + stoppedAt + ": " + report->failure->text);
        SayNote(env, WrittenList(report->steps));
        // A failed apply exits with the failure's status, even when the record was also lost.
        return ExitStatusOf(*report->failure);
    }
    SayNote(env, "applied " + path + "; the module answers on " + session.where());
    // A successful apply whose record could not be kept ends with the file exit status.
    return recorded ? Exit::kOk : Exit::kFile;
}

}  // namespace vx
