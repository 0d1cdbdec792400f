/*
 * Google Test cases for PortMap: how it orders device paths, which COM keys name a port, and how
 * it builds its COM-number-to-path map from the Ports section of a SettingsStore. CountingSettings
 * keeps a store in memory and counts lookups and whole-section reads, so tests can check that
 * lookups after construction do not go back to the store and that each build or refresh reads the
 * section once. Two tests instead write a real settings file under a temporary home and read it
 * through QtSettingsStore.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

#include "platform/qt/QtPlatform.h"
#include "port/serial/PortMap.h"

namespace vx {
namespace {

using Devices = std::vector<std::string>;
using Entries = std::map<int, std::string>;

// Settings in memory that count how often they are asked.
class CountingSettings : public SettingsStore {
public:
    // Counted so a test can tell whether PortMap went back to the store after building.
    std::string read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override
    {
        ++queries;
        const auto it = values.find({app, section, key});
        return it == values.end() ? defaultValue : it->second;
    }
    void write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override
    {
        values[{app, section, key}] = value;
    }
    std::vector<std::string> keys(const std::string& app, const std::string& section) override
    {
        ++queries;
        std::vector<std::string> result;
        for (const auto& [k, v] : values)
            if (std::get<0>(k) == app && std::get<1>(k) == section)
                result.push_back(std::get<2>(k));
        return result;
    }

    // Counted apart from queries, so a test can check that the section is fetched once per build
    // or refresh; the result comes from SettingsStore's own entries().
    std::vector<std::pair<std::string, std::string>> entries(const std::string& app, const std::string& section) override
    {
        ++sectionReads;
        return SettingsStore::entries(app, section);
    }

    // Keyed by (app, section, key); std::map keeps the tuples ordered, so keys() lists a section's
    // keys sorted as strings.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
    int queries = 0;
    int sectionReads = 0;
};

TEST(PortMap, OrdersUsbAdaptersFirstThenTheRestNaturally)
{
    // Each case is (input, expected order). The expected orders put ttyUSB before ttyACM before
    // the other names, compare numbers by value so ttyUSB2 precedes ttyUSB10, drop the repeated
    // /dev/ttyS9, and treat bare names like full paths.
    const std::pair<Devices, Devices> cases[] = {
        {{"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyS0", "/dev/ttyACM1", "/dev/ttyUSB10", "/dev/ttyUSB2",
          "/dev/ttyACM0", "/dev/rfcomm0", "/dev/ttyAMA0"},
         {"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyACM1", "/dev/rfcomm0", "/dev/ttyAMA0",
          "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10"}},
        {{"ttyS1", "ttyUSB1", "ttyACM0", "ttyUSB0"}, {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS1"}},
        {{"/dev/ttyS9", "/dev/ttyAMA10", "/dev/ttyAMA9", "/dev/ttyS9"}, {"/dev/ttyAMA9", "/dev/ttyAMA10", "/dev/ttyS9"}},
        {{"/dev/serial/by-id/x", "/dev/ttyUSB0"}, {"/dev/ttyUSB0", "/dev/serial/by-id/x"}},
        {{}, {}},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(PortMap::orderDevices(given), expected) << testing::PrintToString(given);
}

TEST(PortMap, OnlyComKeysWithAPositiveNumberNamePorts)
{
    // Expected: the upper-case prefix COM, then a decimal number from 1 with no leading zero, sign
    // or trailing text; COM9999999 is refused as well.
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"COM1", 1},          {"COM100", 100},       {"COM0", std::nullopt}, {"COM01", std::nullopt},
        {"com1", std::nullopt}, {"COM", std::nullopt}, {"COM-1", std::nullopt}, {"COM1a", std::nullopt},
        {"Baud", std::nullopt}, {"COM9999999", std::nullopt},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(PortMap::comNumber(key), expected) << key;
}

TEST(PortMap, ASectionWithEntriesNamesTheOnlyPortsAndIsReadOnce)
{
    CountingSettings settings;
    const auto put = [&](const std::string& key, const std::string& value) {
        settings.write("vx36-console", "Ports", key, value);
    };
    // Of these only COM1 and COM7 qualify: COM7's value comes back trimmed, COM0 and COMx are not
    // port keys, COM2 is empty, Speed is no COM key, and COM3 sits in another section.
    put("COM1", "/dev/ttyUSB3");
    put("COM7", " ttyACM0 ");
    put("COM0", "/dev/ttyS0");
    put("COM2", "");
    put("COMx", "/dev/ttyS1");
    put("Speed", "9600");
    settings.write("vx36-console", "Other", "COM3", "/dev/ttyS3");

    PortMap map(settings, "vx36-console");
    EXPECT_EQ(map.entries(), (Entries{{1, "/dev/ttyUSB3"}, {7, "/dev/ttyACM0"}}));

    // Counted after construction; the 100 lookups must not add to it, so devicePath answers from
    // the map built once.
    const int queriesAfterBuilding = settings.queries;
    for (int com = 1; com <= 100; ++com)
        EXPECT_EQ(map.devicePath(com).has_value(), com == 1 || com == 7) << com;
    EXPECT_EQ(settings.queries, queriesAfterBuilding);

    // The new COM2 value reaches the map through refresh().
    put("COM2", "/dev/ttyS4");
    map.refresh();
    EXPECT_EQ(map.devicePath(2), "/dev/ttyS4");
}

TEST(PortMap, ASectionOfJunkLeavesTheSystemsDevices)
{
    CountingSettings none;
    CountingSettings junk;
    junk.write("vx36-console", "Ports", "COM0", "/dev/ttyS0");
    junk.write("vx36-console", "Ports", "Speed", "9600");
    // With only junk in the section, the map must equal the one built when there is no section at
    // all.
    EXPECT_EQ(PortMap(junk, "vx36-console").entries(), PortMap(none, "vx36-console").entries());
}

TEST(PortMap, ReadsThePortsSectionOfTheConsolesSettingsFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Points user-scope native settings at the temporary home, so the test neither reads nor
    // writes the real user's file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString app = QStringLiteral("vx36-console");
    // The file QtSettingsStore reads: <home>/vx36-console/vx36-console.conf.
    const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope, app, app).fileName();
    ASSERT_EQ(path, home.path() + QStringLiteral("/vx36-console/vx36-console.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // COM0 must be dropped and the [General] section ignored, leaving COM1 and COM12.
    file.write("[General]\nLanguage=en\n\n[Ports]\nCOM1=/dev/ttyUSB0\nCOM12=/dev/ttyS4\nCOM0=/dev/null\n");
    file.close();

    QtSettingsStore store;
    const PortMap map(store, app.toStdString());
    EXPECT_EQ(map.entries(), (Entries{{1, "/dev/ttyUSB0"}, {12, "/dev/ttyS4"}}));
    EXPECT_FALSE(map.devicePath(2).has_value());
}

TEST(PortMap, ExplicitEntriesAreTheMap)
{
    // Built from explicit entries with no store; the test expects refresh() to keep the path set
    // by setDevice.
    PortMap map(Entries{{7, "/dev/pts/3"}});
    EXPECT_EQ(map.devicePath(7), "/dev/pts/3");
    EXPECT_FALSE(map.devicePath(1).has_value());
    map.setDevice(7, "/dev/pts/9");
    map.refresh();
    EXPECT_EQ(map.entries(), (Entries{{7, "/dev/pts/9"}}));
}

// The section is read as a whole, once a refresh, however many entries it has.
TEST(PortMap, TheSectionIsReadOnceAWhole)
{
    CountingSettings settings;
    // 200 keys, yet the count of section reads must stay one per build or refresh, not one per
    // key.
    for (int com = 1; com <= 200; ++com)
        settings.write("vx36-console", "Ports", "COM" + std::to_string(com), "/dev/null");
    PortMap map(settings, "vx36-console");
    EXPECT_EQ(map.entries().size(), 200u);
    EXPECT_EQ(settings.sectionReads, 1);
    map.refresh();
    EXPECT_EQ(settings.sectionReads, 2);
}

// A value longer than any path is refused as such, and never shown whole.
TEST(PortMap, AValueLongerThanAPathIsRefused)
{
    CountingSettings settings;
    // 10 MiB of x; with the 5-byte /dev/ prefix the value is 10485765 bytes, the number the
    // refusal text must carry.
    const std::string huge(10 * 1024 * 1024, 'x');
    settings.write("vx36-console", "Ports", "COM1", "/dev/" + huge);
    settings.write("vx36-console", "Ports", "COM2", "/dev/null");
    // 5 + 4091 = 4096 bytes, which must still be accepted.
    settings.write("vx36-console", "Ports", "COM3", "/dev/" + std::string(4091, 'y'));
    PortMap map(settings, "vx36-console");
    EXPECT_FALSE(map.devicePath(1).has_value());
    EXPECT_EQ(map.devicePath(2), "/dev/null");
    EXPECT_TRUE(map.devicePath(3).has_value()) << "4096 bytes may be a path";
    const std::vector<RefusedPort> refused = map.refused();
    const auto tooLong = std::find_if(refused.begin(), refused.end(), [](const RefusedPort& r) { return r.key == "COM1"; });
    ASSERT_NE(tooLong, refused.end());
    EXPECT_EQ(tooLong->why, RefusedPort::Why::TooLong);
    // The refusal must describe the value in under 80 characters by its size instead of holding
    // the whole string.
    EXPECT_LT(tooLong->device.size(), 80u);
    EXPECT_NE(tooLong->device.find("10485765 bytes"), std::string::npos) << tooLong->device;
}

// 5 000 entries in the settings file, read through the store the programs use.
TEST(PortMap, FiveThousandEntriesAreAllRead)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString app = QStringLiteral("vx36-console");
    const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope, app, app).fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Ports]\n");
    // Each path names a device that does not exist, so all 5000 are expected among refused ports
    // while still counted in entries().
    for (int com = 1; com <= 5000; ++com)
        file.write(QStringLiteral("COM%1=/dev/vx36-missing-%1\n").arg(com).toUtf8());
    file.close();

    QtSettingsStore store;
    const PortMap map(store, app.toStdString());
    EXPECT_EQ(map.entries().size(), 5000u);
    EXPECT_EQ(map.devicePath(4321), "/dev/vx36-missing-4321");
    EXPECT_EQ(map.refused().size(), 5000u) << "every path is missing";
}

}  // namespace
}  // namespace vx
