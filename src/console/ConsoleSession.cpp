/*
 * Carries out the console window's actions without its widgets, reading and setting the controls
 * only through ConsoleControls and reporting through OnLog and OnChanged. The constructor builds
 * the shared line and the engine on it, then routes the engine's log, control updates and port
 * loss, and the line's module picture, into the session's handlers. The port object is used by one
 * owner at a time: an open port, a search (cAutoComm on the engine's port object and Timer1) or a
 * fast scan (ModuleScan). refusedWhileSearching keeps the port buttons and operations out while
 * either search runs. Boxes the user typed into are tracked in m_typed, so values reported from
 * the module do not overwrite them.
 */
#include "console/ConsoleSession.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "console/Encoders.h"
#include "console/LogText.h"
#include "console/ReadOperations.h"
#include "console/RegisterMap.h"
#include "console/ReplyDecision.h"
#include "console/Texts.h"
#include "console/WindowFailureText.h"
#include "console/WriteOperations.h"
#include "core/ConsoleChoice.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "port/Global.h"
#include "port/OpenFailure.h"
#include "port/PortInfo.h"

namespace vx {

namespace {

// The prefix of every port name in the lists and in the log; PortNumberOf strips it to find the
// number.
constexpr const char* kPortPrefix = "COM";

// "COM3" → 3, "9600" → 9600: the whole text a number, else 0.
int NumberOf(const std::string& text)
{
    // from_chars takes no leading spaces or '+'; empty text, trailing characters and an int
    // overflow all give 0.
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end ? value : 0;
}

// "COM12" gives 12; a name without the prefix, such as "ttyUSB0", is tried as "" and gives 0.
int PortNumberOf(const std::string& entry)
{
    // compare clamps its count to the entry's length, so a name shorter than the prefix compares
    // unequal rather than failing.
    const std::string prefix = kPortPrefix;
    return NumberOf(entry.compare(0, prefix.size(), prefix) == 0 ? entry.substr(prefix.size()) : std::string());
}

std::string UserName()
{
    // The environment variable may be unset; the literal "$USER" is then put into the permission
    // advice instead of a name.
    const char* user = std::getenv("USER");
    return user ? user : "$USER";
}

// ", " goes before every text but the first, so {"COM1", "COM3"} gives "COM1, COM3", and no texts
// give "".
std::string Join(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

// The fast scan's rates for the log, in the plan's order.
std::string RatesText(const std::vector<std::int32_t>& rates)
{
    std::vector<std::string> texts;
    for (const std::int32_t rate : rates)
        texts.push_back(std::to_string(rate));
    return Join(texts);
}

// "1.5": the seconds with one decimal, rounded as the window has always shown them: to the nearest
// of the binary value (150 ms is "0.1"), a value exactly halfway up (250 ms is "0.3").
std::string SecondsText(std::uint32_t ms)
{
    // Only these halfway values are rounded by hand: 1750 ms gives (1800)/1000 = 1 and 1800/100 %
    // 10 = 8, so "1.8".
    if (ms % 500 == 250)
        return std::to_string((ms + 50) / 1000) + "." + std::to_string((ms + 50) / 100 % 10);
    // Room for any uint32 in seconds with one decimal; on an error the log gets an empty time.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, ms / 1000.0, std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// What came at a rate that was no module, in the words of the search's log.
std::string SightingText(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Exception: {
        char code[16];
        // The Modbus exception code as two upper-case hex digits, so code 2 reads "02".
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(outcome.exception));
        return FormatText(text::kDetectException, {code});
    }
    case Outcome::Kind::BadCrc:
        return text::kDetectBadCrc;
    case Outcome::Kind::NoReply:
        return text::kDetectEchoOnly;
    default:
        return text::kDetectMisfit;
    }
}

// The control that shows a pictured setting, by the window's control names; per-channel settings
// append the channel number, so the offset of channel 2 is "just2".
std::string PictureControl(const ModulePicture::Value& value)
{
    switch (value.setting) {
    case ModulePicture::Setting::Address:
        return "fhGPRSaddr";
    case ModulePicture::Setting::ModuleBaudCode:
        return "bt";
    case ModulePicture::Setting::Offset:
        return "just" + std::to_string(value.channel);
    case ModulePicture::Setting::SensorType:
        return "Array_type_CH" + std::to_string(value.channel);
    }
    // Reached only for a setting outside the four cases; no control has the empty name, so
    // showFromModule then does nothing.
    return {};
}

// The register of the setting, used only to word the module's value in the log through
// RegisterValueText.
std::uint16_t PictureRegister(const ModulePicture::Value& value)
{
    switch (value.setting) {
    case ModulePicture::Setting::Address:
        return Reg::kStationAddress;
    case ModulePicture::Setting::ModuleBaudCode:
        return Reg::kModuleBaudCode;
    case ModulePicture::Setting::Offset:
        // Per-channel registers are counted from channel 1's register through ChannelRegister.
        return ChannelRegister(Reg::kOffset1, value.channel);
    case ModulePicture::Setting::SensorType:
        return ChannelRegister(Reg::kSensorType1, value.channel);
    }
    return 0;
}

// The setting's name for the log line that says a typed entry was kept.
std::string PictureLabel(const ModulePicture::Value& value)
{
    switch (value.setting) {
    case ModulePicture::Setting::Address:
        return text::kPictureAddress;
    case ModulePicture::Setting::ModuleBaudCode:
        return text::kPictureBaud;
    case ModulePicture::Setting::Offset:
        return FormatText(text::kPictureOffset, {std::to_string(value.channel)});
    case ModulePicture::Setting::SensorType:
        return FormatText(text::kPictureSensorType, {std::to_string(value.channel)});
    }
    return {};
}

// Whether what a box holds says the same as the module's value: "1.60" is the offset 16, as the
// window would send it.
bool SameAsModule(const ModulePicture::Value& value, const std::string& entered)
{
    // Only an offset or an address can be compared by text; a baud code or a sensor type gives no
    // encoding and so never counts as the same.
    std::optional<RegisterText> encoded;
    if (value.setting == ModulePicture::Setting::Offset)
        encoded = EncodeOffset(entered);
    else if (value.setting == ModulePicture::Setting::Address)
        encoded = EncodeAddress(entered);
    // A text that does not encode, such as an empty box or one out of range, is treated as
    // differing from the module.
    if (!encoded)
        return false;
    // The register's two bytes as hex text, high byte first, read back as one 16-bit number.
    const long raw = std::stol(encoded->high + encoded->low, nullptr, 16);
    // An offset is signed, so its register is read as two's complement before comparing; an
    // address compares as is.
    const int held = value.setting == ModulePicture::Setting::Offset ? SignedValue(static_cast<std::uint16_t>(raw))
                                                                      : static_cast<int>(raw);
    return held == value.value;
}

}  // namespace

// The detector is made first so searching() has an object to ask from the start; the line comes
// before the engine, which holds a reference to it.
ConsoleSession::ConsoleSession(ConsoleEnvironment env, ConsoleControls& controls)
    : m_env(std::move(env)), m_controls(controls)
{
    newDetector();
    m_line = std::make_unique<SharedLine>(m_env.comm, m_env.timers);
    m_engine = std::make_unique<WindowEngine>(*m_line, m_env.clock, m_env.timers, m_env.messages);
    // Each subscription lives in a member, so unload can cut the handlers off before the engine or
    // line is shut down.
    m_engineLogSubscription = m_engine->OnLog.subscribe([this](const std::string& entry) { AppendMonitor(entry); });
    m_engineControlsSubscription =
        m_engine->OnControls.subscribe([this](const ControlUpdates& updates) { apply(updates); });
    m_onLostSubscription = m_engine->oComm().OnLost.subscribe([this] { oComm_OnLost(); });
    m_pictureSubscription =
        m_line->picture().OnReported.subscribe([this](const ModulePicture::Report& report) { Picture_Reported(report); });
}

// Unloading is done once whether or not the window already called unload.
ConsoleSession::~ConsoleSession() { unload(); }

void ConsoleSession::load()
{
    // A simulated module is said in the log before anything else, with its port, station and rate.
    if (m_env.simulated) {
        AppendMonitor(FormatText(text::kSimulatedLog, {std::to_string(m_env.simulated->port),
                                                       std::to_string(m_env.simulated->station),
                                                       std::to_string(m_env.simulated->rate)}));
    }

    // Listing the ports also fills the port list, so the saved choice below is applied to fresh
    // entries.
    const int found = listPorts();
    if (found <= 0) {
        m_env.messages.show(std::string(text::kNoPortFound) + text::kCrLf + text::kNoPortFoundHelp, text::kWarningTitle,
                            MessageIcon::Information);
    } else {
        // The port is saved one-based with 0 for none (openPort writes index + 1), so a saved "3"
        // selects the third entry, index 2.
        const int saved = SavedListPosition(m_env.settings.read(m_env.appName, kConsoleConfigSection, kConsoleComPortKey, "0"), found);
        m_controls.setListIndex("ComboPort", saved - 1);  // 0 selects no entry
    }
    reportRefusedPorts();
    // The rate is saved as the zero-based index itself, so its bound passed here is the last
    // index, not the count.
    const int rates = static_cast<int>(m_controls.list("Combt")->entries.size());
    const int savedRate =
        SavedListPosition(m_env.settings.read(m_env.appName, kConsoleConfigSection, kConsoleBaudrateKey, "0"), rates - 1);
    m_controls.setListIndex("Combt", savedRate);
}

void ConsoleSession::stopFastScan()
{
    // Subscriptions go first so that no PortFinished or Finished handler runs while the scan
    // object is being destroyed.
    m_fastScanSubscriptions.clear();
    m_fastScan.reset();
}

void ConsoleSession::unload()
{
    // The destructor calls unload as well; the flag keeps the close, release and shutdown from
    // running twice.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A fast scan under way closes the ports it holds.
    stopFastScan();
    // Closed after any fast scan has stopped, and before the detector is released.
    m_engine->oComm().CloseComm();
    releaseDetector();
    m_onLostSubscription.reset();
    m_pictureSubscription.reset();
    m_engineLogSubscription.reset();
    m_engineControlsSubscription.reset();
    // A reply may be settling or awaited: nobody takes it any more.
    m_engine->shutDown();
}

bool ConsoleSession::portOpen() const { return m_engine->oComm().PortOpen(); }

std::optional<OwnerPort> ConsoleSession::ownerPort() const
{
    // A search moves the port object from port to port, so no port is offered to a monitor while
    // it runs.
    if (!portOpen() || searching())
        return std::nullopt;
    const cComm::PortSettingsRecord& settings = m_engine->oComm().PortSettings();
    OwnerPort port;
    port.port = settings.PortNumber;
    // The port settings keep a baud code; the monitor is given the rate it stands for.
    port.baud = Global::CodeToBaud(settings.BaudCode);
    port.name = kPortPrefix + std::to_string(settings.PortNumber);
    if (m_env.ports)
        port.device = m_env.ports->device(settings.PortNumber);
    return port;
}

void ConsoleSession::showMessage(const std::string& text, const std::string& title, MessageIcon icon)
{
    m_env.messages.show(text, title, icon);
}

// ---- the port's life ---------------------------------------------------------------------------

int ConsoleSession::listPorts()
{
    // The port directory is read again first, so each listed number gets its current device name.
    if (m_env.ports)
        m_env.ports->refresh();
    std::vector<std::int32_t> ports;
    // The returned count bounds the loop below, so ports is read only at indices below it.
    const int found = m_engine->oComm().GetComPortList(ports);
    std::vector<PortEntry> entries;
    for (int i = 0; i < found; ++i) {
        PortEntry entry;
        entry.number = ports[static_cast<std::size_t>(i)];
        entry.name = kPortPrefix + std::to_string(entry.number);
        if (m_env.ports)
            entry.device = m_env.ports->device(entry.number);
        entries.push_back(std::move(entry));
    }
    // The controls keep the current choice when its name is still among the fresh entries.
    m_controls.showPorts(entries);
    return found;
}

void ConsoleSession::portListOpening()
{
    // While a port is open or a search runs the numbers are in use: the list stays as it is.
    if (portOpen() || searching() || fastScanning())
        return;
    listPorts();
}

std::string ConsoleSession::portLabel(int com) const
{
    // "COM3", or with its device through kPortWithDevice when the port directory names one.
    const std::string name = kPortPrefix + std::to_string(com);
    const std::string device = m_env.ports ? m_env.ports->device(com) : std::string();
    if (device.empty())
        return name;
    return FormatText(text::kPortWithDevice, {name, device});
}

void ConsoleSession::reportRefusedPorts()
{
    // Without a port directory there is nothing refused to report.
    if (!m_env.ports)
        return;
    // Ports the system lists that the user may not open, by the advice they get: the serial-device
    // group to join ("" for those that need a udev rule).
    std::map<std::string, std::vector<std::string>> withoutPermission;
    // The udev rule of the first refused port that has no group to join; one line for all such
    // ports quotes only this rule.
    std::string firstRule;
    for (const RefusedPort& entry : m_env.ports->refused()) {
        // Ports found by the system but absent from the settings are gathered by advice and said
        // together after the loop.
        if (!entry.inSettings) {
            const PermissionAdvice advice = AdviseOnPermission(entry.device, entry.group);
            if (advice.joinGroup.empty() && firstRule.empty())
                firstRule = advice.udevRule;
            withoutPermission[advice.joinGroup].push_back(FormatText(text::kPortWithDevice, {entry.key, entry.device}));
            continue;
        }
        // Preset so that a reason outside the switch's cases still words the entry as missing.
        const char* why = text::kRefusedMissing;
        std::string refusedWhy;
        switch (entry.why) {
        case RefusedPort::Why::NotAComNumber:
            why = text::kRefusedNotAComNumber;
            break;
        case RefusedPort::Why::Missing:
            why = text::kRefusedMissing;
            break;
        case RefusedPort::Why::NotATerminal:
            why = text::kRefusedNotATerminal;
            break;
        case RefusedPort::Why::NoPermission: {
            const PermissionAdvice advice = AdviseOnPermission(entry.device, entry.group);
            // A permission refusal names the group to join, or the udev rule when there is no
            // group; this text then replaces why.
            refusedWhy = advice.joinGroup.empty() ? FormatText(text::kRefusedNoPermissionUdev, {advice.udevRule})
                                                  : FormatText(text::kRefusedNoPermission, {advice.joinGroup});
            break;
        }
        case RefusedPort::Why::TooLong:
            why = text::kRefusedTooLong;
            break;
        }
        AppendMonitor(FormatText(text::kPortEntryRefused, {entry.key, entry.device, refusedWhy.empty() ? why : refusedWhy}));
    }
    // The map is ordered by group, so the udev line, keyed by the empty group, comes before the
    // group lines.
    for (const auto& [group, ports] : withoutPermission) {
        const std::string list = Join(ports);
        if (group.empty())
            AppendMonitor(FormatText(text::kPortsWithoutPermissionUdev, {list, firstRule, kUdevRulesFile}));
        else
            AppendMonitor(FormatText(text::kPortsWithoutPermission, {list, UserName(), group}));
    }
}

std::string ConsoleSession::openFailureReason(int result, int port, const std::string& rate) const
{
    // An unknown rate is refused before the library is asked, so the library's last result would
    // say nothing about it.
    if (result == cComm::kUnknownRate)
        return FormatText(text::kOpenUnknownRateReason, {rate});
    return libraryRefusal(m_engine->oComm().lastOpenResult(), port, rate);
}

std::string ConsoleSession::libraryRefusal(int libraryResult, int port, const std::string& rate) const
{
    const std::string label = portLabel(port);
    const std::string device = m_env.ports ? m_env.ports->device(port) : std::string();
    // The failure is classified from the library's code, the device and the port details, then
    // worded as the window words it.
    const OpenFailure failure = ClassifyOpenFailure(libraryResult, device, PortInfoOf(m_env.comm), port);
    return WindowOpenFailureText(failure, label, rate, UserName());
}

void ConsoleSession::openPort()
{
    // Returns having already told the user when a search or fast scan holds the ports.
    if (refusedWhileSearching())
        return;
    cComm& oComm = m_engine->oComm();
    // The port chosen, even when its device went away and the list no longer shows it.
    const std::string current = m_controls.list("ComboPort")->currentText();
    const std::string chosen = current.empty() ? m_controls.chosenPort() : current;
    // An adapter plugged in since the list was made is there now, and the choice stays on its port.
    if (!oComm.PortOpen())
        listPorts();
    const ListState portList = *m_controls.list("ComboPort");
    // Nothing chosen and nothing listed: there is no port to try, and the user is told how to find
    // one.
    if (chosen.empty() && portList.entries.empty()) {
        showMessage(std::string(text::kNoPortFound) + text::kCrLf + text::kNoPortFoundHelp, text::kWarningTitle);
        return;
    }
    // A chosen port that no longer opens has left the list; opening it once more says why.
    const bool listed = portList.index >= 0;
    // An unlisted choice is still tried, so that the failure message can say why it will not open.
    if (!listed && chosen.empty()) {
        showMessage(text::kChoosePort, text::kAppTitle);
        return;
    }
    const std::string portText = listed ? portList.currentText() : chosen;
    const int port = PortNumberOf(portText);
    const ListState rates = *m_controls.list("Combt");
    // A rate entry that is not wholly a number gives 0, which OpenComm may answer with
    // kUnknownRate.
    const int rate = NumberOf(rates.currentText());

    const int result = oComm.OpenComm(port, rate);
    // Raised before the choice is saved and the log is written, for a success and a failure alike.
    OnChanged.raise(result == cComm::kOpened ? SessionChange::PortOpened : SessionChange::PortOpenFailed);
    // The simulated module's port is no choice to keep: the next run may be on the real ports.
    if (listed && !m_env.simulated) {
        // Written whether the open succeeded or not: the port index plus one, and the rate index
        // as is.
        m_env.settings.write(m_env.appName, kConsoleConfigSection, kConsoleComPortKey, std::to_string(portList.index + 1));
        m_env.settings.write(m_env.appName, kConsoleConfigSection, kConsoleBaudrateKey, std::to_string(rates.index));
    }

    if (result == cComm::kOpened) {
        // The engine is told the port is open before the log names the port and rate.
        m_engine->portOpened();
        AppendMonitor(FormatText(text::kPortOpened, {portLabel(port), std::to_string(rate)}));
        return;
    }
    // An open that failed leaves the search available, and says why.
    showMessage(std::string(text::kOpenFailed) + text::kCrLf + openFailureReason(result, port, rates.currentText()),
                text::kAppTitle);
}

void ConsoleSession::oComm_OnLost()
{
    cComm& oComm = m_engine->oComm();
    // A search opens and closes ports step by step and ends its own step.
    if (searching() || !oComm.PortOpen())
        return;
    // Read before CloseComm so the hint names the port that was lost.
    const int port = oComm.PortSettings().PortNumber;
    AppendMonitor(text::kPortLost);
    AppendMonitor(FormatText(text::kPortLostHint, {portLabel(port)}));
    oComm.CloseComm();
    OnChanged.raise(SessionChange::PortClosed);
}

void ConsoleSession::closePort()
{
    if (refusedWhileSearching())
        return;
    m_engine->oComm().CloseComm();
    OnChanged.raise(SessionChange::PortClosed);
}

bool ConsoleSession::refusedWhileSearching()
{
    // The fast scan is checked first, so when both run the user gets the fast-scan message.
    if (fastScanning()) {
        showMessage(text::kFastScanRunning, text::kAppTitle);
        return true;
    }
    if (!searching())
        return false;
    showMessage(text::kSearchRunning, text::kAppTitle);
    return true;
}

// ---- the search for a module -------------------------------------------------------------------

void ConsoleSession::startSearch()
{
    // A search needs the port object, which the fast scan's ports could clash with; an open port
    // is not refused here.
    if (fastScanning()) {
        showMessage(text::kFastScanRunning, text::kAppTitle);
        return;
    }
    // The boxes are blanked with one space and the module baud list is set to its first entry, so
    // values from an earlier module are not taken for this one's.
    for (const char* name : {"CH1", "just1", "fhGPRSaddr"})
        m_controls.setBoxText(name, " ");
    m_controls.setListIndex("bt", 0);
    // The read of registers 0 to 4 at station 0: every module answers it, whatever its settings.
    const ByteFrame probe = ProbeRequest(kAnyStation);
    // An adapter plugged in since the list was made can be selected when the module is found on it.
    if (!portOpen())
        listPorts();
    // Raised before the detector starts, so the window can change its buttons before any step
    // event arrives.
    OnChanged.raise(SessionChange::SearchStarting);
    m_engine->setPendingCmd(kPendingDetect);
    // Each search gets a fresh detector; the one before is released together with its
    // subscriptions.
    newDetector();
    // InitComm comes before StartAutoDetect so the detector has the port object, Timer1 and the
    // probe before its first step.
    m_oAC->InitComm(m_engine->oComm(), m_engine->Timer1(), probe);
    m_oAC->StartAutoDetect();
}

void ConsoleSession::newDetector()
{
    // The previous detector is released before its replacement is created.
    releaseDetector();
    m_oAC = cAutoComm::create(m_env.pump);
    m_oACSubscriptions.push_back(m_oAC->StartDetect.subscribe(
        [this](std::int32_t port, std::int32_t rate) { oAC_StartDetect(port, rate); }));
    m_oACSubscriptions.push_back(m_oAC->EndDetect.subscribe(
        [this](std::int32_t port, std::int32_t rate, bool ok) { oAC_EndDetect(port, rate, ok); }));
    m_oACSubscriptions.push_back(
        m_oAC->RecvData.subscribe([this](ByteFrame& data, bool& isContinue) { oAC_RecvData(data, isContinue); }));
    m_oACSubscriptions.push_back(m_oAC->AllOK.subscribe([this] { oAC_AllOK(); }));
}

void ConsoleSession::releaseDetector()
{
    // Subscriptions are dropped before release, so the released detector can no longer call into
    // the session.
    m_oACSubscriptions.clear();
    if (m_oAC)
        m_oAC->release();
    m_oAC.reset();
}

void ConsoleSession::oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate)
{
    AppendMonitor(FormatText(text::kDetectStart, {std::to_string(CurCommPort), std::to_string(CurBaudrate)}));
}

void ConsoleSession::oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK)
{
    // A step with no answer is worded by whether RecvData rejected a burst during it (no valid
    // reply) or nothing came (timed out).
    const char* result = isOK ? text::kDetectAnswered : (m_detectRejected ? text::kDetectNoValidReply : text::kDetectTimedOut);
    // Reset at each step's end, so a rejection is counted only for the step it came in.
    m_detectRejected = false;
    AppendMonitor(FormatText(text::kDetectEnd, {std::to_string(CurCommPort), std::to_string(CurBaudrate), result}));
}

void ConsoleSession::oAC_RecvData(ByteFrame& outData, bool& isContinue)
{
    AppendMonitor(std::string(text::kDetectReceived) + text::kCrLf + "    " + m_oAC->GetHEXString(outData));
    // Stops the search by default; only a burst that was not a module's reply lets it go on.
    isContinue = false;
    if (!m_oAC->lastReplyFound()) {
        // Noise, a bad CRC, a refusal or the adapter's echo of the probe: no module answered at
        // this step, and the search goes on with the next rate.
        AppendMonitor(FormatText(text::kDetectNotAReply, {SightingText(m_oAC->lastReply())}));
        m_detectRejected = true;
        isContinue = true;
        return;
    }
    // The detector's current port and rate are the ones that answered the probe.
    selectFound(m_oAC->ComPort(), m_oAC->Baudrate());
}

void ConsoleSession::selectFound(int port, std::int32_t rate)
{
    // Each list is matched on its own; with no match that list keeps its current entry.
    const ListState ports = *m_controls.list("ComboPort");
    const std::string name = kPortPrefix + std::to_string(port);
    for (std::size_t i = 0; i < ports.entries.size(); ++i) {
        // Exact text match on the prefixed name, so port 1 does not match "COM12".
        if (ports.entries[i] == name) {
            m_controls.setListIndex("ComboPort", static_cast<int>(i));
            break;
        }
    }
    const ListState rates = *m_controls.list("Combt");
    for (std::size_t i = 0; i < rates.entries.size(); ++i) {
        // Compared by number, so an entry not wholly a number counts as 0 here.
        if (NumberOf(rates.entries[i]) == rate) {
            m_controls.setListIndex("Combt", static_cast<int>(i));
            break;
        }
    }
}

void ConsoleSession::oAC_AllOK()
{
    AppendMonitor(text::kDetectDone);
    // Released before SearchEnded, so searching() is already false when the window reacts.
    releaseDetector();
    OnChanged.raise(SessionChange::SearchEnded);
}

// ---- the fast scan (快速查找) -------------------------------------------------------------------

void ConsoleSession::startFastScan()
{
    // A running search or fast scan is refused first, with its message.
    if (refusedWhileSearching())
        return;
    // The scan opens every listed port itself, so the port object's port must be closed.
    if (portOpen()) {
        showMessage(text::kFastScanClosePort, text::kAppTitle);
        return;
    }
    // An adapter plugged in since the list was made is scanned too.
    listPorts();
    const ListState ports = *m_controls.list("ComboPort");
    if (ports.entries.empty()) {
        showMessage(std::string(text::kNoPortFound) + text::kCrLf + text::kNoPortFoundHelp, text::kWarningTitle);
        return;
    }
    ScanPlan plan;
    for (const std::string& name : ports.entries)
        plan.targets.push_back({&m_env.comm, PortNumberOf(name)});
    AppendMonitor(FormatText(text::kFastScanStart, {Join(ports.entries), RatesText(plan.rates)}));
    // The port object's poll goes on after its port was closed; it would read the scan's replies
    // when the scan opens the same number.
    Timer& poll = m_engine->timerPCComm();
    // The poll's state is saved so FastScan_Finished can restore it, whether it was running or
    // not.
    m_pollBeforeScan = poll.enabled();
    poll.setEnabled(false);
    OnChanged.raise(SessionChange::FastScanStarting);
    m_fastScanPortsDone = 0;
    m_fastScanModulesFound = 0;
    // The caption starts as 0 of N ports done and 0 modules.
    m_controls.setCaption("cmdFastScan", FormatText(text::kFastScanBusyCaption, {"0", std::to_string(plan.targets.size()), "0"}));
    // The subscriptions are made before start, so no PortFinished or Finished event is missed.
    m_fastScan = std::make_unique<ModuleScan>(plan, m_env.clock, m_env.timers);
    m_fastScanSubscriptions.push_back(
        m_fastScan->PortFinished.subscribe([this](const PortScanResult& result) { FastScan_PortFinished(result); }));
    m_fastScanSubscriptions.push_back(m_fastScan->Finished.subscribe([this] { FastScan_Finished(); }));
    m_fastScan->start();
}

void ConsoleSession::FastScan_PortFinished(const PortScanResult& result)
{
    logPortScanResult(result);
    // How far it has got, in the caption while it runs and in the log.
    ++m_fastScanPortsDone;
    m_fastScanModulesFound += result.modules.size();
    // With no scan object the count done stands in for the total, so the caption reads done of
    // done.
    const std::size_t ports = m_fastScan ? m_fastScan->plan().targets.size() : m_fastScanPortsDone;
    // One progress triple serves the caption and the log line, so both show the same numbers.
    const std::initializer_list<std::string> progress = {std::to_string(m_fastScanPortsDone), std::to_string(ports),
                                                         std::to_string(m_fastScanModulesFound)};
    m_controls.setCaption("cmdFastScan", FormatText(text::kFastScanBusyCaption, progress));
    AppendMonitor(FormatText(text::kFastScanProgress, progress));
}

void ConsoleSession::logPortScanResult(const PortScanResult& result)
{
    const bool network = IsNetworkKind(result.kind);
    switch (result.state) {
    case PortScanResult::State::Found:
        for (const FoundModule& m : result.modules) {
            // A module baud code without a known rate is shown as a "no entry" text with the raw
            // code.
            const std::optional<std::int32_t> moduleRate = RateOfModuleBaudCode(m.moduleBaudCode);
            const std::string temperature = m.moduleTemperature
                                                ? TenthsText(*m.moduleTemperature) + text::kValueUnitCelsius
                                                : std::string(text::kFastScanTemperatureFailed);
            AppendMonitor(FormatText(text::kFastScanFound,
                                     {std::to_string(m.port),
                                      network ? std::string(text::kFastScanGatewayRate) : std::to_string(m.rate),
                                      std::to_string(m.address),
                                      moduleRate ? std::to_string(*moduleRate)
                                                 : FormatText(text::kValueNoEntry, {std::to_string(m.moduleBaudCode)}),
                                      temperature}));
        }
        return;
    case PortScanResult::State::Silent: {
        bool garbled = false;
        for (const ProbeStep& step : result.sightings) {
            // Any bad CRC among the sightings adds the hint after the silent line, once per port.
            garbled = garbled || step.outcome.kind == Outcome::Kind::BadCrc;
            AppendMonitor(FormatText(text::kFastScanSeen,
                                     {std::to_string(result.port), std::to_string(step.rate), SightingText(step.outcome)}));
        }
        // A gateway is reported silent without the rates, which the module's line does not use.
        AppendMonitor(network ? FormatText(text::kFastScanGatewaySilent, {std::to_string(result.port)})
                              : FormatText(text::kFastScanSilent, {std::to_string(result.port), RatesText(result.ratesTried)}));
        if (garbled)
            AppendMonitor(text::kFastScanManyHint);
        return;
    }
    case PortScanResult::State::Unusable: {
        // The open is worded with the plan's first rate, or 0 if the scan object is gone.
        const std::string rate = std::to_string(m_fastScan ? m_fastScan->plan().rates.front() : 0);
        // A failed network connection gets its own text; any other refusal is worded as for
        // openPort.
        const std::string why = network && IsConnectionFailure(result.open.libraryResult)
                                    ? std::string(text::kFastScanNetworkFailed)
                                    : libraryRefusal(result.open.libraryResult, result.port, rate);
        AppendMonitor(FormatText(text::kFastScanUnusable, {std::to_string(result.port), why}));
        return;
    }
    case PortScanResult::State::Lost:
        AppendMonitor(FormatText(text::kFastScanLost, {std::to_string(result.port)}));
        return;
    default:
        return;
    }
}

void ConsoleSession::FastScan_Finished()
{
    // Copied before stopFastScan, which destroys the scan object they are read from.
    const std::vector<FoundModule> found = m_fastScan->modules();
    const std::uint32_t elapsed = m_fastScan->elapsedMs();
    stopFastScan();
    // The poll is restored to its state before the scan, not simply turned back on.
    m_engine->timerPCComm().setEnabled(m_pollBeforeScan);
    m_controls.setCaption("cmdFastScan", text::kFastScanCaption);
    if (found.empty()) {
        AppendMonitor(FormatText(text::kFastScanNone, {SecondsText(elapsed)}));
        return;
    }
    AppendMonitor(FormatText(text::kFastScanDone, {std::to_string(found.size()), SecondsText(elapsed)}));
    // A single module is already named in the done line; the numbered list is logged only for two
    // or more.
    if (found.size() > 1) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            const FoundModule& m = found[i];
            AppendMonitor(FormatText(text::kFastScanListEntry,
                                     {std::to_string(i + 1), std::to_string(m.port),
                                      IsNetworkKind(m.kind) ? std::string(text::kFastScanGatewayRate) : std::to_string(m.rate),
                                      std::to_string(m.address)}));
        }
    }
    // The first in the port list, as 自动查找 would have found it. Behind a gateway the rate is the
    // gateway's; the module's own is the one to choose.
    const FoundModule& first = found.front();
    // An unknown module baud code gives 0, which selects the first rate entry that is not wholly a
    // number, or leaves the rate list unchanged.
    const std::int32_t rate = IsNetworkKind(first.kind) ? RateOfModuleBaudCode(first.moduleBaudCode).value_or(0) : first.rate;
    selectFound(first.port, rate);
    // The rate said is whatever the rate list now shows, so an unmatched rate logs the entry left
    // unchanged.
    AppendMonitor(FormatText(text::kFastScanSelected, {std::to_string(first.port), m_controls.list("Combt")->currentText()}));
}

// ---- the operations ----------------------------------------------------------------------------

void ConsoleSession::runRead(const ReadOperation& op)
{
    if (refusedWhileSearching())
        return;
    // The engine sends the request and handles the reply cycle.
    m_engine->runRead(op);
}

void ConsoleSession::runWrite(const WriteOperation& op)
{
    if (refusedWhileSearching())
        return;
    // One value per source, in order; a name that is neither a box nor a list gives an empty
    // value.
    std::vector<ControlValue> sources;
    for (const std::string& source : op.sources) {
        ControlValue value;
        // A box is tried first, so a name that is both box and list gives the box's text and index
        // stays unset.
        if (const std::optional<std::string> box = m_controls.boxText(source)) {
            value.text = *box;
        } else if (const std::optional<ListState> list = m_controls.list(source)) {
            value.text = list->currentText();
            value.index = list->index;
        }
        sources.push_back(std::move(value));
    }
    // A rate the module's maker does not support is written only when the user says so: the
    // module may then answer only there. The frame is the same as for any other rate.
    if (op.sources.front() == "bt" && ModuleBaudNeedsConfirmation(sources.front().index) && portOpen()) {
        const int entry = sources.front().index;
        if (!m_env.messages.ask(UnsupportedModuleBaudQuestion(entry), text::kUnsupportedModuleBaudTitle,
                                MessageIcon::Warning)) {
            // A declined write sends nothing and logs the rate that was not written.
            AppendMonitor(FormatText(text::kUnsupportedModuleBaudCancelled,
                                     {std::to_string(kModuleBaudRates[static_cast<std::size_t>(entry)])}));
            return;
        }
    }
    m_engine->runWrite(op, sources);
}

void ConsoleSession::runReset(const ResetOperation& op)
{
    for (const std::string& target : op.targets) {
        // Reset fills the boxes for the user, for 设置所有 to send.
        markTyped(target);
        // The target is set as a box or as a list; a name that is neither is only marked as typed.
        if (m_controls.boxText(target))
            m_controls.setBoxText(target, op.text);
        else if (m_controls.list(target))
            m_controls.setListIndex(target, op.index);
    }
}

void ConsoleSession::apply(const ControlUpdates& updates)
{
    for (const ControlUpdate& update : updates) {
        // A value the program sets is no longer the user's, so a later module report may replace
        // it.
        m_typed.erase(update.control);
        if (update.kind == ControlUpdate::Kind::Text) {
            // Only an existing box or list is set; an update for an unknown name is dropped.
            if (m_controls.boxText(update.control))
                m_controls.setBoxText(update.control, update.text);
        } else if (m_controls.list(update.control)) {
            m_controls.setListIndex(update.control, update.index);
        }
    }
}

// ---- the boxes in step with the module ---------------------------------------------------------

void ConsoleSession::Picture_Reported(const ModulePicture::Report& report)
{
    for (const ModulePicture::Value& value : report.values) {
        // Values from the window's own read are already in their boxes and are never shown again.
        if (report.origin == ModulePicture::Origin::Window) {
            // The window's own read filled the box already; its own confirmed write came from it.
            if (report.written)
                m_typed.erase(PictureControl(value));
            continue;
        }
        showFromModule(value, report);
    }
}

void ConsoleSession::showFromModule(const ModulePicture::Value& value, const ModulePicture::Report& report)
{
    const std::string name = PictureControl(value);
    const std::optional<std::string> box = m_controls.boxText(name);
    // A box is preferred; the list is asked only when the name is no box.
    const std::optional<ListState> list = box ? std::nullopt : m_controls.list(name);
    if (!box && !list)
        return;
    if (list && (value.value < 0 || value.value >= static_cast<int>(list->entries.size())))
        return;  // a code the list has no entry for: the list stays as it is
    // An offset is shown in tenths, so a module value of 16 is shown through TenthsText; other
    // settings are shown as integers.
    const std::string moduleText = value.setting == ModulePicture::Setting::Offset
                                       ? TenthsText(value.value)
                                       : std::to_string(value.value);
    if (m_typed.count(name)) {
        // A box is compared by what its text would send; a list by its index against the code.
        const bool same = box ? SameAsModule(value, *box) : list->index == value.value;
        if (same) {
            m_typed.erase(name);
            return;
        }
        // The user's entry is kept; the log says once what the module holds instead.
        const std::string held = RegisterValueText(PictureRegister(value), static_cast<std::uint16_t>(value.value));
        // The same held value is logged once per control; a different one logs again.
        if (m_keptNoted[name] == held)
            return;
        m_keptNoted[name] = held;
        const std::string entered = box ? *box : list->currentText();
        AppendMonitor(FormatText(text::kPictureKept,
                                 {PictureLabel(value), held, text::kPictureOrigins[static_cast<int>(report.origin)],
                                  report.written ? text::kPictureWritten : text::kPictureRead, entered}));
        return;
    }
    // A box the module sets is no longer kept, so a later kept entry is logged afresh.
    m_keptNoted.erase(name);
    if (box)
        m_controls.setBoxText(name, moduleText);
    else
        m_controls.setListIndex(name, value.value);
}

}  // namespace vx
