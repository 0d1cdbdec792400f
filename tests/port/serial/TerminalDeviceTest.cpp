/*
 * Checks that CheckTerminalDevice sorts paths into terminals, non-terminals and missing paths,
 * using a real pseudo-terminal and a temporary directory of other kinds of file. It also checks
 * that a PortMap read from a settings store names the Ports entries it refuses and why. SetUp
 * builds the file, the fifo and the three symbolic links the cases rely on, so a missing
 * pseudo-terminal or directory stops each test there.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PseudoTerminal.h"
#include "platform/SettingsStore.h"
#include "port/serial/PortMap.h"
#include "port/serial/TerminalDevice.h"
#include "support/MemorySettingsStore.h"

namespace vx {
namespace {

using test::PseudoTerminal;

class TerminalDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok()) << pty.error();
        ASSERT_TRUE(dir.isValid());
        base = dir.path().toStdString();
        ASSERT_EQ(::close(::open((base + "/file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        ASSERT_EQ(::mkfifo((base + "/fifo").c_str(), 0600), 0);
        // As /dev/serial/by-id/... name their devices.
        ASSERT_EQ(::symlink(pty.slavePath().c_str(), (base + "/by-id-pty").c_str()), 0);
        ASSERT_EQ(::symlink("/dev/null", (base + "/by-id-null").c_str()), 0);
        // This link points at a path that is never created, so a dangling link must count as
        // missing rather than as a non-terminal.
        ASSERT_EQ(::symlink((base + "/gone").c_str(), (base + "/by-id-gone").c_str()), 0);
    }

    PseudoTerminal pty;
    QTemporaryDir dir;
    std::string base;
};

TEST_F(TerminalDeviceTest, TellsTerminalsFromEverythingElseWithoutOpening)
{
    // Links are judged by their target: by-id-pty is a terminal and by-id-null is not. The empty
    // path counts as missing.
    const std::pair<std::string, TerminalCheck> cases[] = {
        {pty.slavePath(), TerminalCheck::Terminal},     {base + "/by-id-pty", TerminalCheck::Terminal},
        {"/dev/null", TerminalCheck::NotATerminal},     {"/dev/zero", TerminalCheck::NotATerminal},
        {base + "/by-id-null", TerminalCheck::NotATerminal}, {base + "/file", TerminalCheck::NotATerminal},
        {base + "/fifo", TerminalCheck::NotATerminal},  {base, TerminalCheck::NotATerminal},
        {base + "/gone", TerminalCheck::Missing},       {base + "/by-id-gone", TerminalCheck::Missing},
        {"", TerminalCheck::Missing},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(CheckTerminalDevice(path), expected) << path;
}

// Entries that give no port are named with their reason; network ports are never refused, and
// refused entries keep their number (opening it says why).
TEST_F(TerminalDeviceTest, PortsSectionEntriesThatGiveNoPortAreRefusedWithTheirReason)
{
    test::MemorySettingsStore settings;
    const auto put = [&](const std::string& key, const std::string& value) {
        settings.write("vx36-console", "Ports", key, value);
    };
    put("COM1", pty.slavePath());
    put("COM2", "/dev/null");
    put("COM3", base + "/gone");
    put("COM4", "tcp://127.0.0.1:5020");
    put("COM5", "modbus-tcp://[::1]:502/1");
    put("COM6", base + "/fifo");
    // A zero-padded key is refused as not a COM number, even though its device is a working
    // terminal.
    put("COM07", pty.slavePath());
    PortMap map(settings, "vx36-console");

    std::vector<std::tuple<std::string, std::string, RefusedPort::Why>> refused;
    for (const RefusedPort& entry : map.refused()) {
        EXPECT_TRUE(entry.inSettings);
        refused.emplace_back(entry.key, entry.device, entry.why);
    }
    // The expected list is in the order of the keys as strings. The network entries COM4 and COM5
    // do not appear.
    EXPECT_EQ(refused, (std::vector<std::tuple<std::string, std::string, RefusedPort::Why>>{
                           {"COM07", pty.slavePath(), RefusedPort::Why::NotAComNumber},
                           {"COM2", "/dev/null", RefusedPort::Why::NotATerminal},
                           {"COM3", base + "/gone", RefusedPort::Why::Missing},
                           {"COM6", base + "/fifo", RefusedPort::Why::NotATerminal},
                       }));
    for (int com = 1; com <= 6; ++com)
        EXPECT_TRUE(map.devicePath(com).has_value()) << com;
    EXPECT_EQ(map.device(1), pty.slavePath());
    EXPECT_EQ(map.device(4), "tcp://127.0.0.1:5020");
    // A number with no entry gives an empty string.
    EXPECT_EQ(map.device(8), "");

    // Read again, the list says what is true now.
    put("COM3", pty.slavePath());
    // Now that COM3 points at the terminal, refresh drops it from the list, leaving COM07, COM2
    // and COM6.
    map.refresh();
    EXPECT_EQ(map.refused().size(), 3u);
}

}  // namespace
}  // namespace vx
