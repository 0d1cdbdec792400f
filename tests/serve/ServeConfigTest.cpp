// What `serve` takes from --module, --mqtt, --metrics and its INI file, and what it refuses.

#include <gtest/gtest.h>

#include "serve/ServeConfig.h"

namespace vx {
namespace {

TEST(ServeConfigTest, ModuleArgumentsGiveThePortAndTheirKeys)
{
    std::string error;
    const auto full = ParseModuleArgument("/dev/ttyUSB0,baud=19200,station=12,name=kiln1", error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->port, "/dev/ttyUSB0");
    EXPECT_EQ(full->baud, 19200);
    EXPECT_EQ(full->station, 12);
    EXPECT_EQ(full->name, "kiln1");

    const auto bare = ParseModuleArgument("tcp://127.0.0.1:4001", error);
    ASSERT_TRUE(bare) << error;
    EXPECT_EQ(bare->port, "tcp://127.0.0.1:4001");
    EXPECT_FALSE(bare->baud);
    EXPECT_EQ(bare->station, 0);
    EXPECT_EQ(bare->name, "");
}

TEST(ServeConfigTest, BadModuleArgumentsAreRefusedWithAReason)
{
    const struct {
        const char* argument;
        const char* says;
    } cases[] = {
        {"", "port"},
        {"baud=9600", "begin with the port"},
        {"COM1,baud=9601", "not a rate"},
        {"COM1,station=248", "1 to 247"},
        {"COM1,station=x", "1 to 247"},
        {"COM1,name=a/b", "MQTT topics"},
        {"COM1,name=a+", "MQTT topics"},
        {"COM1,name=", "empty module name"},
        {"COM1,tag=x", "baud=RATE, station=N or name=NAME"},
        {"COM1,station=1,station=2", "twice"},
        {"COM1,9600", "baud=RATE"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseModuleArgument(c.argument, error)) << c.argument;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.argument << ": " << error;
    }
}

TEST(ServeConfigTest, MqttAddressesGiveHostPortAndPrefix)
{
    std::string error;
    const auto plain = ParseMqttUrl("mqtt://127.0.0.1:1884/plant/line7/", error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->host, "127.0.0.1");
    EXPECT_EQ(plain->port, 1884);
    EXPECT_EQ(plain->prefix, "plant/line7");
    EXPECT_FALSE(plain->tls);

    const auto secure = ParseMqttUrl("mqtts://broker.plant/vx36", error);
    ASSERT_TRUE(secure) << error;
    EXPECT_EQ(secure->port, 8883);
    EXPECT_TRUE(secure->tls);

    const auto v6 = ParseMqttUrl("mqtt://[::1]/p", error);
    ASSERT_TRUE(v6) << error;
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, 1883);

    for (const char* bad : {"http://h/p", "mqtt://h", "mqtt://h:0/p", "mqtt://h/p/+", "mqtt://h/#", "mqtt://user:pw@h/p",
                            "mqtt://h:99999/p", "mqtt:///p"}) {
        EXPECT_FALSE(ParseMqttUrl(bad, error)) << bad;
    }
    EXPECT_FALSE(ParseMqttUrl("mqtt://u:secret@h/p", error));
    EXPECT_EQ(error.find("secret"), std::string::npos) << "the password is repeated: " << error;
}

TEST(ServeConfigTest, ListenAddresses)
{
    std::string host;
    int port = kDefaultMetricsPort;
    std::string error;
    ASSERT_TRUE(ParseListenAddress("0.0.0.0:9100", host, port, error)) << error;
    EXPECT_EQ(host, "0.0.0.0");
    EXPECT_EQ(port, 9100);
    port = kDefaultMetricsPort;
    ASSERT_TRUE(ParseListenAddress("localhost", host, port, error)) << error;
    EXPECT_EQ(port, kDefaultMetricsPort);
    ASSERT_TRUE(ParseListenAddress("[::1]:9200", host, port, error)) << error;
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, 9200);
    for (const char* bad : {"", ":9100", "9100", "::1:9100", "h:", "h:70000", "[::1"})
        EXPECT_FALSE(ParseListenAddress(bad, host, port, error)) << bad;
}

TEST(ServeConfigTest, AnIniFileGivesModulesAndPublishing)
{
    const std::string ini = "\xEF\xBB\xBF; the line's modules\n"
                            "[serve]\n"
                            "interval = 2.5\n"
                            "metrics = 127.0.0.1:9100\n"
                            "mqtt_credentials = /etc/vx36/mqtt.credentials\n"
                            "mqtt = mqtt://127.0.0.1/plant/line7\n"
                            "mqtt_ca_file = /etc/ssl/ca.pem\n"
                            "\n"
                            "[module kiln1]\n"
                            "port = /dev/ttyUSB0\r\n"
                            "Baud = 19200\n"
                            "station = 3\n"
                            "tag = kiln \"east\"\n"
                            "[module]\n"
                            "port = COM2\n";
    ServeConfig config;
    std::string error;
    ASSERT_TRUE(ParseServeIni(ini, config, error)) << error;
    ASSERT_TRUE(FinishServeConfig(config, error)) << error;
    EXPECT_EQ(config.intervalMs, 2500u);
    EXPECT_EQ(config.metricsHost, "127.0.0.1");
    EXPECT_EQ(config.metricsPort, 9100);
    ASSERT_TRUE(config.mqtt);
    EXPECT_EQ(config.mqtt->prefix, "plant/line7");
    EXPECT_EQ(config.mqtt->credentialsFile, "/etc/vx36/mqtt.credentials");
    EXPECT_EQ(config.mqtt->caFile, "/etc/ssl/ca.pem");
    EXPECT_TRUE(config.mqtt->tls);
    ASSERT_EQ(config.modules.size(), 2u);
    EXPECT_EQ(config.modules[0].name, "kiln1");
    EXPECT_EQ(config.modules[0].port, "/dev/ttyUSB0");
    EXPECT_EQ(config.modules[0].baud, 19200);
    EXPECT_EQ(config.modules[0].station, 3);
    EXPECT_EQ(config.modules[0].tag, "kiln \"east\"");
    EXPECT_EQ(config.modules[1].name, "COM2/0");
}

TEST(ServeConfigTest, IniFaultsNameTheirLine)
{
    const struct {
        const char* ini;
        const char* says;
    } cases[] = {
        {"port = COM1\n", "line 1: a key before any section"},
        {"[serve]\ninterval = 0\n", "line 2: interval"},
        {"[serve]\nwhat = 1\n", "line 2: unknown key 'what'"},
        {"[modules x]\n", "line 1: unknown section"},
        {"[module x]\nport = COM1\nport = COM2\n", "line 3: port is given twice"},
        {"[module x]\nbaud = 12\n", "line 2: baud=12"},
        {"[module x]\nstation = 3\n", "module 'x' has no port"},
        {"[serve]\nmqtt = mqtt://h\n", "line 2: mqtt:"},
        {"[module a/b]\n", "line 1: module name"},
        {"[serve\n", "line 1: a section header"},
    };
    for (const auto& c : cases) {
        ServeConfig config;
        std::string error;
        EXPECT_FALSE(ParseServeIni(c.ini, config, error)) << c.ini;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.ini << "\n" << error;
    }
}

TEST(ServeConfigTest, TheWholeIsChecked)
{
    const auto configOf = [](std::vector<std::string> arguments) {
        ServeConfig config;
        for (const auto& argument : arguments) {
            std::string error;
            config.modules.push_back(*ParseModuleArgument(argument, error));
        }
        return config;
    };
    const struct {
        std::vector<std::string> arguments;
        const char* says;  // empty: accepted
    } cases[] = {
        {{}, "no module"},
        {{"COM1,station=1", "COM1,station=2,baud=9600", "COM2"}, ""},
        {{"COM1,station=1,name=a", "COM2,name=a"}, "two modules are named \"a\""},
        {{"COM1,station=1", "COM1,station=1"}, "station 1 is given twice"},
        {{"COM1,station=1,baud=9600", "COM1,station=2,baud=19200"}, "different rates"},
        {{"COM1", "COM1,station=2"}, "station 0 is answered by all"},
    };
    for (const auto& c : cases) {
        ServeConfig config = configOf(c.arguments);
        std::string error;
        const bool ok = FinishServeConfig(config, error);
        EXPECT_EQ(ok, std::string(c.says).empty()) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    ServeConfig named = configOf({"/dev/ttyUSB0,station=3", "tcp://10.0.0.5:4001,station=2"});
    std::string error;
    ASSERT_TRUE(FinishServeConfig(named, error)) << error;
    EXPECT_EQ(named.modules[0].name, "/dev/ttyUSB0/3");
    EXPECT_EQ(TopicLevel(named.modules[0].name), "_dev_ttyUSB0_3");
    EXPECT_EQ(named.modules[1].name, "tcp://10.0.0.5:4001/2");
}

TEST(ServeConfigTest, CredentialsGiveUserAndPassword)
{
    MqttSettings mqtt;
    std::string error;
    ASSERT_TRUE(ParseMqttCredentials("# for the broker\nusername = vx36\npassword = s3cr=t \n", mqtt, error)) << error;
    EXPECT_EQ(mqtt.username, "vx36");
    EXPECT_EQ(mqtt.password, "s3cr=t");
    EXPECT_FALSE(ParseMqttCredentials("password = hunter2\n", mqtt, error));
    EXPECT_FALSE(ParseMqttCredentials("username = a\nhunter2\n", mqtt, error));
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

}  // namespace
}  // namespace vx
