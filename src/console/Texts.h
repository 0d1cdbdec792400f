#pragma once
// Every text the console shows the user, in one place.

namespace vx::text {

constexpr const char* kAppTitle = "VX36-M 调试软件 V1.0";
constexpr const char* kMakerWebAddressUpper = "WWW.QARVELLO.COM";
constexpr const char* kMakerWebAddress = "https://www.qarvello.com";
constexpr const char* kMainCaption = "VX36-M 热电阻变送模块 调试软件 WWW.QARVELLO.COM";

// The traffic log.
constexpr const char* kSent = "发送: ";
constexpr const char* kReceived = "接收: ";
constexpr const char* kLogWelcome[] = {"本软件不支持43000波特率", "自动查找功能只能接一个设备",
                                       "正负温测量，温度精确到一位小数点"};
constexpr const char* kCrLf = "\r\n";

// Decoded values.
constexpr const char* kSensorFault = "错误";
constexpr const char* kChooseSensor = "请选择";

// The search for a module.
constexpr const char* kDetectStart = "开始检测: COM-%1, 波特率 = %2";
constexpr const char* kDetectEnd = "完成检测: COM-%1, 波特率 = %2, %3";
constexpr const char* kDetectAnswered = "通讯正常";
constexpr const char* kDetectTimedOut = "通讯超时";
constexpr const char* kDetectReceived = "收到: ";
constexpr const char* kDetectDone = "检测完成!";
constexpr const char* kSearchRunning = "正在自动查找, 请等查找完成后再操作!";

// Messages.
constexpr const char* kPortNotOpen = "串口未打开!";
constexpr const char* kNoPortFound = "未发现串口!";
constexpr const char* kWarningTitle = "警告";
constexpr const char* kOpenFailed = "串口打开失败!";
constexpr const char* kOpenRefusedReason = "%1 不存在、已被其他程序占用, 或不接受所选的通讯参数。";
constexpr const char* kOpenUnknownRateReason = "串口驱动不支持 %1 波特率, 请选择其他波特率。";
constexpr const char* kChooseFirst = "请先选择";
constexpr const char* kBadOffset = "第%1通道偏移值 \"%2\" 无法设置: 请输入 -3276.8 至 3276.7 之间的数字。未发送。";
constexpr const char* kBadAddress = "站地址 \"%1\" 无法设置: 请输入一个数字。未发送。";
constexpr const char* kBadRequest = "请求格式错误, 未发送: ";
constexpr const char* kOpenPortForMonitor = "请先在主窗口打开串口, 再打开实时监视。";

}  // namespace vx::text
