#pragma once
// The console's main window: port controls, the module's registers, the traffic log, and the
// request/reply cycle with the module.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "codec/FrameCodec.h"
#include "console/ConsoleEnvironment.h"
#include "console/Decoders.h"
#include "console/FormBuilder.h"
#include "core/SharedLine.h"
#include "console/LogEnvironment.h"
#include "detect/cAutoComm.h"
#include "platform/Event.h"
#include "port/cComm.h"
#include "scan/ModuleScan.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vx {

struct ReadOperation;
struct ResetOperation;
struct WriteOperation;
enum class Encoder;
class TrafficLog;
class frmMonitor;

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Builds the window and loads it (ports listed, saved choices restored).
    explicit frmMain(ConsoleEnvironment env, QWidget* parent = nullptr);
    frmMain(ConsoleEnvironment env, LogEnvironment logEnv, QWidget* parent = nullptr);
    ~frmMain() override;

    // The request/reply cycle. SendCommand writes a request and starts the wait for its answer;
    // ParseReply, on the settle timer's tick, says what came of it; the reply-wait timer says 无应答
    // when nothing came in time.
    void SendCommand(const std::string& hexTemplate);
    void AppendMonitor(const std::string& entry);
    void ParseReply();

    void SetButtonState();

    int PendingCmd() const { return m_PendingCmd; }
    // The pending code as an operation sets it before it sends (-1 hands replies to a search).
    void setPendingCmd(int code) { m_PendingCmd = code; }
    const ByteFrame& RxFrame() const { return m_RxFrame; }
    cComm& oComm() { return *m_oComm; }
    // The search engine of the current search (an idle one between searches; none after unload).
    cAutoComm* oAC() const { return m_oAC.get(); }
    bool Searching() const { return m_oAC && m_oAC->Running(); }
    // The fast scan (快速查找) under way, or none.
    ModuleScan* fastScan() const { return m_fastScan.get(); }
    bool FastScanning() const { return m_fastScan && m_fastScan->running(); }
    Timer& Timer1() { return *m_Timer1; }
    Timer& timerPCComm() { return *m_timerPCComm; }
    std::string monitorText() const;
    const TrafficLog& trafficLog() const { return *m_log; }
    // The log pane's context menu (复制, 全选, 清除, 显示时间, 保存日志…).
    QMenu* logMenu() const { return m_logMenu; }
    // The request last written, and how long it waits for its answer (0 when none waits).
    const ByteFrame& request() const { return m_request; }
    int replyWaitMs() const { return m_awaiting ? m_replyWaitMs : 0; }
    bool echoSeen() const { return m_echoSeen; }

    // The line the port object and the monitor window share (one port, one owner: the port object).
    SharedLine& line() { return *m_line; }
    // The monitor window (实时监视), once opened.
    frmMonitor* monitorWindow() const { return m_monitor.get(); }

    // Controls by name, for the shell and for tests.
    QWidget* control(const std::string& name) const { return m_form.widget(name); }
    template <typename T>
    T* controlAs(const std::string& name) const
    {
        return m_form.get<T>(name);
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Reads the ports again when the user opens the port list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Unload();
    void buildWindow();
    void connectOperations();

    // Lists the ports that open, read afresh, keeping the current choice when it is still there.
    // Only while the port object's port is closed: listing opens and closes every number.
    int ListPorts();
    void ComboPort_DropDown();
    void UpdatePortTip();
    // "COM3 (/dev/ttyUSB0)", or "COM3" when the number names no device of its own.
    QString PortLabel(int com) const;
    std::string OpenFailureReason(int result, int port, const QString& rate) const;
    // Why the library would not open `port`, from its result.
    std::string LibraryRefusal(int libraryResult, int port, const QString& rate) const;
    void ReportRefusedPorts();
    void oComm_OnLost();
    void cmdOpenPort_Click();
    void cmdClosePort_Click();
    void cmdMonitor_Click();
    void Command23_Click();
    void bt_Guard();
    void Command1_Click();
    void oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
    void oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
    void oAC_RecvData(ByteFrame& outData, bool& isContinue);
    void oAC_AllOK();
    // Selects the port and the rate a search found, as 自动查找 does: each list by its entry's value.
    void SelectFound(int port, std::int32_t rate);
    void cmdFastScan_Click();
    void FastScan_PortFinished(const PortScanResult& result);
    void FastScan_Finished();
    void NewDetector();
    void ReleaseDetector();
    // True (after telling the user) when a search holds the port and the settle timer, or a fast
    // scan holds the ports.
    bool RefusedWhileSearching();
    void RunRead(const ReadOperation& op);
    void RunWrite(const WriteOperation& op);
    void RunReset(const ResetOperation& op);
    std::string BadValueMessage(Encoder encoder, const std::string& source) const;

    void oComm_OnComm();
    void Timer1_Tick();
    void ReplyWait_Tick();
    void AwaitReply(const ByteFrame& request);
    void EndWait();
    void Apply(const ControlUpdates& updates);
    void buildLogMenu();
    void SetShowTime(bool show);
    void SaveLog();
    LocalTime Now();
    void ShowMessage(const std::string& text, const std::string& title,
                     MessageIcon icon = MessageIcon::Information);

    QComboBox* combo(const std::string& name) const;
    QLineEdit* textBox(const std::string& name) const;
    QPushButton* button(const std::string& name) const;

    ConsoleEnvironment m_env;
    LogEnvironment m_logEnv;
    FormBuilder m_form;
    std::unique_ptr<TrafficLog> m_log;

    // Declared before the port object, which holds the poll timer until it is gone.
    std::unique_ptr<Timer> m_Timer1;
    std::unique_ptr<Timer> m_timerPCComm;
    std::unique_ptr<SharedLine> m_line;
    // Runs from a request's write until its answer is due; its tick says 无应答 if none came.
    std::unique_ptr<Timer> m_replyWait;
    std::unique_ptr<cComm> m_oComm;
    std::unique_ptr<frmMonitor> m_monitor;
    std::shared_ptr<cAutoComm> m_oAC;
    std::vector<Subscription> m_oACSubscriptions;
    std::unique_ptr<ModuleScan> m_fastScan;
    std::vector<Subscription> m_fastScanSubscriptions;
    // Whether the port object's poll ran before the fast scan stopped it.
    bool m_pollBeforeScan = false;

    int m_PendingCmd = 0;
    ByteFrame m_RxFrame;
    bool m_AllowMonitor = false;
    bool m_unloaded = false;
    // The burst of the search step under way was no answer to the probe.
    bool m_detectRejected = false;

    ByteFrame m_request;       // the request last written
    bool m_awaiting = false;   // its outcome has not been logged yet
    bool m_waitOver = false;   // its wait ran out while a burst was still being received
    bool m_onlyEcho = false;   // all that came for it so far is the adapter's echo
    int m_replyWaitMs = 0;
    bool m_echoSeen = false;   // this opening's adapter echoes what it sends

    std::unique_ptr<WallClock> m_ownWallClock;
    WallClock* m_wallClock = nullptr;
    std::unique_ptr<FileDialog> m_ownFileDialog;
    FileDialog* m_files = nullptr;
    QMenu* m_logMenu = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_showTimeAction = nullptr;

    Subscription m_onCommSubscription;
    Subscription m_onLostSubscription;
    Subscription m_timer1Subscription;
    Subscription m_replyWaitSubscription;
};

}  // namespace vx
