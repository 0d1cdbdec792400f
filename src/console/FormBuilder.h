#pragma once
// Builds a window's controls from its table of ControlSpec rows.

#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "console/ControlSpec.h"

class QFont;
class QWidget;

namespace vx {

// The family every control's font names; on Linux the closest free Song face stands in for it.
extern const char* const kSongFamily;

// Registers the console's pictures and the stand-ins for the Song face (once per process).
void InitConsoleResources();

// Registers the stand-ins for the Song face with Qt's font substitution (once per process).
void InstallFontSubstitutes();

QFont SongFont(double pointSize, bool bold = false);

// Places a window at the centre of the primary screen's available area.
void CentreOnScreen(QWidget* window);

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
