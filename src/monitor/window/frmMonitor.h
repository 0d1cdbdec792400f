#pragma once
// The monitor window (实时监视): a live trend of the eight channels on the port the main window has
// open, a table of each channel's statistics over the visible time, the calibration assistant
// (校准), a CSV log of every poll and the commissioning record (调试记录). Resizable.
//
// Everything timed lives in the widget-free session, store and assistant (src/monitor); this
// window shows them and turns clicks into their calls.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/SharedLine.h"
#include "monitor/CalibrationAssistant.h"
#include "monitor/CalibrationSpans.h"
#include "monitor/MonitorSession.h"
#include "monitor/TimeText.h"
#include "monitor/TrendStore.h"
#include "monitor/window/ReportDocument.h"
#include "monitor/window/ReportForm.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/SaveError.h"
#include "platform/SettingsStore.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vx {

class ReplacingFile;
class TrendChart;

struct MonitorEnvironment {
    SharedLine& line;
    TickClock& clock;
    TimerFactory& timers;
    WallClock& wallClock;
    FileDialog& files;
    MessageBox& messages;
    OwnerPortQuery ownerPort;
    // The main window's log, for the calibration steps; may be empty.
    std::function<void(const std::string&)> log;
    std::string appTitle;
    // The main window's words for a failure of the core and for a failed save, so that both
    // windows say them alike; empty: the core's or the system's own words.
    FailureWording failureWords;
    std::function<std::string(const SaveError&)> saveErrorWords;
    // Where the record's particulars are remembered for the next record; none: not remembered.
    SettingsStore* settings = nullptr;
    std::string appName;
};

class frmMonitor : public QWidget {
    Q_OBJECT
public:
    // The time spans the trend shows: the last 1 min, 10 min, 1 h, or everything.
    static constexpr std::int64_t kSpansMs[] = {60 * 1000, 10 * 60 * 1000, 60 * 60 * 1000, -1};
    static constexpr int kRefreshMs = 250;

    explicit frmMonitor(MonitorEnvironment env, QWidget* parent = nullptr);
    ~frmMonitor() override;

    // The size it opens at, within the screen's available area.
    static constexpr int kPreferredWidth = 1100;
    static constexpr int kPreferredHeight = 760;

    // Starts (or starts again) polling the owner's port.
    void start();
    void stop();

    MonitorSession& session() { return *m_session; }
    CalibrationAssistant& assistant() { return *m_assistant; }
    const TrendStore& store() const { return m_store; }
    TrendChart& chart() { return *m_chart; }

    // What the buttons do.
    void setSpanIndex(int index);
    void setIntervalMs(int ms);  // 0: as fast as the line allows
    void setAnswerAllowanceMs(int ms);
    void togglePause();
    void clearTrend();
    void toggleCsvLog();
    void savePicture();
    // Asks the record's particulars (recordForm()); once they are given, the file, then reads the
    // module and writes the PDF and the CSV.
    void saveRecord();
    ReportForm* recordForm() const { return m_recordForm; }
    const CalibrationSpans& spans() const { return *m_spans; }
    void proposeCalibration();
    void confirmCalibration();
    void cancelCalibration();

    // Redraws the trend, the table and the status now (they are also redrawn every 250 ms when
    // something changed).
    void refresh();

    bool logging() const { return m_csvLog != nullptr; }
    bool recordPending() const { return m_recordPending; }
    QString statusText() const;
    QString troubleText() const;
    QString calibrationText() const;
    // The saved trend picture's title: port, rate, station and the time the trend shows.
    QString pictureTitle();
    // A cell of the channel table: row 0 to 7, column 0 to 6.
    QString cell(int row, int column) const;

    // Controls by object name, for tests.
    template <typename T>
    T* control(const char* name) const
    {
        return findChild<T*>(QString::fromLatin1(name));
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The path the user chose to save to; none when the dialog was cancelled.
    std::optional<QString> askSavePath(const QString& title, const QString& suggested, const QString& filter);
    void buildWindow();
    void reading(const Reading& reading);
    void missed(const MissedPoll& missed);
    void statusChanged();
    void calibrationChanged();
    void logLine(const QString& text);
    void writeLog(const std::string& row);
    void stopLog();
    void fitToScreen();
    // The words of what failed: the core's failure, a save that failed (and whether the old file
    // is kept), a calibration step's note.
    QString failureText(const Failure& failure) const;
    QString saveFailureText(const ReplacingFile& file, bool existed) const;
    QString stepNote(const CalibrationStep& step) const;
    RecordParticulars rememberedParticulars() const;
    void rememberParticulars(const RecordParticulars& particulars);
    void recordFormAccepted();
    void finishRecord(const QString& pdfPath, const ModuleSettings& after, std::optional<int> moduleTenths);
    // The trend as a picture, with a title line: port, station and the time it shows.
    QImage trendPicture();
    void showMessage(const QString& text, MessageIcon icon = MessageIcon::Information);
    std::int64_t fromMs();

    MonitorEnvironment m_env;
    TrendStore m_store;
    std::unique_ptr<MonitorSession> m_session;
    std::unique_ptr<CalibrationAssistant> m_assistant;
    std::unique_ptr<Timer> m_refreshTimer;
    std::vector<Subscription> m_subscriptions;
    bool m_dirty = false;
    int m_spanIndex = 0;
    std::int64_t m_wallAnchorMs = 0;
    std::deque<std::int64_t> m_recentPolls;  // session times of the last polls, for the rate
    std::unique_ptr<CalibrationSpans> m_spans;
    std::unique_ptr<ReplacingFile> m_csvLog;
    std::uint64_t m_logRows = 0;
    bool m_recordPending = false;
    QPointer<ReportForm> m_recordForm;
    RecordParticulars m_particulars;
    CalibrationAssistant::Phase m_loggedPhase = CalibrationAssistant::Phase::Idle;
    QString m_calibrationText;

    QBoxLayout* m_controls = nullptr;
    TrendChart* m_chart = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_trouble = nullptr;
    QCheckBox* m_fast = nullptr;
    QDoubleSpinBox* m_interval = nullptr;
    QSpinBox* m_allowance = nullptr;
    QComboBox* m_span = nullptr;
    QCheckBox* m_autoScale = nullptr;
    QDoubleSpinBox* m_axisLow = nullptr;
    QDoubleSpinBox* m_axisHigh = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_log = nullptr;
    QComboBox* m_calChannel = nullptr;
    QLineEdit* m_reference = nullptr;
    QSpinBox* m_readingCount = nullptr;
    QPushButton* m_propose = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_calLabel = nullptr;
};

}  // namespace vx
