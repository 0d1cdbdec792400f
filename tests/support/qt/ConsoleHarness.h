#pragma once
// The console's main window on virtual time and fakes: no real port, no real clock, no blocking
// message boxes. Tests click buttons, advance the clock and read controls.

#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "console/window/frmMain.h"
#include "monitor/window/frmMonitor.h"
#include "support/FakePortDirectory.h"
#include "support/MemorySettingsStore.h"
#include "support/RecordingFileDialog.h"
#include "support/RecordingMessageBox.h"
#include "support/VirtualScheduler.h"
#include "support/VirtualWallClock.h"

namespace vx::test {

constexpr const char* kTestAppName = "vx36-console";

// The log pane's context menu (复制, 全选, 清除, 显示时间, 保存日志…).
QMenu* LogMenuOf(const frmMain& window);
// The monitor window (实时监视) once 实时监视 has opened it; none before.
frmMonitor* MonitorWindowOf();

class ConsoleHarness {
public:
    // Creates (and so loads) the window over `comm`. Unless the settings say otherwise (or
    // documentedLogText is cleared), the log's time stamps are off, so that tests see the log's text
    // exactly as the product's documents give it.
    frmMain& load(PComm& comm);
    bool documentedLogText = true;
    frmMain& window() const { return *form; }
    void unload() { form.reset(); }
    QMenu* logMenu() const { return LogMenuOf(*form); }
    frmMonitor* monitorWindow() const { return MonitorWindowOf(); }

    void click(const std::string& button);
    std::string text(const std::string& control) const;
    void setText(const std::string& control, const std::string& value);
    // Types `value` into a text box as the user does, replacing what it holds.
    void type(const std::string& control, const std::string& value);
    QComboBox* combo(const std::string& name) const;
    QPushButton* button(const std::string& name) const;
    // Selects an entry of a list by its text; false when there is none.
    bool select(const std::string& list, const std::string& entry);

    std::string saved(const std::string& key) const;
    void save(const std::string& key, const std::string& value);

    // Opens the port at the entry and rate given; true when it opened.
    bool openPort(const std::string& portEntry, const std::string& rate);

    VirtualScheduler clock;
    VirtualWallClock wallClock{clock};
    RecordingFileDialog files;
    RecordingMessageBox messages;
    MemorySettingsStore settings;
    ScriptedPump pump;
    FakePortDirectory ports;
    // Set before load(): the window runs against a simulated module, as with --simulate.
    std::optional<SimulatedModule> simulated;
    std::unique_ptr<frmMain> form;
};

}  // namespace vx::test
