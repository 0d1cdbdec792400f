#include "shell/SplashLayout.h"

#include "console/Texts.h"

namespace vx::SplashLayout {

namespace {
ControlSpec Row(std::string name, ControlKind kind, std::string parent, std::string text, int left, int top,
                int width, int height, double fontPt, TextAlign align = TextAlign::Left)
{
    ControlSpec c;
    c.name = std::move(name);
    c.kind = kind;
    c.parent = std::move(parent);
    c.text = std::move(text);
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.fontPt = fontPt;
    c.align = align;
    return c;
}
}  // namespace

const std::vector<ControlSpec>& Controls()
{
    static const std::vector<ControlSpec> controls = {
        // A band across the bottom, below the picture.
        Row("Frame1", ControlKind::Frame, "", "版权信息", 0, 9630, 12030, 1005, 0),
        Row("Label1", ControlKind::Label, "Frame1", std::string("VX36-M温度变送模块调试软件 Qarvello") + " " + "V1.0",
            135, 270, 7260, 285, 9),
        Row("labURL", ControlKind::Label, "Frame1", text::kMakerWebAddress, 5190, 540, 2160, 180, 9,
            TextAlign::Right),
    };
    return controls;
}

}  // namespace vx::SplashLayout
