#pragma once
// The main window without its widgets: what happens behind its port controls, its search, its fast
// scan and its boxes. Widget-free; runs on the Timer, TickClock, EventPump, PComm, MessageBox and
// SettingsStore seams of ConsoleEnvironment. The window (frmMain) renders and wires: it gives the
// session its controls through ConsoleControls and reacts to OnLog and OnChanged.
//
// - The port's life: the port list read afresh, the chosen port opened and closed, a port that
//   failed closed and said, why an open failed in the window's words, the [Ports] entries refused.
// - The search (自动查找): cAutoComm steps through the ports and rates with the probe, on the engine's
//   port object and settle timer (Timer1), which it borrows for the length of the search; the
//   session says every step and selects the port and rate that answered.
// - The fast scan (快速查找): every listed port at once (scan/ModuleScan), with the port object's poll
//   stopped while it runs; the session says each port's result and selects the first module found.
// - The boxes in step with the module: what another part of the console learnt the module holds
//   (core/ModulePicture.h) is shown in its box, unless the box holds what the user typed and has not
//   set, which is kept (and the log says once what the module holds instead).
// - The operations: a read, a write or a reset of the boxes, refused while a search or a fast scan
//   runs; the request/reply cycle itself is the engine's (WindowEngine).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "codec/FrameCodec.h"
#include "console/ConsoleEnvironment.h"
#include "console/Decoders.h"
#include "console/WindowEngine.h"
#include "core/ModulePicture.h"
#include "core/SharedLine.h"
#include "detect/cAutoComm.h"
#include "monitor/MonitorSession.h"
#include "platform/Event.h"
#include "port/cComm.h"
#include "scan/ModuleScan.h"

namespace vx {

struct ReadOperation;
struct ResetOperation;
struct WriteOperation;

// An entry of the port list: "COM3", and the device behind it when the port directory knows one.
struct PortEntry {
    int number = 0;
    std::string name;
    std::optional<std::string> device;
};

// A list's entries and its current entry (-1: none).
struct ListState {
    std::vector<std::string> entries;
    int index = -1;

    std::string currentText() const
    {
        return index >= 0 && index < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(index)]
                                                                      : std::string();
    }
};

// The window's controls as the session reads and sets them, by the names of MainLayout.
class ConsoleControls {
public:
    virtual ~ConsoleControls() = default;
    // A text box's text; none when `name` is no text box.
    virtual std::optional<std::string> boxText(const std::string& name) const = 0;
    virtual void setBoxText(const std::string& name, const std::string& text) = 0;
    // A list's entries and current entry; none when `name` is no list.
    virtual std::optional<ListState> list(const std::string& name) const = 0;
    virtual void setListIndex(const std::string& name, int index) = 0;
    // Fills the port list (ComboPort) afresh, keeping the port chosen when it is still there.
    virtual void showPorts(const std::vector<PortEntry>& ports) = 0;
    // The port the user chose last ("COM3"), even while its device is gone and the list lacks it.
    virtual std::string chosenPort() const = 0;
    virtual void setCaption(const std::string& button, const std::string& caption) = 0;
};

// What the window shows besides the controls the session sets: its port buttons, 自动查找 and the
// focus.
enum class SessionChange {
    PortOpened,      // 打开 opened the port
    PortClosed,      // 关闭 closed it, or it failed and the session closed it
    PortOpenFailed,  // 打开 could not open it (the message said why)
    SearchStarting,  // a search is about to take the port object
    SearchEnded,
    FastScanStarting,
};

class ConsoleSession {
public:
    ConsoleSession(ConsoleEnvironment env, ConsoleControls& controls);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // Lists the ports and restores the saved choices (the window's Load).
    void load();
    // Stops a fast scan under way (it closes the ports it holds).
    void stopFastScan();
    // Closes the port, lets the search go and has the engine take no reply any more. A monitor
    // gives the line back before (the window's Unload).
    void unload();

    // 打开, 关闭, 自动查找, 快速查找.
    void openPort();
    void closePort();
    void startSearch();
    void startFastScan();
    // The user opens the port list: it is read afresh, unless the numbers are in use.
    void portListOpening();
    // A read, write or reset button.
    void runRead(const ReadOperation& op);
    void runWrite(const WriteOperation& op);
    void runReset(const ResetOperation& op);
    // True (after telling the user) when a search holds the port and the settle timer, or a fast
    // scan holds the ports.
    bool refusedWhileSearching();

    // The user typed into a box or chose in a list: theirs until it is set or read.
    void markTyped(const std::string& control) { m_typed.insert(control); }
    bool typedByUser(const std::string& control) const { return m_typed.count(control) > 0; }

    bool portOpen() const;
    // The open port as the monitor borrows it; none while closed or while a search borrows it.
    std::optional<OwnerPort> ownerPort() const;
    // A search (自动查找) or a fast scan (快速查找) under way.
    bool searching() const { return m_oAC && m_oAC->running(); }
    bool fastScanning() const { return m_fastScan && m_fastScan->running(); }

    WindowEngine& engine() { return *m_engine; }
    SharedLine& line() { return *m_line; }

    // An entry for the log pane (the pane ends it with CR LF): the session's and the engine's.
    Event<const std::string&> OnLog;
    Event<SessionChange> OnChanged;

private:
    // Lists the ports that open, read afresh (the window keeps the current choice when it is still
    // there); the number listed. Only while the port object's port is closed: listing opens and
    // closes every number.
    int listPorts();
    std::string portLabel(int com) const;
    std::string openFailureReason(int result, int port, const std::string& rate) const;
    // Why the library would not open `port`, from its result.
    std::string libraryRefusal(int libraryResult, int port, const std::string& rate) const;
    void reportRefusedPorts();
    void oComm_OnLost();

    void newDetector();
    void releaseDetector();
    // oAC_*: the handlers of the search's events (oAC, its cAutoComm).
    void oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
    void oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
    void oAC_RecvData(ByteFrame& outData, bool& isContinue);
    void oAC_AllOK();
    // Selects the port and the rate a search found, as 自动查找 does: each list by its entry's value.
    void selectFound(int port, std::int32_t rate);

    void FastScan_PortFinished(const PortScanResult& result);
    void logPortScanResult(const PortScanResult& result);
    void FastScan_Finished();

    void apply(const ControlUpdates& updates);
    // What another part of the console learnt the module holds: shown in its box, unless the box
    // holds what the user typed and has not set, which is kept (and the log says so).
    void Picture_Reported(const ModulePicture::Report& report);
    void showFromModule(const ModulePicture::Value& value, const ModulePicture::Report& report);

    void AppendMonitor(const std::string& entry) { OnLog.raise(entry); }
    void showMessage(const std::string& text, const std::string& title, MessageIcon icon = MessageIcon::Information);

    ConsoleEnvironment m_env;
    ConsoleControls& m_controls;

    // The port object owns the port; a monitor window speaks on it between the engine's requests.
    std::unique_ptr<SharedLine> m_line;
    std::unique_ptr<WindowEngine> m_engine;
    std::shared_ptr<cAutoComm> m_oAC;
    std::vector<Subscription> m_oACSubscriptions;
    std::unique_ptr<ModuleScan> m_fastScan;
    std::vector<Subscription> m_fastScanSubscriptions;
    // Whether the port object's poll ran before the fast scan stopped it.
    bool m_pollBeforeScan = false;
    std::size_t m_fastScanPortsDone = 0;
    std::size_t m_fastScanModulesFound = 0;
    // Controls the user has typed into or chosen in since the program last set them.
    std::set<std::string> m_typed;
    // The module's value last said to differ from a kept user text, per control.
    std::map<std::string, std::string> m_keptNoted;
    // The burst of the search step under way was no answer to the probe.
    bool m_detectRejected = false;
    bool m_unloaded = false;

    Subscription m_onLostSubscription;
    Subscription m_pictureSubscription;
    Subscription m_engineLogSubscription;
    Subscription m_engineControlsSubscription;
};

}  // namespace vx
