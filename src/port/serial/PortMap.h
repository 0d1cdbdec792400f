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

#include "port/PortDirectory.h"

namespace vx {

class SettingsStore;

class PortMap : public PortDirectory {
public:
    static constexpr const char* kSection = "Ports";

    // Reads the settings (and, when they name no port, the system's devices) once, now.
    PortMap(SettingsStore& settings, std::string appName);
    // Exactly these entries; for tests and for the simulated module.
    explicit PortMap(std::map<int, std::string> entries);

    // Reads the settings and the system again; a map of explicit entries stays as it is.
    void refresh() override;
    std::string device(int com) const override;
    // Entries of [Ports] that give no port: keys that are no COM number, values longer than a path
    // can be (left out of the map), and paths that are missing, no terminal or not the user's to
    // open, checked without opening them. A network
    // port (a value with a scheme, tcp://...) is never refused here. Refused paths keep their
    // number in the map: the number exists, and opening it fails with the reason. Without a
    // [Ports] section: the system's devices the user may not open.
    std::vector<RefusedPort> refused() const override { return m_refused; }

    // Points `com` at `path`, replacing what it named (a restarted simulator has a new path).
    void setDevice(int com, std::string path);

    std::optional<std::string> devicePath(int com) const;
    const std::map<int, std::string>& entries() const { return m_entries; }

    // USB adapters first (ttyUSB*, then ttyACM*, each by number), then the rest in natural order
    // (ttyS2 before ttyS10). Accepts names or paths; compares by the last path component.
    static std::vector<std::string> orderDevices(std::vector<std::string> devices);

private:
    void readSettings();
    void readSystem();

    SettingsStore* m_settings = nullptr;
    std::string m_appName;
    std::map<int, std::string> m_entries;
    std::vector<RefusedPort> m_refused;
};

}  // namespace vx
