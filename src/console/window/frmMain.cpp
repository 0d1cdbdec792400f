/*
 * Builds the console's main window from the MainLayout control table and ties it to a
 * ConsoleSession that Load() creates afterwards. The session drives the window through the
 * ConsoleControls methods, which look controls up by name. It reports back through OnLog, which
 * feeds the traffic log, and OnChanged, which enables buttons and moves focus. The log pane keeps
 * to its bottom unless the user scrolls up, and its context menu covers copy, clear, stamps,
 * saving and language. Unload() tears down in a fixed order and runs once, from closing or from
 * the destructor.
 */
#include "console/window/frmMain.h"

#include <QCloseEvent>
#include <QComboBox>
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

#include "console/window/LanguageMenu.h"
#include "console/LogText.h"
#include "console/MainLayout.h"
#include "console/OutcomeWords.h"
#include "console/ReadOperations.h"
#include "console/RegisterMap.h"
#include "console/Texts.h"
#include "console/window/TrafficLog.h"
#include "console/WriteOperations.h"
#include "monitor/window/frmMonitor.h"
#include "platform/qt/QtFileDialog.h"
#include "platform/qtcore/QtWallClock.h"
#include "platform/qtcore/ReplacingFile.h"

namespace vx {

namespace {
constexpr const char* kLogSection = "Log";
constexpr const char* kTimestampsKey = "Timestamps";
}  // namespace

// Delegates with an empty LogEnvironment, so the desktop's clock, file dialog and cache directory
// are used.
frmMain::frmMain(ConsoleEnvironment env, QWidget* parent) : frmMain(std::move(env), LogEnvironment{}, parent) {}

frmMain::frmMain(ConsoleEnvironment env, LogEnvironment logEnv, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_logEnv(std::move(logEnv))
{
    // The controls and the log must exist before Load(), because the session reads and writes them
    // by name and its log entries go straight to m_log.
    buildWindow();
    Load();
}

// After a close has already unloaded, m_unloaded makes this call return at once.
frmMain::~frmMain() { Unload(); }

void frmMain::buildWindow()
{
    InitConsoleResources();
    setObjectName(QStringLiteral("frmMain"));
    // In a simulated environment the main caption is wrapped into kSimulatedCaption through its
    // %1.
    setWindowTitle(m_env.simulated ? QString::fromUtf8(text::kSimulatedCaption).arg(QString::fromUtf8(text::kMainCaption))
                                   : QString::fromUtf8(text::kMainCaption));
    setWindowIcon(QIcon(QStringLiteral(":/vx36/vx36-console.png")));
    // A fixed single border: no maximize, no minimize, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(SongFont(MainLayout::kDefaultFontPt));
    setFixedSize(TwipsToPixels(MainLayout::kWidthTwips), TwipsToPixels(MainLayout::kHeightTwips));

    m_form.build(this, MainLayout::Controls());

    auto* title = m_form.get<QWidget>("Label5");
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(MainLayout::kTitleColour));
    // The background colour shows only because the label fills its background, as set below.
    palette.setColor(QPalette::Window, QColor::fromRgb(MainLayout::kTitleBackground));
    title->setPalette(palette);
    title->setAutoFillBackground(true);

    // After this block m_wallClock is never null: either the injected clock, or one owned by
    // m_ownWallClock.
    m_wallClock = m_logEnv.wallClock;
    if (!m_wallClock) {
        m_ownWallClock = std::make_unique<QtWallClock>();
        m_wallClock = m_ownWallClock.get();
    }
    m_files = m_logEnv.files;
    // With no injected dialog, the desktop dialog is created here and kept in m_ownFileDialog for
    // the window's life.
    if (!m_files) {
        auto dialog = std::make_unique<QtFileDialog>();
        dialog->setParent(this);
        m_files = dialog.get();
        m_ownFileDialog = std::move(dialog);
    }

    // The log is read-only, but its text can be selected and copied.
    auto* pane = m_form.get<QPlainTextEdit>("txtMonitor");
    pane->setReadOnly(true);
    // An empty cacheDirectory falls back to Qt's per-user cache location, which becomes the
    // history's spill directory.
    const std::string cache = m_logEnv.cacheDirectory.empty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()
                                  : m_logEnv.cacheDirectory;
    m_log = std::make_unique<TrafficLog>(pane, cache);
    // A missing setting reads as "1", so stamps start on. Only a stored "0" turns them off,
    // matching what setShowTime writes.
    m_log->setShowTime(m_env.settings.read(m_env.appName, kLogSection, kTimestampsKey, "1") != "0");
    // The pane's first text is the txtMonitor row's own text from the layout table, and start()
    // also dates the history with it.
    for (const ControlSpec& row : MainLayout::Controls()) {
        if (row.name == "txtMonitor")
            m_log->start(row.text, now());
    }
    buildLogMenu();
    // The pane's range grows as its lines are laid out, which may be after the append: the view
    // keeps to the bottom then too, unless the user has scrolled up.
    QScrollBar* bar = pane->verticalScrollBar();
    // Only the user's scrolling decides whether the view follows: reaching the maximum turns
    // following on, anything less turns it off. Moves made during an append are ignored because
    // AppendMonitor sets the bar itself.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_logAppending)
            m_logFollows = value >= bar->maximum();
    });
    // When a later layout extends the range, the view jumps to the new bottom, but only if it was
    // following.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_logFollows && !m_logAppending)
            bar->setValue(maximum);
    });

    connectOperations();
}

void frmMain::connectOperations()
{
    // m_session is created later, in Load(); each lambda dereferences it only when clicked, which
    // is after construction.
    connect(button("cmdOpenPort"), &QPushButton::clicked, this, [this] { m_session->openPort(); });
    connect(button("cmdClosePort"), &QPushButton::clicked, this, [this] { m_session->closePort(); });
    connect(button("cmdMonitor"), &QPushButton::clicked, this, [this] { cmdMonitor_Click(); });
    connect(button("cmdFastScan"), &QPushButton::clicked, this, [this] { cmdFastScan_Click(); });
    connect(button("Command23"), &QPushButton::clicked, this, [this] { Command23_Click(); });
    connect(button("Command1"), &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(combo("bt"), qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { bt_Guard(); });
    // An index of -1 (nothing chosen) leaves m_chosenPort as it was, so showPorts can choose that
    // port again later.
    connect(combo("ComboPort"), qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            m_chosenPort = combo("ComboPort")->currentText();
        updatePortTip();
    });
    // The filter reports the port list opening to the session; see eventFilter.
    combo("ComboPort")->installEventFilter(this);
    // What the user enters is theirs until it is set or read: the module's values learnt elsewhere
    // do not overwrite it.
    std::vector<std::string> boxes = ChannelNames("just");
    boxes.push_back("fhGPRSaddr");
    for (const std::string& name : boxes)
        connect(textBox(name), &QLineEdit::textEdited, this, [this, name] { m_session->markTyped(name); });
    // activated fires only when the user picks an entry, not when setCurrentIndex runs, for the
    // same reason.
    std::vector<std::string> lists = ChannelNames("Array_type_CH");
    lists.push_back("bt");
    for (const std::string& name : lists)
        connect(combo(name), qOverload<int>(&QComboBox::activated), this, [this, name] { m_session->markTyped(name); });
    // Each operation table row ties its button to running that row.
    for (const ReadOperation& op : ReadOperations())
        connect(button(op.button), &QPushButton::clicked, this, [this, &op] { m_session->runRead(op); });
    for (const WriteOperation& op : WriteOperations())
        connect(button(op.button), &QPushButton::clicked, this, [this, &op] { m_session->runWrite(op); });
    for (const ResetOperation& op : ResetOperations())
        connect(button(op.button), &QPushButton::clicked, this, [this, &op] { m_session->runReset(op); });
}

// ---- load and unload ---------------------------------------------------------------------------

void frmMain::Load()
{
    m_session = std::make_unique<ConsoleSession>(m_env, static_cast<ConsoleControls&>(*this));
    // The subscriptions are held as members so that Unload() can reset them and stop the session's
    // callbacks into the window.
    m_sessionLogSubscription = m_session->OnLog.subscribe([this](const std::string& entry) { AppendMonitor(entry); });
    m_sessionChangeSubscription =
        m_session->OnChanged.subscribe([this](SessionChange change) { sessionChanged(change); });
    // Button states are set from the session's port state before load() starts reporting.
    SetButtonState();
    m_session->load();
}

void frmMain::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The fast scan stops first, then the monitor goes, then the session unloads.
    m_session->stopFastScan();
    // The monitor gives the line back before the port closes.
    m_monitor.reset();
    m_session->unload();
    m_sessionLogSubscription.reset();
    m_sessionChangeSubscription.reset();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}

// ---- the controls as the session sees them ----------------------------------------------------

std::optional<std::string> frmMain::boxText(const std::string& name) const
{
    // Returns nullopt when no line edit has that name, including a widget of another type.
    if (QLineEdit* box = textBox(name))
        return box->text().toStdString();
    return std::nullopt;
}

void frmMain::setBoxText(const std::string& name, const std::string& text)
{
    textBox(name)->setText(QString::fromStdString(text));
}

std::optional<ListState> frmMain::list(const std::string& name) const
{
    QComboBox* list = combo(name);
    if (!list)
        return std::nullopt;
    ListState state;
    // The snapshot holds every entry's text and the current index, which is -1 when nothing is
    // chosen.
    for (int i = 0; i < list->count(); ++i)
        state.entries.push_back(list->itemText(i).toStdString());
    state.index = list->currentIndex();
    return state;
}

void frmMain::setListIndex(const std::string& name, int index) { combo(name)->setCurrentIndex(index); }

void frmMain::showPorts(const std::vector<PortEntry>& ports)
{
    QComboBox* portList = combo("ComboPort");
    // A chosen port whose device went away is chosen again when it is back.
    const QString current = portList->currentText().isEmpty() ? m_chosenPort : portList->currentText();
    {
        // Blocking signals keeps clear() and addItem() from changing m_chosenPort or the tip for
        // each step; the tip is updated once afterwards.
        const QSignalBlocker quiet(portList);
        portList->clear();
        for (std::size_t i = 0; i < ports.size(); ++i) {
            portList->addItem(QString::fromStdString(ports[i].name));
            // A port's device string becomes that entry's tooltip.
            if (ports[i].device)
                portList->setItemData(static_cast<int>(i), QString::fromStdString(*ports[i].device), Qt::ToolTipRole);
        }
        // findText gives -1 when the port is absent, which leaves nothing chosen.
        portList->setCurrentIndex(current.isEmpty() ? -1 : portList->findText(current, Qt::MatchExactly));
    }
    updatePortTip();
}

void frmMain::setCaption(const std::string& name, const std::string& caption)
{
    button(name)->setText(QString::fromStdString(caption));
}

void frmMain::sessionChanged(SessionChange change)
{
    switch (change) {
    case SessionChange::PortOpened:
        // The next thing to do is a read; the focus goes there before 打开 disables itself, rather
        // than falling into CH1, whose blinking caret would keep the console awake.
        button("Command12")->setFocus(Qt::OtherFocusReason);
        SetButtonState();
        // The search button stays disabled while a port is open and is enabled again when it
        // closes.
        button("Command1")->setEnabled(false);
        return;
    case SessionChange::PortClosed:
        SetButtonState();
        button("Command1")->setEnabled(true);
        button("cmdOpenPort")->setFocus(Qt::OtherFocusReason);
        return;
    // A failed open only refreshes the port controls.
    case SessionChange::PortOpenFailed:
        SetButtonState();
        return;
    case SessionChange::SearchStarting:
        // After the search the next thing to do is to open the port it found.
        if (button("Command1")->hasFocus())
            button("cmdOpenPort")->setFocus(Qt::OtherFocusReason);
        button("Command1")->setEnabled(false);
        return;
    case SessionChange::SearchEnded:
        button("Command1")->setEnabled(true);
        return;
    case SessionChange::FastScanStarting:
        if (button("cmdFastScan")->hasFocus())
            button("cmdOpenPort")->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// ---- port controls -----------------------------------------------------------------------------

void frmMain::SetButtonState()
{
    const bool open = m_session->portOpen();
    // While a port is open, the port list and 打开 are disabled and only closing is enabled.
    combo("ComboPort")->setEnabled(!open);
    button("cmdOpenPort")->setEnabled(!open);
    button("cmdClosePort")->setEnabled(open);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only while the list is enabled: a left press, F4, Space, or Alt with Up or Down is treated
    // as opening the list. The session is told before the list drops down.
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
            m_session->portListOpening();
    }
    // Events are passed on to the base filter, so the combo box still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void frmMain::updatePortTip()
{
    QComboBox* portList = combo("ComboPort");
    // The tip shows the chosen entry's device string, and is empty when no entry is chosen.
    portList->setToolTip(portList->currentIndex() < 0 ? QString()
                                                      : portList->itemData(portList->currentIndex(), Qt::ToolTipRole).toString());
}

// Clearing replaces only the pane's text and resets its counts; the history still holds every
// entry for saving.
void frmMain::Command23_Click() { m_log->setText(" "); }

void frmMain::cmdMonitor_Click()
{
    // During a search, the session refuses the monitor.
    if (m_session->refusedWhileSearching())
        return;
    if (!m_session->portOpen()) {
        showMessage(text::kOpenPortForMonitor, text::kAppTitle);
        return;
    }
    // The monitor is created once and reused. Later clicks restart it and bring it to the front;
    // it is a top-level window because its parent is null.
    if (!m_monitor) {
        // The monitor polls the port this window has open, and nothing while a search borrows it.
        OwnerPortQuery ownerPort = [this] { return m_session->ownerPort(); };
        m_monitor = std::make_unique<frmMonitor>(
            MonitorEnvironment{m_session->line(), m_env.clock, m_env.timers, *m_wallClock, *m_files, m_env.messages,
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
    // Choosing the guarded entry switches the list to the replacement entry instead.
    if (list->currentIndex() == kModuleBaudGuardedEntry)
        list->setCurrentIndex(kModuleBaudGuardReplacement);
}

// ---- the search and the fast scan --------------------------------------------------------------

void frmMain::Command1_Click() { m_session->startSearch(); }

void frmMain::cmdFastScan_Click() { m_session->startFastScan(); }

void frmMain::AppendMonitor(const std::string& entry)
{
    // Whether text is selected or not, the view stays where the user scrolled to, or follows.
    QScrollBar* bar = m_form.get<QPlainTextEdit>("txtMonitor")->verticalScrollBar();
    const int scrolledTo = bar->value();
    // m_logAppending silences the scroll-bar handlers while the append moves the caret and the
    // bar. Afterwards the bar goes to the bottom when following, or back to where the user had
    // scrolled.
    m_logAppending = true;
    // The entry is ended with CR LF, as TrafficLog expects every line to be.
    m_log->appendEntry(entry + text::kCrLf, now());
    bar->setValue(m_logFollows ? bar->maximum() : scrolledTo);
    m_logAppending = false;
}

LocalTime frmMain::now() { return LocalTimeOf(m_wallClock->now()); }

// ---- the log pane's menu -----------------------------------------------------------------------

void frmMain::buildLogMenu()
{
    auto* pane = m_form.get<QPlainTextEdit>("txtMonitor");
    // The menu is parented to the pane, so it is destroyed with it.
    m_logMenu = new QMenu(pane);
    m_copyAction = m_logMenu->addAction(QString::fromUtf8(text::kMenuCopy), pane, &QPlainTextEdit::copy);
    // Copy starts disabled and tracks copyAvailable, so it is enabled only while text is selected.
    m_copyAction->setEnabled(false);
    connect(pane, &QPlainTextEdit::copyAvailable, m_copyAction, &QAction::setEnabled);
    m_logMenu->addAction(QString::fromUtf8(text::kMenuSelectAll), pane, &QPlainTextEdit::selectAll);
    m_logMenu->addAction(QString::fromUtf8(text::kMenuClear), this, [this] { Command23_Click(); });
    m_logMenu->addSeparator();
    m_showTimeAction = m_logMenu->addAction(QString::fromUtf8(text::kMenuShowTime));
    m_showTimeAction->setCheckable(true);
    m_showTimeAction->setChecked(m_log->showTime());
    connect(m_showTimeAction, &QAction::toggled, this, [this](bool on) { setShowTime(on); });
    m_logMenu->addAction(QString::fromUtf8(text::kMenuSaveLog), this, [this] { saveLog(); });
    m_logMenu->addSeparator();
    // A language change is reported in a message box, in the language the window started in.
    AddLanguageMenu(*m_logMenu, m_env.settings, m_env.appName,
                    [this](const std::string& said) { showMessage(said, text::kAppTitle); });

    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested point is in viewport coordinates, so it is mapped from the
    // viewport to place the menu.
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& at) { m_logMenu->popup(pane->viewport()->mapToGlobal(at)); });
}

void frmMain::setShowTime(bool show)
{
    m_log->setShowTime(show);
    // Stores "1" or "0", the two values read back at start-up.
    m_env.settings.write(m_env.appName, kLogSection, kTimestampsKey, show ? "1" : "0");
}

void frmMain::saveLog()
{
    const std::string path = m_files->saveFileName(text::kSaveLogTitle, text::kSaveLogName, text::kSaveLogFilter);
    // An empty path means the dialog was cancelled.
    if (path.empty())
        return;
    // Written beside the old file and put in its place only when whole: a full disk or a failure
    // of the cache's spill file leaves the old file as it was.
    ReplacingFile file(QString::fromStdString(path));
    // Whether a file existed is checked before writing, so the failure message can say the old
    // file was kept.
    const bool existed = QFileInfo(QString::fromStdString(path)).isFile();
    // Every piece of the history is written in turn. begin() failing, a write failing, or a
    // spilled piece that cannot be read back stops the loop and yields false.
    bool written = file.begin() && m_log->history().forEachPiece([&file](const char* data, std::size_t size) {
        return file.writeAll(data, static_cast<qint64>(size));
    });
    // The file replaces the old one only after a whole write; otherwise the partial file is
    // abandoned.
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
    // A successful save is recorded in the traffic log itself.
    AppendMonitor(FormatText(text::kLogSaved, {path}));
}

std::string frmMain::monitorText() const { return m_log->text(); }

void frmMain::showMessage(const std::string& text, const std::string& title, MessageIcon icon)
{
    m_env.messages.show(text, title, icon);
}

// These lookups return null when no control of that name and type exists.
QComboBox* frmMain::combo(const std::string& name) const { return m_form.get<QComboBox>(name); }
QLineEdit* frmMain::textBox(const std::string& name) const { return m_form.get<QLineEdit>(name); }
QPushButton* frmMain::button(const std::string& name) const { return m_form.get<QPushButton>(name); }

}  // namespace vx
