#pragma once
// Every text the monitor window (实时监视) and its commissioning record show, in one place.

namespace vx::text::monitor {

constexpr const char* kTitle = "实时监视";
constexpr const char* kProductName = "VX36-M 热电阻变送模块";

// Controls.
constexpr const char* kInterval = "采样间隔:";
constexpr const char* kAsFastAsPossible = "线路允许的最快速度";
constexpr const char* kSeconds = " 秒";
constexpr const char* kAnswerAllowance = "应答等待:";
constexpr const char* kMilliseconds = " 毫秒";
constexpr const char* kSpan = "时间范围:";
constexpr const char* kSpans[] = {"最近 1 分钟", "最近 10 分钟", "最近 1 小时", "全部"};
constexpr const char* kValueAxis = "纵轴:";
constexpr const char* kAutoScale = "自动";
constexpr const char* kAxisFrom = "从";
constexpr const char* kAxisTo = "到";
constexpr const char* kPause = "暂停";
constexpr const char* kResume = "继续";
constexpr const char* kClear = "清除";
constexpr const char* kLogCsv = "记录到 CSV…";
constexpr const char* kStopLog = "停止记录";
constexpr const char* kSavePicture = "保存图片…";
constexpr const char* kSaveRecord = "保存调试记录…";

// The chart and the table.
constexpr const char* kTimeAxis = "时间";
constexpr const char* kTemperatureAxis = "温度 (℃)";
constexpr const char* kChannel = "CH%1";
constexpr const char* kColumns[] = {"通道", "当前 (℃)", "最小", "最大", "平均", "波动", "状态"};
constexpr const char* kFault = "断线";
constexpr const char* kFaultsSeen = "断线 %1 次";
constexpr const char* kOk = "正常";
constexpr const char* kNoReading = "—";

// The status line.
constexpr const char* kStatus = "%1 (%2)  %3 bit/s  站号 %4  已采样 %5 次, 应答 %6 次  %7 次/秒";
constexpr const char* kPaused = "已暂停";
constexpr const char* kAllowanceInUse = "应答等待 %1 毫秒";
constexpr const char* kLateAnswers = "迟到应答 %1 次 (未采用)";
constexpr const char* kLogging = "正在记录: %1";
constexpr const char* kTroubleNoPort = "主窗口没有打开串口: 打开串口后自动继续。";
constexpr const char* kTroubleNoAnswer = "模块连续 %1 次没有应答 (%2): 模块再应答时自动继续。";
constexpr const char* kTroublePortLost = "串口已断开, 主窗口已关闭串口: 重新连接设备后在主窗口点击 打开, 监视自动继续。";

// Calibration (校准).
constexpr const char* kCalibration = "校准";
constexpr const char* kReference = "参考温度 (℃):";
constexpr const char* kReadings = "取最近读数:";
constexpr const char* kPropose = "计算建议";
constexpr const char* kConfirm = "写入偏移";
constexpr const char* kCancel = "取消";
constexpr const char* kRefusedBusy = "上一步校准还没有完成。";
constexpr const char* kRefusedChannel = "请选择通道。";
constexpr const char* kRefusedReference = "参考温度 \"%1\" 不是有效的温度。";
constexpr const char* kRefusedReadings = "CH%1 的读数还不够 %2 个 (现有 %3 个), 请稍候。";
constexpr const char* kRefusedOpen = "CH%1 最近 %2 个读数中有断线, 无法校准。";
constexpr const char* kReadingOffset = "CH%1: 正在读取当前偏移值…";
constexpr const char* kProposal =
    "CH%1: 最近 %2 个读数平均 %3 ℃, 波动 %4 ℃; 参考 %5 ℃, 偏差 %6 ℃。\n当前偏移 %7, 建议偏移 %8。";
constexpr const char* kOutOfRange = "建议偏移 %1 超出模块的偏移范围 %2, 未写入。";
constexpr const char* kWriting = "CH%1: 正在写入偏移 %2 并读回…";
constexpr const char* kSettling = "CH%1: 偏移 %2 已写入并读回, 等待新读数 %3/%4…";
constexpr const char* kVerified = "CH%1: 校准完成。新的平均 %2 ℃, 波动 %3 ℃, 与参考偏差 %4 ℃。";
constexpr const char* kWrittenUnchecked = "CH%1: 偏移 %2 已写入, 未完成新读数检查。%3";
constexpr const char* kFailed = "CH%1: 校准失败: %2";
constexpr const char* kLogPrefix = "校准: ";

// Files.
constexpr const char* kCsvFilter = "CSV 文件 (*.csv)";
constexpr const char* kPngFilter = "PNG 图片 (*.png)";
constexpr const char* kPdfFilter = "PDF 文件 (*.pdf)";
constexpr const char* kLogFileName = "VX36-M_实时记录_%1.csv";
constexpr const char* kPictureFileName = "VX36-M_趋势_%1.png";
constexpr const char* kRecordFileName = "VX36-M_调试记录_%1.pdf";
constexpr const char* kCannotWrite = "无法写入文件 %1: %2";
constexpr const char* kRecordSaved = "调试记录已保存:\n%1\n%2";
constexpr const char* kRecordReading = "正在读取模块, 请稍候…";
constexpr const char* kRecordFailed = "读取模块失败, 调试记录未保存: %1";
constexpr const char* kRecordBusy = "正在保存调试记录。";

// The commissioning record's page.
constexpr const char* kRecordTitle = "调试记录";
constexpr const char* kRecordDate = "日期时间";
constexpr const char* kRecordPort = "串口";
constexpr const char* kRecordDevice = "设备";
constexpr const char* kRecordBaud = "波特率";
constexpr const char* kRecordStation = "站号";
constexpr const char* kRecordAddress = "模块站地址";
constexpr const char* kRecordBaudCode = "波特率代码";
constexpr const char* kRecordModuleTemperature = "模块温度";
constexpr const char* kRecordCalibration = "校准步骤";
constexpr const char* kRecordNoCalibration = "本次调试没有校准。";
constexpr const char* kRecordResults[] = {"待确认", "超出范围, 未写入", "已写入", "已验证", "失败"};
constexpr const char* kRecordNotRead = "未读取";
constexpr const char* kRecordOpen = "断线";
constexpr const char* kRecordEngineer = "调试人员签字:";
constexpr const char* kRecordCustomer = "客户签字:";
constexpr const char* kRecordSignDate = "日期:";
constexpr const char* kRecordPage = "第 %1 页, 共 %2 页";

// The commissioning record's particulars: asked in a small form before it is saved, remembered
// for the next record, and among the page's facts.
constexpr const char* kRecordFormNote = "以下内容写入调试记录, 并保留到下一份记录:";
constexpr const char* kRecordTag = "位号/安装位置";
constexpr const char* kRecordInstrument = "参考仪器";
constexpr const char* kRecordCertificate = "参考仪器证书编号";
constexpr const char* kRecordPerson = "调试人员";
constexpr const char* kRecordSave = "保存…";

// The record's channel table: the module's settings, then what each channel read before the first
// calibration step and after the last (all of the session's readings when there was no step). A
// column title breaks only where it holds a line break; a cell never breaks.
constexpr const char* kRecordChannelTable = "通道与读数";
constexpr const char* kRecordSettingsGroup = "模块设置";
constexpr const char* kRecordBeforeGroup = "校准前";
constexpr const char* kRecordAfterGroup = "校准后";
constexpr const char* kRecordAllGroup = "本次读数";
constexpr const char* kRecordSettingColumns[] = {"通道", "传感器", "偏移\n调试前", "偏移\n调试后"};
constexpr const char* kRecordStatColumns[] = {"读数", "断线", "平均\n(℃)", "波动\n(℃)"};
// A span's line under the table: "校准前: 14:00:01 至 14:03:12 (3 分 11 秒), 采样 191 次".
constexpr const char* kRecordSpan = "%1: %2 至 %3 (%4), 采样 %5 次";
constexpr const char* kRecordSpanEmpty = "%1: 没有读数";
constexpr const char* kSecondsSpan = "%1 秒";
constexpr const char* kMinutesSpan = "%1 分 %2 秒";
constexpr const char* kHoursSpan = "%1 小时 %2 分";
// The calibration steps' table.
constexpr const char* kRecordStepColumns[] = {"时间", "通道", "参考\n(℃)", "校准前\n平均", "原偏移",
                                              "新偏移", "校准后\n平均", "偏差", "结果"};
constexpr const char* kRecordResultNote = "%1: %2";
constexpr const char* kOpenWhileChecking = "检查时出现断线";
// A fact of the record's page: its label and value.
constexpr const char* kRecordFact = "%1：%2";
// The program that made the record, the CSV's last line.
constexpr const char* kRecordMadeBy = "生成程序";

// Saving the monitor's files.
constexpr const char* kOldFileKept = "原有文件保持不变。";
constexpr const char* kLogStopped = "记录已停止: 无法写入 %1: %2。已写入的 %3 行已保存。";
constexpr const char* kTroubleNoAnswerPlain = "模块连续 %1 次没有应答: 模块再应答时自动继续。";
// The saved trend picture's title: port, station and the time it shows.
constexpr const char* kPictureTitle = "%1 (%2)  %3 bit/s  站号 %4    %5 至 %6";

// The CSV log (记录到 CSV…): a header of lines starting with '#', the columns, one row a poll.
constexpr const char* kCsvTitle = "VX36-M 实时记录";
constexpr const char* kCsvStarted = "开始时间";
constexpr const char* kCsvPort = "串口";
constexpr const char* kCsvDevice = "设备";
constexpr const char* kCsvBaud = "波特率";
constexpr const char* kCsvStation = "站号";
constexpr const char* kCsvInterval = "采样间隔";
constexpr const char* kCsvIntervalMs = "%1 毫秒";
constexpr const char* kCsvModuleAddress = "模块站地址";
constexpr const char* kCsvModuleBaudCode = "模块波特率代码";
constexpr const char* kCsvSensorTypes = "传感器";
constexpr const char* kCsvOffsets = "偏移";
constexpr const char* kCsvSettingsNotRead = "模块设置";
constexpr const char* kCsvTime = "时间";
constexpr const char* kCsvStatus = "状态";

}  // namespace vx::text::monitor
