#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace vx::test {

// Message boxes as the user would have seen them, without waiting for anyone.
class RecordingMessageBox : public MessageBox {
public:
    struct Shown {
        std::string text;
        std::string title;
        MessageIcon icon;
    };
    void show(const std::string& text, const std::string& title, MessageIcon icon) override
    {
        shown.push_back({text, title, icon});
        if (whileShown)
            whileShown();
    }
    // A question is recorded in `asked` and answered by the first of `answers` (taken from it), or
    // with the default, 取消, when none is left.
    bool ask(const std::string& text, const std::string& title, MessageIcon icon) override
    {
        asked.push_back({text, title, icon});
        if (whileShown)
            whileShown();
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::string lastText() const { return shown.empty() ? std::string() : shown.back().text; }

    std::vector<Shown> shown;
    std::vector<Shown> asked;
    std::vector<bool> answers;
    // Runs while the box "waits for the user" (timers may tick meanwhile).
    std::function<void()> whileShown;
};

}  // namespace vx::test
