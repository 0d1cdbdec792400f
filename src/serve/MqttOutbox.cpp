/*
 * Turns poll results into retained MQTT messages without touching the broker. The constructor
 * fixes each module's topics and its index, polled() records the latest state and availability and
 * returns what may go out now, connected() replays serve's online, the discovery configs and every
 * module's kept availability and state, and stopping() marks all offline. setDiscovery() must come
 * before connected() for the configs to be sent and before received() can answer any foreign
 * config.
 */
#include "serve/MqttOutbox.h"

#include "serve/HomeAssistant.h"
#include "serve/StateMessage.h"

namespace vx {

MqttOutbox::MqttOutbox(std::string prefix, const std::vector<std::string>& moduleNames, int mostStatesInFlight)
    : m_prefix(std::move(prefix)), m_mostStatesInFlight(mostStatesInFlight)
{
    for (const std::string& name : moduleNames) {
        Module module;
        module.name = name;
        module.stateTopic = StateTopic(m_prefix, name);
        module.availabilityTopic = AvailabilityTopic(m_prefix, name);
        // The index is taken before push_back, so it is the module's position; a repeated name
        // overwrites the entry, leaving the earlier module reached only by connected() and
        // stopping().
        m_byName[name] = m_modules.size();
        m_modules.push_back(std::move(module));
    }
}

std::string MqttOutbox::serveTopic() const { return ServeAvailabilityTopic(m_prefix); }

MqttMessage MqttOutbox::will() const { return {serveTopic(), kOffline}; }

std::vector<MqttMessage> MqttOutbox::polled(const ModuleState& state, bool connected, int inFlight)
{
    std::vector<MqttMessage> out;
    const auto found = m_byName.find(state.module.name);
    if (found == m_byName.end())
        return out;
    Module& module = m_modules[found->second];
    // Kept even when nothing is sent, so connected() sends the newest state.
    module.latestState = StateJson(state);
    const bool changed = module.online != state.up;
    module.online = state.up;
    if (!connected)
        return out;  // both kept, sent when the connection is made
    // Never held back: a change of availability is what a consumer must not miss.
    if (changed)
        out.push_back({module.availabilityTopic, module.online ? kOnline : kOffline});
    // Counts the availability just queued: with a limit of 10, 9 in flight and an availability
    // pushed, 9 + 1 >= 10 drops the state but still returns the availability.
    if (inFlight + static_cast<int>(out.size()) >= m_mostStatesInFlight) {
        ++m_dropped;
        return out;
    }
    out.push_back({module.stateTopic, module.latestState});
    return out;
}

void MqttOutbox::setDiscovery(std::string discoveryPrefix)
{
    std::vector<std::string> names;
    for (const Module& module : m_modules)
        names.push_back(module.name);
    m_discovery = DiscoveryConfigs(discoveryPrefix, m_prefix, names);
    m_discoveryTopics.clear();
    for (const MqttMessage& config : m_discovery)
        m_discoveryTopics.insert(config.topic);
    m_discoverySubscription = DiscoverySubscription(discoveryPrefix, m_prefix);
}

std::vector<MqttMessage> MqttOutbox::received(const std::string& topic, const std::string& payload) const
{
    // Ours, or already removed: nothing to do.
    if (m_discoverySubscription.empty() || payload.empty() || m_discoveryTopics.count(topic))
        return {};
    // A retained empty payload clears that config at the broker.
    return {{topic, ""}};
}

std::vector<MqttMessage> MqttOutbox::connected() const
{
    std::vector<MqttMessage> out = {{serveTopic(), kOnline}};
    out.insert(out.end(), m_discovery.begin(), m_discovery.end());
    for (const Module& module : m_modules) {
        out.push_back({module.availabilityTopic, module.online ? kOnline : kOffline});
        // A module never polled has no state yet, so only its availability goes out.
        if (!module.latestState.empty())
            out.push_back({module.stateTopic, module.latestState});
    }
    return out;
}

std::vector<MqttMessage> MqttOutbox::stopping()
{
    std::vector<MqttMessage> out;
    for (Module& module : m_modules) {
        module.online = false;
        out.push_back({module.availabilityTopic, kOffline});
    }
    out.push_back({serveTopic(), kOffline});
    return out;
}

}  // namespace vx
