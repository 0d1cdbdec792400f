// Why a port would not open: one cause from the library's result and the port's PortInfo, said in
// English for the command line.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "port/FailureText.h"
#include "port/OpenFailure.h"

namespace vx {
namespace {

// Each library result maps to one PortFailure; kNotOpen and a value outside the known set, such as
// -99, both fall to Other.
TEST(OpenFailure, EveryLibraryResultHasItsCause)
{
    const std::pair<int, PortFailure> cases[] = {
        {Sio::kOk, PortFailure::None},
        {Sio::kBadPort, PortFailure::Missing},
        {Sio::kBusy, PortFailure::Busy},
        {Sio::kNoPermission, PortFailure::NoPermission},
        {Sio::kNotATerminal, PortFailure::NotATerminal},
        {Sio::kBadParam, PortFailure::LineRefused},
        {Sio::kIoError, PortFailure::Lost},
        {Sio::kNotOpen, PortFailure::Other},
        {Sio::kBadAddress, PortFailure::BadAddress},
        {Sio::kHostNotFound, PortFailure::HostNotFound},
        {Sio::kConnectionRefused, PortFailure::Refused},
        {Sio::kConnectTimedOut, PortFailure::TimedOut},
        {Sio::kNetworkError, PortFailure::NetworkError},
        {-99, PortFailure::Other},
    };
    for (const auto& [result, cause] : cases) {
        EXPECT_EQ(PortFailureOf(result), cause) << result;
        // A result counts as a connection failure when it lies numerically between kNetworkError
        // and kBadAddress, both included, so any code placed inside that range becomes one.
        const bool connection = result <= Sio::kBadAddress && result >= Sio::kNetworkError;
        EXPECT_EQ(IsConnectionFailure(result), connection) << result;
    }
}

TEST(OpenFailure, SaysInEnglishWhatHappened)
{
    const std::pair<OpenFailure, const char*> cases[] = {
        {ClassifyOpenFailure(Sio::kNotATerminal, "/dev/null"), "/dev/null is not a serial device"},
        {ClassifyOpenFailure(Sio::kBusy, "/dev/ttyUSB0"),
         "busy: another program has /dev/ttyUSB0 open (the console's window, perhaps)"},
        {ClassifyOpenFailure(Sio::kBadPort, "/dev/ttyUSB9"),
         "no such device (/dev/ttyUSB9): is the adapter plugged in? 'vx36 ports' lists the ports"},
        {ClassifyOpenFailure(Sio::kConnectionRefused, "tcp://127.0.0.1:9"),
         "connection refused by tcp://127.0.0.1:9: nothing listens there, or the gateway takes one connection and "
         "has one already"},
        {ClassifyOpenFailure(Sio::kBusy, "tcp://127.0.0.1:9"), "busy: tcp://127.0.0.1:9 is open already"},
        {ClassifyOpenFailure(Sio::kIoError, "tcp://127.0.0.1:9"), "the connection to tcp://127.0.0.1:9 was lost"},
        {ClassifyOpenFailure(Sio::kNetworkError, "tcp://127.0.0.1:9"), "cannot connect to tcp://127.0.0.1:9 (network error)"},
        // The device's group cannot be told: no group to join is named, a udev rule is.
        {ClassifyOpenFailure(Sio::kNoPermission, "/nonexistent/ttyS0"),
         "permission denied on /nonexistent/ttyS0: the device is not open to you. A udev rule can give it to the "
         "serial-device group: the line 'SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", GROUP=\"dialout\", MODE=\"0660\"' in "
         "/etc/udev/rules.d/99-vx36.rules, then 'sudo udevadm trigger'"},
    };
    for (const auto& [failure, said] : cases)
        EXPECT_EQ(DescribeOpenFailure(failure), said);
}

// ClassifyOpenFailure must fill group from the device's own group id, and a path that does not
// exist must give an empty group.
TEST(OpenFailure, NoPermissionReadsTheDevicesOwnGroup)
{
    // /dev/null's group, whatever it is on this machine.
    struct stat info {};
    // The test asks stat and getgrgid itself, so it holds whichever group owns /dev/null on the
    // machine running it.
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    const struct group* owner = ::getgrgid(info.st_gid);
    ASSERT_NE(owner, nullptr);
    const OpenFailure failure = ClassifyOpenFailure(Sio::kNoPermission, "/dev/null");
    EXPECT_EQ(failure.group, owner->gr_name);
    EXPECT_EQ(DeviceGroup("/nonexistent/ttyS0"), "");
}

// The advice for a device the user may not open, by the device's group: join it only when it is a
// serial-device group; otherwise a udev rule, and the group is never offered to join.
struct PermissionCase {
    // The device's group name; empty means the group could not be told.
    const char* group;
    // The whole sentence expected for that group.
    const char* said;
};

class NoPermissionAdvice : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(NoPermissionAdvice, FollowsTheDevicesGroup)
{
    // The failure is built by hand, not classified, so the group can be any name without a real
    // device owning it.
    OpenFailure failure;
    failure.cause = PortFailure::NoPermission;
    failure.libraryResult = Sio::kNoPermission;
    failure.device = "/dev/ttyS0";
    failure.group = GetParam().group;
    const std::string said = DescribeOpenFailure(failure);
    EXPECT_EQ(said, GetParam().said);
    // For a group that is not a serial-device group, joining is never offered: not in the
    // sentence, and not in AdviseOnPermission's joinGroup field.
    if (!IsSerialDeviceGroup(failure.group)) {
        EXPECT_EQ(said.find("adduser"), std::string::npos) << said;
        EXPECT_EQ(AdviseOnPermission(failure.device, failure.group).joinGroup, "");
    }
}

// With root and tty the sentence names the group and then gives the udev rule, with dialout and
// uucp it tells the user to join the group, and with an empty group it gives the rule without
// naming any group.
INSTANTIATE_TEST_SUITE_P(
    OpenFailure, NoPermissionAdvice,
    ::testing::Values(
        PermissionCase{"root",
                       "permission denied on /dev/ttyS0: the device is not open to you (its group is 'root', which is no "
                       "serial-device group). A udev rule can give it to the serial-device group: the line "
                       "'SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", GROUP=\"dialout\", MODE=\"0660\"' in "
                       "/etc/udev/rules.d/99-vx36.rules, then 'sudo udevadm trigger'"},
        PermissionCase{"dialout",
                       "permission denied on /dev/ttyS0: the device is not open to you; it belongs to the group "
                       "'dialout', which serial devices have: add yourself to it (sudo adduser $USER dialout) and log in "
                       "again"},
        PermissionCase{"uucp",
                       "permission denied on /dev/ttyS0: the device is not open to you; it belongs to the group "
                       "'uucp', which serial devices have: add yourself to it (sudo adduser $USER uucp) and log in "
                       "again"},
        PermissionCase{"tty",
                       "permission denied on /dev/ttyS0: the device is not open to you (its group is 'tty', which is no "
                       "serial-device group). A udev rule can give it to the serial-device group: the line "
                       "'SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", GROUP=\"dialout\", MODE=\"0660\"' in "
                       "/etc/udev/rules.d/99-vx36.rules, then 'sudo udevadm trigger'"},
        PermissionCase{"",
                       "permission denied on /dev/ttyS0: the device is not open to you. A udev rule can give it to the "
                       "serial-device group: the line 'SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", GROUP=\"dialout\", "
                       "MODE=\"0660\"' in /etc/udev/rules.d/99-vx36.rules, then 'sudo udevadm trigger'"}),
    [](const ::testing::TestParamInfo<PermissionCase>& info) {
        // Test names are built from the group; the empty group would give an empty name, so it is
        // called unknown.
        return std::string(*info.param.group ? info.param.group : "unknown");
    });

// The udev rule must name the kernel device the link leads to, not the link itself: a link to
// /dev/null gives KERNEL=="null".
TEST(OpenFailure, TheUdevRuleNamesTheDeviceALinkLeadsTo)
{
    const std::string dir = ::testing::TempDir() + "vx36-udev-link";
    ::mkdir(dir.c_str(), 0700);
    // Removing a link left behind by an earlier run lets symlink succeed instead of failing
    // because the path exists.
    const std::string link = dir + "/usb-FTDI-port0";
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    EXPECT_EQ(AdviseOnPermission(link, "root").udevRule, "SUBSYSTEM==\"tty\", KERNEL==\"null\", GROUP=\"dialout\", MODE=\"0660\"");
    ::unlink(link.c_str());
    ::rmdir(dir.c_str());
}

// A network port's library says what it knows: its address, its kind, its fault in the system's words.
class FaultyPort : public PortInfo {
public:
    // Every port number reports the same kind and address, because the port argument is ignored.
    PortKind portKind(int) const override { return PortKind::RawTcp; }
    std::string portAddress(int) const override { return "tcp://127.0.0.1:4001"; }
    PortFailure portFault(int) const override { return fault; }
    std::string portFaultDetail(int) const override { return detail; }
    // fault and detail are public, so the test can change what the port reports between two
    // classifications.
    PortFailure fault = PortFailure::TimedOut;
    std::string detail = "no answer within 3000 ms";
};

// When a PortInfo is given, the address, the network flag and the cause come from it, not from the
// device string or the library result.
TEST(OpenFailure, APortsOwnWordsComeFromItsPortInfo)
{
    FaultyPort info;
    // The device string is empty, so the address in the sentence can only come from portAddress.
    OpenFailure failure = ClassifyOpenFailure(Sio::kConnectTimedOut, "", &info, 5);
    EXPECT_EQ(failure.cause, PortFailure::TimedOut);
    EXPECT_TRUE(failure.network);
    EXPECT_EQ(DescribeOpenFailure(failure), "timed out connecting to tcp://127.0.0.1:4001 (no answer within 3000 ms): "
                                            "the gateway is off or unreachable, or a firewall drops the connection");

    info.fault = PortFailure::Lost;
    info.detail = "the peer closed the connection";
    // kNotOpen on its own maps to Other, yet the cause here is Lost: the port's own fault takes
    // the place of the library result.
    failure = ClassifyOpenFailure(Sio::kNotOpen, "", &info, 5);
    EXPECT_EQ(failure.cause, PortFailure::Lost);
    EXPECT_EQ(DescribeOpenFailure(failure), "the connection to tcp://127.0.0.1:4001 was lost (the peer closed the connection)");
}

}  // namespace
}  // namespace vx
