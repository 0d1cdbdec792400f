#pragma once
// The console's seams on a real desktop: wall-clock ticks, Qt's event loop, QMessageBox,
// QSettings and QDesktopServices.

#include <QElapsedTimer>
#include <QString>

#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/TickClock.h"

class QWidget;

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

class QtMessageBox : public MessageBox {
public:
    void show(const std::string& text, const std::string& title, MessageIcon icon) override;
    void setParent(QWidget* parent) { m_parent = parent; }

private:
    QWidget* m_parent = nullptr;
};

// QSettings with organization and application both the application name: on Linux an INI file,
// $XDG_CONFIG_HOME/<app>/<app>.conf (written atomically); on Windows the user's registry.
class QtSettingsStore : public SettingsStore {
public:
    std::string read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override;
    void write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override;
    std::vector<std::string> keys(const std::string& app, const std::string& section) override;
};

class QtShell : public Shell {
public:
    void open(const std::string& file, const std::string& directory, int showCommand) override;
};

// The file name of the running program without its extension ("vx36-console").
std::string ApplicationName();

}  // namespace vx
