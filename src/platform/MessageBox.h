#pragma once
#include <string>

namespace vx {

enum class MessageIcon { None, Information, Warning, Critical };

// Modal message boxes. Timers keep ticking while one waits for the user.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    // A message with one OK button.
    virtual void show(const std::string& text, const std::string& title, MessageIcon icon) = 0;
    // A question with 确定 and 取消 (OK and Cancel in the session's language); 取消 is the default
    // button, and Escape or closing the box answers it. True only when the user chose 确定.
    virtual bool ask(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

}  // namespace vx
