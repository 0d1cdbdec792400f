#pragma once
// The window's words for what the layers below report, in one place for both windows: the main
// window's log and messages say them, and the monitor is given them (MonitorEnvironment), so that
// a failure reads the same wherever it shows and never in the command line's English.

#include <cstdint>
#include <string>

#include "core/Failure.h"
#include "platform/SaveError.h"

namespace vx {

// The module's refusal: "模块拒绝: 非法数据地址 (02)".
std::string ExceptionWords(std::uint8_t code);
// A failed request by its kind: "无应答", "校验错误", "模块拒绝: …", "串口已断开".
std::string FailureWords(const Failure& failure);
// Why a file could not be saved: "磁盘已满", "没有写入权限"; the system's words for other causes.
std::string SaveErrorWords(const SaveError& error);

}  // namespace vx
