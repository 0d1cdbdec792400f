#pragma once
// Which device a COM number opens.
//
// On Windows COM n is the device COMn. Elsewhere the [Ports] section of the console's settings
// names the devices (COM1=/dev/ttyUSB0); when it names any, only those numbers exist. Without it
// the numbers go, from 1 up, to the serial devices the system reports, in the order of
// orderDevices().

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vx {

class SettingsStore;

class PortMap {
public:
    static constexpr const char* kSection = "Ports";

    // Reads the settings (and, when they name no port, the system's devices) once, now.
    PortMap(SettingsStore& settings, std::string appName);
    // Exactly these entries; for tests and for the simulated module.
    explicit PortMap(std::map<int, std::string> entries);

    // Reads the settings and the system again; a map of explicit entries stays as it is.
    void refresh();

    // Points `com` at `path`, replacing what it named (a restarted simulator has a new path).
    void setDevice(int com, std::string path);

    std::optional<std::string> devicePath(int com) const;
    const std::map<int, std::string>& entries() const { return m_entries; }

    // USB adapters first (ttyUSB*, then ttyACM*, each by number), then the rest in natural order
    // (ttyS2 before ttyS10). Accepts names or paths; compares by the last path component.
    static std::vector<std::string> orderDevices(std::vector<std::string> devices);

    // The number of a key "COM<n>" (n from 1, no leading zero), or none.
    static std::optional<int> comNumber(const std::string& key);

private:
    void readSettings();
    void readSystem();

    SettingsStore* m_settings = nullptr;
    std::string m_appName;
    std::map<int, std::string> m_entries;
};

}  // namespace vx
