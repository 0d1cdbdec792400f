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
// A write to the port that failed: the frame did not go out.
constexpr const char* kSendFailed = "发送失败 (写串口出错 %1, 帧未发出): %2";

// What came of a request: one line after its "发送:"/"接收:" entries.
constexpr const char* kOutcomeValues = "读取成功: ";
constexpr const char* kOutcomeValuesNotShown = "读取成功 (与当前操作不符, 未显示): ";
constexpr const char* kOutcomeConfirmed = "设置成功";
constexpr const char* kOutcomeRefused = "模块拒绝: ";
constexpr const char* kExceptionNames[] = {"非法功能", "非法数据地址", "非法数据值", "从站设备故障"};
constexpr const char* kExceptionUnknown = "异常";
constexpr const char* kOutcomeBadCrc = "校验错误";
constexpr const char* kOutcomeMisfit = "应答与请求不符, 未采用";
constexpr const char* kOutcomeStrayBytes = "应答前后有多余字节, 未采用";
constexpr const char* kOutcomeNoReply = "无应答 (等待 %1 ms): 请检查接线、波特率、模块站地址, 以及模块是否上电";
constexpr const char* kOutcomeEchoOnly = "无应答 (等待 %1 ms, 只收到适配器的回显): 请检查接线、波特率、模块站地址, 以及模块是否上电";
// A burst that fits a request which got 无应答 before: its late answer, never decoded.
constexpr const char* kOutcomeLate = "迟到的应答 (属于之前无应答的请求 %1), 未采用";
constexpr const char* kAdapterEchoes = "串口适配器回送所发的帧 (RS-485 回显), 以下应答中已略去";
constexpr const char* kModuleBaudChanged =
    "模块波特率已设为 %1: 模块立即或在下次上电后 (视模块而定) 以 %1 波特率应答, 请以 %1 波特率重新打开串口";
// How values read are named in the outcome line.
constexpr const char* kValueUnitCelsius = "℃";
constexpr const char* kValueModuleTemperature = "模块温度";
constexpr const char* kValueOffsets = "偏移 ";
constexpr const char* kValueAddress = "站地址";
constexpr const char* kValueBaud = "波特率";
constexpr const char* kValueSensorTypes = "传感器 ";
constexpr const char* kValueNoEntry = "代码%1(无此项)";

// The log pane.
constexpr const char* kLogTrimmed = "(较早的 %1 行已移出显示; 右键 保存日志… 可保存全部记录)";
constexpr const char* kLogDroppedPrefix = "(缓存目录无法写入, 较早的 ";
constexpr const char* kLogDroppedSuffix = " 字节记录已丢失)";
constexpr const char* kLogDate = "日期: %1";
constexpr const char* kMenuCopy = "复制";
constexpr const char* kMenuSelectAll = "全选";
constexpr const char* kMenuClear = "清除";
constexpr const char* kMenuShowTime = "显示时间";
constexpr const char* kMenuSaveLog = "保存日志…";
constexpr const char* kSaveLogTitle = "保存日志";
constexpr const char* kSaveLogFilter = "文本文件 (*.txt);;所有文件 (*)";
constexpr const char* kSaveLogName = "vx36-通讯日志.txt";
constexpr const char* kLogSaved = "日志已保存: %1";
constexpr const char* kLogSaveFailed = "日志保存失败: %1";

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
constexpr const char* kBadOffset = "第%1通道偏移值 \"%2\" 无法设置: 设置范围为(-12.8~12.7)。未发送。";
constexpr const char* kBadAddress = "站地址 \"%1\" 无法设置: 请输入 0 至 65535 之间的数字。未发送。";
constexpr const char* kBadModuleBaud = "模块波特率 %1 无法设置: 模块改为此波特率后, 本软件将无法再与它通讯。%2。未发送。";
// The rates the module runs at, and the slow ones listed "(不支持)" that can still be written.
constexpr const char* kModuleBaudRates = "模块工作于 %1 至 %2 波特率; %3 标为 (不支持): 模块厂家不支持, 仍可选择和设置";
constexpr const char* kBadRequest = "请求格式错误, 未发送: ";
constexpr const char* kOpenPortForMonitor = "请先在主窗口打开串口, 再打开实时监视。";

// The ports: which device a COM number is, why one did not open, and a device that went away.
constexpr const char* kPortOpened = "已打开 %1, %2 bit/s";
constexpr const char* kPortWithDevice = "%1 (%2)";
constexpr const char* kNoPortFoundHelp =
    "串口来自设置文件 [Ports] 一节 (例如 COM1=/dev/ttyUSB0) 或已插入的 USB 串口适配器。\r\n"
    "没有设备时, 可用 vx36-console --simulate 连接模拟模块。";
constexpr const char* kOpenMissingReason = "%1 不存在: 设备已拔出, 或已不在系统中。";
constexpr const char* kOpenBusyReason = "%1 已被其他程序占用: 请先关闭使用它的程序。";
constexpr const char* kOpenNoPermissionReason =
    "没有打开 %1 的权限: 请把用户加入 dialout 组 (sudo adduser %2 dialout), 然后注销并重新登录。";
constexpr const char* kOpenNotATerminalReason = "%1 不是串口设备, 未打开。";
constexpr const char* kOpenRateRefusedReason = "%1 不支持 %2 波特率, 请选择其他波特率。";
constexpr const char* kPortLost = "串口已断开";
constexpr const char* kPortLostHint = "%1 已不可用: 重新连接设备后点击 打开。";
constexpr const char* kPortEntryRefused = "[Ports] %1=%2 未使用: %3";
constexpr const char* kRefusedNotAComNumber = "名称应为 COM1、COM2 …";
constexpr const char* kRefusedMissing = "设备不存在";
constexpr const char* kRefusedNotATerminal = "不是串口设备, 不会打开";
constexpr const char* kRefusedNoPermission = "没有读写权限 (请把用户加入 dialout 组)";
constexpr const char* kPortsWithoutPermission =
    "没有读写权限, 未列出: %1。请把用户加入 dialout 组 (sudo adduser %2 dialout), 然后注销并重新登录。";

// The search: a burst that is no answer to the probe is not a find.
constexpr const char* kDetectNotAReply = "不是模块的应答 (%1), 继续查找";
constexpr const char* kDetectBadCrc = "校验错误";
constexpr const char* kDetectEchoOnly = "只有适配器回显的查找请求";
constexpr const char* kDetectMisfit = "与查找请求不符";
constexpr const char* kDetectException = "设备拒绝查找请求, 异常码 %1";
constexpr const char* kDetectNoValidReply = "无有效应答";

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

// The fast scan (快速查找): every listed port at once, each port's result, and the modules found.
constexpr const char* kFastScanCaption = "快速查找";
constexpr const char* kFastScanTip = "同时查找所有串口上的模块 (请先关闭串口)";
constexpr const char* kFastScanRunning = "正在快速查找, 请等查找完成后再操作!";
constexpr const char* kFastScanClosePort = "请先关闭串口, 再快速查找。";
constexpr const char* kFastScanStart = "快速查找开始: %1; 波特率 %2";
constexpr const char* kFastScanFound = "快速查找: COM-%1, 波特率 = %2, 站地址 = %3, 模块波特率设置 = %4, 模块温度 = %5, 找到模块";
constexpr const char* kFastScanGatewayRate = "由网关设置";
constexpr const char* kFastScanTemperatureFailed = "读取失败";
constexpr const char* kFastScanSilent = "快速查找: COM-%1, 无应答 (已试波特率 %2)";
constexpr const char* kFastScanGatewaySilent = "快速查找: COM-%1, 无应答 (波特率由网关设置)";
constexpr const char* kFastScanSeen = "快速查找: COM-%1, 波特率 = %2: 不是模块的应答 (%3)";
constexpr const char* kFastScanUnusable = "快速查找: COM-%1, 无法打开: %2";
constexpr const char* kFastScanNetworkFailed = "无法连接网关 (原因见上)";
constexpr const char* kFastScanLost = "快速查找: COM-%1, 查找中串口断开";
constexpr const char* kFastScanNone = "快速查找完成: 未找到模块, 用时 %1 s";
constexpr const char* kFastScanDone = "快速查找完成: 找到 %1 个模块, 用时 %2 s";
constexpr const char* kFastScanListEntry = "    %1. COM-%2, 波特率 = %3, 站地址 = %4";
constexpr const char* kFastScanSelected = "已选择 COM%1, 波特率 %2: 点击 打开 与模块通讯";
constexpr const char* kFastScanManyHint = "多个模块接在同一总线上时, 请用 vx36 scan --stations 按站地址查找";

// Why a port would not open, by cause (besides the reasons above).
constexpr const char* kOpenNoPermissionGroupReason =
    "没有打开 %1 的权限: 请把用户加入 %3 组 (sudo adduser %2 %3), 然后注销并重新登录。";
constexpr const char* kOpenBadAddressReason = "%1 不是有效的网络地址 (tcp://主机:端口 或 modbus-tcp://主机[:端口])。";
constexpr const char* kOpenHostNotFoundReason = "%1: 找不到主机。";
constexpr const char* kOpenConnectionRefusedReason = "%1: 连接被拒绝 (该端口无服务, 或网关已被其他程序连接)。";
constexpr const char* kOpenConnectTimedOutReason = "%1: 连接超时, 网关无应答。";
constexpr const char* kOpenLostReason = "%1 已断开: 请检查设备或网络连接后重试。";
constexpr const char* kOpenOtherReason = "%1 无法打开 (%2)。";
constexpr const char* kRefusedTooLong = "值过长, 超过路径的最大长度 (4096 字节)";

// What the core reports, in the window's words (the monitor says them too): a request that failed.
constexpr const char* kFailureNoReply = "无应答";
constexpr const char* kFailureMismatch = "读回的值与写入的不符";
constexpr const char* kFailureOutOfRange = "超出模块的设置范围, 未发送";
constexpr const char* kFailureLate = "应答迟到, 未采用";

// Why a file could not be saved (保存日志…, and the monitor's files).
constexpr const char* kSaveDiskFull = "磁盘已满";
constexpr const char* kSaveTooLarge = "文件超出系统允许的大小";
constexpr const char* kSaveNoPermission = "没有写入权限";
constexpr const char* kSaveReadOnly = "磁盘为只读";
constexpr const char* kSaveNotAFile = "不是普通文件 (是文件夹或设备), 未写入";
constexpr const char* kSaveNoFolder = "文件夹不存在";
constexpr const char* kSaveOther = "系统错误: %1";
constexpr const char* kSaveOldKept = "原有文件保持不变。";
constexpr const char* kLogSpillUnreadable = "缓存目录中的较早记录无法读取";

// Frames that nobody asked for, arriving in a flood: the first is shown, the rest counted.
constexpr const char* kUnsolicitedCount = "1 秒内另收到 %1 次未请求的数据, 未逐一显示";

// A write of one register answered only by a copy of itself, on a port whose adapter may echo:
// read back before anything is said of it.
constexpr const char* kReadBackAsked =
    "收到的只是与设置请求相同的帧: 可能是模块的确认, 也可能只是串口适配器的回显。读回该寄存器以确认:";
constexpr const char* kReadBackSame = "读回 %1, 与所写相同";
constexpr const char* kReadBackDiffers = "读回 %1, 与所写的 %2 不同: 设置未生效";
constexpr const char* kReadBackEchoOnly = "之前收到的只是串口适配器的回显, 模块没有应答设置请求 (读回 %1): 设置未确认";
constexpr const char* kWriteUnconfirmed = "设置未确认";
constexpr const char* kReadBackBaudSilent =
    "设置未确认: 读回无应答。若收到的帧是模块的确认, 模块可能已改用 %1 波特率, 请以 %1 波特率重新打开串口后读取; "
    "若只是串口适配器的回显, 模块没有收到设置";

// What another part of the console learnt of the module (the monitor's reading, a calibration, the
// commissioning record) while a box holds what the user typed and has not yet set.
constexpr const char* kPictureKept = "%1: 模块中为 %2 (%3%4), 输入框保留尚未设置的 \"%5\"";
constexpr const char* kPictureOrigins[] = {"主窗口", "实时监视", "实时监视校准", "调试记录"};
constexpr const char* kPictureRead = "读取";
constexpr const char* kPictureWritten = "写入";
constexpr const char* kPictureOffset = "CH%1 偏移值";
constexpr const char* kPictureSensorType = "CH%1 传感器类型";
constexpr const char* kPictureAddress = "站地址";
constexpr const char* kPictureBaud = "模块波特率";

// 打开 with no port in the list chosen.
constexpr const char* kChoosePort = "请先在列表中选择串口, 再点击 打开。";

// The console running against its simulated module (vx36-console --simulate).
constexpr const char* kSimulatedCaption = "%1 [模拟模块]";
constexpr const char* kSimulatedLog = "模拟模块: COM%1 上是模拟的 VX36-M (站地址 %2, %3 bit/s), 不是真实设备; 串口选择不会保存。";

// 快速查找 while it runs: its caption, and a line as each port ends.
constexpr const char* kFastScanBusyCaption = "查找中 %1/%2, 找到 %3";
constexpr const char* kFastScanProgress = "快速查找: 已查完 %1/%2 个端口, 已找到 %3 个模块";

}  // namespace vx::text
