#include "port/serial/PortMap.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cctype>

#include "platform/SettingsStore.h"
#include "port/OpenFailure.h"
#include "port/serial/TerminalDevice.h"

namespace vx {

namespace {

// PATH_MAX on Linux counts the terminating zero: no path is longer than 4095 bytes.
constexpr std::size_t kMaxPathBytes = 4096;
constexpr std::size_t kShownBytes = 40;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Group(const std::string& name)
{
    if (name.rfind("ttyUSB", 0) == 0)
        return 0;
    if (name.rfind("ttyACM", 0) == 0)
        return 1;
    return 2;
}

// Compares runs of digits by value and everything else by character: ttyS2 < ttyS10.
// Returns <0, 0, >0; "ttyS01" and "ttyS1" come out equal.
int NaturalCompare(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t iEnd = i;
            std::size_t jEnd = j;
            while (iEnd < a.size() && IsDigit(a[iEnd]))
                ++iEnd;
            while (jEnd < b.size() && IsDigit(b[jEnd]))
                ++jEnd;
            while (i + 1 < iEnd && a[i] == '0')
                ++i;
            while (j + 1 < jEnd && b[j] == '0')
                ++j;
            // Without leading zeros the longer run is the larger number.
            if (iEnd - i != jEnd - j)
                return iEnd - i < jEnd - j ? -1 : 1;
            const int c = a.compare(i, iEnd - i, b, j, jEnd - j);
            if (c != 0)
                return c;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
            ++i;
            ++j;
        }
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace

PortMap::PortMap(SettingsStore& settings, std::string appName) : m_settings(&settings), m_appName(std::move(appName))
{
    refresh();
}

PortMap::PortMap(std::map<int, std::string> entries) : m_entries(std::move(entries)) {}

void PortMap::refresh()
{
    if (!m_settings)
        return;
    m_entries.clear();
    m_refused.clear();
#ifdef _WIN32
    readSystem();
#else
    readSettings();
    if (m_entries.empty())
        readSystem();
#endif
}

void PortMap::setDevice(int com, std::string path) { m_entries[com] = std::move(path); }

std::string PortMap::device(int com) const
{
    const std::optional<std::string> path = devicePath(com);
    if (!path || *path == "COM" + std::to_string(com))
        return {};
    return *path;
}

std::optional<std::string> PortMap::devicePath(int com) const
{
    const auto it = m_entries.find(com);
    if (it != m_entries.end())
        return it->second;
#ifdef _WIN32
    // Windows opens any COMn by that name, listed by the system or not (virtual ports often are not).
    if (m_settings && com >= 1)
        return "COM" + std::to_string(com);
#endif
    return std::nullopt;
}

void PortMap::readSettings()
{
    // The whole section at once: a store that reads a file per key makes 5 000 entries cost
    // 5 000 readings of the file.
    for (auto& [key, value] : m_settings->entries(m_appName, kSection)) {
        // A value no path can be as long as is refused whole, and only its start is ever shown.
        if (value.size() > kMaxPathBytes) {
            m_refused.push_back({key, value.substr(0, kShownBytes) + "... (" + std::to_string(value.size()) + " bytes)",
                                 RefusedPort::Why::TooLong});
            continue;
        }
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t");
        std::string path = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        const std::optional<int> com = comNumber(key);
        if (!com) {
            m_refused.push_back({key, path, RefusedPort::Why::NotAComNumber});
            continue;
        }
        if (path.empty())
            continue;
        // COM1=ttyUSB0 means /dev/ttyUSB0, as QSerialPort reads a bare name.
        if (path.find('/') == std::string::npos)
            path = "/dev/" + path;
        m_entries[*com] = path;
        if (IsNetworkPortName(path))
            continue;
        switch (CheckTerminalDevice(path)) {
        case TerminalCheck::Terminal:
            break;
        case TerminalCheck::Missing:
            m_refused.push_back({key, path, RefusedPort::Why::Missing});
            break;
        case TerminalCheck::NotATerminal:
            m_refused.push_back({key, path, RefusedPort::Why::NotATerminal});
            break;
        case TerminalCheck::NoPermission:
            m_refused.push_back({key, path, RefusedPort::Why::NoPermission, true, DeviceGroup(path)});
            break;
        }
    }
}

void PortMap::readSystem()
{
    std::vector<std::string> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef _WIN32
        if (const std::optional<int> com = comNumber(info.portName().toUpper().toStdString()))
            m_entries[*com] = "COM" + std::to_string(*com);
#else
        devices.push_back(info.systemLocation().toStdString());
#endif
    }
    int com = 1;
    for (std::string& device : orderDevices(std::move(devices))) {
        // Listed by the system but not the user's to open: it will not open, and the user should
        // hear why and what helps (which depends on the device's group).
        if (CheckTerminalDevice(device) == TerminalCheck::NoPermission)
            m_refused.push_back(
                {"COM" + std::to_string(com), device, RefusedPort::Why::NoPermission, false, DeviceGroup(device)});
        m_entries[com++] = std::move(device);
    }
}

std::vector<std::string> PortMap::orderDevices(std::vector<std::string> devices)
{
    std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        const std::string nameA = BaseName(a);
        const std::string nameB = BaseName(b);
        if (Group(nameA) != Group(nameB))
            return Group(nameA) < Group(nameB);
        if (const int c = NaturalCompare(nameA, nameB); c != 0)
            return c < 0;
        return a < b;
    });
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    return devices;
}

}  // namespace vx
