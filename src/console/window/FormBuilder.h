#pragma once
// Builds a window's controls from its table of ControlSpec rows.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "console/ControlSpec.h"

class QFont;
class QWidget;

namespace vx {

// Registers the console's pictures and the stand-ins for the Song face (once per process).
void InitConsoleResources();

// Registers the stand-ins for the Song face with Qt's font substitution (once per process).
void InstallFontSubstitutes();

// The face of the console's windows at `pointSize`: the Song face of its own Chinese, or the
// Latin-first face of a translation (platform/qt/WindowFont.h).
QFont SongFont(double pointSize, bool bold = false);

// Places a window at the centre of the primary screen's available area, and within it: a window
// larger than the area (a small screen, 1024 × 600) keeps its size, its title bar on the screen
// at the area's top and left.
void CentreOnScreen(QWidget* window);
// Where a window whose frame is `frame` goes in `area`, as CentreOnScreen places it.
QPoint PlaceWithin(const QRect& frame, const QRect& area);

class FormBuilder {
public:
    // Creates every control of `specs` inside `window`, in table order.
    void build(QWidget* window, const std::vector<ControlSpec>& specs);

    QWidget* widget(const std::string& name) const;
    template <typename T>
    T* get(const std::string& name) const
    {
        return qobject_cast<T*>(widget(name));
    }

private:
    std::map<std::string, QWidget*> m_widgets;
};

}  // namespace vx
