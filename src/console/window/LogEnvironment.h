#pragma once
// What the traffic log runs on besides the window's environment: the time of day for its stamps,
// the dialog of 保存日志… and the directory a long log spills to. Each is the desktop's own when not
// given (null or empty).

#include <string>

#include "platform/FileDialog.h"
#include "platform/WallClock.h"

namespace vx {

struct LogEnvironment {
    WallClock* wallClock = nullptr;
    FileDialog* files = nullptr;
    std::string cacheDirectory;  // the user's cache directory when empty
};

}  // namespace vx
