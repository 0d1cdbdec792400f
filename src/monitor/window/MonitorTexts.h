#pragma once
// Every text the monitor window (实时监视) and its commissioning record show, in one place, written
// in Chinese and given in the session's language where used, as console/Texts.h explains.

#include "platform/UiText.h"

namespace vx::text::monitor {

// The translation context of this file's texts: every mark below names it.
inline constexpr char kContext[] = "monitor";
using Text = UiTextIn<kContext>;

constexpr Text kTitle = QT_TRANSLATE_NOOP("monitor", "实时监视");
constexpr Text kProductName = QT_TRANSLATE_NOOP("monitor", "VX36-M 热电阻变送模块");

// Controls.
constexpr Text kInterval = QT_TRANSLATE_NOOP("monitor", "采样间隔:");
constexpr Text kAsFastAsPossible = QT_TRANSLATE_NOOP("monitor", "线路允许的最快速度");
constexpr Text kSeconds = QT_TRANSLATE_NOOP("monitor", " 秒");
constexpr Text kAnswerAllowance = QT_TRANSLATE_NOOP("monitor", "应答等待:");
constexpr Text kMilliseconds = QT_TRANSLATE_NOOP("monitor", " 毫秒");
constexpr Text kSpan = QT_TRANSLATE_NOOP("monitor", "时间范围:");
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
constexpr Text kChannel = QT_TRANSLATE_NOOP("monitor", "CH%1");
constexpr Text kColumns[] = {
    QT_TRANSLATE_NOOP("monitor", "通道"),
    QT_TRANSLATE_NOOP("monitor", "当前 (℃)"),
    QT_TRANSLATE_NOOP("monitor", "最小"),
    QT_TRANSLATE_NOOP("monitor", "最大"),
    QT_TRANSLATE_NOOP("monitor", "平均"),
    QT_TRANSLATE_NOOP("monitor", "波动"),
    QT_TRANSLATE_NOOP("monitor", "状态"),
};
constexpr Text kFault = QT_TRANSLATE_NOOP("monitor", "错误");
constexpr Text kFaultsSeen = QT_TRANSLATE_NOOP("monitor", "断线 %1 次");
constexpr Text kOk = QT_TRANSLATE_NOOP("monitor", "正常");
constexpr Text kNoReading = QT_TRANSLATE_NOOP("monitor", "—");

// The status line.
constexpr Text kStatus = QT_TRANSLATE_NOOP("monitor", "%1 (%2)  %3 bit/s  站号 %4  已采样 %5 次, 应答 %6 次  %7 次/秒");
constexpr Text kPaused = QT_TRANSLATE_NOOP("monitor", "已暂停");
constexpr Text kAllowanceInUse = QT_TRANSLATE_NOOP("monitor", "应答等待 %1 毫秒");
constexpr Text kLateAnswers = QT_TRANSLATE_NOOP("monitor", "迟到应答 %1 次 (未采用)");
constexpr Text kLogging = QT_TRANSLATE_NOOP("monitor", "正在记录: %1");
constexpr Text kTroubleNoPort = QT_TRANSLATE_NOOP("monitor", "主窗口没有打开串口: 打开串口后自动继续。");
constexpr Text kTroubleNoAnswer = QT_TRANSLATE_NOOP("monitor", "模块连续 %1 次没有应答 (%2): 模块再应答时自动继续。");
constexpr Text kTroublePortLost = QT_TRANSLATE_NOOP("monitor", "串口已断开 (%1): 串口恢复后自动继续。");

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
constexpr Text kRefusedReadings = QT_TRANSLATE_NOOP("monitor", "CH%1 的读数还不够 %2 个 (现有 %3 个), 请稍候。");
constexpr Text kRefusedOpen = QT_TRANSLATE_NOOP("monitor", "CH%1 最近 %2 个读数中有断线 (错误), 无法校准。");
constexpr Text kReadingOffset = QT_TRANSLATE_NOOP("monitor", "CH%1: 正在读取当前偏移值…");
constexpr Text kProposal =
    QT_TRANSLATE_NOOP("monitor", "CH%1: 最近 %2 个读数平均 %3 ℃, 波动 %4 ℃; 参考 %5 ℃, 偏差 %6 ℃。\n当前偏移 %7, 建议偏移 %8。");
constexpr Text kOutOfRange = QT_TRANSLATE_NOOP("monitor", "建议偏移 %1 超出模块的偏移范围 %2, 未写入。");
constexpr Text kWriting = QT_TRANSLATE_NOOP("monitor", "CH%1: 正在写入偏移 %2 并读回…");
constexpr Text kSettling = QT_TRANSLATE_NOOP("monitor", "CH%1: 偏移 %2 已写入并读回, 等待新读数 %3/%4…");
constexpr Text kVerified = QT_TRANSLATE_NOOP("monitor", "CH%1: 校准完成。新的平均 %2 ℃, 波动 %3 ℃, 与参考偏差 %4 ℃。");
constexpr Text kWrittenUnchecked = QT_TRANSLATE_NOOP("monitor", "CH%1: 偏移 %2 已写入, 未完成新读数检查。%3");
constexpr Text kFailed = QT_TRANSLATE_NOOP("monitor", "CH%1: 校准失败: %2");
constexpr Text kLogPrefix = QT_TRANSLATE_NOOP("monitor", "校准: ");

// Files.
constexpr Text kCsvFilter = QT_TRANSLATE_NOOP("monitor", "CSV 文件 (*.csv)");
constexpr Text kPngFilter = QT_TRANSLATE_NOOP("monitor", "PNG 图片 (*.png)");
constexpr Text kPdfFilter = QT_TRANSLATE_NOOP("monitor", "PDF 文件 (*.pdf)");
constexpr Text kLogFileName = QT_TRANSLATE_NOOP("monitor", "VX36-M_实时记录_%1.csv");
constexpr Text kPictureFileName = QT_TRANSLATE_NOOP("monitor", "VX36-M_趋势_%1.png");
constexpr Text kRecordFileName = QT_TRANSLATE_NOOP("monitor", "VX36-M_调试记录_%1.pdf");
constexpr Text kCannotWrite = QT_TRANSLATE_NOOP("monitor", "无法写入文件 %1: %2");
constexpr Text kRecordSaved = QT_TRANSLATE_NOOP("monitor", "调试记录已保存:\n%1\n%2");
constexpr Text kRecordReading = QT_TRANSLATE_NOOP("monitor", "正在读取模块, 请稍候…");
constexpr Text kRecordFailed = QT_TRANSLATE_NOOP("monitor", "读取模块失败, 调试记录未保存: %1");
constexpr Text kRecordBusy = QT_TRANSLATE_NOOP("monitor", "正在保存调试记录。");

// The commissioning record's page.
constexpr Text kRecordTitle = QT_TRANSLATE_NOOP("monitor", "调试记录");
// Between a fact's name and its value ("串口：COM1").
constexpr Text kRecordFactSeparator = QT_TRANSLATE_NOOP("monitor", "：");
constexpr Text kRecordDate = QT_TRANSLATE_NOOP("monitor", "日期时间");
constexpr Text kRecordPort = QT_TRANSLATE_NOOP("monitor", "串口");
constexpr Text kRecordDevice = QT_TRANSLATE_NOOP("monitor", "设备");
constexpr Text kRecordBaud = QT_TRANSLATE_NOOP("monitor", "波特率");
constexpr Text kRecordStation = QT_TRANSLATE_NOOP("monitor", "站号");
constexpr Text kRecordAddress = QT_TRANSLATE_NOOP("monitor", "模块站地址");
constexpr Text kRecordBaudCode = QT_TRANSLATE_NOOP("monitor", "波特率代码");
constexpr Text kRecordModuleTemperature = QT_TRANSLATE_NOOP("monitor", "模块温度");
constexpr Text kRecordChannels = QT_TRANSLATE_NOOP("monitor", "通道 (最近 1 分钟)");
constexpr Text kRecordChannelColumns[] = {
    QT_TRANSLATE_NOOP("monitor", "通道"),
    QT_TRANSLATE_NOOP("monitor", "传感器"),
    QT_TRANSLATE_NOOP("monitor", "偏移 (调试前)"),
    QT_TRANSLATE_NOOP("monitor", "偏移 (调试后)"),
    QT_TRANSLATE_NOOP("monitor", "平均温度 (℃)"),
    QT_TRANSLATE_NOOP("monitor", "波动 (℃)"),
    QT_TRANSLATE_NOOP("monitor", "读数"),
};
constexpr Text kRecordCalibration = QT_TRANSLATE_NOOP("monitor", "校准步骤");
constexpr Text kRecordCalibrationColumns[] = {
    QT_TRANSLATE_NOOP("monitor", "时间"),
    QT_TRANSLATE_NOOP3("monitor", "通道", "a narrow column"),
    QT_TRANSLATE_NOOP("monitor", "参考 (℃)"),
    QT_TRANSLATE_NOOP("monitor", "校准前平均"),
    QT_TRANSLATE_NOOP("monitor", "偏移"),
    QT_TRANSLATE_NOOP("monitor", "校准后平均"),
    QT_TRANSLATE_NOOP("monitor", "偏差"),
    QT_TRANSLATE_NOOP("monitor", "结果"),
};
constexpr Text kRecordNoCalibration = QT_TRANSLATE_NOOP("monitor", "本次调试没有校准。");
constexpr Text kRecordResults[] = {
    QT_TRANSLATE_NOOP("monitor", "待确认"),
    QT_TRANSLATE_NOOP("monitor", "超出范围, 未写入"),
    QT_TRANSLATE_NOOP("monitor", "已写入"),
    QT_TRANSLATE_NOOP("monitor", "已验证"),
    QT_TRANSLATE_NOOP("monitor", "失败"),
};
constexpr Text kRecordNotRead = QT_TRANSLATE_NOOP("monitor", "未读取");
constexpr Text kRecordOpen = QT_TRANSLATE_NOOP("monitor", "断线");
constexpr Text kRecordEngineer = QT_TRANSLATE_NOOP("monitor", "调试人员签字:");
constexpr Text kRecordCustomer = QT_TRANSLATE_NOOP("monitor", "客户签字:");
constexpr Text kRecordSignDate = QT_TRANSLATE_NOOP("monitor", "日期:");
constexpr Text kRecordPage = QT_TRANSLATE_NOOP("monitor", "第 %1 页, 共 %2 页");

}  // namespace vx::text::monitor
