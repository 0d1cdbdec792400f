#pragma once
// Home Assistant's MQTT discovery for serve's modules (--mqtt-discovery [PREFIX], default
// homeassistant): a device a module, with
//   - a temperature sensor a channel (CH1 ... CH8, °C, null for an open sensor),
//   - the module's own temperature (diagnostic),
//   - an "open sensor" problem a channel (on when the module answered and the channel reads open);
// every entity available only while serve is connected (PREFIX/availability) and the module
// answers (PREFIX/NAME/availability): availability_mode all. They read the module's state topic.
//
// The configs are retained at DISCOVERY/COMPONENT/NODE/OBJECT/config, where NODE names this serve
// by its topic prefix (vx36_plant_line7) and OBJECT the module and entity. A config under NODE that
// names no configured module (one that has left the config) is removed: serve subscribes to its
// NODE's configs and answers each stale one with an empty retained message.

#include <optional>
#include <string>
#include <vector>

#include "serve/MqttOutbox.h"

namespace vx {

// "vx36_plant_line7": the topic prefix in the characters Home Assistant takes in an id.
std::string DiscoveryNodeId(const std::string& prefix);
// The module's part of its entities' ids: its name in those characters, and a hash of the name so
// that two names never meet ("kiln_1_3f2a9c01").
std::string DiscoveryModuleId(const std::string& name);
// Every module's retained configs, in order.
std::vector<MqttMessage> DiscoveryConfigs(const std::string& discoveryPrefix, const std::string& prefix,
                                          const std::vector<std::string>& names);
// The subscription that brings back every config of this serve's NODE: DISCOVERY/+/NODE/+/config.
std::string DiscoverySubscription(const std::string& discoveryPrefix, const std::string& prefix);

}  // namespace vx
