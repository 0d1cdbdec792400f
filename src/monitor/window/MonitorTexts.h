/*
 * Holds each string the monitor window, its CSV log and its commissioning record show, each as a
 * Text marked for translation in the "monitor" context. QT_TRANSLATE_NOOP only flags the literal
 * for the translation tools and yields it unchanged; the code that shows a text gives it in the
 * session's language. Arrays are read by position: the report builder appends column lists in
 * their order and picks a result word by index, so order and count carry meaning. The few plain
 * const char* entries are not marked and stay the same in every language.
 */
#pragma once
// Every text the monitor window (实时监视) and its commissioning record show, in one place, written
// in Chinese and given in the session's language where used, as console/Texts.h explains.

#include "platform/UiText.h"

namespace vx::text::monitor {

// The translation context of this file's texts: every mark below names it.
inline constexpr char kContext[] = "monitor";
using Text = UiTextIn<kContext>;

// The translation tools read a mark's context as a literal straight from the source, so every mark
// spells out "monitor", and it must stay equal to kContext.
constexpr Text kTitle = QT_TRANSLATE_NOOP("monitor", "实时监视");
constexpr Text kProductName = QT_TRANSLATE_NOOP("monitor", "VX36-M 热电阻变送模块");

// Controls.
constexpr Text kInterval = QT_TRANSLATE_NOOP("monitor", "采样间隔:");
// Also the CSV header's interval value when the interval is 0, so the log and the control use the
// same words.
constexpr Text kAsFastAsPossible = QT_TRANSLATE_NOOP("monitor", "线路允许的最快速度");
constexpr Text kSeconds = QT_TRANSLATE_NOOP("monitor", " 秒");
constexpr Text kAnswerAllowance = QT_TRANSLATE_NOOP("monitor", "应答等待:");
constexpr Text kMilliseconds = QT_TRANSLATE_NOOP("monitor", " 毫秒");
constexpr Text kSpan = QT_TRANSLATE_NOOP("monitor", "时间范围:");
// Listed from the shortest span to the whole run; each entry is read by its position.
constexpr Text kSpans[] = {
    QT_TRANSLATE_NOOP("monitor", "最近 1 分钟"),
    QT_TRANSLATE_NOOP("monitor", "最近 10 分钟"),
    QT_TRANSLATE_NOOP("monitor", "最近 1 小时"),
    QT_TRANSLATE_NOOP("monitor", "全部"),
};
constexpr Text kValueAxis = QT_TRANSLATE_NOOP("monitor", "纵轴:");
constexpr Text kAutoScale = QT_TRANSLATE_NOOP("monitor", "自动");
constexpr Text kAxisFrom = QT_TRANSLATE_NOOP("monitor", "从");
constexpr Text kAxisTo = QT_TRANSLATE_NOOP("monitor", "到");
constexpr Text kPause = QT_TRANSLATE_NOOP("monitor", "暂停");
constexpr Text kResume = QT_TRANSLATE_NOOP("monitor", "继续");
constexpr Text kClear = QT_TRANSLATE_NOOP("monitor", "清除");
constexpr Text kLogCsv = QT_TRANSLATE_NOOP("monitor", "记录到 CSV…");
constexpr Text kStopLog = QT_TRANSLATE_NOOP("monitor", "停止记录");
constexpr Text kSavePicture = QT_TRANSLATE_NOOP("monitor", "保存图片…");
constexpr Text kSaveRecord = QT_TRANSLATE_NOOP("monitor", "保存调试记录…");

// The chart and the table.
constexpr Text kTimeAxis = QT_TRANSLATE_NOOP("monitor", "时间");
constexpr Text kTemperatureAxis = QT_TRANSLATE_NOOP("monitor", "温度 (℃)");
// Not marked: "CH" and a number read the same in every language, and the log and the report build
// the same label from "CH" and std::to_string.
constexpr const char* kChannel = "CH%1";
// Seven column titles, left to right.
constexpr Text kColumns[] = {QT_TRANSLATE_NOOP("monitor", "通道"), QT_TRANSLATE_NOOP("monitor", "当前 (℃)"), QT_TRANSLATE_NOOP("monitor", "最小"), QT_TRANSLATE_NOOP("monitor", "最大"), QT_TRANSLATE_NOOP("monitor", "平均"), QT_TRANSLATE_NOOP("monitor", "波动"), QT_TRANSLATE_NOOP("monitor", "状态")};
constexpr Text kFault = QT_TRANSLATE_NOOP("monitor", "断线");
// %1 is a count of open-sensor readings.
constexpr Text kFaultsSeen = QT_TRANSLATE_NOOP("monitor", "断线 %1 次");
constexpr Text kOk = QT_TRANSLATE_NOOP("monitor", "正常");
// The dash for a missing value, untranslated; the report also puts it in empty particulars, in
// means without readings and in step cells not yet checked.
constexpr const char* kNoReading = "—";

// The status line.
constexpr Text kStatus = QT_TRANSLATE_NOOP("monitor", "%1 (%2)  %3 bit/s  站号 %4  已采样 %5 次, 应答 %6 次  %7 次/秒");
constexpr Text kPaused = QT_TRANSLATE_NOOP("monitor", "已暂停");
constexpr Text kAllowanceInUse = QT_TRANSLATE_NOOP("monitor", "应答等待 %1 毫秒");
constexpr Text kLateAnswers = QT_TRANSLATE_NOOP("monitor", "迟到应答 %1 次 (未采用)");
constexpr Text kLogging = QT_TRANSLATE_NOOP("monitor", "正在记录: %1");
constexpr Text kTroubleNoPort = QT_TRANSLATE_NOOP("monitor", "主窗口没有打开串口: 打开串口后自动继续。");
// %1 is the number of unanswered polls in a row and %2 the reason; kTroubleNoAnswerPlain is the
// same message without the reason.
constexpr Text kTroubleNoAnswer = QT_TRANSLATE_NOOP("monitor", "模块连续 %1 次没有应答 (%2): 模块再应答时自动继续。");
constexpr Text kTroublePortLost = QT_TRANSLATE_NOOP("monitor", "串口已断开, 主窗口已关闭串口: 重新连接设备后在主窗口点击 打开, 监视自动继续。");

// Calibration (校准).
constexpr Text kCalibration = QT_TRANSLATE_NOOP("monitor", "校准");
constexpr Text kReference = QT_TRANSLATE_NOOP("monitor", "参考温度 (℃):");
constexpr Text kReadings = QT_TRANSLATE_NOOP("monitor", "取最近读数:");
constexpr Text kPropose = QT_TRANSLATE_NOOP("monitor", "计算建议");
constexpr Text kConfirm = QT_TRANSLATE_NOOP("monitor", "写入偏移");
constexpr Text kCancel = QT_TRANSLATE_NOOP("monitor", "取消");
constexpr Text kRefusedBusy = QT_TRANSLATE_NOOP("monitor", "上一步校准还没有完成。");
constexpr Text kRefusedChannel = QT_TRANSLATE_NOOP("monitor", "请选择通道。");
constexpr Text kRefusedReference = QT_TRANSLATE_NOOP("monitor", "参考温度 \"%1\" 不是有效的温度。");
// %1 is the channel, %2 the readings needed and %3 the readings present.
constexpr Text kRefusedReadings = QT_TRANSLATE_NOOP("monitor", "CH%1 的读数还不够 %2 个 (现有 %3 个), 请稍候。");
constexpr Text kRefusedOpen = QT_TRANSLATE_NOOP("monitor", "CH%1 最近 %2 个读数中有断线, 无法校准。");
constexpr Text kReadingOffset = QT_TRANSLATE_NOOP("monitor", "CH%1: 正在读取当前偏移值…");
// Eight placeholders: channel, reading count, mean, spread, reference, deviation, current offset
// and proposed offset; the line break splits it into two lines.
constexpr Text kProposal = QT_TRANSLATE_NOOP("monitor", "CH%1: 最近 %2 个读数平均 %3 ℃, 波动 %4 ℃; 参考 %5 ℃, 偏差 %6 ℃。\n当前偏移 %7, 建议偏移 %8。");
// %1 is the proposed offset and %2 the module's offset range.
constexpr Text kOutOfRange = QT_TRANSLATE_NOOP("monitor", "建议偏移 %1 超出模块的偏移范围 %2, 未写入。");
constexpr Text kWriting = QT_TRANSLATE_NOOP("monitor", "CH%1: 正在写入偏移 %2 并读回…");
constexpr Text kSettling = QT_TRANSLATE_NOOP("monitor", "CH%1: 偏移 %2 已写入并读回, 等待新读数 %3/%4…");
constexpr Text kVerified = QT_TRANSLATE_NOOP("monitor", "CH%1: 校准完成。新的平均 %2 ℃, 波动 %3 ℃, 与参考偏差 %4 ℃。");
constexpr Text kWrittenUnchecked = QT_TRANSLATE_NOOP("monitor", "CH%1: 偏移 %2 已写入, 未完成新读数检查。%3");
constexpr Text kFailed = QT_TRANSLATE_NOOP("monitor", "CH%1: 校准失败: %2");
constexpr Text kLogPrefix = QT_TRANSLATE_NOOP("monitor", "校准: ");

// Files.
constexpr Text kCsvFilter = QT_TRANSLATE_NOOP("monitor", "CSV 文件 (*.csv)");
// QFileDialog reads the pattern in parentheses, so a translation has to keep "(*.png)", and
// likewise "(*.csv)" and "(*.pdf)", as they are.
constexpr Text kPngFilter = QT_TRANSLATE_NOOP("monitor", "PNG 图片 (*.png)");
constexpr Text kPdfFilter = QT_TRANSLATE_NOOP("monitor", "PDF 文件 (*.pdf)");
constexpr Text kLogFileName = QT_TRANSLATE_NOOP("monitor", "VX36-M_实时记录_%1.csv");
constexpr Text kPictureFileName = QT_TRANSLATE_NOOP("monitor", "VX36-M_趋势_%1.png");
constexpr Text kRecordFileName = QT_TRANSLATE_NOOP("monitor", "VX36-M_调试记录_%1.pdf");
// %1 is the file and %2 the reason it could not be written.
constexpr Text kCannotWrite = QT_TRANSLATE_NOOP("monitor", "无法写入文件 %1: %2");
constexpr Text kRecordSaved = QT_TRANSLATE_NOOP("monitor", "调试记录已保存:\n%1\n%2");
constexpr Text kRecordReading = QT_TRANSLATE_NOOP("monitor", "正在读取模块, 请稍候…");
constexpr Text kRecordFailed = QT_TRANSLATE_NOOP("monitor", "读取模块失败, 调试记录未保存: %1");
constexpr Text kRecordBusy = QT_TRANSLATE_NOOP("monitor", "正在保存调试记录。");

// The commissioning record's page.
constexpr Text kRecordTitle = QT_TRANSLATE_NOOP("monitor", "调试记录");
constexpr Text kRecordDate = QT_TRANSLATE_NOOP("monitor", "日期时间");
constexpr Text kRecordPort = QT_TRANSLATE_NOOP("monitor", "串口");
constexpr Text kRecordDevice = QT_TRANSLATE_NOOP("monitor", "设备");
constexpr Text kRecordBaud = QT_TRANSLATE_NOOP("monitor", "波特率");
constexpr Text kRecordStation = QT_TRANSLATE_NOOP("monitor", "站号");
constexpr Text kRecordAddress = QT_TRANSLATE_NOOP("monitor", "模块站地址");
constexpr Text kRecordModuleBaudCode = QT_TRANSLATE_NOOP("monitor", "波特率代码");
constexpr Text kRecordModuleTemperature = QT_TRANSLATE_NOOP("monitor", "模块温度");
constexpr Text kRecordCalibration = QT_TRANSLATE_NOOP("monitor", "校准步骤");
constexpr Text kRecordNoCalibration = QT_TRANSLATE_NOOP("monitor", "本次调试没有校准。");
// The report indexes this array by a calibration step's result cast to int, so these five words
// must stay in the order of that value.
constexpr Text kRecordResults[] = {QT_TRANSLATE_NOOP("monitor", "待确认"), QT_TRANSLATE_NOOP("monitor", "超出范围, 未写入"), QT_TRANSLATE_NOOP("monitor", "已写入"), QT_TRANSLATE_NOOP("monitor", "已验证"), QT_TRANSLATE_NOOP("monitor", "失败")};
constexpr Text kRecordNotRead = QT_TRANSLATE_NOOP("monitor", "未读取");
constexpr Text kRecordOpen = QT_TRANSLATE_NOOP("monitor", "断线");
constexpr Text kRecordEngineer = QT_TRANSLATE_NOOP("monitor", "调试人员签字:");
constexpr Text kRecordCustomer = QT_TRANSLATE_NOOP("monitor", "客户签字:");
constexpr Text kRecordSignDate = QT_TRANSLATE_NOOP("monitor", "日期:");
// %1 is the page number and %2 the page count.
constexpr Text kRecordPage = QT_TRANSLATE_NOOP("monitor", "第 %1 页, 共 %2 页");

// The commissioning record's particulars: asked in a small form before it is saved, remembered
// for the next record, and among the page's facts.
constexpr Text kRecordFormNote = QT_TRANSLATE_NOOP("monitor", "以下内容写入调试记录, 并保留到下一份记录:");
// These four particulars also label the matching facts on the record's page.
constexpr Text kRecordTag = QT_TRANSLATE_NOOP("monitor", "位号/安装位置");
constexpr Text kRecordInstrument = QT_TRANSLATE_NOOP("monitor", "参考仪器");
constexpr Text kRecordCertificate = QT_TRANSLATE_NOOP("monitor", "参考仪器证书编号");
constexpr Text kRecordPerson = QT_TRANSLATE_NOOP("monitor", "调试人员");
constexpr Text kRecordSave = QT_TRANSLATE_NOOP("monitor", "保存…");

// The record's channel table: the module's settings, then what each channel read before the first
// calibration step and after the last (all of the session's readings when there was no step). A
// column title breaks only where it holds a line break; a cell never breaks.
constexpr Text kRecordChannelTable = QT_TRANSLATE_NOOP("monitor", "通道与读数");
// Spans three columns in the report, over the sensor and the two offsets; the channel column sits
// under an empty group of its own.
constexpr Text kRecordSettingsGroup = QT_TRANSLATE_NOOP("monitor", "模块设置");
constexpr Text kRecordBeforeGroup = QT_TRANSLATE_NOOP("monitor", "校准前");
constexpr Text kRecordAfterGroup = QT_TRANSLATE_NOOP("monitor", "校准后");
// Takes the place of the before group when the record has no readings after calibration, both over
// the table and in the span line.
constexpr Text kRecordAllGroup = QT_TRANSLATE_NOOP("monitor", "本次读数");
// Four columns: channel, sensor and the offsets before and after commissioning; in the CSV a
// title's line break becomes a space.
constexpr Text kRecordSettingColumns[] = {QT_TRANSLATE_NOOP("monitor", "通道"), QT_TRANSLATE_NOOP("monitor", "传感器"), QT_TRANSLATE_NOOP("monitor", "偏移\n调试前"), QT_TRANSLATE_NOOP("monitor", "偏移\n调试后")};
// Its count sets the width of each readings group, and the report appends these titles once per
// group.
constexpr Text kRecordStatColumns[] = {QT_TRANSLATE_NOOP("monitor", "读数"), QT_TRANSLATE_NOOP("monitor", "断线"), QT_TRANSLATE_NOOP("monitor", "平均\n(℃)"), QT_TRANSLATE_NOOP("monitor", "波动\n(℃)")};
// A span's line under the table: "校准前: 14:00:01 至 14:03:12 (3 分 11 秒), 采样 191 次".
constexpr Text kRecordSpan = QT_TRANSLATE_NOOP("monitor", "%1: %2 至 %3 (%4), 采样 %5 次");
// %1 is the group's name; used when the span has no polls.
constexpr Text kRecordSpanEmpty = QT_TRANSLATE_NOOP("monitor", "%1: 没有读数");
// Picked by length: under a minute seconds only, under an hour minutes and seconds, otherwise
// hours and minutes with the seconds dropped.
constexpr Text kSecondsSpan = QT_TRANSLATE_NOOP("monitor", "%1 秒");
constexpr Text kMinutesSpan = QT_TRANSLATE_NOOP("monitor", "%1 分 %2 秒");
constexpr Text kHoursSpan = QT_TRANSLATE_NOOP("monitor", "%1 小时 %2 分");
// The calibration steps' table.
constexpr Text kRecordStepColumns[] = {QT_TRANSLATE_NOOP("monitor", "时间"), QT_TRANSLATE_NOOP("monitor", "通道"), QT_TRANSLATE_NOOP("monitor", "参考\n(℃)"), QT_TRANSLATE_NOOP("monitor", "校准前\n平均"), QT_TRANSLATE_NOOP("monitor", "原偏移"),
                                              QT_TRANSLATE_NOOP("monitor", "新偏移"), QT_TRANSLATE_NOOP("monitor", "校准后\n平均"), QT_TRANSLATE_NOOP("monitor", "偏差"), QT_TRANSLATE_NOOP("monitor", "结果")};
// Untranslated, joins a step's result word (%1) and its note (%2); with no note the result word
// stands alone. The step table above ends with the result column, which the report marks as its
// text column.
constexpr const char* kRecordResultNote = "%1: %2";
// Takes precedence over any failure note for the step.
constexpr Text kOpenWhileChecking = QT_TRANSLATE_NOOP("monitor", "检查时出现断线");
// A fact of the record's page: its label and value.
constexpr Text kRecordFact = QT_TRANSLATE_NOOP("monitor", "%1：%2");
// The program that made the record, the CSV's last line.
constexpr Text kRecordMadeBy = QT_TRANSLATE_NOOP("monitor", "生成程序");

// Saving the monitor's files.
constexpr Text kOldFileKept = QT_TRANSLATE_NOOP("monitor", "原有文件保持不变。");
// %1 is the file, %2 the reason and %3 the number of rows written before the log stopped.
constexpr Text kLogStopped = QT_TRANSLATE_NOOP("monitor", "记录已停止: 无法写入 %1: %2。已写入的 %3 行已保存。");
constexpr Text kTroubleNoAnswerPlain = QT_TRANSLATE_NOOP("monitor", "模块连续 %1 次没有应答: 模块再应答时自动继续。");
// The saved trend picture's title: port, station and the time it shows.
constexpr Text kPictureTitle = QT_TRANSLATE_NOOP("monitor", "%1 (%2)  %3 bit/s  站号 %4    %5 至 %6");

// The CSV log (记录到 CSV…): a header of lines starting with '#', the columns, one row a poll.
constexpr Text kCsvTitle = QT_TRANSLATE_NOOP("monitor", "VX36-M 实时记录");
// The header keys below go into "# key,value" lines without quoting, so a key should not contain a
// comma.
constexpr Text kCsvStarted = QT_TRANSLATE_NOOP("monitor", "开始时间");
constexpr Text kCsvPort = QT_TRANSLATE_NOOP("monitor", "串口");
constexpr Text kCsvDevice = QT_TRANSLATE_NOOP("monitor", "设备");
constexpr Text kCsvBaud = QT_TRANSLATE_NOOP("monitor", "波特率");
constexpr Text kCsvStation = QT_TRANSLATE_NOOP("monitor", "站号");
constexpr Text kCsvInterval = QT_TRANSLATE_NOOP("monitor", "采样间隔");
// %1 is the interval in milliseconds.
constexpr Text kCsvIntervalMs = QT_TRANSLATE_NOOP("monitor", "%1 毫秒");
constexpr Text kCsvModuleAddress = QT_TRANSLATE_NOOP("monitor", "模块站地址");
constexpr Text kCsvModuleBaudCode = QT_TRANSLATE_NOOP("monitor", "模块波特率代码");
constexpr Text kCsvSensorTypes = QT_TRANSLATE_NOOP("monitor", "传感器");
constexpr Text kCsvOffsets = QT_TRANSLATE_NOOP("monitor", "偏移");
// Key of the single line written instead of address, baud code, sensors and offsets when the
// settings were not read; its value is kRecordNotRead.
constexpr Text kCsvSettingsNotRead = QT_TRANSLATE_NOOP("monitor", "模块设置");
// The time column comes first and the status column last, around the channel columns.
constexpr Text kCsvTime = QT_TRANSLATE_NOOP("monitor", "时间");
constexpr Text kCsvStatus = QT_TRANSLATE_NOOP("monitor", "状态");

}  // namespace vx::text::monitor
