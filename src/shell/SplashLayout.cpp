#include "shell/SplashLayout.h"

#include "console/Texts.h"

namespace vx::SplashLayout {

const std::vector<ControlSpec>& Controls()
{
    static const std::vector<ControlSpec> controls = {
        // A band across the bottom, below the picture.
        MakeControl("Frame1", ControlKind::Frame, "", "版权信息", 0, 9630, 12030, 1005, 0),
        MakeControl("Label1", ControlKind::Label, "Frame1", std::string("VX36-M温度变送模块调试软件 Qarvello") + " " + "V1.0",
            135, 270, 7260, 285, 9),
        MakeControl("labURL", ControlKind::Label, "Frame1", text::kMakerWebAddress, 5190, 540, 2160, 180, 9,
            TextAlign::Right),
    };
    return controls;
}

}  // namespace vx::SplashLayout
