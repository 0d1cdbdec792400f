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
#include "detect/cAutoComm.h"
#include "platform/Event.h"
#include "port/cComm.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vx {

struct ReadOperation;
struct ResetOperation;
struct WriteOperation;
enum class Encoder;
class TrafficLog;
class FileChooser;
class WallClock;
class frmMonitor;

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Builds the window and loads it (ports listed, saved choices restored).
    explicit frmMain(ConsoleEnvironment env, QWidget* parent = nullptr);
    ~frmMain() override;

    // The request/reply cycle.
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
    Timer& Timer1() { return *m_Timer1; }
    Timer& timerPCComm() { return *m_timerPCComm; }
    std::string monitorText() const;

    // The line the port object and the monitor window share (one port, one owner: the port object).
    SharedLine& line() { return *m_line; }
    // The monitor window (实时监视), once opened.
    frmMonitor* monitorWindow() const { return m_monitor.get(); }
    // What the monitor window saves files and stamps times with; the desktop's own by default.
    void setMonitorServices(WallClock* wallClock, FileChooser* files);
    // The device a COM number stands for ("/dev/ttyUSB0"), for the monitor's records.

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
    void NewDetector();
    void ReleaseDetector();
    // True (after telling the user) when a search holds the port and the settle timer.
    bool RefusedWhileSearching();
    void RunRead(const ReadOperation& op);
    void RunWrite(const WriteOperation& op);
    void RunReset(const ResetOperation& op);
    std::string BadValueMessage(Encoder encoder, const std::string& source) const;

    void oComm_OnComm();
    void Timer1_Tick();
    void Apply(const ControlUpdates& updates);
    void ShowMessage(const std::string& text, const std::string& title,
                     MessageIcon icon = MessageIcon::Information);

    QComboBox* combo(const std::string& name) const;
    QLineEdit* textBox(const std::string& name) const;
    QPushButton* button(const std::string& name) const;

    ConsoleEnvironment m_env;
    FormBuilder m_form;
    std::unique_ptr<TrafficLog> m_log;

    // Declared before the port object, which holds the poll timer until it is gone.
    std::unique_ptr<Timer> m_Timer1;
    std::unique_ptr<Timer> m_timerPCComm;
    std::unique_ptr<SharedLine> m_line;
    std::unique_ptr<cComm> m_oComm;
    std::unique_ptr<WallClock> m_ownWallClock;
    std::unique_ptr<FileChooser> m_ownFiles;
    WallClock* m_wallClock = nullptr;
    FileChooser* m_files = nullptr;
    std::unique_ptr<frmMonitor> m_monitor;
    std::shared_ptr<cAutoComm> m_oAC;
    std::vector<Subscription> m_oACSubscriptions;

    int m_PendingCmd = 0;
    ByteFrame m_RxFrame;
    bool m_AllowMonitor = false;
    bool m_unloaded = false;
    // The burst of the search step under way was no answer to the probe.
    bool m_detectRejected = false;

    Subscription m_onCommSubscription;
    Subscription m_onLostSubscription;
    Subscription m_timer1Subscription;
};

}  // namespace vx
