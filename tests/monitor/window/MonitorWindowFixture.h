/*
 * Builds the monitor window over a simulated line in virtual time: one module sits on port 1 with
 * channel 6 open, and the owner harness opens that port at 9600 before the window exists. The
 * window gets the shared line, the virtual scheduler (passed twice), a wall clock driven by it, a
 * scripted file dialog, a recording message box and in-memory settings. It learns the owner's port
 * only through a callback that returns nothing while the owner's port is closed, so tests can
 * close and reopen the port under it. Lines for the main window's log are collected in mainLog.
 */
#pragma once
// The monitor window on the simulated module in virtual time, sharing the line with a stand-in for
// the main window's request/reply cycle; file dialogs answer at once with paths in a scratch folder.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "console/OutcomeWords.h"
#include "core/SharedLine.h"
#include "platform/FileDialog.h"
#include "monitor/window/frmMonitor.h"
#include "sim/SimLine.h"
#include "support/MemorySettingsStore.h"
#include "support/RecordingMessageBox.h"
#include "support/VirtualScheduler.h"
#include "support/VirtualWallClock.h"
#include "support/WindowEngineHarness.h"

namespace vx::test {

// Records each title and suggested name, then answers with the oldest queued path, or with an
// empty string once the queue is empty.
class ScriptedFileDialog : public FileDialog {
public:
    std::string saveFileName(const std::string& title, const std::string& suggested, const std::string&) override
    {
        titles.push_back(QString::fromStdString(title));
        suggestions.push_back(QString::fromStdString(suggested));
        if (answers.empty())
            return {};
        const QString answer = answers.front();
        answers.erase(answers.begin());
        return answer.toStdString();
    }
    std::vector<QString> answers;
    std::vector<QString> titles;
    std::vector<QString> suggestions;
};

class MonitorWindowFixture : public ::testing::Test {
protected:
    static constexpr int kPort = 1;

    MonitorWindowFixture()
    {
        sim::ModuleConfig config;
        // Index 5 is channel 6, counting channels from 1.
        config.openCircuit[5] = true;  // channel 6, as the console's own simulated module has it
        module = &line.attachModule(kPort, config);
        EXPECT_TRUE(owner.open(kPort, 9600));
        // The window is built last, after every field it is handed exists.
        window = std::make_unique<frmMonitor>(MonitorEnvironment{
            shared, clock, clock, wallClock, files, messages,
            [this]() -> std::optional<OwnerPort> {
                // Tests close the owner's port to make the window see no port; the details it
                // returns are fixed.
                if (!owner.engine.oComm().PortOpen())
                    return std::nullopt;
                return OwnerPort{kPort, 9600, "COM1", "/dev/ttyUSB0"};
            },
            [this](const std::string& line) { mainLog.push_back(line); }, "VX36-M 调试软件 V1.0", FailureWords,
            SaveErrorWords, &settings, "vx36-test"});
    }
    // Releases the window first, while the line, clock and stores it refers to are still alive.
    ~MonitorWindowFixture() override { window.reset(); }

    QString scratch(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Declaration order is construction order: the wall clock, line, shared line and owner each
    // take an object declared above them, so reordering these fields would hand them unbuilt ones.
    VirtualScheduler clock;
    VirtualWallClock wallClock{clock};
    sim::SimLine line{clock, &clock};
    SharedLine shared{line, clock};
    WindowEngineHarness owner{shared, clock};
    RecordingMessageBox messages;
    ScriptedFileDialog files;
    MemorySettingsStore settings;
    QTemporaryDir folder;
    std::vector<std::string> mainLog;
    // Points into the line, which owns the module; reattaching a module replaces it.
    sim::SimModule* module = nullptr;
    std::unique_ptr<frmMonitor> window;
};

}  // namespace vx::test
