#pragma once
// The port and rate last opened in the console's window, read as the window reads them, so that
// after a search in the window the command line talks to the same module.
//
// The window keeps them in its settings under its program name, section Config: ComPort is the
// position (from 1) of the port in its port list, the COM numbers that open; Baudrate is the
// position (from 0) of the rate in its rate list.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "port/PComm.h"

namespace vx {

constexpr const char* kConsoleAppName = "vx36-console";
constexpr const char* kConsoleConfigSection = "Config";
constexpr const char* kConsoleComPortKey = "ComPort";
constexpr const char* kConsoleBaudrateKey = "Baudrate";

// The window's rate list (its Combt entries), in order.
constexpr std::array<std::int32_t, 12> kConsolePortRates = {300,   600,   1200,  2400,  4800,  9600,
                                                            19200, 38400, 43000, 56000, 57600, 115200};

// A saved position read back as the window reads it: a whole number from 0 to `highest`, with an
// optional '+' and blanks around; anything else reads as 0, as a missing value does.
int SavedListPosition(const std::string& text, int highest);

// The window's port list: the numbers from 1 to 100 whose port opens. A port that another program
// holds (the window itself, most likely) is listed too: leaving it out would shift the positions
// after it, and a saved position would then name another port.
std::vector<int> ConsolePortList(PComm& library);

struct SavedChoice {
    std::optional<int> comPort;          // none: nothing saved, or no port selected
    std::optional<std::int32_t> baud;    // none: nothing saved
};

// The saved rate needs only the settings; the saved port needs the port list, so it is looked up
// only when `library` is given.
SavedChoice ReadSavedChoice(SettingsStore& settings, const std::string& appName, PComm* library);

}  // namespace vx
