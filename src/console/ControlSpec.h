#pragma once
// A window described as data: one row per control, positions and sizes in twips
// (15 twips = 1 pixel at 96 dpi), fonts in points.

#include <string>
#include <vector>

namespace vx {

enum class ControlKind { Label, Frame, TextBox, LogBox, Button, DropDownList, EditableCombo };
enum class TextAlign { Left, Center, Right };

struct ControlSpec {
    std::string name;
    ControlKind kind;
    std::string parent;  // empty: the window itself
    std::string text;    // caption or initial text; for an editable combo, the text it shows
    int left = 0, top = 0, width = 0, height = 0;  // twips
    double fontPt = 0;   // 0: the container's font
    bool bold = false;
    std::string tooltip;
    TextAlign align = TextAlign::Left;
    bool visible = true;
    std::vector<std::string> items;  // list entries
};

// One row of a layout table.
inline ControlSpec MakeControl(std::string name, ControlKind kind, std::string parent, std::string text, int left,
                               int top, int width, int height, double fontPt = 0, TextAlign align = TextAlign::Left)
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

constexpr int kTwipsPerPixel = 15;
inline int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

}  // namespace vx
