/*
 * Checks how the console's saved ComPort and Baudrate settings become a port and a rate.
 * SavedListPosition parses a saved position with an upper limit. ConsolePortList lists the
 * simulated line's ports. ReadSavedChoice maps the saved port position into that list and the
 * saved rate position into the fixed rate list.
 */
#include <gtest/gtest.h>

#include "console/RegisterMap.h"
#include "core/ConsoleChoice.h"
#include "sim/SimLine.h"
#include "support/MemorySettingsStore.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

TEST(ConsoleChoice, SavedPositionIsReadAsTheWindowReadsIt)
{
    // Surrounding spaces and a plus sign are accepted. Anything above the limit of 11, negative,
    // fractional, empty or non-numeric falls back to 0; 11 itself is accepted.
    const std::pair<const char*, int> cases[] = {{"3", 3},   {" 3 ", 3}, {"+3", 3}, {"0", 0},  {"12", 0},
                                                 {"11", 11}, {"-1", 0},  {"3.0", 0}, {"", 0}, {"x", 0}};
    for (const auto& [text, position] : cases)
        EXPECT_EQ(SavedListPosition(text, 11), position) << text;
}

class ConsoleChoiceTest : public ::testing::Test {
protected:
    ConsoleChoiceTest()
    {
        // Port 2 opens but nothing answers, port 3 is held by another program, and port 5 has a
        // module.
        line.addSilentPort(2);
        line.addBusyPort(3);
        line.attachModule(5);
    }
    void save(const char* port, const char* rate)
    {
        if (port)
            settings.write(kConsoleAppName, "Config", "ComPort", port);
        if (rate)
            settings.write(kConsoleAppName, "Config", "Baudrate", rate);
    }

    test::VirtualScheduler clock;
    sim::SimLine line{clock};
    test::MemorySettingsStore settings;
};

TEST_F(ConsoleChoiceTest, PortListHasThePortsThatOpenAndThoseAnotherProgramHolds)
{
    // The busy port 3 is still listed, and building the list leaves every port closed.
    EXPECT_EQ(ConsolePortList(line), (std::vector<int>{2, 3, 5}));
    EXPECT_FALSE(line.isOpen(2));
    EXPECT_FALSE(line.isOpen(5));
}

TEST_F(ConsoleChoiceTest, SavedChoiceNamesThePortAtItsPositionAndTheRateOfTheWindowsList)
{
    // Port positions count from 1 into {2, 3, 5}, so "3" picks 5 and "1" picks 2; "4" and "0" pick
    // nothing. Rate positions count from 0 into the 12-rate list, so "6" is 19200 and "8" is
    // 43000. "12" parses to 0 and gives the first rate, 300.
    const struct {
        const char* port;
        const char* rate;
        std::optional<int> comPort;
        std::optional<std::int32_t> baud;
    } cases[] = {
        {"3", "6", 5, 19200},
        {"1", "0", 2, 300},
        {"2", "11", 3, 115200},
        {"4", "12", std::nullopt, 300},  // beyond both lists: nothing selected, and the first rate
        {"0", "8", std::nullopt, 43000},
        {nullptr, nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        settings.values.clear();
        save(c.port, c.rate);
        const SavedChoice choice = ReadSavedChoice(settings, kConsoleAppName, &line);
        EXPECT_EQ(choice.comPort, c.comPort) << (c.port ? c.port : "none");
        EXPECT_EQ(choice.baud, c.baud) << (c.rate ? c.rate : "none");
    }
}

TEST_F(ConsoleChoiceTest, RateAloneNeedsNoPortList)
{
    save("1", "5");
    // With no port list the port stays unset, but rate position 5 still gives 9600.
    const SavedChoice choice = ReadSavedChoice(settings, kConsoleAppName, nullptr);
    EXPECT_FALSE(choice.comPort);
    EXPECT_EQ(choice.baud, 9600);
}

TEST(ConsoleChoice, RateListIsTheWindowsRateList)
{
    // The window's list `Combt` is made from this list: a saved Baudrate is a position in it.
    const std::array<std::int32_t, 12> combt = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200};
    // The console's rate list must match the window's combo list entry for entry, or saved
    // positions would pick the wrong rate.
    EXPECT_EQ(kConsolePortRates, combt);
}

}  // namespace
}  // namespace vx
