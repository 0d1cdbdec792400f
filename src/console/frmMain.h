#pragma once
// The console's main window: port controls, the module's registers, the traffic log, the search
// and the fast scan. The request/reply cycle behind its buttons is its engine's (WindowEngine): the
// window gives it what the controls hold and applies what it decides.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "codec/FrameCodec.h"
#include "console/ConsoleEnvironment.h"
#include "console/Decoders.h"
#include "console/WindowEngine.h"
#include "console/FormBuilder.h"
#include "core/ModulePicture.h"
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
class TrafficLog;
class frmMonitor;

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Builds the window and loads it (ports listed, saved choices restored).
    explicit frmMain(ConsoleEnvironment env, QWidget* parent = nullptr);
    frmMain(ConsoleEnvironment env, LogEnvironment logEnv, QWidget* parent = nullptr);
    ~frmMain() override;

    // Writes an entry to the log pane, ended by CR LF.
    void AppendMonitor(const std::string& entry);
    void SetButtonState();

    // The request/reply cycle behind the buttons: PendingCmd, SendCommand, ParseReply, the port
    // object and Timer1 (which a search borrows).
    WindowEngine& engine() { return *m_engine; }
    // A search (自动查找) or a fast scan (快速查找) under way.
    bool searching() const { return m_oAC && m_oAC->running(); }
    bool fastScanning() const { return m_fastScan && m_fastScan->running(); }
    // The log pane's whole text, lines moved out of the pane included.
    std::string monitorText() const;
    const TrafficLog& trafficLog() const { return *m_log; }
    // The line the port object owns, which a monitor window shares; it carries the picture of the
    // module that every part of the console reports what it learnt to.
    SharedLine& line() { return *m_line; }
    // Boxes and lists that hold what the user entered and has not yet set (or read) since.
    bool typedByUser(const std::string& control) const { return m_typed.count(control) > 0; }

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
    int listPorts();
    void ComboPort_DropDown();
    void updatePortTip();
    // "COM3 (/dev/ttyUSB0)", or "COM3" when the number names no device of its own.
    QString portLabel(int com) const;
    std::string openFailureReason(int result, int port, const QString& rate) const;
    // Why the library would not open `port`, from its result.
    std::string libraryRefusal(int libraryResult, int port, const QString& rate) const;
    void reportRefusedPorts();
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
    void selectFound(int port, std::int32_t rate);
    void cmdFastScan_Click();
    void FastScan_PortFinished(const PortScanResult& result);
    void logPortScanResult(const PortScanResult& result);
    void FastScan_Finished();
    void newDetector();
    void releaseDetector();
    // True (after telling the user) when a search holds the port and the settle timer, or a fast
    // scan holds the ports.
    bool refusedWhileSearching();
    void runRead(const ReadOperation& op);
    void runWrite(const WriteOperation& op);
    void runReset(const ResetOperation& op);
    void apply(const ControlUpdates& updates);
    // What another part of the console learnt the module holds: shown in its box, unless the box
    // holds what the user typed and has not set, which is kept (and the log says so).
    void Picture_Reported(const ModulePicture::Report& report);
    void showFromModule(const ModulePicture::Value& value, const ModulePicture::Report& report);
    void markTyped(const std::string& control) { m_typed.insert(control); }
    void buildLogMenu();
    void setShowTime(bool show);
    void saveLog();
    LocalTime now();
    void showMessage(const std::string& text, const std::string& title,
                     MessageIcon icon = MessageIcon::Information);

    QComboBox* combo(const std::string& name) const;
    QLineEdit* textBox(const std::string& name) const;
    QPushButton* button(const std::string& name) const;

    ConsoleEnvironment m_env;
    LogEnvironment m_logEnv;
    FormBuilder m_form;
    std::unique_ptr<TrafficLog> m_log;

    // The port object owns the port; a monitor window speaks on it between the engine's requests.
    std::unique_ptr<SharedLine> m_line;
    std::unique_ptr<WindowEngine> m_engine;
    // The engine's port object, timers and settle timer, as the search and the fast scan borrow them.
    cComm* m_oComm = nullptr;
    Timer* m_Timer1 = nullptr;
    Timer* m_timerPCComm = nullptr;
    std::unique_ptr<frmMonitor> m_monitor;
    std::shared_ptr<cAutoComm> m_oAC;
    std::vector<Subscription> m_oACSubscriptions;
    std::unique_ptr<ModuleScan> m_fastScan;
    std::vector<Subscription> m_fastScanSubscriptions;
    // Whether the port object's poll ran before the fast scan stopped it.
    bool m_pollBeforeScan = false;
    std::size_t m_fastScanPortsDone = 0;
    std::size_t m_fastScanModulesFound = 0;
    // The port the user chose last: kept while its device is gone, chosen again when it is back.
    QString m_chosenPort;
    // Controls the user has typed into or chosen in since the program last set them.
    std::set<std::string> m_typed;
    // The module's value last said to differ from a kept user text, per control.
    std::map<std::string, std::string> m_keptNoted;

    bool m_unloaded = false;
    // The burst of the search step under way was no answer to the probe.
    bool m_detectRejected = false;

    std::unique_ptr<WallClock> m_ownWallClock;
    WallClock* m_wallClock = nullptr;
    std::unique_ptr<FileDialog> m_ownFileDialog;
    FileDialog* m_files = nullptr;
    // The log pane follows new entries unless the user has scrolled up to read older ones.
    bool m_logFollows = true;
    bool m_logAppending = false;
    QMenu* m_logMenu = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_showTimeAction = nullptr;

    Subscription m_onLostSubscription;
    Subscription m_pictureSubscription;
    Subscription m_engineLogSubscription;
    Subscription m_engineControlsSubscription;
};

}  // namespace vx
