#pragma once
// The console's main window: port controls, the module's registers, the traffic log, the search
// and the fast scan. It renders and wires: what happens behind its controls is its session's
// (ConsoleSession: the port's life, the search, the fast scan, the boxes in step with the module),
// and the request/reply cycle behind its buttons is the session's engine (WindowEngine).

#include <QWidget>
#include <memory>
#include <string>

#include "console/ConsoleEnvironment.h"
#include "console/ConsoleSession.h"
#include "console/window/FormBuilder.h"
#include "console/window/LogEnvironment.h"
#include "platform/Event.h"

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

// frmMain: the main window (VX36-M 热电阻变送模块 调试软件).
class frmMain : public QWidget, private ConsoleControls {
    Q_OBJECT
public:
    // Builds the window and loads it (ports listed, saved choices restored).
    explicit frmMain(ConsoleEnvironment env, QWidget* parent = nullptr);
    frmMain(ConsoleEnvironment env, LogEnvironment logEnv, QWidget* parent = nullptr);
    ~frmMain() override;

    // AppendMonitor: writes an entry to the log pane (txtMonitor), ended by CR LF.
    void AppendMonitor(const std::string& entry);
    // SetButtonState: the port list, 打开 and 关闭 enabled as the port is closed or open.
    void SetButtonState();

    ConsoleSession& session() { return *m_session; }
    // The request/reply cycle behind the buttons: PendingCmd, SendCommand, ParseReply, the port
    // object and Timer1 (which a search borrows).
    WindowEngine& engine() { return m_session->engine(); }
    // A search (自动查找) or a fast scan (快速查找) under way.
    bool searching() const { return m_session->searching(); }
    bool fastScanning() const { return m_session->fastScanning(); }
    // The log pane's whole text, lines moved out of the pane included.
    std::string monitorText() const;
    const TrafficLog& trafficLog() const { return *m_log; }
    // The line the port object owns, which a monitor window shares; it carries the picture of the
    // module that every part of the console reports what it learnt to.
    SharedLine& line() { return m_session->line(); }
    // Boxes and lists that hold what the user entered and has not yet set (or read) since.
    bool typedByUser(const std::string& control) const { return m_session->typedByUser(control); }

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

    // What the session reads and sets (ConsoleControls).
    std::optional<std::string> boxText(const std::string& name) const override;
    void setBoxText(const std::string& name, const std::string& text) override;
    std::optional<ListState> list(const std::string& name) const override;
    void setListIndex(const std::string& name, int index) override;
    void showPorts(const std::vector<PortEntry>& ports) override;
    std::string chosenPort() const override { return m_chosenPort.toStdString(); }
    void setCaption(const std::string& button, const std::string& caption) override;
    // The port buttons, 自动查找 and the focus, as the session's change leaves them.
    void sessionChanged(SessionChange change);

    void updatePortTip();
    // Command23_Click: CLR (empties the log pane).
    void Command23_Click();
    void cmdMonitor_Click();
    // bt_Guard: keeps the module-rate list (bt) off its 43000 entry.
    void bt_Guard();
    // Command1_Click: 自动查找 (the search for the port and rate a module answers at).
    void Command1_Click();
    void cmdFastScan_Click();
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

    // Declared before the monitor, which speaks on its line until it is gone.
    std::unique_ptr<ConsoleSession> m_session;
    std::unique_ptr<frmMonitor> m_monitor;
    // The port the user chose last: kept while its device is gone, chosen again when it is back.
    QString m_chosenPort;
    bool m_unloaded = false;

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

    Subscription m_sessionLogSubscription;
    Subscription m_sessionChangeSubscription;
};

}  // namespace vx
