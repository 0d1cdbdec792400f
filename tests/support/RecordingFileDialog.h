#pragma once
#include <string>
#include <vector>

#include "platform/FileDialog.h"

namespace vx::test {

// A save dialog that answers at once with the path a test chose ("" as if cancelled).
class RecordingFileDialog : public FileDialog {
public:
    std::string saveFileName(const std::string& title, const std::string& suggestedName,
                             const std::string& filter) override
    {
        asked.push_back({title, suggestedName, filter});
        return answer;
    }
    struct Asked {
        std::string title, suggestedName, filter;
    };
    std::vector<Asked> asked;
    std::string answer;
};

}  // namespace vx::test
