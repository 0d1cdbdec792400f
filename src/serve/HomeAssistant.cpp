/*
 * Builds Home Assistant MQTT discovery topics and retained JSON configs for the configured
 * modules. DiscoveryNodeId and DiscoveryModuleId turn the topic prefix and each module name into
 * id-safe text. DiscoveryConfigs combines those ids with the state and availability topics into
 * one config per entity. DiscoverySubscription matches every config under the same node, including
 * ones written for modules no longer listed. Every id and topic is derived only from the prefix
 * and the name, so the same inputs give the same unique ids each time.
 */
#include "serve/HomeAssistant.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "core/JsonText.h"
#include "module/RegisterMap.h"
#include "serve/ServeConfig.h"
#include "serve/StateMessage.h"

namespace vx {

namespace {

// Each byte that std::isalnum rejects, other than '_' and '-', becomes one '_', so "plant line7"
// gives "plant_line7" and the length is kept. Different names can therefore give the same text.
std::string IdCharacters(const std::string& text)
{
    std::string id;
    for (const unsigned char c : text)
        id += std::isalnum(c) || c == '_' || c == '-' ? static_cast<char>(c) : '_';
    return id;
}

// FNV-1a over the name's bytes, with the unsigned multiply wrapping modulo 2^32. The result is
// printed as exactly eight lower-case hex digits with leading zeros; hex[9] holds those digits and
// the terminating NUL.
std::string Hash(const std::string& text)
{
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return hex;
}

}  // namespace

std::string DiscoveryNodeId(const std::string& prefix) { return "vx36_" + IdCharacters(prefix); }

// "kiln 1" and "kiln_1" both clean to "kiln_1", but their hash suffixes are computed from the raw
// names and so tell them apart.
std::string DiscoveryModuleId(const std::string& name) { return IdCharacters(name) + "_" + Hash(name); }

std::string DiscoverySubscription(const std::string& discoveryPrefix, const std::string& prefix)
{
    // Each '+' is an MQTT single-level wildcard, standing for the component and the object id.
    // Only configs under this serve's own node are matched.
    return discoveryPrefix + "/+/" + DiscoveryNodeId(prefix) + "/+/config";
}

std::vector<MqttMessage> DiscoveryConfigs(const std::string& discoveryPrefix, const std::string& prefix,
                                          const std::vector<std::string>& names)
{
    const std::string node = DiscoveryNodeId(prefix);
    std::vector<MqttMessage> configs;
    for (const std::string& name : names) {
        const std::string module = DiscoveryModuleId(name);
        // The JSON tail shared by every entity of the module. It starts with a comma so it can
        // follow body and unique_id. Its device identifier, node_module, groups all of a module's
        // entities into one device per serve.
        const std::string common =
            ",\"state_topic\":" + JsonString(StateTopic(prefix, name)) + ",\"availability\":[{\"topic\":" +
            JsonString(ServeAvailabilityTopic(prefix)) + "},{\"topic\":" + JsonString(AvailabilityTopic(prefix, name)) +
            "}],\"availability_mode\":\"all\",\"device\":{\"identifiers\":[" + JsonString(node + "_" + module) +
            "],\"name\":" + JsonString(name) + ",\"model\":\"VX36-M\"}";
        // Each entity's object id is module_object. Its topic is
        // DISCOVERY/COMPONENT/NODE/ID/config, and both unique_id and object_id are NODE_ID.
        const auto entity = [&](const std::string& component, const std::string& object, const std::string& body) {
            const std::string id = module + "_" + object;
            configs.push_back({discoveryPrefix + "/" + component + "/" + node + "/" + id + "/config",
                               "{" + body + ",\"unique_id\":" + JsonString(node + "_" + id) + ",\"object_id\":" +
                                   JsonString(node + "_" + id) + common + "}"});
        };
        // CH1 reads temperatures[0], so the template index is ch - 1.
        for (int ch = 1; ch <= kChannels; ++ch) {
            entity("sensor", "ch" + std::to_string(ch),
                   "\"name\":\"CH" + std::to_string(ch) +
                       "\",\"device_class\":\"temperature\",\"state_class\":\"measurement\","
                       "\"unit_of_measurement\":\"°C\",\"suggested_display_precision\":1,"
                       "\"value_template\":\"{{ value_json.temperatures[" +
                       std::to_string(ch - 1) + "] }}\"");
        }
        entity("sensor", "module_temperature",
               "\"name\":\"Module temperature\",\"device_class\":\"temperature\",\"state_class\":\"measurement\","
               "\"unit_of_measurement\":\"°C\",\"suggested_display_precision\":1,\"entity_category\":\"diagnostic\","
               "\"value_template\":\"{{ value_json.module_temperature }}\"");
        // The problem sensor is ON only when the last poll was answered and that channel's value
        // is null. A module that is down therefore shows its channels as OFF, not open.
        for (int ch = 1; ch <= kChannels; ++ch) {
            const std::string index = std::to_string(ch - 1);
            entity("binary_sensor", "ch" + std::to_string(ch) + "_open",
                   "\"name\":\"CH" + std::to_string(ch) +
                       " open sensor\",\"device_class\":\"problem\",\"entity_category\":\"diagnostic\","
                       "\"value_template\":\"{{ 'ON' if value_json.outcome == 'answered' and value_json.temperatures[" +
                       index + "] is none else 'OFF' }}\"");
        }
    }
    // For each module, in name order: kChannels temperature sensors, then the module temperature,
    // then kChannels open-sensor binary sensors.
    return configs;
}

}  // namespace vx
