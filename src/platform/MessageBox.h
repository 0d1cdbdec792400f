#pragma once
#include <string>

namespace vx {

enum class MessageIcon { None, Information, Warning, Critical };

// A modal message box with one OK button. Timers keep ticking while it waits for the user.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

}  // namespace vx
