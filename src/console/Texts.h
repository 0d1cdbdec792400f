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

// Network ports, in the traffic log.
constexpr const char* kNetConnected = "COM%1 = %2: 已连接。波特率由网关自身设置, 本软件不设置 (所选 %3 不起作用)。";
constexpr const char* kNetBadAddress =
    "COM%1 = %2: 地址无效 (应为 tcp://主机:端口 或 modbus-tcp://主机[:端口], 端口 1 至 65535, IPv6 地址加方括号)。";
constexpr const char* kNetHostNotFound = "COM%1 = %2: 找不到主机。";
constexpr const char* kNetRefused = "COM%1 = %2: 连接被拒绝 (该端口无服务, 或网关已被其他程序连接)。";
constexpr const char* kNetTimedOut = "COM%1 = %2: 连接超时, 网关无应答。";
constexpr const char* kNetError = "COM%1 = %2: 无法连接 (%3)。";
constexpr const char* kNetDropped = "COM%1 = %2: 连接已断开, 请关闭后重新打开端口。";
constexpr const char* kNetDiscarded = "COM%1 = %2: 丢弃了 %3 字节 (不是所等待的 Modbus TCP 应答)。";

}  // namespace vx::text
