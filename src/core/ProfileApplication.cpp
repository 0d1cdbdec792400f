/*
 * Applies a Profile to a module as a chain of asynchronous client calls held by one shared
 * Application. It first reads the settings and works out the target by laying the profile over
 * them. It then runs four steps in StepIndex order, writing only what the profile names and the
 * module does not already hold. After the steps it reads the settings and temperatures. Any
 * failure goes to stop, which sets the failed step's state and may read back before finish. finish
 * hands the report to done.
 */
#include "core/ProfileApplication.h"

#include <memory>

#include "module/Values.h"

namespace vx {

namespace {

// These indexes are both the order the steps run in and their place in the report's steps.
// kStepCount is 4, the same value as kApplyReadingAfter.
enum StepIndex { kTypes, kOffsets, kAddress, kBaud, kStepCount };

// A code with no name shows as "code N", so a detail can always be written.
std::string TypeName(int code) { return SensorTypeName(code).value_or("code " + std::to_string(code)); }

std::string RateName(int code)
{
    const std::optional<std::int32_t> rate = RateOfModuleBaudCode(code);
    return rate ? std::to_string(*rate) : "code " + std::to_string(code);
}

// Only the channels that differ are listed, joined by ", ", for example "CH3 PT100 → PT1000". When
// every channel is equal the result is an empty string.
std::string ChannelChanges(const ChannelValues& from, const ChannelValues& to, std::string (*text)(int))
{
    std::string changes;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i] == to[i])
            continue;
        if (!changes.empty())
            changes += ", ";
        changes += "CH" + std::to_string(i + 1) + " " + text(from[i]) + " → " + text(to[i]);
    }
    return changes;
}

std::string OffsetName(int tenths) { return TenthsFixedText(tenths); }

class Application : public std::enable_shared_from_this<Application> {
public:
    Application(ModuleClient& client, Profile profile, std::function<void(const ApplyReport&)> done,
                ApplyProgress progress)
        : m_client(client), m_profile(std::move(profile)), m_done(std::move(done)), m_progress(std::move(progress))
    {
        // Every step starts as NotWritten, so steps not reached after a failure keep that state.
        m_report.steps.resize(kStepCount);
        m_report.steps[kTypes].name = "sensor types";
        m_report.steps[kOffsets].name = "offsets";
        m_report.steps[kAddress].name = "station address";
        m_report.steps[kBaud].name = "baud rate";
    }

    void start()
    {
        // Each callback holds self. This keeps the Application alive after ApplyProfile returns,
        // since nothing else keeps the shared pointer.
        auto self = shared_from_this();
        starting(kApplyReadingBefore);
        m_client.readSettings([self](const Result<ModuleSettings>& before) {
            if (!before.ok())
                return self->stop(*before.failure, -1);
            self->m_report.before = before.value;
            // Every step compares this target with the settings read before, not with what earlier
            // steps left.
            self->m_target = self->m_profile.appliedTo(before.value);
            self->step(kTypes);
        });
    }

private:
    void step(int index)
    {
        if (index == kStepCount)
            return readAfter();
        ApplyStep& step = m_report.steps[static_cast<std::size_t>(index)];
        const ModuleSettings& before = *m_report.before;
        auto self = shared_from_this();
        // Used by the types, offsets and address writes. Success marks the step Written and runs
        // the next one; a failure goes to stop with this step's index.
        auto next = [self, index](const Result<Done>& written) {
            if (!written.ok())
                return self->stop(*written.failure, index);
            self->m_report.steps[static_cast<std::size_t>(index)].state = ApplyStep::State::Written;
            self->step(index + 1);
        };
        bool named = false;
        bool changed = false;
        switch (index) {
        case kTypes:
            // A single named channel is enough to make the step named.
            for (const auto& type : m_profile.types)
                named = named || type.has_value();
            changed = m_target.types != before.types;
            step.detail = ChannelChanges(before.types, m_target.types, TypeName);
            break;
        case kOffsets:
            for (const auto& offset : m_profile.offsets)
                named = named || offset.has_value();
            changed = m_target.offsets != before.offsets;
            step.detail = ChannelChanges(before.offsets, m_target.offsets, OffsetName);
            break;
        case kAddress:
            named = m_profile.address.has_value();
            changed = m_target.address != before.address;
            step.detail = std::to_string(before.address) + " → " + std::to_string(m_target.address);
            break;
        default:
            named = m_profile.baudRate.has_value();
            changed = m_target.moduleBaudCode != before.moduleBaudCode;
            step.detail = RateName(before.moduleBaudCode) + " → " + RateName(m_target.moduleBaudCode);
            break;
        }
        if (!named || !changed) {
            step.state = named ? ApplyStep::State::Unchanged : ApplyStep::State::NotInProfile;
            step.detail.clear();
            // this->step is needed because the local reference named step hides the method here. A
            // skipped step gets no progress call and keeps no detail.
            return this->step(index + 1);
        }
        starting(index);
        switch (index) {
        case kTypes:
            return m_client.writeTypes(m_target.types, next);
        case kOffsets:
            return m_client.writeOffsets(m_target.offsets, next);
        case kAddress:
            return m_client.writeAddress(m_target.address, next);
        default:
            // The profile's rate in bit/s is passed here, not m_target's code.
            return m_client.writeBaud(*m_profile.baudRate, [self, index](const Result<ModuleClient::BaudChange>& change) {
                if (!change.ok())
                    return self->stop(*change.failure, index);
                ApplyStep& baud = self->m_report.steps[static_cast<std::size_t>(index)];
                const ModuleClient::BaudChange& how = change.value;
                if (how.answersAt == 0) {
                    // Confirmed, but not heard since: nothing more can be read here.
                    baud.state = ApplyStep::State::Confirmed;
                    baud.detail += how.viaGateway ? " (confirmed; the gateway's own line rate must now be changed to match)"
                                                  : " (confirmed; the module answered at neither rate afterwards)";
                    return self->finish();
                }
                baud.state = ApplyStep::State::Written;
                // The step is still Written when the new rate is not used yet. The detail then
                // gives the rate the module answers at until it is powered up again.
                if (!how.appliedNow)
                    baud.detail += " (the module answers at " + std::to_string(how.answersAt) +
                                   " bit/s until its next power-up)";
                // The baud rate is the last step, so the read after comes next directly.
                self->readAfter();
            });
        }
    }

    void readAfter()
    {
        auto self = shared_from_this();
        starting(kApplyReadingAfter);
        m_client.readSettings([self](const Result<ModuleSettings>& after) {
            // A failed read after the steps leaves every step's state as the steps set it.
            if (!after.ok())
                return self->stop(*after.failure, -1);
            self->m_report.after = after.value;
            self->m_client.readTemperatures([self](const Result<ChannelValues>& temperatures) {
                if (!temperatures.ok())
                    return self->stop(*temperatures.failure, -1);
                self->m_report.temperatures = temperatures.value;
                self->finish();
            });
        });
    }

    void starting(int part)
    {
        // progress is optional; without it, each part starts with no call.
        if (m_progress)
            m_progress(m_report, part);
    }

    // `failedStep` is the step that failed, or -1 for a read before or after the steps.
    void stop(const Failure& failure, int failedStep)
    {
        m_report.failure = failure;
        if (failedStep < 0)
            return finish();
        ApplyStep& step = m_report.steps[static_cast<std::size_t>(failedStep)];
        // A write the module confirmed is not "not written", even when its read back failed.
        if (failure.written) {
            step.state = ApplyStep::State::Confirmed;
            return finish();
        }
        // These four kinds mean no usable answer, so the write may have reached the module. Any
        // other kind marks the step Failed.
        const bool unanswered = failure.kind == Failure::Kind::NoReply || failure.kind == Failure::Kind::Late ||
                                failure.kind == Failure::Kind::BadCrc || failure.kind == Failure::Kind::Misfit;
        if (!unanswered) {
            step.state = ApplyStep::State::Failed;
            return finish();
        }
        // The module may have taken a write whose answer was lost: what it holds now is read, and
        // said, rather than "not written".
        step.state = ApplyStep::State::Unconfirmed;
        auto self = shared_from_this();
        // The read back sets after when it succeeds. Either way, report.failure stays the write's
        // failure, so ok() is false.
        m_client.readSettings([self, failedStep](const Result<ModuleSettings>& now) {
            ApplyStep& unconfirmed = self->m_report.steps[static_cast<std::size_t>(failedStep)];
            if (now.ok()) {
                self->m_report.after = now.value;
                unconfirmed.detail = self->heldText(failedStep, now.value);
            } else {
                unconfirmed.detail = "not read back: " + now.failure->text;
            }
            self->finish();
        });
    }

    // What the module holds for step `index` after an unconfirmed write: "the module holds what
    // was written" or what differs from it.
    std::string heldText(int index, const ModuleSettings& held) const
    {
        std::string differs;
        switch (index) {
        case kTypes:
            differs = ChannelChanges(m_target.types, held.types, TypeName);
            break;
        case kOffsets:
            differs = ChannelChanges(m_target.offsets, held.offsets, OffsetName);
            break;
        case kAddress:
            if (held.address != m_target.address)
                differs = "address " + std::to_string(held.address);
            break;
        default:
            // The baud rate is compared as codes: m_target's code came from appliedTo, so both
            // sides are codes.
            if (held.moduleBaudCode != m_target.moduleBaudCode)
                differs = "rate " + RateName(held.moduleBaudCode);
            break;
        }
        if (differs.empty())
            return "read back: the module holds what was written";
        // ChannelChanges says "CH3 PT1000 → PT100": what was meant, then what the module holds.
        return "read back: the module holds other values (meant → held: " + differs + ")";
    }

    void finish()
    {
        // The baud rate and station are taken at the end, so they reflect any address or rate the
        // steps changed.
        m_report.baud = m_client.engine().baud();
        m_report.station = m_client.station();
        const auto done = std::move(m_done);
        done(m_report);
    }

    ModuleClient& m_client;
    Profile m_profile;
    std::function<void(const ApplyReport&)> m_done;
    ApplyProgress m_progress;
    ApplyReport m_report;
    ModuleSettings m_target;
};

}  // namespace

void ApplyProfile(ModuleClient& client, const Profile& profile, std::function<void(const ApplyReport&)> done,
                  ApplyProgress progress)
{
    // The profile is copied into the Application. The result comes only through done.
    std::make_shared<Application>(client, profile, std::move(done), std::move(progress))->start();
}

}  // namespace vx
