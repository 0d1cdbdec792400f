#pragma once
#include <string>

namespace vx {

// The desktop's modal "save as" dialog.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    // The path the user chose to save to (UTF-8), or "" when the dialog was cancelled.
    // `filter` is in Qt's form, e.g. "文本文件 (*.txt)".
    virtual std::string saveFileName(const std::string& title, const std::string& suggestedName,
                                     const std::string& filter) = 0;
};

}  // namespace vx
