#include <gtest/gtest.h>

#include "console/Texts.h"
#include "monitor/window/frmMonitor.h"
#include "sim/SimLine.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

using test::ConsoleHarness;

TEST(SharedPortExperiment, SlowModule)
{
    ConsoleHarness h;
    sim::SimLine line{h.clock};
    sim::ModuleConfig config;
    config.realistic = false;
    config.answerDelayMs = 150;
    line.attachModule(1, config);
    h.load(line);
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    h.click("cmdMonitor");
    frmMonitor* monitor = h.monitorWindow();
    monitor->setIntervalMs(0);
    h.clock.advance(3000);
    int right = 0;
    for (int i = 0; i < 5; ++i) {
        h.click("Command12");
        h.clock.advance(2500);
        if (h.text("CH1") == "23.1" && h.text("CH8") == "22.5")
            ++right;
    }
    std::cout << h.window().monitorText() << "\n";
    std::cout << "right " << right << " polls " << monitor->session().polls() << " answered " << monitor->session().answered() << " late " << monitor->session().lateAnswers() << "\n";
    h.unload();
}

TEST(SharedPortExperiment, HeldFrame)
{
    for (int delay : {300, 400, 450, 470, 490}) {
    ConsoleHarness h;
    sim::SimLine line{h.clock};
    sim::ModuleConfig config;
    config.realistic = false;
    config.answerDelayMs = delay;
    line.attachModule(1, config);
    h.load(line);
    EXPECT_TRUE(h.openPort("COM1", "9600"));
    h.click("cmdMonitor");
    frmMonitor* monitor = h.monitorWindow();
    monitor->setIntervalMs(0);
    h.clock.advance(3000);
    int right = 0;
    bool sent = false;
    Subscription s = monitor->session().engine().OnSent.subscribe([&](const ByteFrame&) { sent = true; });
    for (int i = 0; i < 5; ++i) {
        sent = false;
        h.clock.advanceUntil([&] { return sent; }, 3000);
        h.click("Command12");
        h.clock.advance(3000);
        if (h.text("CH1") == "23.1" && h.text("CH8") == "22.5")
            ++right;
    }
    std::cout << h.window().monitorText() << "\n";
    std::cout << "delay " << delay << " right " << right << " polls " << monitor->session().polls() << " answered " << monitor->session().answered() << " late " << monitor->session().lateAnswers() << "\n";
    s.reset();
    h.unload();
    }
}

}  // namespace
}  // namespace vx
