// Home Assistant's MQTT discovery: a device a module with its seventeen entities, available by
// serve's and the module's availability together, ids that never meet, and the removal of configs
// of modules that left the config.

#include <gtest/gtest.h>

#include <set>

#include "serve/HomeAssistant.h"
#include "serve/MqttOutbox.h"

namespace vx {
namespace {

TEST(HomeAssistantTest, EachModuleIsADeviceWithSeventeenEntities)
{
    // The second module is named by its port and station, a string with slashes, to check that it
    // still yields a valid topic level.
    const std::vector<MqttMessage> configs = DiscoveryConfigs("homeassistant", "plant/line7", {"kiln1", "/dev/ttyUSB0/3"});
    // Seventeen configs for each of the two modules, in module order, so indices 0 to 16 belong to
    // kiln1 and 17 onward to the second module.
    ASSERT_EQ(configs.size(), 34u);
    std::set<std::string> topics;
    int sensors = 0;
    int problems = 0;
    for (const MqttMessage& config : configs) {
        // A false `second` from the insert means two entities share a topic and one would
        // overwrite the other in Home Assistant.
        EXPECT_TRUE(topics.insert(config.topic).second) << config.topic;
        EXPECT_EQ(config.topic.rfind("homeassistant/", 0), 0u) << config.topic;
        // The node id comes from the base topic "plant/line7", the same one `DiscoveryNodeId`
        // builds.
        EXPECT_NE(config.topic.find("/vx36_plant_line7/"), std::string::npos) << config.topic;
        EXPECT_EQ(config.topic.substr(config.topic.size() - 7), "/config");
        // Serve's own availability topic comes first and the module's second; with mode "all",
        // Home Assistant shows an entity as available only while both say online.
        EXPECT_NE(config.payload.find("\"availability\":[{\"topic\":\"plant/line7/availability\"},{\"topic\":\"plant/line7/"),
                  std::string::npos)
            << config.payload;
        EXPECT_NE(config.payload.find("\"availability_mode\":\"all\""), std::string::npos);
        EXPECT_NE(config.payload.find("\"model\":\"VX36-M\""), std::string::npos);
        sensors += config.topic.rfind("homeassistant/sensor/", 0) == 0;
        problems += config.payload.find("\"device_class\":\"problem\"") != std::string::npos;
    }
    // Per module that is 9 sensor configs and 8 configs of the problem class.
    EXPECT_EQ(sensors, 18);
    EXPECT_EQ(problems, 16);
    const std::string& ch1 = configs[0].payload;
    // The object id uses `DiscoveryModuleId`, not the raw name, so names with dots or slashes
    // still give distinct, valid ids.
    EXPECT_EQ(configs[0].topic, "homeassistant/sensor/vx36_plant_line7/" + DiscoveryModuleId("kiln1") + "_ch1/config");
    EXPECT_NE(ch1.find("\"name\":\"CH1\""), std::string::npos) << ch1;
    EXPECT_NE(ch1.find("\"state_topic\":\"plant/line7/kiln1/state\""), std::string::npos) << ch1;
    // Channel 1 reads index 0 of the state message's temperatures array.
    EXPECT_NE(ch1.find("\"value_template\":\"{{ value_json.temperatures[0] }}\""), std::string::npos) << ch1;
    EXPECT_NE(ch1.find("\"unit_of_measurement\":\"°C\""), std::string::npos) << ch1;
    EXPECT_NE(ch1.find("\"device\":{\"identifiers\":[\"vx36_plant_line7_" + DiscoveryModuleId("kiln1") + "\"],\"name\":\"kiln1\""),
              std::string::npos)
        << ch1;
    // The second module's state topic is its topic level.
    EXPECT_NE(configs[17].payload.find("\"state_topic\":\"plant/line7/_dev_ttyUSB0_3/state\""), std::string::npos);
    // The last config of the first module tests both that the poll was answered and that the
    // eighth channel's value is null.
    EXPECT_NE(configs[16].payload.find("value_json.outcome == 'answered' and value_json.temperatures[7] is none"),
              std::string::npos)
        << configs[16].payload;
}

TEST(HomeAssistantTest, IdsOfDifferentNamesNeverMeet)
{
    EXPECT_EQ(DiscoveryNodeId("plant/line 7"), "vx36_plant_line_7");
    // Both names would become the same text if dots were simply replaced with underscores, so the
    // module id adds a suffix to keep them apart.
    EXPECT_NE(DiscoveryModuleId("kiln.1"), DiscoveryModuleId("kiln_1"));
    EXPECT_EQ(DiscoveryModuleId("kiln.1").rfind("kiln_1_", 0), 0u);
    // The id is deterministic, so configs sent on a later connection land on the same topics.
    EXPECT_EQ(DiscoveryModuleId("kiln1"), DiscoveryModuleId("kiln1"));
    // Each `+` matches one level, so this takes every component and object id under this node
    // alone.
    EXPECT_EQ(DiscoverySubscription("ha", "plant/line7"), "ha/+/vx36_plant_line7/+/config");
}

TEST(HomeAssistantTest, TheOutboxSendsTheConfigsOnEachConnectionAndRemovesThoseOfModulesGone)
{
    MqttOutbox outbox("p", {"a"}, 64);
    // Two messages: serve's online state and module a's availability.
    EXPECT_EQ(outbox.connected().size(), 2u);  // without discovery: serve online, a's availability
    outbox.setDiscovery("homeassistant");
    const std::vector<MqttMessage> sent = outbox.connected();
    // Serve's online message, module a's 17 configs, then a's availability.
    ASSERT_EQ(sent.size(), 1u + 17u + 1u);
    EXPECT_EQ(sent[0], (MqttMessage{"p/availability", "online"}));
    EXPECT_EQ(sent[1].topic.rfind("homeassistant/sensor/vx36_p/", 0), 0u) << sent[1].topic;
    EXPECT_EQ(outbox.discoverySubscription(), "homeassistant/+/vx36_p/+/config");
    // Its own configs coming back: nothing to do.
    EXPECT_TRUE(outbox.received(sent[1].topic, sent[1].payload).empty());
    // A module that is no more: its configs are removed, once.
    const std::string gone = "homeassistant/sensor/vx36_p/" + DiscoveryModuleId("b") + "_ch1/config";
    // A retained config for a module no longer listed is answered with an empty payload, which
    // Home Assistant takes as removal of that entity.
    EXPECT_EQ(outbox.received(gone, "{\"name\":\"CH1\"}"), (std::vector<MqttMessage>{{gone, ""}}));
    // The empty payload coming back is not answered again, so the removal is sent once.
    EXPECT_TRUE(outbox.received(gone, "").empty());
}

}  // namespace
}  // namespace vx
