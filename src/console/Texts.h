#pragma once
// Every text the console shows the user, in one place. Each is written in Chinese, the window's own
// language, and marked for the translation tools; it is given in the session's language where it
// is used (platform/UiText.h). The English is in translations/vx36_en.ts: after a change here, run
// scripts/update-translations and translate what it reports.

#include <array>

#include "platform/UiText.h"

namespace vx::text {

// The translation context of this file's texts: every mark below names it.
inline constexpr char kContext[] = "console";
using Text = UiTextIn<kContext>;

constexpr Text kAppTitle = QT_TRANSLATE_NOOP("console", "VX36-M 调试软件 V1.0");
constexpr const char* kMakerWebAddressUpper = "WWW.QARVELLO.COM";
constexpr const char* kMakerWebAddress = "https://www.qarvello.com";
constexpr Text kMainCaption = QT_TRANSLATE_NOOP("console", "VX36-M 热电阻变送模块 调试软件 WWW.QARVELLO.COM");

// The traffic log.
constexpr Text kSent = QT_TRANSLATE_NOOP("console", "发送: ");
constexpr Text kReceived = QT_TRANSLATE_NOOP("console", "接收: ");
constexpr Text kLogWelcome[] = {
    QT_TRANSLATE_NOOP("console", "本软件不支持43000波特率"),
    QT_TRANSLATE_NOOP("console", "自动查找功能只能接一个设备"),
    QT_TRANSLATE_NOOP("console", "正负温测量，温度精确到一位小数点"),
};
constexpr const char* kCrLf = "\r\n";
// A write to the port that failed: the frame did not go out.
constexpr Text kSendFailed = QT_TRANSLATE_NOOP("console", "发送失败 (写串口出错 %1, 帧未发出): %2");

// What came of a request: one line after its "发送:"/"接收:" entries.
constexpr Text kOutcomeValues = QT_TRANSLATE_NOOP("console", "读取成功: ");
constexpr Text kOutcomeValuesNotShown = QT_TRANSLATE_NOOP("console", "读取成功 (与当前操作不符, 未显示): ");
constexpr Text kOutcomeConfirmed = QT_TRANSLATE_NOOP("console", "设置成功");
constexpr Text kOutcomeRefused = QT_TRANSLATE_NOOP("console", "模块拒绝: ");
constexpr Text kExceptionNames[] = {
    QT_TRANSLATE_NOOP("console", "非法功能"),
    QT_TRANSLATE_NOOP("console", "非法数据地址"),
    QT_TRANSLATE_NOOP("console", "非法数据值"),
    QT_TRANSLATE_NOOP("console", "从站设备故障"),
};
constexpr Text kExceptionUnknown = QT_TRANSLATE_NOOP("console", "异常");
constexpr Text kOutcomeBadCrc = QT_TRANSLATE_NOOP("console", "校验错误");
constexpr Text kOutcomeMisfit = QT_TRANSLATE_NOOP("console", "应答与请求不符, 未采用");
constexpr Text kOutcomeStrayBytes = QT_TRANSLATE_NOOP("console", "应答前后有多余字节, 未采用");
constexpr Text kOutcomeNoReply = QT_TRANSLATE_NOOP("console", "无应答 (等待 %1 ms): 请检查接线、波特率、模块站地址, 以及模块是否上电");
constexpr Text kOutcomeEchoOnly =
    QT_TRANSLATE_NOOP("console", "无应答 (等待 %1 ms, 只收到适配器的回显): 请检查接线、波特率、模块站地址, 以及模块是否上电");
// A burst that fits a request which got 无应答 before: its late answer, never decoded.
constexpr Text kOutcomeLate = QT_TRANSLATE_NOOP("console", "迟到的应答 (属于之前无应答的请求 %1), 未采用");
constexpr Text kAdapterEchoes = QT_TRANSLATE_NOOP("console", "串口适配器回送所发的帧 (RS-485 回显), 以下应答中已略去");
constexpr Text kModuleBaudChanged =
    QT_TRANSLATE_NOOP("console", "模块波特率已设为 %1: 模块立即或在下次上电后 (视模块而定) 以 %1 波特率应答, 请以 %1 波特率重新打开串口");
// How values read are named in the outcome line.
constexpr Text kValueUnitCelsius = QT_TRANSLATE_NOOP("console", "℃");
constexpr Text kValueModuleTemperature = QT_TRANSLATE_NOOP("console", "模块温度");
constexpr Text kValueOffsets = QT_TRANSLATE_NOOP("console", "偏移 ");
constexpr Text kValueAddress = QT_TRANSLATE_NOOP("console", "站地址");
constexpr Text kValueBaud = QT_TRANSLATE_NOOP("console", "波特率");
constexpr Text kValueSensorTypes = QT_TRANSLATE_NOOP("console", "传感器 ");
constexpr Text kValueNoEntry = QT_TRANSLATE_NOOP("console", "代码%1(无此项)");

// The log pane.
constexpr Text kLogTrimmed = QT_TRANSLATE_NOOP("console", "(较早的 %1 行已移出显示; 右键 保存日志… 可保存全部记录)");
constexpr Text kLogDroppedPrefix = QT_TRANSLATE_NOOP("console", "(缓存目录无法写入, 较早的 ");
constexpr Text kLogDroppedSuffix = QT_TRANSLATE_NOOP("console", " 字节记录已丢失)");
constexpr Text kLogDate = QT_TRANSLATE_NOOP("console", "日期: %1");
constexpr Text kMenuCopy = QT_TRANSLATE_NOOP("console", "复制");
constexpr Text kMenuSelectAll = QT_TRANSLATE_NOOP("console", "全选");
constexpr Text kMenuClear = QT_TRANSLATE_NOOP("console", "清除");
constexpr Text kMenuShowTime = QT_TRANSLATE_NOOP("console", "显示时间");
constexpr Text kMenuSaveLog = QT_TRANSLATE_NOOP("console", "保存日志…");
constexpr Text kSaveLogTitle = QT_TRANSLATE_NOOP("console", "保存日志");
constexpr Text kSaveLogFilter = QT_TRANSLATE_NOOP("console", "文本文件 (*.txt);;所有文件 (*)");
constexpr Text kSaveLogName = QT_TRANSLATE_NOOP("console", "vx36-通讯日志.txt");
constexpr Text kLogSaved = QT_TRANSLATE_NOOP("console", "日志已保存: %1");
constexpr Text kLogSaveFailed = QT_TRANSLATE_NOOP("console", "日志保存失败: %1");

// Decoded values.
constexpr Text kSensorFault = QT_TRANSLATE_NOOP("console", "错误");
constexpr Text kChooseSensor = QT_TRANSLATE_NOOP("console", "请选择");

// The search for a module.
constexpr Text kDetectStart = QT_TRANSLATE_NOOP("console", "开始检测: COM-%1, 波特率 = %2");
constexpr Text kDetectEnd = QT_TRANSLATE_NOOP("console", "完成检测: COM-%1, 波特率 = %2, %3");
constexpr Text kDetectAnswered = QT_TRANSLATE_NOOP("console", "通讯正常");
constexpr Text kDetectTimedOut = QT_TRANSLATE_NOOP("console", "通讯超时");
constexpr Text kDetectReceived = QT_TRANSLATE_NOOP("console", "收到: ");
constexpr Text kDetectDone = QT_TRANSLATE_NOOP("console", "检测完成!");
constexpr Text kSearchRunning = QT_TRANSLATE_NOOP("console", "正在自动查找, 请等查找完成后再操作!");

// Messages.
constexpr Text kPortNotOpen = QT_TRANSLATE_NOOP("console", "串口未打开!");
constexpr Text kNoPortFound = QT_TRANSLATE_NOOP("console", "未发现串口!");
constexpr Text kWarningTitle = QT_TRANSLATE_NOOP("console", "警告");
constexpr Text kOpenFailed = QT_TRANSLATE_NOOP("console", "串口打开失败!");
constexpr Text kOpenRefusedReason = QT_TRANSLATE_NOOP("console", "%1 不存在、已被其他程序占用, 或不接受所选的通讯参数。");
constexpr Text kOpenUnknownRateReason = QT_TRANSLATE_NOOP("console", "串口驱动不支持 %1 波特率, 请选择其他波特率。");
constexpr Text kChooseFirst = QT_TRANSLATE_NOOP("console", "请先选择");
constexpr Text kBadOffset = QT_TRANSLATE_NOOP("console", "第%1通道偏移值 \"%2\" 无法设置: 设置范围为(-12.8~12.7)。未发送。");
constexpr Text kBadAddress = QT_TRANSLATE_NOOP("console", "站地址 \"%1\" 无法设置: 请输入 0 至 65535 之间的数字。未发送。");
constexpr Text kBadModuleBaud = QT_TRANSLATE_NOOP("console", "模块波特率 %1 无法设置: 模块改为此波特率后, 本软件将无法再与它通讯。%2。未发送。");
// The rates the module runs at, and the slow ones listed "(不支持)" that can still be written;
// between the slow ones, the separator ("300、600").
constexpr Text kModuleBaudRates =
    QT_TRANSLATE_NOOP("console", "模块工作于 %1 至 %2 波特率; %3 标为 (不支持): 模块厂家不支持, 仍可选择和设置");
// 设置 of a rate the list marks "(不支持)": asked first, 取消 the default. %1 is the rate.
constexpr Text kUnsupportedModuleBaudQuestion = QT_TRANSLATE_NOOP(
    "console", "模块波特率 %1 标为 (不支持): 模块厂家不支持模块在 %1 波特率下工作。\r\n\r\n"
    "设置后, 模块立即或在下次上电后 (视模块而定) 改用 %1 波特率, 此后只在 %1 波特率下应答; "
    "在此波特率下通讯可能不可靠, 要恢复须以 %1 波特率打开串口, 再设置其他波特率。\r\n\r\n"
    "确定要把模块波特率设为 %1 吗?");
constexpr Text kUnsupportedModuleBaudTitle = QT_TRANSLATE_NOOP("console", "设置不支持的波特率");
constexpr Text kUnsupportedModuleBaudCancelled = QT_TRANSLATE_NOOP("console", "模块波特率 %1 未设置 (已取消), 未发送。");
constexpr Text kRateListSeparator = QT_TRANSLATE_NOOP("console", "、");
constexpr Text kBadRequest = QT_TRANSLATE_NOOP("console", "请求格式错误, 未发送: ");
constexpr Text kOpenPortForMonitor = QT_TRANSLATE_NOOP("console", "请先在主窗口打开串口, 再打开实时监视。");

// The ports: which device a COM number is, why one did not open, and a device that went away.
constexpr Text kPortOpened = QT_TRANSLATE_NOOP("console", "已打开 %1, %2 bit/s");
constexpr Text kPortWithDevice = QT_TRANSLATE_NOOP("console", "%1 (%2)");
constexpr Text kNoPortFoundHelp =
    QT_TRANSLATE_NOOP("console", "串口来自设置文件 [Ports] 一节 (例如 COM1=/dev/ttyUSB0) 或已插入的 USB 串口适配器。\r\n"
    "没有设备时, 可用 vx36-console --simulate 连接模拟模块。");
constexpr Text kOpenMissingReason = QT_TRANSLATE_NOOP("console", "%1 不存在: 设备已拔出, 或已不在系统中。");
constexpr Text kOpenBusyReason = QT_TRANSLATE_NOOP("console", "%1 已被其他程序占用: 请先关闭使用它的程序。");
// A device the user may not open: joining its group is advised only for a serial-device group
// (dialout, uucp); otherwise a udev rule (%2 here: its line), never the device's group (root ...).
constexpr Text kOpenNoPermissionReason = QT_TRANSLATE_NOOP(
    "console", "%1 不对当前用户开放 (没有读写权限)。可用 udev 规则把设备交给串口设备组: 在 %3 中写入一行\r\n%2\r\n然后执行 sudo udevadm trigger。");
constexpr Text kOpenNotATerminalReason = QT_TRANSLATE_NOOP("console", "%1 不是串口设备, 未打开。");
constexpr Text kOpenRateRefusedReason = QT_TRANSLATE_NOOP("console", "%1 不支持 %2 波特率, 请选择其他波特率。");
constexpr Text kPortLost = QT_TRANSLATE_NOOP("console", "串口已断开");
constexpr Text kPortLostHint = QT_TRANSLATE_NOOP("console", "%1 已不可用: 重新连接设备后点击 打开。");
constexpr Text kPortEntryRefused = QT_TRANSLATE_NOOP("console", "[Ports] %1=%2 未使用: %3");
constexpr Text kRefusedNotAComNumber = QT_TRANSLATE_NOOP("console", "名称应为 COM1、COM2 …");
constexpr Text kRefusedMissing = QT_TRANSLATE_NOOP("console", "设备不存在");
constexpr Text kRefusedNotATerminal = QT_TRANSLATE_NOOP("console", "不是串口设备, 不会打开");
constexpr Text kRefusedNoPermission = QT_TRANSLATE_NOOP("console", "不对当前用户开放 (请把用户加入串口设备组 %1)");
constexpr Text kRefusedNoPermissionUdev = QT_TRANSLATE_NOOP("console", "不对当前用户开放 (可用 udev 规则把设备交给串口设备组, 例如 %1)");
constexpr Text kPortsWithoutPermission =
    QT_TRANSLATE_NOOP("console", "不对当前用户开放, 未列出: %1。请把用户加入串口设备组 %3 (sudo adduser %2 %3), 然后注销并重新登录。");
constexpr Text kPortsWithoutPermissionUdev = QT_TRANSLATE_NOOP(
    "console", "不对当前用户开放, 未列出: %1。这些设备不属于串口设备组; 可用 udev 规则把设备交给串口设备组: 在 %3 中写入一行, 例如\r\n%2\r\n然后执行 sudo udevadm trigger。");

// The search: a burst that is no answer to the probe is not a find.
constexpr Text kDetectNotAReply = QT_TRANSLATE_NOOP("console", "不是模块的应答 (%1), 继续查找");
constexpr Text kDetectBadCrc = QT_TRANSLATE_NOOP("console", "校验错误");
constexpr Text kDetectEchoOnly = QT_TRANSLATE_NOOP("console", "只有适配器回显的查找请求");
constexpr Text kDetectMisfit = QT_TRANSLATE_NOOP("console", "与查找请求不符");
constexpr Text kDetectException = QT_TRANSLATE_NOOP("console", "设备拒绝查找请求, 异常码 %1");
constexpr Text kDetectNoValidReply = QT_TRANSLATE_NOOP("console", "无有效应答");

// Network ports, in the traffic log.
constexpr Text kNetConnected = QT_TRANSLATE_NOOP("console", "COM%1 = %2: 已连接。波特率由网关自身设置, 本软件不设置 (所选 %3 不起作用)。");
constexpr Text kNetBadAddress =
    QT_TRANSLATE_NOOP("console", "COM%1 = %2: 地址无效 (应为 tcp://主机:端口 或 modbus-tcp://主机[:端口], 端口 1 至 65535, IPv6 地址加方括号)。");
// A network port's name in its notes; a host not found, a connection refused or timed out is
// said as when the port is opened (kOpenHostNotFoundReason, kOpenConnectionRefusedReason,
// kOpenConnectTimedOutReason below) with this name: "COM5 = tcp://10.0.0.5:4001: 找不到主机。".
constexpr const char* kNetPortName = "COM%1 = %2";
constexpr Text kNetError = QT_TRANSLATE_NOOP("console", "COM%1 = %2: 无法连接 (%3)。");
constexpr Text kNetDropped = QT_TRANSLATE_NOOP("console", "COM%1 = %2: 连接已断开, 请关闭后重新打开端口。");
constexpr Text kNetDiscarded = QT_TRANSLATE_NOOP("console", "COM%1 = %2: 丢弃了 %3 字节 (不是所等待的 Modbus TCP 应答)。");

// The fast scan (快速查找): every listed port at once, each port's result, and the modules found.
constexpr Text kFastScanCaption = QT_TRANSLATE_NOOP("console", "快速查找");
constexpr Text kFastScanTip = QT_TRANSLATE_NOOP("console", "同时查找所有串口上的模块 (请先关闭串口)");
constexpr Text kFastScanRunning = QT_TRANSLATE_NOOP("console", "正在快速查找, 请等查找完成后再操作!");
constexpr Text kFastScanClosePort = QT_TRANSLATE_NOOP("console", "请先关闭串口, 再快速查找。");
constexpr Text kFastScanStart = QT_TRANSLATE_NOOP("console", "快速查找开始: %1; 波特率 %2");
constexpr Text kFastScanFound =
    QT_TRANSLATE_NOOP("console", "快速查找: COM-%1, 波特率 = %2, 站地址 = %3, 模块波特率设置 = %4, 模块温度 = %5, 找到模块");
constexpr Text kFastScanGatewayRate = QT_TRANSLATE_NOOP("console", "由网关设置");
constexpr Text kFastScanTemperatureFailed = QT_TRANSLATE_NOOP("console", "读取失败");
constexpr Text kFastScanSilent = QT_TRANSLATE_NOOP("console", "快速查找: COM-%1, 无应答 (已试波特率 %2)");
constexpr Text kFastScanGatewaySilent = QT_TRANSLATE_NOOP("console", "快速查找: COM-%1, 无应答 (波特率由网关设置)");
constexpr Text kFastScanSeen = QT_TRANSLATE_NOOP("console", "快速查找: COM-%1, 波特率 = %2: 不是模块的应答 (%3)");
constexpr Text kFastScanUnusable = QT_TRANSLATE_NOOP("console", "快速查找: COM-%1, 无法打开: %2");
constexpr Text kFastScanNetworkFailed = QT_TRANSLATE_NOOP("console", "无法连接网关 (原因见上)");
constexpr Text kFastScanLost = QT_TRANSLATE_NOOP("console", "快速查找: COM-%1, 查找中串口断开");
constexpr Text kFastScanNone = QT_TRANSLATE_NOOP("console", "快速查找完成: 未找到模块, 用时 %1 s");
constexpr Text kFastScanDone = QT_TRANSLATE_NOOP("console", "快速查找完成: 找到 %1 个模块, 用时 %2 s");
constexpr Text kFastScanListEntry = QT_TRANSLATE_NOOP("console", "    %1. COM-%2, 波特率 = %3, 站地址 = %4");
constexpr Text kFastScanSelected = QT_TRANSLATE_NOOP("console", "已选择 COM%1, 波特率 %2: 点击 打开 与模块通讯");
constexpr Text kFastScanManyHint = QT_TRANSLATE_NOOP("console", "多个模块接在同一总线上时, 请用 vx36 scan --stations 按站地址查找");

// Why a port would not open, by cause (besides the reasons above). The three of a network port's
// connection are its notes' words too (kNetPortName).
constexpr Text kOpenNoPermissionGroupReason =
    QT_TRANSLATE_NOOP("console", "%1 不对当前用户开放: 设备属于串口设备组 %3, 请把用户加入该组 (sudo adduser %2 %3), 然后注销并重新登录。");
constexpr Text kOpenNoPermissionUdevReason = QT_TRANSLATE_NOOP(
    "console", "%1 不对当前用户开放: 设备属于 %2 组, 不是串口设备组 (不要为此加入该组)。可用 udev 规则把设备交给串口设备组: 在 %4 中写入一行\r\n%3\r\n然后执行 sudo udevadm trigger。");
constexpr Text kOpenBadAddressReason =
    QT_TRANSLATE_NOOP("console", "%1 不是有效的网络地址 (tcp://主机:端口 或 modbus-tcp://主机[:端口])。");
constexpr Text kOpenHostNotFoundReason = QT_TRANSLATE_NOOP("console", "%1: 找不到主机。");
constexpr Text kOpenConnectionRefusedReason = QT_TRANSLATE_NOOP("console", "%1: 连接被拒绝 (该端口无服务, 或网关已被其他程序连接)。");
constexpr Text kOpenConnectTimedOutReason = QT_TRANSLATE_NOOP("console", "%1: 连接超时, 网关无应答。");
constexpr Text kOpenLostReason = QT_TRANSLATE_NOOP("console", "%1 已断开: 请检查设备或网络连接后重试。");
constexpr Text kOpenOtherReason = QT_TRANSLATE_NOOP("console", "%1 无法打开 (%2)。");
constexpr Text kRefusedTooLong = QT_TRANSLATE_NOOP("console", "值过长, 超过路径的最大长度 (4096 字节)");

// The window's controls, as the layout table places them.
constexpr Text kTitleLabel = QT_TRANSLATE_NOOP("console", "VX36-M 调试软件");
constexpr Text kPortFrame = QT_TRANSLATE_NOOP("console", "通迅口");
// The two rate lists' tooltip: the port's rates, and the module's, some marked "(不支持)".
constexpr Text kRatesTip = QT_TRANSLATE_NOOP("console", "不支持43000");
constexpr Text kModuleRatesTip = QT_TRANSLATE_NOOP3("console", "不支持43000", "the module's rates");
constexpr Text kDetectCaption = QT_TRANSLATE_NOOP("console", "自动查找");
constexpr Text kDetectTip = QT_TRANSLATE_NOOP("console", "请先关闭串口");
constexpr Text kClosePortCaption = QT_TRANSLATE_NOOP("console", "关闭");
constexpr Text kOpenPortCaption = QT_TRANSLATE_NOOP("console", "打开");
constexpr Text kMonitorCaption = QT_TRANSLATE_NOOP("console", "实时监视");
constexpr Text kTemperaturesFrame = QT_TRANSLATE_NOOP("console", "实时温度(℃)");
constexpr Text kReadChannelCaption = QT_TRANSLATE_NOOP("console", "读取CH%1");
constexpr Text kReadAllCaption = QT_TRANSLATE_NOOP("console", "读取所有");
constexpr Text kOffsetsFrame = QT_TRANSLATE_NOOP("console", "偏移值设置");
constexpr const char* kOffsetsTip = "(-12.8-12.7)";
constexpr Text kSetCaption = QT_TRANSLATE_NOOP("console", "设置");
constexpr Text kReadCaption = QT_TRANSLATE_NOOP("console", "读取");
constexpr Text kOffsetTip = QT_TRANSLATE_NOOP("console", "设置范围为(-12.8~12.7)");
constexpr const char* kResetCaption = "Reset";
constexpr Text kSetAllCaption = QT_TRANSLATE_NOOP("console", "设置所有");
constexpr Text kAddressFrame = QT_TRANSLATE_NOOP("console", "站地址设置");
constexpr Text kModuleBaudFrame = QT_TRANSLATE_NOOP("console", "波特率");
constexpr Text kSensorTypesFrame = QT_TRANSLATE_NOOP("console", "传感器类型设置");
constexpr Text kModuleTemperatureFrame = QT_TRANSLATE_NOOP("console", "模块温度");
constexpr const char* kClearLogCaption = "CLR";
// The entries of the module's baud-rate list `bt`, by the module's baud-rate code.
inline constexpr std::array<Text, 12> kModuleBaudEntries = {
    QT_TRANSLATE_NOOP("console", "300(不支持)"),   QT_TRANSLATE_NOOP("console", "600(不支持)"),
    "1200", "2400", "4800", "9600", "19200", "38400",
    QT_TRANSLATE_NOOP("console", "43000(不支持)"), QT_TRANSLATE_NOOP("console", "56000(不支持)"),
    QT_TRANSLATE_NOOP("console", "57600(不支持)"), QT_TRANSLATE_NOOP("console", "115200(不支持)")};

// The splash window's band.
constexpr Text kSplashFrame = QT_TRANSLATE_NOOP("console", "版权信息");
constexpr Text kSplashName = QT_TRANSLATE_NOOP("console", "VX36-M温度变送模块调试软件 Qarvello");
constexpr const char* kSplashVersion = "V1.0";

// The window's language, chosen in the log's menu. Each language is named in its own words, so that
// a user finds theirs whatever the window speaks.
constexpr Text kMenuLanguage = QT_TRANSLATE_NOOP("console", "语言 (Language)");
constexpr Text kMenuLanguageSystem = QT_TRANSLATE_NOOP("console", "跟随系统");
constexpr const char* kLanguageNameChinese = "中文";
constexpr const char* kLanguageNameEnglish = "English";
constexpr Text kLanguageAtNextStart = QT_TRANSLATE_NOOP("console", "语言设置已保存, 下次启动本软件时生效。");

// What the core reports, in the window's words (the monitor says them too): a request that failed.
constexpr Text kFailureNoReply = QT_TRANSLATE_NOOP("console", "无应答");
constexpr Text kFailureMismatch = QT_TRANSLATE_NOOP("console", "读回的值与写入的不符");
constexpr Text kFailureOutOfRange = QT_TRANSLATE_NOOP("console", "超出模块的设置范围, 未发送");
constexpr Text kFailureLate = QT_TRANSLATE_NOOP("console", "应答迟到, 未采用");

// Why a file could not be saved (保存日志…, and the monitor's files).
constexpr Text kSaveDiskFull = QT_TRANSLATE_NOOP("console", "磁盘已满");
constexpr Text kSaveTooLarge = QT_TRANSLATE_NOOP("console", "文件超出系统允许的大小");
constexpr Text kSaveNoPermission = QT_TRANSLATE_NOOP("console", "没有写入权限");
constexpr Text kSaveReadOnly = QT_TRANSLATE_NOOP("console", "磁盘为只读");
constexpr Text kSaveNotAFile = QT_TRANSLATE_NOOP("console", "不是普通文件 (是文件夹或设备), 未写入");
constexpr Text kSaveNoFolder = QT_TRANSLATE_NOOP("console", "文件夹不存在");
constexpr Text kSaveOther = QT_TRANSLATE_NOOP("console", "系统错误: %1");
constexpr Text kSaveOldKept = QT_TRANSLATE_NOOP("console", "原有文件保持不变。");
constexpr Text kLogSpillUnreadable = QT_TRANSLATE_NOOP("console", "缓存目录中的较早记录无法读取");

// Frames that nobody asked for, arriving in a flood: the first is shown, the rest counted.
constexpr Text kUnsolicitedCount = QT_TRANSLATE_NOOP("console", "1 秒内另收到 %1 次未请求的数据, 未逐一显示");

// A write of one register answered only by a copy of itself, on a port whose adapter may echo:
// read back before anything is said of it.
constexpr Text kReadBackAsked = QT_TRANSLATE_NOOP("console", "收到的只是与设置请求相同的帧: 可能是模块的确认, 也可能只是串口适配器的回显。读回该寄存器以确认:");
constexpr Text kReadBackSame = QT_TRANSLATE_NOOP("console", "读回 %1, 与所写相同");
constexpr Text kReadBackDiffers = QT_TRANSLATE_NOOP("console", "读回 %1, 与所写的 %2 不同: 设置未生效");
constexpr Text kReadBackEchoOnly = QT_TRANSLATE_NOOP("console", "之前收到的只是串口适配器的回显, 模块没有应答设置请求 (读回 %1): 设置未确认");
constexpr Text kWriteUnconfirmed = QT_TRANSLATE_NOOP("console", "设置未确认");
constexpr Text kReadBackBaudSilent = QT_TRANSLATE_NOOP("console", "设置未确认: 读回无应答。若收到的帧是模块的确认, 模块可能已改用 %1 波特率, 请以 %1 波特率重新打开串口后读取; "
    "若只是串口适配器的回显, 模块没有收到设置");

// What another part of the console learnt of the module (the monitor's reading, a calibration, the
// commissioning record) while a box holds what the user typed and has not yet set.
constexpr Text kPictureKept = QT_TRANSLATE_NOOP("console", "%1: 模块中为 %2 (%3%4), 输入框保留尚未设置的 \"%5\"");
constexpr Text kPictureOrigins[] = {QT_TRANSLATE_NOOP("console", "主窗口"), QT_TRANSLATE_NOOP("console", "实时监视"), QT_TRANSLATE_NOOP("console", "实时监视校准"), QT_TRANSLATE_NOOP("console", "调试记录")};
constexpr Text kPictureRead = QT_TRANSLATE_NOOP("console", "读取");
constexpr Text kPictureWritten = QT_TRANSLATE_NOOP("console", "写入");
constexpr Text kPictureOffset = QT_TRANSLATE_NOOP("console", "CH%1 偏移值");
constexpr Text kPictureSensorType = QT_TRANSLATE_NOOP("console", "CH%1 传感器类型");
constexpr Text kPictureAddress = QT_TRANSLATE_NOOP("console", "站地址");
constexpr Text kPictureBaud = QT_TRANSLATE_NOOP("console", "模块波特率");

// 打开 with no port in the list chosen.
constexpr Text kChoosePort = QT_TRANSLATE_NOOP("console", "请先在列表中选择串口, 再点击 打开。");

// The console running against its simulated module (vx36-console --simulate).
constexpr Text kSimulatedCaption = QT_TRANSLATE_NOOP("console", "%1 [模拟模块]");
constexpr Text kSimulatedLog = QT_TRANSLATE_NOOP("console", "模拟模块: COM%1 上是模拟的 VX36-M (站地址 %2, %3 bit/s), 不是真实设备; 串口选择不会保存。");

// 快速查找 while it runs: its caption, and a line as each port ends.
constexpr Text kFastScanBusyCaption = QT_TRANSLATE_NOOP("console", "查找中 %1/%2, 找到 %3");
constexpr Text kFastScanProgress = QT_TRANSLATE_NOOP("console", "快速查找: 已查完 %1/%2 个端口, 已找到 %3 个模块");

}  // namespace vx::text
