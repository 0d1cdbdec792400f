#pragma once
// What the window may ask the port side about its COM numbers, beyond opening them: which device
// a number is, which entries of the settings name no usable port, and to look at the ports again
// (an adapter plugged in after start-up).

#include <optional>
#include <string>
#include <vector>

namespace vx {

// An entry of the [Ports] settings that gives no port, or a device of the system the user may not
// open, and why.
struct RefusedPort {
    enum class Why {
        NotAComNumber,  // the key is not COM<n> with n from 1
        Missing,        // nothing at the path it names
        NotATerminal,   // a file, a pipe, /dev/null ...: never opened
        NoPermission,   // a terminal the user may not open
        TooLong,        // longer than a path can be (4096 bytes): `device` shows its start and length
    };
    std::string key;     // as written ("COM3", "COM03"), or the number a system device would have had
    std::string device;  // the path it names
    Why why;
    bool inSettings = true;  // false: a device the system reports (no [Ports] section)
    std::string group{};     // NoPermission: the group the device belongs to; empty when unknown
};

class PortDirectory {
public:
    virtual ~PortDirectory() = default;

    // Reads the settings and the system's devices again.
    virtual void refresh() = 0;
    // The device behind a COM number as the user knows it ("/dev/ttyUSB0"); empty when the number
    // names nothing, or nothing more than itself (COM3 on Windows).
    virtual std::string device(int com) const = 0;
    // The settings entries that give no port, and the system's devices the user may not open, as
    // of the last refresh.
    virtual std::vector<RefusedPort> refused() const = 0;

    // The number of a key "COM<n>" (n from 1, no leading zero), or none.
    static std::optional<int> comNumber(const std::string& key);
};

}  // namespace vx
