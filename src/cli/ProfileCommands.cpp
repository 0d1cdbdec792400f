// vx36 save FILE, vx36 apply FILE [--record RECORD]

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"
#include "cli/CliSession.h"
#include "core/CommissioningRecord.h"
#include "core/ProfileApplication.h"

namespace vx {

namespace {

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
    case ApplyStep::State::Failed:
        return "FAILED";
    case ApplyStep::State::NotWritten:
        return "not written";
    }
    return "";
}

// Writes `text` to `path` whole or not at all: into a file beside it, then renamed over it.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file || !(file << text) || !file.flush()) {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunSave(CliEnvironment& env, const CliOptions& options)
{
    if (options.args.size() != 1)
        return UsageError(env, "give the file to save to: vx36 save FILE ('-' for standard output)", "save");
    const std::string& path = options.args[0];
    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    const std::optional<Result<ModuleSettings>> settings =
        session.wait<ModuleSettings>([&](auto then) { session.client().readSettings(then); });
    if (!settings)
        return Exit::kInterrupted;
    if (!settings->ok())
        return session.fail(*settings->failure);
    const std::string text = FormatProfile(settings->value, "VX36-M settings, saved by vx36 at " + env.now() + "\nfrom " +
                                                                session.where());
    if (path == "-") {
        env.out << text;
        env.out.flush();
        return Exit::kOk;
    }
    std::string error;
    if (!WriteWhole(path, text, error)) {
        SayError(env, error);
        return Exit::kUsage;
    }
    SayNote(env, "saved the settings of " + session.where() + " to " + path);
    return Exit::kOk;
}

int RunApply(CliEnvironment& env, const CliOptions& options)
{
    if (options.args.size() != 1)
        return UsageError(env, "give the profile to apply: vx36 apply FILE ('-' for standard input)", "apply");
    const std::string& path = options.args[0];
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(env.in), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return UsageError(env, "cannot read the profile " + path, "apply");
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const ProfileParse parse = ParseProfile(text);
    if (!parse.profile)
        return UsageError(env, path + ":" + std::to_string(parse.errorLine) + ": " + parse.error, "apply");
    if (parse.profile->empty())
        return UsageError(env, path + " names no setting to apply", "apply");

    // The record file is opened before the module is touched: a record that cannot be kept stops
    // the work, not the other way round.
    std::ofstream record;
    bool recordIsNew = false;
    if (!options.recordFile.empty()) {
        {
            std::ifstream existing(options.recordFile, std::ios::binary | std::ios::ate);
            recordIsNew = !existing || existing.tellg() == 0;
        }
        record.open(options.recordFile, std::ios::binary | std::ios::app);
        if (!record)
            return UsageError(env, "cannot append to the record " + options.recordFile, "apply");
    }

    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    const std::optional<ApplyReport> report =
        Await<ApplyReport>(env.loop, [&](auto then) { ApplyProfile(session.client(), *parse.profile, then); }, env.interrupted);
    if (!report) {
        session.engine().cancel();
        SayError(env, "interrupted while applying " + path + ": the module may hold part of the profile; apply it again");
        return Exit::kInterrupted;
    }

    for (const ApplyStep& step : report->steps) {
        std::string name = step.name;
        name.resize(17, ' ');
        std::string state = StateText(step.state);
        if (!step.detail.empty())
            state.resize(std::max<std::size_t>(state.size() + 1, 12), ' ');
        env.out << name << state << step.detail << "\n";
    }
    env.out.flush();

    if (record.is_open()) {
        CommissioningRecord row;
        row.time = env.now();
        row.port = session.library().label;
        row.device = session.library().device;
        row.baud = report->baud;
        row.station = report->station;
        row.result = report->ok() ? "ok" : report->failure->text;
        row.before = report->before;
        row.after = report->after;
        row.temperatures = report->temperatures;
        if (recordIsNew)
            record << RecordHeader();
        record << RecordRow(row);
        record.flush();
        if (!record) {
            SayError(env, "the record could not be written to " + options.recordFile);
            return Exit::kUsage;
        }
    }

    if (!report->ok()) {
        std::string written;
        std::string notWritten;
        std::string stoppedAt = "reading the module";
        for (const ApplyStep& step : report->steps) {
            if (step.state == ApplyStep::State::Written)
                written += (written.empty() ? "" : ", ") + step.name;
            if (step.state == ApplyStep::State::Confirmed) {
                stoppedAt = step.name;
                written += (written.empty() ? "" : ", ") + step.name + " (confirmed, not read back)";
            }
            if (step.state == ApplyStep::State::Failed) {
                stoppedAt = step.name;
                notWritten += (notWritten.empty() ? "" : ", ") + step.name;
            }
            if (step.state == ApplyStep::State::NotWritten)
                notWritten += (notWritten.empty() ? "" : ", ") + step.name;
        }
        SayError(env, "stopped at " + stoppedAt + ": " + report->failure->text);
        SayNote(env, "written: " + (written.empty() ? std::string("nothing") : written) +
                         "; not written: " + (notWritten.empty() ? std::string("nothing") : notWritten));
        return ExitStatusOf(*report->failure);
    }
    SayNote(env, "applied " + path + "; the module answers on " + session.where());
    return Exit::kOk;
}

}  // namespace vx
