/*
 * Builds the console's main window from a layout table and owns the objects behind it. A
 * SharedLine and a WindowEngine drive the port, and the port object and timers are borrowed from
 * the engine. The buttons are wired to the read, write and reset tables. Three exclusive
 * activities share the port: a normal open port, an auto-detect search (cAutoComm) and a fast scan
 * (ModuleScan). refusedWhileSearching keeps reads, writes, opening and the monitor out while a
 * search or scan runs. Module values reach the controls through apply and Picture_Reported, but
 * any control in m_typed keeps what the user entered. Every log line passes through AppendMonitor
 * into a TrafficLog that stays at the bottom unless the user scrolls up. The constructor runs
 * buildWindow before Load, and Unload runs only once.
 */
#include "console/frmMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringList>

#include "console/Encoders.h"
#include "console/LanguageMenu.h"
#include "console/MainLayout.h"
#include "console/ReplyDecision.h"
#include "core/ConsoleChoice.h"
#include "console/ReadOperations.h"
#include "console/RegisterMap.h"
#include "console/LogText.h"
#include "console/Texts.h"
#include "console/OutcomeWords.h"
#include "console/TrafficLog.h"
#include "console/WriteOperations.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "monitor/window/frmMonitor.h"
#include "platform/qt/QtFileDialog.h"
#include "platform/qtcore/QtWallClock.h"
#include "platform/qtcore/ReplacingFile.h"
#include "module/Values.h"
#include "port/Global.h"
#include "port/OpenFailure.h"
#include "port/PortInfo.h"

namespace vx {

namespace {
// The timestamp switch is kept in the settings under this section and key as "1" or "0".
constexpr const char* kLogSection = "Log";
constexpr const char* kTimestampsKey = "Timestamps";
// Every port entry is this prefix followed by the number. Numbers are read back by skipping the
// prefix's length, so "COM12" gives 12.
constexpr const char* kPortPrefix = "COM";
}  // namespace

// The default LogEnvironment has no clock, no file dialog and no cache directory. buildWindow then
// supplies its own clock and dialog and uses the system cache location.
frmMain::frmMain(ConsoleEnvironment env, QWidget* parent) : frmMain(std::move(env), LogEnvironment{}, parent) {}

// buildWindow must come first, because Load looks up controls by name in m_form and SetButtonState
// enables them.
frmMain::frmMain(ConsoleEnvironment env, LogEnvironment logEnv, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_logEnv(std::move(logEnv))
{
    buildWindow();
    Load();
}

// Unload returns at once once m_unloaded is set. A close event followed by destruction therefore
// tears things down only once.
frmMain::~frmMain() { Unload(); }

void frmMain::buildWindow()
{
    InitConsoleResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(m_env.simulated ? QString::fromUtf8(text::kSimulatedCaption).arg(QString::fromUtf8(text::kMainCaption))
                                   : QString::fromUtf8(text::kMainCaption));
    setWindowIcon(QIcon(QStringLiteral(":/vx36/vx36-console.png")));
    // A fixed single border: no maximize, no minimize, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(SongFont(MainLayout::kDefaultFontPt));
    setFixedSize(TwipsToPixels(MainLayout::kWidthTwips), TwipsToPixels(MainLayout::kHeightTwips));

    // Creates every control listed in MainLayout::Controls(). All the lookups by name below
    // (combo, textBox, button) depend on this step.
    m_form.build(this, MainLayout::Controls());

    auto* title = m_form.get<QWidget>("Label5");
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(MainLayout::kTitleColour));
    palette.setColor(QPalette::Window, QColor::fromRgb(MainLayout::kTitleBackground));
    title->setPalette(palette);
    title->setAutoFillBackground(true);

    // m_wallClock always points at a usable clock. It is either the injected one or one owned by
    // m_ownWallClock for the life of the window.
    m_wallClock = m_logEnv.wallClock;
    if (!m_wallClock) {
        m_ownWallClock = std::make_unique<QtWallClock>();
        m_wallClock = m_ownWallClock.get();
    }
    m_files = m_logEnv.files;
    if (!m_files) {
        auto dialog = std::make_unique<QtFileDialog>();
        dialog->setParent(this);
        m_files = dialog.get();
        m_ownFileDialog = std::move(dialog);
    }

    // The log is read-only, but its text can be selected and copied.
    auto* pane = m_form.get<QPlainTextEdit>("txtMonitor");
    pane->setReadOnly(true);
    // An empty cacheDirectory means Qt's writable cache location, which is where TrafficLog keeps
    // its history.
    const std::string cache = m_logEnv.cacheDirectory.empty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()
                                  : m_logEnv.cacheDirectory;
    m_log = std::make_unique<TrafficLog>(pane, cache);
    // The setting defaults to "1", and any value other than "0" shows timestamps.
    m_log->setShowTime(m_env.settings.read(m_env.appName, kLogSection, kTimestampsKey, "1") != "0");
    // The log begins with the layout's initial text for txtMonitor, stamped with the current time.
    for (const ControlSpec& row : MainLayout::Controls()) {
        if (row.name == "txtMonitor")
            m_log->start(row.text, now());
    }
    buildLogMenu();
    // The pane's range grows as its lines are laid out, which may be after the append: the view
    // keeps to the bottom then too, unless the user has scrolled up.
    QScrollBar* bar = pane->verticalScrollBar();
    // User scrolling decides whether the view follows: being at the maximum means follow.
    // AppendMonitor sets m_logAppending so that its own setValue does not change the mode.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_logAppending)
            m_logFollows = value >= bar->maximum();
    });
    // When lines are laid out late, the range grows after the append has finished. This re-pins
    // the view to the new maximum while it is following.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_logFollows && !m_logAppending)
            bar->setValue(maximum);
    });

    connectOperations();
}

void frmMain::connectOperations()
{
    connect(button("cmdOpenPort"), &QPushButton::clicked, this, [this] { cmdOpenPort_Click(); });
    connect(button("cmdClosePort"), &QPushButton::clicked, this, [this] { cmdClosePort_Click(); });
    connect(button("cmdMonitor"), &QPushButton::clicked, this, [this] { cmdMonitor_Click(); });
    connect(button("cmdFastScan"), &QPushButton::clicked, this, [this] { cmdFastScan_Click(); });
    connect(button("Command23"), &QPushButton::clicked, this, [this] { Command23_Click(); });
    connect(button("Command1"), &QPushButton::clicked, this, [this] { Command1_Click(); });
    // bt_Guard runs on every index change, including changes made by code, so the guarded entry
    // can never stay selected.
    connect(combo("bt"), qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { bt_Guard(); });
    // Only a real selection is remembered. The index -1 left when the chosen port has disappeared
    // keeps the old m_chosenPort, so listPorts can select it again.
    connect(combo("ComboPort"), qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            m_chosenPort = combo("ComboPort")->currentText();
        updatePortTip();
    });
    // The filter refreshes the port list just before the drop-down opens; see eventFilter.
    combo("ComboPort")->installEventFilter(this);
    // What the user enters is theirs until it is set or read: the module's values learnt elsewhere
    // do not overwrite it.
    std::vector<std::string> boxes = ChannelNames("just");
    boxes.push_back("fhGPRSaddr");
    for (const std::string& name : boxes)
        connect(textBox(name), &QLineEdit::textEdited, this, [this, name] { markTyped(name); });
    std::vector<std::string> lists = ChannelNames("Array_type_CH");
    lists.push_back("bt");
    for (const std::string& name : lists)
        connect(combo(name), qOverload<int>(&QComboBox::activated), this, [this, name] { markTyped(name); });
    for (const ReadOperation& op : ReadOperations())
        connect(button(op.button), &QPushButton::clicked, this, [this, &op] { runRead(op); });
    for (const WriteOperation& op : WriteOperations())
        connect(button(op.button), &QPushButton::clicked, this, [this, &op] { runWrite(op); });
    for (const ResetOperation& op : ResetOperations())
        connect(button(op.button), &QPushButton::clicked, this, [this, &op] { runReset(op); });
}

// ---- load and unload ---------------------------------------------------------------------------

void frmMain::Load()
{
    // The detector, line and engine are created in dependency order. The raw pointers to the port
    // object and timers point into the engine, which is why the engine must outlive every use of
    // them. Unload's order relies on this.
    newDetector();
    m_line = std::make_unique<SharedLine>(m_env.comm, m_env.timers);
    m_engine = std::make_unique<WindowEngine>(*m_line, m_env.clock, m_env.timers, m_env.messages);
    m_oComm = &m_engine->oComm();
    m_Timer1 = &m_engine->Timer1();
    m_timerPCComm = &m_engine->timerPCComm();
    // Engine log entries and control updates are sent straight to AppendMonitor and apply.
    m_engineLogSubscription = m_engine->OnLog.subscribe([this](const std::string& entry) { AppendMonitor(entry); });
    m_engineControlsSubscription =
        m_engine->OnControls.subscribe([this](const ControlUpdates& updates) { apply(updates); });
    m_onLostSubscription = m_oComm->OnLost.subscribe([this] { oComm_OnLost(); });
    m_pictureSubscription =
        m_line->picture().OnReported.subscribe([this](const ModulePicture::Report& report) { Picture_Reported(report); });
    SetButtonState();
    if (m_env.simulated) {
        AppendMonitor(QString::fromUtf8(text::kSimulatedLog)
                          .arg(m_env.simulated->port)
                          .arg(m_env.simulated->station)
                          .arg(m_env.simulated->rate)
                          .toStdString());
    }

    // When there are no ports, the user gets an information box instead of a selection.
    const int found = listPorts();
    if (found <= 0) {
        m_env.messages.show(std::string(text::kNoPortFound) + text::kCrLf + text::kNoPortFoundHelp, text::kWarningTitle,
                            MessageIcon::Information);
    } else {
        // Port positions are stored one-based: cmdOpenPort_Click writes currentIndex()+1. A stored
        // "3" therefore selects index 2, and "0" selects nothing.
        const int saved = SavedListPosition(m_env.settings.read(m_env.appName, kConsoleConfigSection, kConsoleComPortKey, "0"), found);
        combo("ComboPort")->setCurrentIndex(saved - 1);  // 0 selects no entry
    }
    reportRefusedPorts();
    QComboBox* rates = combo("Combt");
    // The rate position is stored zero-based, and its upper limit is count()-1.
    const int savedRate =
        SavedListPosition(m_env.settings.read(m_env.appName, kConsoleConfigSection, kConsoleBaudrateKey, "0"), rates->count() - 1);
    rates->setCurrentIndex(savedRate);
}

void frmMain::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A fast scan under way closes the ports it holds.
    m_fastScanSubscriptions.clear();
    m_fastScan.reset();
    // The monitor gives the line back before the port closes.
    m_monitor.reset();
    if (m_oComm)
        m_oComm->CloseComm();
    // The detector goes after the port is closed but before the other subscriptions, and its
    // subscriptions are cleared before it is released.
    releaseDetector();
    m_onLostSubscription.reset();
    m_pictureSubscription.reset();
    m_engineLogSubscription.reset();
    m_engineControlsSubscription.reset();
    // A reply may be settling or awaited: nobody takes it any more.
    if (m_engine)
        m_engine->shutDown();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}

// ---- port controls -----------------------------------------------------------------------------

void frmMain::SetButtonState()
{
    // The port list and the Open button are active only while the port is closed; Close is the
    // reverse.
    combo("ComboPort")->setEnabled(!m_oComm->PortOpen());
    button("cmdOpenPort")->setEnabled(!m_oComm->PortOpen());
    button("cmdClosePort")->setEnabled(m_oComm->PortOpen());
}

int frmMain::listPorts()
{
    // The provider is refreshed first so that newly plugged devices and their device paths appear
    // in the list.
    if (m_env.ports)
        m_env.ports->refresh();
    std::vector<std::int32_t> ports;
    const int found = m_oComm->GetComPortList(ports);
    QComboBox* portList = combo("ComboPort");
    // A chosen port whose device went away is chosen again when it is back.
    const QString current = portList->currentText().isEmpty() ? m_chosenPort : portList->currentText();
    {
        // The signal blocker stops clear and addItem from sending currentIndexChanged. Otherwise
        // the handler would overwrite m_chosenPort and update the tip for each item.
        const QSignalBlocker quiet(portList);
        portList->clear();
        for (int i = 0; i < found; ++i) {
            const int com = ports[static_cast<std::size_t>(i)];
            portList->addItem(QString::fromLatin1(kPortPrefix) + QString::number(com));
            if (m_env.ports)
                portList->setItemData(i, QString::fromStdString(m_env.ports->device(com)), Qt::ToolTipRole);
        }
        // findText returns -1 when the remembered port is absent. The list then has no selection
        // while m_chosenPort still names the port.
        portList->setCurrentIndex(current.isEmpty() ? -1 : portList->findText(current, Qt::MatchExactly));
    }
    // The tip is updated by hand because the index signals were blocked while the list was
    // rebuilt.
    updatePortTip();
    return found;
}

void frmMain::ComboPort_DropDown()
{
    // While a port is open or a search runs the numbers are in use: the list stays as it is.
    if (m_oComm->PortOpen() || searching() || fastScanning())
        return;
    listPorts();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // These are a left press, F4, Space and Alt+Up or Alt+Down. The base filter still runs, so the
    // popup opens, showing the list just refreshed.
    if (watched == combo("ComboPort") && combo("ComboPort")->isEnabled()) {
        bool opens = false;
        if (event->type() == QEvent::MouseButtonPress)
            opens = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                    ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && (key->modifiers() & Qt::AltModifier));
        }
        if (opens)
            ComboPort_DropDown();
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::updatePortTip()
{
    QComboBox* portList = combo("ComboPort");
    // With no selection there is no tip. Otherwise the tip is the selected entry's device path
    // stored in ToolTipRole.
    portList->setToolTip(portList->currentIndex() < 0 ? QString()
                                                      : portList->itemData(portList->currentIndex(), Qt::ToolTipRole).toString());
}

QString frmMain::portLabel(int com) const
{
    // With no known device the label is just "COM3". Otherwise kPortWithDevice adds the device
    // path.
    const QString name = QString::fromLatin1(kPortPrefix) + QString::number(com);
    const std::string device = m_env.ports ? m_env.ports->device(com) : std::string();
    if (device.empty())
        return name;
    return QString::fromUtf8(text::kPortWithDevice).arg(name, QString::fromStdString(device));
}

namespace {
// When USER is unset, the literal "$USER" appears in the advice text.
QString UserName() { return qEnvironmentVariable("USER", QStringLiteral("$USER")); }
}  // namespace

// Refused ports that are not in the settings are gathered by the group they should join and logged
// as one line per group. Ports that are in the settings are logged one by one with their reason.
void frmMain::reportRefusedPorts()
{
    if (!m_env.ports)
        return;
    // Ports the system lists that the user may not open, by the advice they get: the serial-device
    // group to join ("" for those that need a udev rule).
    std::map<std::string, QStringList> withoutPermission;
    std::string firstRule;
    for (const RefusedPort& entry : m_env.ports->refused()) {
        if (!entry.inSettings) {
            const PermissionAdvice advice = AdviseOnPermission(entry.device, entry.group);
            // Only the first udev rule found is shown, and the single udev summary line carries it
            // for all ports without a group.
            if (advice.joinGroup.empty() && firstRule.empty())
                firstRule = advice.udevRule;
            // The key "" collects the ports that need a udev rule. A std::map visits it before any
            // named group.
            withoutPermission[advice.joinGroup]
                << QString::fromUtf8(text::kPortWithDevice)
                       .arg(QString::fromStdString(entry.key), QString::fromStdString(entry.device));
            continue;
        }
        // kRefusedMissing is the default. A NoPermission entry puts its own formatted reason in
        // refusedWhy, which is used in place of why.
        const char* why = text::kRefusedMissing;
        QString refusedWhy;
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
            refusedWhy = advice.joinGroup.empty()
                             ? QString::fromUtf8(text::kRefusedNoPermissionUdev).arg(QString::fromStdString(advice.udevRule))
                             : QString::fromUtf8(text::kRefusedNoPermission).arg(QString::fromStdString(advice.joinGroup));
            break;
        }
        case RefusedPort::Why::TooLong:
            why = text::kRefusedTooLong;
            break;
        }
        AppendMonitor(QString::fromUtf8(text::kPortEntryRefused)
                          .arg(QString::fromStdString(entry.key), QString::fromStdString(entry.device),
                               refusedWhy.isEmpty() ? QString::fromUtf8(why) : refusedWhy)
                          .toStdString());
    }
    for (const auto& [group, ports] : withoutPermission) {
        const QString list = ports.join(QStringLiteral(", "));
        if (group.empty())
            AppendMonitor(QString::fromUtf8(text::kPortsWithoutPermissionUdev)
                              .arg(list, QString::fromStdString(firstRule), QString::fromUtf8(kUdevRulesFile))
                              .toStdString());
        else
            AppendMonitor(QString::fromUtf8(text::kPortsWithoutPermission)
                              .arg(list, UserName(), QString::fromStdString(group))
                              .toStdString());
    }
}

// Only kUnknownRate is answered from the window's result. Every other failure is described from
// the port object's last library result.
std::string frmMain::openFailureReason(int result, int port, const QString& rate) const
{
    if (result == cComm::kUnknownRate)
        return QString::fromUtf8(text::kOpenUnknownRateReason).arg(rate).toStdString();
    return libraryRefusal(m_oComm->lastOpenResult(), port, rate);
}

// This uses the same wording rules as WindowOpenFailureText, built with QString. The fast scan
// also uses it, passing the first planned rate.
std::string frmMain::libraryRefusal(int libraryResult, int port, const QString& rate) const
{
    const QString label = portLabel(port);
    const std::string device = m_env.ports ? m_env.ports->device(port) : std::string();
    const OpenFailure failure = ClassifyOpenFailure(libraryResult, device, PortInfoOf(m_env.comm), port);
    const auto said = [&label](const char* pattern) { return QString::fromUtf8(pattern).arg(label); };
    switch (failure.cause) {
    case OpenFailureCause::Missing:
        return said(text::kOpenMissingReason).toStdString();
    case OpenFailureCause::Busy:
        return said(text::kOpenBusyReason).toStdString();
    case OpenFailureCause::NoPermission: {
        // Joining the device's group only when it is a serial-device group; a udev rule otherwise.
        const PermissionAdvice advice = AdviseOnPermission(failure.device, failure.group);
        const QString rule = QString::fromStdString(advice.udevRule);
        const QString rules = QString::fromUtf8(kUdevRulesFile);
        if (!advice.joinGroup.empty())
            return QString::fromUtf8(text::kOpenNoPermissionGroupReason)
                .arg(label, UserName(), QString::fromStdString(advice.joinGroup))
                .toStdString();
        // With no group known, the udev text leaves out the group name.
        if (failure.group.empty())
            return QString::fromUtf8(text::kOpenNoPermissionReason).arg(label, rule, rules).toStdString();
        return QString::fromUtf8(text::kOpenNoPermissionUdevReason)
            .arg(label, QString::fromStdString(failure.group), rule, rules)
            .toStdString();
    }
    case OpenFailureCause::NotATerminal:
        return said(text::kOpenNotATerminalReason).toStdString();
    case OpenFailureCause::LineRefused:
        return QString::fromUtf8(text::kOpenRateRefusedReason).arg(label, rate).toStdString();
    case OpenFailureCause::BadAddress:
        return said(text::kOpenBadAddressReason).toStdString();
    case OpenFailureCause::HostNotFound:
        return said(text::kOpenHostNotFoundReason).toStdString();
    case OpenFailureCause::Refused:
        return said(text::kOpenConnectionRefusedReason).toStdString();
    case OpenFailureCause::TimedOut:
        return said(text::kOpenConnectTimedOutReason).toStdString();
    case OpenFailureCause::Lost:
        return said(text::kOpenLostReason).toStdString();
    // A detail-less Other falls through to the generic refusal, as None does.
    case OpenFailureCause::Other:
        if (!failure.detail.empty())
            return QString::fromUtf8(text::kOpenOtherReason).arg(label, QString::fromStdString(failure.detail)).toStdString();
        break;
    case OpenFailureCause::None:
        break;
    }
    return said(text::kOpenRefusedReason).toStdString();
}

void frmMain::cmdOpenPort_Click()
{
    if (refusedWhileSearching())
        return;
    QComboBox* portList = combo("ComboPort");
    // The port chosen, even when its device went away and the list no longer shows it.
    const QString chosen = portList->currentText().isEmpty() ? m_chosenPort : portList->currentText();
    // An adapter plugged in since the list was made is there now, and the choice stays on its port.
    if (!m_oComm->PortOpen())
        listPorts();
    // Nothing is remembered and nothing is listed, so the user is told there is no port.
    if (chosen.isEmpty() && portList->count() == 0) {
        showMessage(std::string(text::kNoPortFound) + text::kCrLf + text::kNoPortFoundHelp, text::kWarningTitle);
        return;
    }
    // A chosen port that no longer opens has left the list; opening it once more says why.
    const bool listed = portList->currentIndex() >= 0;
    if (!listed && chosen.isEmpty()) {
        showMessage(text::kChoosePort, text::kAppTitle);
        return;
    }
    const QString portText = listed ? portList->currentText() : chosen;
    // The number is the text after the prefix, so "COM12" gives "12" and then 12.
    const int port = portText.mid(static_cast<int>(std::char_traits<char>::length(kPortPrefix))).toInt();
    QComboBox* rates = combo("Combt");
    // A non-numeric rate text becomes 0 through QString::toInt.
    const int rate = rates->currentText().toInt();

    const int result = m_oComm->OpenComm(port, rate);
    // The next thing to do is a read; the focus goes there before 打开 disables itself, rather
    // than falling into CH1, whose blinking caret would keep the console awake.
    if (result == cComm::kOpened)
        button("Command12")->setFocus(Qt::OtherFocusReason);
    SetButtonState();
    // The simulated module's port is no choice to keep: the next run may be on the real ports.
    if (listed && !m_env.simulated) {
        m_env.settings.write(m_env.appName, kConsoleConfigSection, kConsoleComPortKey, std::to_string(portList->currentIndex() + 1));
        m_env.settings.write(m_env.appName, kConsoleConfigSection, kConsoleBaudrateKey, std::to_string(rates->currentIndex()));
    }

    if (result == cComm::kOpened) {
        // Search (Command1) stays disabled while a port is open, and is enabled again by close or
        // loss.
        m_engine->portOpened();
        AppendMonitor(QString::fromUtf8(text::kPortOpened).arg(portLabel(port)).arg(rate).toStdString());
        button("Command1")->setEnabled(false);
        return;
    }
    // An open that failed leaves the search available, and says why.
    showMessage(std::string(text::kOpenFailed) + text::kCrLf + openFailureReason(result, port, rates->currentText()),
                text::kAppTitle);
}

void frmMain::oComm_OnLost()
{
    // A search opens and closes ports step by step and ends its own step.
    if (searching() || !m_oComm->PortOpen())
        return;
    // The number is read before CloseComm so that the hint can still name the port.
    const int port = m_oComm->PortSettings().PortNumber;
    AppendMonitor(text::kPortLost);
    AppendMonitor(QString::fromUtf8(text::kPortLostHint).arg(portLabel(port)).toStdString());
    m_oComm->CloseComm();
    SetButtonState();
    button("Command1")->setEnabled(true);
    button("cmdOpenPort")->setFocus(Qt::OtherFocusReason);
}

void frmMain::cmdClosePort_Click()
{
    if (refusedWhileSearching())
        return;
    m_oComm->CloseComm();
    SetButtonState();
    button("Command1")->setEnabled(true);
    button("cmdOpenPort")->setFocus(Qt::OtherFocusReason);
}

// The log is cleared to a single blank.
void frmMain::Command23_Click() { m_log->setText(" "); }

void frmMain::cmdMonitor_Click()
{
    if (refusedWhileSearching())
        return;
    if (!m_oComm->PortOpen()) {
        showMessage(text::kOpenPortForMonitor, text::kAppTitle);
        return;
    }
    // The monitor is created on the first click and then reused. Later clicks only start it and
    // show it again.
    if (!m_monitor) {
        // The monitor polls the port this window has open, and nothing while a search borrows it.
        OwnerPortQuery ownerPort = [this]() -> std::optional<OwnerPort> {
            if (!m_oComm || !m_oComm->PortOpen() || searching())
                return std::nullopt;
            const cComm::PortSettingsRecord& settings = m_oComm->PortSettings();
            OwnerPort port;
            port.port = settings.PortNumber;
            port.baud = Global::CodeToBaud(settings.BaudCode);
            port.name = kPortPrefix + std::to_string(settings.PortNumber);
            if (m_env.ports)
                port.device = m_env.ports->device(settings.PortNumber);
            return port;
        };
        // With no parent it is a separate top-level window. m_monitor owns it, and Unload resets
        // it before closing the port.
        m_monitor = std::make_unique<frmMonitor>(
            MonitorEnvironment{*m_line, m_env.clock, m_env.timers, *m_wallClock, *m_files, m_env.messages,
                               std::move(ownerPort), [this](const std::string& entry) { AppendMonitor(entry); },
                               text::kAppTitle, FailureWords, SaveErrorWords, &m_env.settings, m_env.appName},
            nullptr);
    }
    m_monitor->start();
    m_monitor->show();
    m_monitor->raise();
    m_monitor->activateWindow();
}

void frmMain::bt_Guard()
{
    QComboBox* list = combo("bt");
    // Choosing the guarded baud entry switches straight to the replacement entry.
    if (list->currentIndex() == kModuleBaudGuardedEntry)
        list->setCurrentIndex(kModuleBaudGuardReplacement);
}

// ---- the search for a module -----------------------------------------------------------------

void frmMain::Command1_Click()
{
    // A search is refused during a fast scan. A second search cannot start, because the button
    // stays disabled until oAC_AllOK.
    if (fastScanning()) {
        showMessage(text::kFastScanRunning, text::kAppTitle);
        return;
    }
    // Results of a previous search are cleared to blanks before the new search.
    for (const char* name : {"CH1", "just1", "fhGPRSaddr"})
        textBox(name)->setText(QStringLiteral(" "));
    combo("bt")->setCurrentIndex(0);
    // The read of registers 0 to 4 at station 0: every module answers it, whatever its settings.
    const ByteFrame probe = ProbeRequest(kAnyStation);
    // An adapter plugged in since the list was made can be selected when the module is found on it.
    if (!m_oComm->PortOpen())
        listPorts();
    // After the search the next thing to do is to open the port it found.
    if (button("Command1")->hasFocus())
        button("cmdOpenPort")->setFocus(Qt::OtherFocusReason);
    button("Command1")->setEnabled(false);
    // Marks the engine's pending command as detection before the detector takes the port object.
    m_engine->setPendingCmd(kPendingDetect);
    // A fresh detector for each search drops the previous one's subscriptions and releases it.
    newDetector();
    // The detector works on the window's own port object and Timer1, sending the probe at each
    // port and rate.
    m_oAC->InitComm(*m_oComm, *m_Timer1, probe);
    m_oAC->StartAutoDetect();
}

void frmMain::newDetector()
{
    releaseDetector();
    m_oAC = cAutoComm::create(m_env.pump);
    // All four events are routed to the window's oAC_ handlers, and the subscriptions are kept so
    // releaseDetector can drop them.
    m_oACSubscriptions.push_back(m_oAC->StartDetect.subscribe(
        [this](std::int32_t port, std::int32_t rate) { oAC_StartDetect(port, rate); }));
    m_oACSubscriptions.push_back(m_oAC->EndDetect.subscribe(
        [this](std::int32_t port, std::int32_t rate, bool ok) { oAC_EndDetect(port, rate, ok); }));
    m_oACSubscriptions.push_back(
        m_oAC->RecvData.subscribe([this](ByteFrame& data, bool& isContinue) { oAC_RecvData(data, isContinue); }));
    m_oACSubscriptions.push_back(m_oAC->AllOK.subscribe([this] { oAC_AllOK(); }));
}

void frmMain::releaseDetector()
{
    // The subscriptions go first so that nothing from release reaches the window.
    m_oACSubscriptions.clear();
    if (m_oAC)
        m_oAC->release();
    m_oAC.reset();
}

void frmMain::oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate)
{
    AppendMonitor(QString::fromUtf8(text::kDetectStart).arg(CurCommPort).arg(CurBaudrate).toStdString());
}

void frmMain::oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK)
{
    // If RecvData rejected a reply during this step, "no valid reply" is shown instead of a
    // timeout. The flag is cleared for the next step.
    const char* result = isOK ? text::kDetectAnswered : (m_detectRejected ? text::kDetectNoValidReply : text::kDetectTimedOut);
    m_detectRejected = false;
    AppendMonitor(QString::fromUtf8(text::kDetectEnd)
                      .arg(CurCommPort)
                      .arg(CurBaudrate)
                      .arg(QString::fromUtf8(result))
                      .toStdString());
}

void frmMain::oAC_RecvData(ByteFrame& outData, bool& isContinue)
{
    AppendMonitor(std::string(text::kDetectReceived) + text::kCrLf + "    " + m_oAC->GetHEXString(outData));
    // False stops the search at this port and rate. It is set to true below only when the reply
    // was not a module's answer.
    isContinue = false;
    if (!m_oAC->lastReplyFound()) {
        // Noise, a bad CRC, a refusal or the adapter's echo of the probe: no module answered at
        // this step, and the search goes on with the next rate.
        const Outcome& reply = m_oAC->lastReply();
        QString why;
        if (reply.kind == Outcome::Kind::Exception)
            why = QString::fromUtf8(text::kDetectException)
                      .arg(QStringLiteral("%1").arg(reply.exception, 2, 16, QLatin1Char('0')).toUpper());
        else if (reply.kind == Outcome::Kind::BadCrc)
            why = QString::fromUtf8(text::kDetectBadCrc);
        else if (reply.kind == Outcome::Kind::NoReply)
            why = QString::fromUtf8(text::kDetectEchoOnly);
        else
            why = QString::fromUtf8(text::kDetectMisfit);
        AppendMonitor(QString::fromUtf8(text::kDetectNotAReply).arg(why).toStdString());
        m_detectRejected = true;
        // True asks the detector to go on to the next rate.
        isContinue = true;
        return;
    }
    selectFound(m_oAC->ComPort(), m_oAC->Baudrate());
}

void frmMain::selectFound(int port, std::int32_t rate)
{
    QComboBox* ports = combo("ComboPort");
    // An exact text match is used. A port missing from the list leaves the selection as it was,
    // and only the first rate entry whose number equals the rate is chosen. For example, port 4 at
    // 9600 selects "COM4" and the entry "9600".
    const int entry = ports->findText(QString::fromLatin1(kPortPrefix) + QString::number(port), Qt::MatchExactly);
    if (entry >= 0)
        ports->setCurrentIndex(entry);
    QComboBox* rates = combo("Combt");
    for (int i = 0; i < rates->count(); ++i) {
        if (rates->itemText(i).toInt() == rate) {
            rates->setCurrentIndex(i);
            break;
        }
    }
}

// The search is over: the detector is released and Search can be clicked again.
void frmMain::oAC_AllOK()
{
    AppendMonitor(text::kDetectDone);
    releaseDetector();
    button("Command1")->setEnabled(true);
}

bool frmMain::refusedWhileSearching()
{
    // The fast scan is checked first, so its message wins if both a scan and a search are running.
    if (fastScanning()) {
        showMessage(text::kFastScanRunning, text::kAppTitle);
        return true;
    }
    if (!searching())
        return false;
    showMessage(text::kSearchRunning, text::kAppTitle);
    return true;
}

// ---- the fast scan (快速查找) -------------------------------------------------------------------

namespace {

QString RatesText(const std::vector<std::int32_t>& rates)
{
    QStringList texts;
    for (const std::int32_t rate : rates)
        texts << QString::number(rate);
    // Joins the rates as "9600, 19200".
    return texts.join(QStringLiteral(", "));
}

// The value is given in seconds to one decimal, so 1500 ms becomes "1.5".
QString SecondsText(std::uint32_t ms) { return QString::number(ms / 1000.0, 'f', 1); }

// What came at a rate that was no module, in the words of the search's log.
QString SightingText(const Outcome& outcome)
{
    // This uses the same words as oAC_RecvData for a rejected reply.
    switch (outcome.kind) {
    case Outcome::Kind::Exception:
        return QString::fromUtf8(text::kDetectException)
            .arg(QStringLiteral("%1").arg(outcome.exception, 2, 16, QLatin1Char('0')).toUpper());
    case Outcome::Kind::BadCrc:
        return QString::fromUtf8(text::kDetectBadCrc);
    case Outcome::Kind::NoReply:
        return QString::fromUtf8(text::kDetectEchoOnly);
    default:
        return QString::fromUtf8(text::kDetectMisfit);
    }
}

}  // namespace

void frmMain::cmdFastScan_Click()
{
    if (refusedWhileSearching())
        return;
    // The scan opens every listed port itself, so the window's port must be closed.
    if (m_oComm->PortOpen()) {
        showMessage(text::kFastScanClosePort, text::kAppTitle);
        return;
    }
    // An adapter plugged in since the list was made is scanned too.
    listPorts();
    QComboBox* ports = combo("ComboPort");
    if (ports->count() == 0) {
        showMessage(std::string(text::kNoPortFound) + text::kCrLf + text::kNoPortFoundHelp, text::kWarningTitle);
        return;
    }
    // The rates are left as ScanPlan's defaults. The targets are every listed port, in list order,
    // using the window's port object.
    ScanPlan plan;
    QStringList names;
    for (int i = 0; i < ports->count(); ++i) {
        const int port = ports->itemText(i).mid(static_cast<int>(std::char_traits<char>::length(kPortPrefix))).toInt();
        plan.targets.push_back({&m_env.comm, port});
        names << ports->itemText(i);
    }
    AppendMonitor(QString::fromUtf8(text::kFastScanStart)
                      .arg(names.join(QStringLiteral(", ")), RatesText(plan.rates))
                      .toStdString());
    // The port object's poll goes on after its port was closed; it would read the scan's replies
    // when the scan opens the same number.
    m_pollBeforeScan = m_timerPCComm->enabled();
    // m_pollBeforeScan holds the timer's state so FastScan_Finished can restore it.
    m_timerPCComm->setEnabled(false);
    if (button("cmdFastScan")->hasFocus())
        button("cmdOpenPort")->setFocus(Qt::OtherFocusReason);
    m_fastScanPortsDone = 0;
    m_fastScanModulesFound = 0;
    // The caption's arguments are ports done, total ports and modules found, starting at 0, N and
    // 0.
    button("cmdFastScan")->setText(
        QString::fromUtf8(text::kFastScanBusyCaption).arg(0).arg(plan.targets.size()).arg(0));
    m_fastScan = std::make_unique<ModuleScan>(plan, m_env.clock, m_env.timers);
    m_fastScanSubscriptions.push_back(
        m_fastScan->PortFinished.subscribe([this](const PortScanResult& result) { FastScan_PortFinished(result); }));
    m_fastScanSubscriptions.push_back(m_fastScan->Finished.subscribe([this] { FastScan_Finished(); }));
    // It starts only after both subscriptions exist, so no early result is missed.
    m_fastScan->start();
}

void frmMain::FastScan_PortFinished(const PortScanResult& result)
{
    logPortScanResult(result);
    // How far it has got, in the caption while it runs and in the log.
    ++m_fastScanPortsDone;
    m_fastScanModulesFound += result.modules.size();
    // The total falls back to the done count when the scan object has already gone.
    const std::size_t ports = m_fastScan ? m_fastScan->plan().targets.size() : m_fastScanPortsDone;
    button("cmdFastScan")->setText(QString::fromUtf8(text::kFastScanBusyCaption)
                                       .arg(m_fastScanPortsDone)
                                       .arg(ports)
                                       .arg(m_fastScanModulesFound));
    AppendMonitor(QString::fromUtf8(text::kFastScanProgress)
                      .arg(m_fastScanPortsDone)
                      .arg(ports)
                      .arg(m_fastScanModulesFound)
                      .toStdString());
}

void frmMain::logPortScanResult(const PortScanResult& result)
{
    const bool network = IsNetworkKind(result.kind);
    switch (result.state) {
    case PortScanResult::State::Found:
        for (const FoundModule& m : result.modules) {
            // A baud code with no known rate is shown as kValueNoEntry with the raw code.
            const std::optional<std::int32_t> moduleRate = RateOfModuleBaudCode(m.moduleBaudCode);
            const QString temperature =
                m.moduleTemperature ? QString::fromStdString(TenthsText(*m.moduleTemperature)) + QString::fromUtf8(text::kValueUnitCelsius)
                                    : QString::fromUtf8(text::kFastScanTemperatureFailed);
            AppendMonitor(QString::fromUtf8(text::kFastScanFound)
                              .arg(QString::number(m.port),
                                   network ? QString::fromUtf8(text::kFastScanGatewayRate) : QString::number(m.rate),
                                   QString::number(m.address),
                                   moduleRate ? QString::number(*moduleRate) : QString::fromUtf8(text::kValueNoEntry).arg(m.moduleBaudCode),
                                   temperature)
                              .toStdString());
        }
        return;
    case PortScanResult::State::Silent: {
        // A bad CRC at any rate adds the extra hint after the silent line.
        bool garbled = false;
        for (const ProbeStep& step : result.sightings) {
            garbled = garbled || step.outcome.kind == Outcome::Kind::BadCrc;
            AppendMonitor(QString::fromUtf8(text::kFastScanSeen)
                              .arg(QString::number(result.port), QString::number(step.rate), SightingText(step.outcome))
                              .toStdString());
        }
        AppendMonitor(network ? QString::fromUtf8(text::kFastScanGatewaySilent).arg(result.port).toStdString()
                              : QString::fromUtf8(text::kFastScanSilent)
                                    .arg(QString::number(result.port), RatesText(result.ratesTried))
                                    .toStdString());
        if (garbled)
            AppendMonitor(text::kFastScanManyHint);
        return;
    }
    case PortScanResult::State::Unusable: {
        // The first planned rate is the one reported as tried, or 0 when the scan is gone.
        const QString rate = QString::number(m_fastScan ? m_fastScan->plan().rates.front() : 0);
        // A network connection failure gets one generic text. Any other failure is described as an
        // open failure would be.
        const std::string why = network && IsConnectionFailure(result.open.libraryResult)
                                    ? std::string(text::kFastScanNetworkFailed)
                                    : libraryRefusal(result.open.libraryResult, result.port, rate);
        AppendMonitor(QString::fromUtf8(text::kFastScanUnusable)
                          .arg(QString::number(result.port), QString::fromStdString(why))
                          .toStdString());
        return;
    }
    case PortScanResult::State::Lost:
        AppendMonitor(QString::fromUtf8(text::kFastScanLost).arg(result.port).toStdString());
        return;
    // Other states add nothing to the log.
    default:
        return;
    }
}

void frmMain::FastScan_Finished()
{
    // The results are copied out before reset destroys the scan. The subscriptions are cleared
    // first.
    const std::vector<FoundModule> found = m_fastScan->modules();
    const std::uint32_t elapsed = m_fastScan->elapsedMs();
    m_fastScanSubscriptions.clear();
    m_fastScan.reset();
    // Restores the poll to the state it had before the scan.
    m_timerPCComm->setEnabled(m_pollBeforeScan);
    button("cmdFastScan")->setText(QString::fromUtf8(text::kFastScanCaption));
    if (found.empty()) {
        AppendMonitor(QString::fromUtf8(text::kFastScanNone).arg(SecondsText(elapsed)).toStdString());
        return;
    }
    AppendMonitor(QString::fromUtf8(text::kFastScanDone).arg(found.size()).arg(SecondsText(elapsed)).toStdString());
    // Numbered entries are listed only when more than one module was found.
    if (found.size() > 1) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            const FoundModule& m = found[i];
            AppendMonitor(QString::fromUtf8(text::kFastScanListEntry)
                              .arg(QString::number(i + 1), QString::number(m.port),
                                   IsNetworkKind(m.kind) ? QString::fromUtf8(text::kFastScanGatewayRate)
                                                         : QString::number(m.rate),
                                   QString::number(m.address))
                              .toStdString());
        }
    }
    // The first in the port list, as 自动查找 would have found it. Behind a gateway the rate is the
    // gateway's; the module's own is the one to choose.
    const FoundModule& first = found.front();
    // If the gateway module's baud code maps to no rate, 0 is used. selectFound then changes only
    // the port, unless a rate entry reads 0.
    const std::int32_t rate = IsNetworkKind(first.kind) ? RateOfModuleBaudCode(first.moduleBaudCode).value_or(0) : first.rate;
    selectFound(first.port, rate);
    AppendMonitor(QString::fromUtf8(text::kFastScanSelected)
                      .arg(QString::number(first.port), combo("Combt")->currentText())
                      .toStdString());
}

// ---- the operations -------------------------------------------------------------------------------

void frmMain::runRead(const ReadOperation& op)
{
    if (refusedWhileSearching())
        return;
    m_engine->runRead(op);
}

void frmMain::runWrite(const WriteOperation& op)
{
    if (refusedWhileSearching())
        return;
    // There is one value per source, in source order. A name that is neither a text box nor a list
    // gives an empty value, so positions still match op.sources.
    std::vector<ControlValue> sources;
    for (const std::string& source : op.sources) {
        ControlValue value;
        if (QLineEdit* box = textBox(source)) {
            value.text = box->text().toStdString();
        } else if (QComboBox* list = combo(source)) {
            value.text = list->currentText().toStdString();
            value.index = list->currentIndex();
        }
        sources.push_back(std::move(value));
    }
    // A rate the module's maker does not support is written only when the user says so: the
    // module may then answer only there. The frame is the same as for any other rate.
    if (op.sources.front() == "bt" && ModuleBaudNeedsConfirmation(sources.front().index) && m_oComm->PortOpen()) {
        const int entry = sources.front().index;
        if (!m_env.messages.ask(UnsupportedModuleBaudQuestion(entry), text::kUnsupportedModuleBaudTitle,
                                MessageIcon::Warning)) {
            AppendMonitor(FormatText(text::kUnsupportedModuleBaudCancelled,
                                     {std::to_string(kModuleBaudRates[static_cast<std::size_t>(entry)])}));
            return;
        }
    }
    m_engine->runWrite(op, sources);
}

void frmMain::runReset(const ResetOperation& op)
{
    // Each target is marked as typed, so module values arriving later do not overwrite the reset
    // values.
    for (const std::string& target : op.targets) {
        // Reset fills the boxes for the user, for 设置所有 to send.
        markTyped(target);
        if (QLineEdit* box = textBox(target))
            box->setText(QString::fromStdString(op.text));
        else if (QComboBox* list = combo(target))
            list->setCurrentIndex(op.index);
    }
}

void frmMain::apply(const ControlUpdates& updates)
{
    for (const ControlUpdate& update : updates) {
        // A value from the engine replaces the user's entry, so the control is no longer treated
        // as typed.
        m_typed.erase(update.control);
        if (update.kind == ControlUpdate::Kind::Text) {
            if (QLineEdit* box = textBox(update.control))
                box->setText(QString::fromStdString(update.text));
        } else if (QComboBox* list = combo(update.control)) {
            list->setCurrentIndex(update.index);
        }
    }
}

namespace {

// The control name is built from the setting and the channel, so Offset for channel 3 gives
// "just3".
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
    return {};
}

// Per-channel registers come from the channel-1 register through ChannelRegister.
std::uint16_t PictureRegister(const ModulePicture::Value& value)
{
    switch (value.setting) {
    case ModulePicture::Setting::Address:
        return Reg::kStationAddress;
    case ModulePicture::Setting::ModuleBaudCode:
        return Reg::kModuleBaudCode;
    case ModulePicture::Setting::Offset:
        return ChannelRegister(Reg::kOffset1, value.channel);
    case ModulePicture::Setting::SensorType:
        return ChannelRegister(Reg::kSensorType1, value.channel);
    }
    return 0;
}

QString PictureLabel(const ModulePicture::Value& value)
{
    switch (value.setting) {
    case ModulePicture::Setting::Address:
        return QString::fromUtf8(text::kPictureAddress);
    case ModulePicture::Setting::ModuleBaudCode:
        return QString::fromUtf8(text::kPictureBaud);
    case ModulePicture::Setting::Offset:
        return QString::fromUtf8(text::kPictureOffset).arg(value.channel);
    case ModulePicture::Setting::SensorType:
        return QString::fromUtf8(text::kPictureSensorType).arg(value.channel);
    }
    return {};
}

// Whether what a box holds says the same as the module's value: "1.60" is the offset 16, as the
// window would send it.
bool SameAsModule(const ModulePicture::Value& value, const std::string& entered)
{
    // Only offsets and addresses are compared here, after encoding the entry as a write would.
    // Lists are compared by index in showFromModule, and other settings return false.
    std::optional<RegisterText> encoded;
    if (value.setting == ModulePicture::Setting::Offset)
        encoded = EncodeOffset(entered);
    else if (value.setting == ModulePicture::Setting::Address)
        encoded = EncodeAddress(entered);
    if (!encoded)
        return false;
    // The high and low hex digit pairs are joined and read in base 16, so "00" and "10" give 16.
    const long raw = std::stol(encoded->high + encoded->low, nullptr, 16);
    // Offsets are signed 16-bit values; an address is used as it stands.
    const int held = value.setting == ModulePicture::Setting::Offset ? SignedValue(static_cast<std::uint16_t>(raw))
                                                                      : static_cast<int>(raw);
    return held == value.value;
}

}  // namespace

void frmMain::Picture_Reported(const ModulePicture::Report& report)
{
    for (const ModulePicture::Value& value : report.values) {
        // The window's own reports never touch the controls. A confirmed write from the window
        // only clears the typed mark.
        if (report.origin == ModulePicture::Origin::Window) {
            // The window's own read filled the box already; its own confirmed write came from it.
            if (report.written)
                m_typed.erase(PictureControl(value));
            continue;
        }
        showFromModule(value, report);
    }
}

void frmMain::showFromModule(const ModulePicture::Value& value, const ModulePicture::Report& report)
{
    const std::string name = PictureControl(value);
    QLineEdit* box = textBox(name);
    // A text box is tried first and then a list. A name matching neither is ignored.
    QComboBox* list = box ? nullptr : combo(name);
    if (!box && !list)
        return;
    if (list && (value.value < 0 || value.value >= list->count()))
        return;  // a code the list has no entry for: the list stays as it is
    const std::string moduleText = value.setting == ModulePicture::Setting::Offset
                                       ? TenthsText(value.value)
                                       : std::to_string(value.value);
    // A typed control that already agrees with the module loses its typed mark quietly.
    if (m_typed.count(name)) {
        const bool same = box ? SameAsModule(value, box->text().toStdString()) : list->currentIndex() == value.value;
        if (same) {
            m_typed.erase(name);
            return;
        }
        // The user's entry is kept; the log says once what the module holds instead.
        const std::string held = RegisterValueText(PictureRegister(value), static_cast<std::uint16_t>(value.value));
        // A kept entry is logged once for each distinct module value. The same value reported
        // again adds nothing.
        if (m_keptNoted[name] == held)
            return;
        m_keptNoted[name] = held;
        const QString entered = box ? box->text() : list->currentText();
        AppendMonitor(QString::fromUtf8(text::kPictureKept)
                          .arg(PictureLabel(value), QString::fromStdString(held),
                               QString::fromUtf8(text::kPictureOrigins[static_cast<int>(report.origin)]),
                               QString::fromUtf8(report.written ? text::kPictureWritten : text::kPictureRead), entered)
                          .toStdString());
        return;
    }
    // Clearing the note means a later disagreement is logged again.
    m_keptNoted.erase(name);
    if (box)
        box->setText(QString::fromStdString(moduleText));
    else
        list->setCurrentIndex(value.value);
}

void frmMain::AppendMonitor(const std::string& entry)
{
    // Whether text is selected or not, the view stays where the user scrolled to, or follows.
    QScrollBar* bar = m_form.get<QPlainTextEdit>("txtMonitor")->verticalScrollBar();
    // The position is taken before the append, so a reader who has scrolled up stays there.
    const int scrolledTo = bar->value();
    // This flag makes the scroll bar handlers ignore the changes the append itself causes.
    m_logAppending = true;
    m_log->appendEntry(entry + text::kCrLf, now());
    bar->setValue(m_logFollows ? bar->maximum() : scrolledTo);
    m_logAppending = false;
}

// Log stamps use local time from the injected or own wall clock.
LocalTime frmMain::now() { return LocalTimeOf(m_wallClock->now()); }

// ---- the log pane's menu -----------------------------------------------------------------------

void frmMain::buildLogMenu()
{
    auto* pane = m_form.get<QPlainTextEdit>("txtMonitor");
    m_logMenu = new QMenu(pane);
    // Copy is enabled only while text is selected, because copyAvailable toggles it.
    m_copyAction = m_logMenu->addAction(QString::fromUtf8(text::kMenuCopy), pane, &QPlainTextEdit::copy);
    m_copyAction->setEnabled(false);
    connect(pane, &QPlainTextEdit::copyAvailable, m_copyAction, &QAction::setEnabled);
    m_logMenu->addAction(QString::fromUtf8(text::kMenuSelectAll), pane, &QPlainTextEdit::selectAll);
    m_logMenu->addAction(QString::fromUtf8(text::kMenuClear), this, [this] { Command23_Click(); });
    m_logMenu->addSeparator();
    m_showTimeAction = m_logMenu->addAction(QString::fromUtf8(text::kMenuShowTime));
    m_showTimeAction->setCheckable(true);
    // The menu's check starts from the log's state, which buildWindow read from the settings.
    m_showTimeAction->setChecked(m_log->showTime());
    connect(m_showTimeAction, &QAction::toggled, this, [this](bool on) { setShowTime(on); });
    m_logMenu->addAction(QString::fromUtf8(text::kMenuSaveLog), this, [this] { saveLog(); });
    m_logMenu->addSeparator();
    AddLanguageMenu(*m_logMenu, m_env.settings, m_env.appName,
                    [this](const std::string& said) { showMessage(said, text::kAppTitle); });

    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is given in viewport coordinates and mapped to global coordinates for the
    // popup.
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& at) { m_logMenu->popup(pane->viewport()->mapToGlobal(at)); });
}

void frmMain::setShowTime(bool show)
{
    m_log->setShowTime(show);
    // The setting is saved so the next start uses it; see buildWindow.
    m_env.settings.write(m_env.appName, kLogSection, kTimestampsKey, show ? "1" : "0");
}

void frmMain::saveLog()
{
    const std::string path = m_files->saveFileName(text::kSaveLogTitle, text::kSaveLogName, text::kSaveLogFilter);
    // An empty path means the user cancelled.
    if (path.empty())
        return;
    // Written beside the old file and put in its place only when whole: a full disk or a failure
    // of the cache's spill file leaves the old file as it was.
    ReplacingFile file(QString::fromStdString(path));
    // This is checked before writing, so a failure message can say whether an old file was kept.
    const bool existed = QFileInfo(QString::fromStdString(path)).isFile();
    // written is true only if begin succeeds and every history piece passes through writeAll.
    bool written = file.begin() && m_log->history().forEachPiece([&file](const char* data, std::size_t size) {
        return file.writeAll(data, static_cast<qint64>(size));
    });
    // The file is committed only after a complete write; otherwise the partial file is abandoned.
    if (written)
        written = file.commit();
    else
        file.abandon();
    if (!written) {
        // Not the new file's fault: the older text could not be read back from the cache.
        std::string why = file.failed() ? SaveErrorWords(file.error()) : text::kLogSpillUnreadable;
        if (existed)
            why += std::string(text::kCrLf) + text::kSaveOldKept;
        showMessage(FormatText(text::kLogSaveFailed, {path}) + text::kCrLf + why, text::kAppTitle, MessageIcon::Warning);
        return;
    }
    AppendMonitor(FormatText(text::kLogSaved, {path}));
}

std::string frmMain::monitorText() const { return m_log->text(); }

void frmMain::showMessage(const std::string& text, const std::string& title, MessageIcon icon)
{
    m_env.messages.show(text, title, icon);
}

// The lookups go by name and type, so a name of another type gives no control. runWrite and
// showFromModule rely on this to tell boxes from lists.
QComboBox* frmMain::combo(const std::string& name) const { return m_form.get<QComboBox>(name); }
QLineEdit* frmMain::textBox(const std::string& name) const { return m_form.get<QLineEdit>(name); }
QPushButton* frmMain::button(const std::string& name) const { return m_form.get<QPushButton>(name); }

}  // namespace vx
