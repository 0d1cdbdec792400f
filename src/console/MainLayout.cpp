#include "console/MainLayout.h"

#include <array>

#include "console/LogText.h"
#include "console/RegisterMap.h"
#include "core/ConsoleChoice.h"
#include "console/Texts.h"

namespace vx::MainLayout {

namespace {

using K = ControlKind;

// Every text box of this window shows its text centred.
ControlSpec Control(std::string name, K kind, std::string parent, std::string text, int left, int top, int width,
                    int height, double fontPt = 0)
{
    return MakeControl(std::move(name), kind, std::move(parent), std::move(text), left, top, width, height, fontPt,
                       kind == K::TextBox ? TextAlign::Center : TextAlign::Left);
}

ControlSpec With(ControlSpec c, std::string tooltip)
{
    c.tooltip = std::move(tooltip);
    return c;
}

ControlSpec Items(ControlSpec c, const std::vector<std::string>& items)
{
    c.items = items;
    return c;
}

template <typename Entry, std::size_t N>
std::vector<std::string> List(const std::array<Entry, N>& entries)
{
    return {entries.begin(), entries.end()};
}

// The rates the port opens at, as the list shows them ("9600").
std::vector<std::string> RateList()
{
    std::vector<std::string> entries;
    for (const std::int32_t rate : kConsolePortRates)
        entries.push_back(std::to_string(rate));
    return entries;
}

struct Point {
    int left, top;
};

std::vector<ControlSpec> MakeLayout()
{
    std::vector<ControlSpec> c;

    ControlSpec title = Control("Label5", K::Label, "", text::kTitleLabel, 225, 120, 6045, 615, 27.75);
    title.bold = true;
    title.align = TextAlign::Center;
    c.push_back(title);

    // Port controls.
    c.push_back(Control("Frame1", K::Frame, "", text::kPortFrame, 240, 840, 3930, 1095, 9));
    c.push_back(Control("ComboPort", K::DropDownList, "Frame1", "", 120, 240, 975, 300, 9));
    c.push_back(With(Items(Control("Combt", K::DropDownList, "Frame1", "", 1200, 240, 1215, 330, 10.5),
                           RateList()),
                     text::kRatesTip));
    // Command1: 自动查找, the search for the port and rate a module answers at.
    c.push_back(With(Control("Command1", K::Button, "Frame1", text::kDetectCaption, 2475, 225, 1335, 735), text::kDetectTip));
    c.push_back(Control("cmdClosePort", K::Button, "Frame1", text::kClosePortCaption, 480, 600, 555, 345, 9));
    c.push_back(Control("cmdOpenPort", K::Button, "Frame1", text::kOpenPortCaption, 1440, 585, 585, 345, 9));
    // In the free space right of the port controls: the fast scan of every port, and below it the
    // monitor window on the open port.
    c.push_back(With(Control("cmdFastScan", K::Button, "", text::kFastScanCaption, 4290, 930, 2160, 345, 9),
                     text::kFastScanTip));
    c.push_back(Control("cmdMonitor", K::Button, "", text::kMonitorCaption, 4290, 1365, 2160, 345, 9));

    // Channel temperatures: a reading and its read button per channel.
    c.push_back(Control("Frame3", K::Frame, "", text::kTemperaturesFrame, 225, 2025, 2895, 4500, 10.5));
    const std::array<Point, 8> chBox = {{{120, 315}, {105, 765}, {105, 1215}, {105, 1665},
                                         {105, 2115}, {90, 2565}, {90, 3015}, {90, 3465}}};
    // Command8 … Command28: 读取CH1 … 读取CH8 (one channel's temperature); Command12: 读取所有 (all eight).
    const std::array<const char*, 8> chButton = {"Command8",  "Command9",  "Command10", "Command11",
                                                 "Command31", "Command30", "Command29", "Command28"};
    const std::array<Point, 8> chButtonAt = {{{1215, 315}, {1215, 765}, {1215, 1215}, {1215, 1680},
                                              {1200, 2115}, {1200, 2565}, {1200, 3015}, {1200, 3480}}};
    for (int n = 0; n < 8; ++n) {
        const std::string ch = std::to_string(n + 1);
        c.push_back(Control("CH" + ch, K::TextBox, "Frame3", "", chBox[n].left, chBox[n].top, 975, 375));
        c.push_back(Control(chButton[n], K::Button, "Frame3", FormatText(text::kReadChannelCaption, {ch}), chButtonAt[n].left, chButtonAt[n].top,
                            1335, 375));
    }
    c.push_back(Control("Command12", K::Button, "Frame3", text::kReadAllCaption, 405, 3960, 1665, 375, 10.5));

    // Channel offsets: set, value, read per channel.
    c.push_back(With(Control("Frame2", K::Frame, "", text::kOffsetsFrame, 3240, 2025, 3315, 4500, 10.5), text::kOffsetsTip));
    // Command3 … Command33 and Command2 … Command32: 设置 and 读取 of one channel's offset (just1 … just8);
    // Command24, Command19, Command22: Reset, 设置所有, 读取所有 of the eight.
    const std::array<const char*, 8> setButton = {"Command3",  "Command13", "Command15", "Command17",
                                                  "Command38", "Command37", "Command35", "Command33"};
    const std::array<Point, 8> setAt = {{{120, 360}, {135, 810}, {135, 1260}, {135, 1710},
                                         {120, 2160}, {135, 2610}, {135, 3060}, {135, 3510}}};
    const std::array<Point, 8> justAt = {{{1125, 360}, {1140, 810}, {1140, 1260}, {1140, 1710},
                                          {1125, 2160}, {1140, 2610}, {1140, 3060}, {1140, 3510}}};
    const std::array<const char*, 8> readButton = {"Command2",  "Command14", "Command16", "Command18",
                                                   "Command39", "Command36", "Command34", "Command32"};
    const std::array<Point, 8> readAt = {{{2385, 360}, {2400, 810}, {2400, 1260}, {2400, 1710},
                                          {2385, 2160}, {2400, 2610}, {2400, 3060}, {2400, 3510}}};
    for (int n = 0; n < 8; ++n) {
        const std::string ch = std::to_string(n + 1);
        c.push_back(Control(setButton[n], K::Button, "Frame2", text::kSetCaption, setAt[n].left, setAt[n].top, 855, 375));
        c.push_back(With(Control("just" + ch, K::TextBox, "Frame2", "0", justAt[n].left, justAt[n].top,
                                 n == 0 ? 1080 : 1035, 375),
                         text::kOffsetTip));
        c.push_back(Control(readButton[n], K::Button, "Frame2", text::kReadCaption, readAt[n].left, readAt[n].top, 855, 375));
    }
    c.push_back(Control("Command24", K::Button, "Frame2", text::kResetCaption, 2340, 0, 780, 330, 9));
    c.push_back(Control("Command19", K::Button, "Frame2", text::kSetAllCaption, 135, 3960, 1350, 375, 10.5));
    c.push_back(Control("Command22", K::Button, "Frame2", text::kReadAllCaption, 1620, 3960, 1395, 375, 10.5));

    // Station address.
    c.push_back(Control("Frame5", K::Frame, "", text::kAddressFrame, 225, 6615, 2910, 855, 10.5));
    // Command21, Command20: 设置 and 读取 of the station address (fhGPRSaddr).
    c.push_back(Control("Command21", K::Button, "Frame5", text::kSetCaption, 75, 360, 855, 375));
    c.push_back(Control("fhGPRSaddr", K::TextBox, "Frame5", "1", 1035, 360, 855, 375));
    c.push_back(Control("Command20", K::Button, "Frame5", text::kReadCaption, 1935, 360, 855, 375));

    // The module's own baud rate.
    c.push_back(Control("Frame7", K::Frame, "", text::kModuleBaudFrame, 3240, 6615, 3315, 855, 10.5));
    // Command6, Command7: 设置 and 读取 of the module's own baud rate (bt).
    c.push_back(Control("Command6", K::Button, "Frame7", text::kSetCaption, 120, 360, 735, 375));
    c.push_back(With(Items(Control("bt", K::DropDownList, "Frame7", "", 960, 360, 1485, 330, 10.5),
                           List(kModuleBaudEntries)),
                     text::kModuleRatesTip));
    c.push_back(Control("Command7", K::Button, "Frame7", text::kReadCaption, 2520, 360, 735, 375));

    // Sensor types (kept out of sight, beyond the right edge).
    ControlSpec frame4 = Control("Frame4", K::Frame, "", text::kSensorTypesFrame, 7425, 2025, 3630, 4545, 10.5);
    frame4.visible = false;
    c.push_back(frame4);
    // Command26 … Command53 and Command27 … Command52: 设置 and 读取 of one channel's sensor type
    // (Array_type_CH1 …); Command56, Command55, Command54: Reset, 设置所有, 读取所有 of the eight.
    const std::array<const char*, 8> typeSet = {"Command26", "Command41", "Command43", "Command45",
                                                "Command47", "Command49", "Command51", "Command53"};
    const std::array<const char*, 8> typeRead = {"Command27", "Command40", "Command42", "Command44",
                                                 "Command46", "Command48", "Command50", "Command52"};
    const std::array<int, 8> typeTop = {360, 855, 1305, 1755, 2205, 2655, 3105, 3555};
    for (int n = 0; n < 8; ++n) {
        const std::string ch = std::to_string(n + 1);
        c.push_back(Control(typeSet[n], K::Button, "Frame4", text::kSetCaption, 135, typeTop[n], 735, 375));
        c.push_back(Items(Control("Array_type_CH" + ch, K::EditableCombo, "Frame4", text::kChooseSensor,
                                  n == 1 ? 975 : 990, typeTop[n], 1215, 330, 10.5),
                          List(kSensorTypeEntries)));
        c.push_back(Control(typeRead[n], K::Button, "Frame4", FormatText(text::kReadChannelCaption, {ch}), 2295, typeTop[n], 1230, 375));
    }
    c.push_back(Control("Command56", K::Button, "Frame4", text::kResetCaption, 2835, 0, 780, 330, 9));
    c.push_back(Control("Command55", K::Button, "Frame4", text::kSetAllCaption, 360, 4050, 1350, 375, 10.5));
    c.push_back(Control("Command54", K::Button, "Frame4", text::kReadAllCaption, 1845, 4050, 1395, 375, 10.5));

    // Module temperature (kept out of sight as well).
    ControlSpec frame6 = Control("Frame6", K::Frame, "", text::kModuleTemperatureFrame, 7605, 6615, 3135, 855, 10.5);
    frame6.visible = false;
    c.push_back(frame6);
    // Command25: 读取 of the module's own temperature (NtcTemp).
    c.push_back(Control("NtcTemp", K::TextBox, "Frame6", "1", 240, 360, 1695, 375));
    c.push_back(Control("Command25", K::Button, "Frame6", text::kReadCaption, 2160, 360, 855, 375));

    // The traffic log, with its CLR button in front of its upper right corner.
    std::string welcome;
    for (const char* line : text::kLogWelcome)
        welcome += std::string(line) + text::kCrLf;
    c.push_back(Control("txtMonitor", K::LogBox, "", welcome, 225, 7560, 6135, 1605, 9));
    // Command23: CLR, empties the log pane (txtMonitor).
    c.push_back(Control("Command23", K::Button, "", text::kClearLogCaption, 5085, 7650, 825, 330));
    return c;
}

}  // namespace

const std::vector<ControlSpec>& Controls()
{
    // The captions are those of the translator installed when the table was made.
    return MadePerTranslation<MakeLayout>();
}

}  // namespace vx::MainLayout
