#pragma once
// The seams that need no window, on Qt Core: wall-clock ticks, Qt's event loop and QSettings. The
// command line runs on these alone; the window adds its message box and shell (platform/qt).

#include <QElapsedTimer>
#include <QString>

#include "platform/EventPump.h"
#include "platform/SettingsStore.h"
#include "platform/TickClock.h"

namespace vx {

class QtTickClock : public TickClock {
public:
    QtTickClock();
    std::uint32_t GetTickCount() override;

private:
    QElapsedTimer m_elapsed;
    std::uint32_t m_origin;
};

class QtEventPump : public EventPump {
public:
    void DoEvents() override;
};

// QSettings with organization and application both the application name: on Linux an INI file,
// $XDG_CONFIG_HOME/<app>/<app>.conf (written atomically); on Windows the user's registry.
// A settings file that is not a regular file (a pipe, a device, a folder) is never read: the
// application's own file is then taken as absent (reads give the defaults, writes are dropped),
// and one of the files beside it is left out; stderr says so once.
class QtSettingsStore : public SettingsStore {
public:
    std::string read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override;
    void write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override;
    std::vector<std::string> keys(const std::string& app, const std::string& section) override;
    std::vector<std::pair<std::string, std::string>> entries(const std::string& app, const std::string& section) override;
};

// The file name of the running program without its extension ("vx36-console").
std::string ApplicationName();

}  // namespace vx
