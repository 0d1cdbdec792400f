/*
 * Decides, without opening it, whether a path names a terminal the user may read and write.
 * CheckTerminalDevice stats the path (following links), rejects anything that is not a character
 * device, asks IsTerminalClass about the device numbers on Linux, and then checks access.
 * IsTerminalClass tries the device's sysfs subsystem link first, then the pseudo-terminal majors
 * read by CharDrivers from /proc/devices. Only when /sys/dev/char is absent does it fall back to
 * driver names starting with "tty". On Windows no check is made.
 */
#include "port/serial/TerminalDevice.h"

#ifndef _WIN32
#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace vx {

// Any scheme separator marks a network name; "COM3" or "/dev/ttyUSB0" have none.
bool IsNetworkPortName(const std::string& value) { return value.find("://") != std::string::npos; }

#ifdef _WIN32

// Every name yields Terminal here, whether or not such a port exists.
TerminalCheck CheckTerminalDevice(const std::string&) { return TerminalCheck::Terminal; }

#else

namespace {

#ifdef __linux__
// Pseudo-terminal slaves take the majors 136 to 143 unless /proc/devices says otherwise.
constexpr unsigned kFirstPtsMajor = 136;
constexpr unsigned kLastPtsMajor = 143;

struct CharDriver {
    unsigned major;
    std::string name;
};

// The character-device drivers /proc/devices lists ("  4 ttyS", "136 pts").
std::vector<CharDriver> CharDrivers()
{
    std::vector<CharDriver> drivers;
    // An unreadable /proc/devices makes getline fail at once: the list is empty and the pts test
    // falls back to the fixed range.
    std::ifstream devices("/proc/devices");
    std::string line;
    bool inCharSection = false;
    while (std::getline(devices, line)) {
        // rfind with position 0 is a prefix test: it matches the heading only at the start of the
        // line.
        if (line.rfind("Character devices:", 0) == 0) {
            inCharSection = true;
            continue;
        }
        // The block section follows the character one, so nothing after its heading is needed.
        if (line.rfind("Block devices:", 0) == 0)
            break;
        std::istringstream fields(line);
        CharDriver driver{};
        // Headings and blank lines fail the extraction and are skipped; "136 pts" gives major 136
        // and name "pts".
        if (inCharSection && fields >> driver.major >> driver.name)
            drivers.push_back(driver);
    }
    return drivers;
}

bool IsPseudoTerminalMajor(unsigned major, const std::vector<CharDriver>& drivers)
{
    bool listed = false;
    for (const CharDriver& driver : drivers) {
        if (driver.name == "pts") {
            listed = true;
            if (driver.major == major)
                return true;
        }
    }
    // The fixed range counts only when no pts driver is listed: with pts listed at 136, major 140
    // is rejected.
    return !listed && major >= kFirstPtsMajor && major <= kLastPtsMajor;
}

std::string LinkTarget(const std::string& link)
{
    char target[PATH_MAX];
    // readlink writes no terminating null, so the length bounds the string; on failure (-1) the
    // result is empty, which the caller takes as "no sysfs entry".
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool IsTerminalClass(unsigned major, unsigned minor)
{
    const std::string node = "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor);
    const std::string subsystem = LinkTarget(node + "/subsystem");
    if (!subsystem.empty())
        return subsystem.substr(subsystem.find_last_of('/') + 1) == "tty";
    const std::vector<CharDriver> drivers = CharDrivers();
    if (IsPseudoTerminalMajor(major, drivers))
        return true;
    struct stat sysfs {};
    if (::stat("/sys/dev/char", &sysfs) == 0)
        return false;  // sysfs knows every device but pseudo-terminals, and has no tty by that number
    // Without sysfs, the driver's name says it: tty, ttyS, ttyUSB, ttyACM, ttyAMA ...
    for (const CharDriver& driver : drivers) {
        // For example, "4 ttyS" matches major 4 by its "tty" prefix.
        if (driver.major == major && driver.name.rfind("tty", 0) == 0)
            return true;
    }
    return false;
}
#endif

}  // namespace

TerminalCheck CheckTerminalDevice(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a /dev/serial/by-id link is judged by its device; EACCES
    // means a directory on the way may not be searched, and any other errno counts as Missing.
    if (::stat(path.c_str(), &info) != 0)
        return errno == EACCES ? TerminalCheck::NoPermission : TerminalCheck::Missing;
    if (!S_ISCHR(info.st_mode))
        return TerminalCheck::NotATerminal;
#ifdef __linux__
    // major() and minor() from sys/sysmacros.h split the device number of the node, not of the
    // file holding it.
    if (!IsTerminalClass(major(info.st_rdev), minor(info.st_rdev)))
        return TerminalCheck::NotATerminal;
#endif
    // access checks against the real user and group IDs; an error other than EACCES or EPERM (the
    // device gone between the two calls) counts as Missing.
    if (::access(path.c_str(), R_OK | W_OK) != 0)
        return errno == EACCES || errno == EPERM ? TerminalCheck::NoPermission : TerminalCheck::Missing;
    return TerminalCheck::Terminal;
}

#endif

}  // namespace vx
