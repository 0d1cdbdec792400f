/*
 * Runs the monitor window. Session events add readings and gaps to the store, feed the CSV log,
 * and mark the view dirty. A timer redraws the chart, the channel table and the status lines only
 * when something is dirty. Beside this the window drives the calibration assistant, saves a
 * picture of the trend, and writes a commissioning record as a PDF and a CSV from one document.
 * The session is made before the assistant and the spans, which hold on to it, and they are torn
 * down in the reverse order. The refresh timer runs only between start() and stop().
 */
#include "monitor/window/frmMonitor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "module/RegisterMap.h"
#include "module/Values.h"
#include "core/CommissioningRecord.h"
#include "monitor/window/MonitorTexts.h"
#include "monitor/window/ReadingLog.h"
#include "monitor/window/ReportDocument.h"
#include "monitor/window/ReportForm.h"
#include "monitor/window/ReportPainter.h"
#include "monitor/window/TrendChart.h"
#include "platform/qt/WindowFont.h"
#include "platform/qtcore/ReplacingFile.h"

namespace vx {

namespace {

namespace t = text::monitor;

// U turns the UTF-8 text constants into QStrings and Q does the same for std::string. Degrees
// formats a whole number of tenths of a degree, and Mean formats a fractional one such as an
// average.
QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Degrees(int tenths) { return Q(TenthsFixedText(tenths)); }
QString Mean(double tenths) { return Q(MeanText(tenths)); }

// One table column each for channel, current, minimum, maximum, mean, spread and state, in that
// order, as refresh() fills columns 0 to 6.
constexpr int kColumns = 7;
// The rate shown is that of the polls in the last 5 seconds.
constexpr std::int64_t kRateWindowMs = 5000;
// What the window system adds around a window (title bar, frame), which the available area must
// hold as well.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// Where the record's particulars are remembered.
constexpr const char* kRecordSection = "Record";
// Keys under kRecordSection in the settings store, read back by rememberedParticulars() and
// written by rememberParticulars().
constexpr const char* kTagKey = "Tag";
constexpr const char* kInstrumentKey = "Instrument";
constexpr const char* kCertificateKey = "Certificate";
constexpr const char* kPersonKey = "Person";

}  // namespace

frmMonitor::frmMonitor(MonitorEnvironment env, QWidget* parent) : QWidget(parent, Qt::Window), m_env(std::move(env))
{
    // Translated, the window draws in a Latin-first face; in Chinese it keeps the desktop's.
    if (LatinFirstWindowFont())
        setFont(WindowFont(font().pointSizeF()));
    // The assistant and the spans take the session by reference, so the session must exist first
    // and must outlive them (see the destructor).
    m_session = std::make_unique<MonitorSession>(m_env.line, m_env.clock, m_env.timers, m_env.ownerPort);
    m_assistant = std::make_unique<CalibrationAssistant>(*m_session, m_env.wallClock);
    // Adding a session time to the anchor gives wall time. If the wall clock reads 1,000,000 ms
    // when the session clock reads 400 ms, the anchor is 999,600, and session time 1,400 then
    // reads as 1,001,000.
    m_wallAnchorMs = m_env.wallClock.now().epochMs - m_session->nowMs();
    // The handlers only record data and set m_dirty. Drawing waits for the refresh tick, so a
    // burst of polls costs one redraw. A late answer changes only the counters shown in the status
    // line.
    m_subscriptions.push_back(m_session->OnReading.subscribe([this](const Reading& r) { reading(r); }));
    m_subscriptions.push_back(m_session->OnMissed.subscribe([this](const MissedPoll& m) { missed(m); }));
    m_subscriptions.push_back(m_session->OnLate.subscribe([this](const MissedPoll&) { m_dirty = true; }));
    m_subscriptions.push_back(m_session->OnStatus.subscribe([this] { statusChanged(); }));
    m_subscriptions.push_back(m_assistant->OnChanged.subscribe([this] { calibrationChanged(); }));
    m_spans = std::make_unique<CalibrationSpans>(*m_session, *m_assistant, m_env.wallClock);
    // The timer is made here but only start() enables it, and stop() disables it again.
    m_refreshTimer = m_env.timers.createTimer();
    m_refreshTimer->setInterval(kRefreshMs);
    // A tick with nothing new since the last refresh does nothing.
    m_subscriptions.push_back(m_refreshTimer->Tick.subscribe([this] {
        if (m_dirty)
            refresh();
    }));
    // refresh() writes into the table items and labels that buildWindow() creates, so it must come
    // second.
    buildWindow();
    refresh();
}

frmMonitor::~frmMonitor()
{
    // The subscriptions go first, so that nothing torn down below can call back into this
    // half-destroyed window.
    m_subscriptions.clear();
    m_refreshTimer->setEnabled(false);
    // Commits an open CSV log before the session that feeds it goes away.
    stopLog();
    // Reverse order of construction: spans and assistant refer to the session, so it is reset
    // last.
    m_spans.reset();
    m_assistant.reset();
    m_session.reset();
}

void frmMonitor::buildWindow()
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(U(t::kTitle) + QStringLiteral(" - ") + Q(m_env.appTitle));

    // Two groups of controls, side by side, or one above the other on a narrow screen.
    auto* controls = new QHBoxLayout();
    // `controls` sets up the polling and `viewControls` sets up the view. m_controls later holds
    // both, so fitToScreen() can stack them.
    auto* viewControls = new QHBoxLayout();
    controls->addWidget(new QLabel(U(t::kInterval)));
    m_fast = new QCheckBox(U(t::kAsFastAsPossible));
    m_fast->setObjectName(QStringLiteral("fast"));
    controls->addWidget(m_fast);
    m_interval = new QDoubleSpinBox();
    m_interval->setObjectName(QStringLiteral("interval"));
    // The session's limits are in milliseconds and the box shows seconds, so a 100 ms minimum
    // shows as 0.1.
    m_interval->setRange(MonitorSession::kMinIntervalMs / 1000.0, MonitorSession::kMaxIntervalMs / 1000.0);
    m_interval->setDecimals(1);
    m_interval->setSingleStep(0.1);
    m_interval->setSuffix(U(t::kSeconds));
    m_interval->setValue(MonitorSession::kDefaultIntervalMs / 1000.0);
    controls->addWidget(m_interval);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(U(t::kAnswerAllowance)));
    m_allowance = new QSpinBox();
    m_allowance->setObjectName(QStringLiteral("answerAllowance"));
    m_allowance->setRange(MonitorSession::kMinAnswerAllowanceMs, MonitorSession::kMaxAnswerAllowanceMs);
    m_allowance->setSingleStep(100);
    m_allowance->setSuffix(U(t::kMilliseconds));
    // Starts from whatever allowance the session already holds, so the box and the session agree.
    m_allowance->setValue(m_session->answerAllowanceMs());
    controls->addWidget(m_allowance);
    controls->addStretch(1);
    viewControls->addWidget(new QLabel(U(t::kSpan)));
    m_span = new QComboBox();
    m_span->setObjectName(QStringLiteral("span"));
    // The combo's index is the index into kSpansMs used by setSpanIndex() and fromMs().
    for (const char* span : t::kSpans)
        m_span->addItem(U(span));
    viewControls->addWidget(m_span);
    viewControls->addSpacing(12);
    viewControls->addWidget(new QLabel(U(t::kValueAxis)));
    m_autoScale = new QCheckBox(U(t::kAutoScale));
    m_autoScale->setObjectName(QStringLiteral("autoScale"));
    m_autoScale->setChecked(true);
    viewControls->addWidget(m_autoScale);
    m_axisLow = new QDoubleSpinBox();
    m_axisHigh = new QDoubleSpinBox();
    m_axisLow->setObjectName(QStringLiteral("axisLow"));
    m_axisHigh->setObjectName(QStringLiteral("axisHigh"));
    // Manual axis limits from -300 to 1000 °C. They are disabled while auto-scale is ticked, which
    // it is at start.
    for (QDoubleSpinBox* box : {m_axisLow, m_axisHigh}) {
        box->setRange(-300, 1000);
        box->setDecimals(1);
        box->setEnabled(false);
    }
    // 0 and 50 match TrendChart's own starting manual range.
    m_axisLow->setValue(0);
    m_axisHigh->setValue(50);
    viewControls->addWidget(new QLabel(U(t::kAxisFrom)));
    viewControls->addWidget(m_axisLow);
    viewControls->addWidget(new QLabel(U(t::kAxisTo)));
    viewControls->addWidget(m_axisHigh);
    viewControls->addStretch(1);

    auto* buttons = new QHBoxLayout();
    m_pause = new QPushButton(U(t::kPause));
    m_pause->setObjectName(QStringLiteral("pause"));
    auto* clear = new QPushButton(U(t::kClear));
    clear->setObjectName(QStringLiteral("clear"));
    m_log = new QPushButton(U(t::kLogCsv));
    m_log->setObjectName(QStringLiteral("logCsv"));
    auto* picture = new QPushButton(U(t::kSavePicture));
    picture->setObjectName(QStringLiteral("savePicture"));
    auto* record = new QPushButton(U(t::kSaveRecord));
    record->setObjectName(QStringLiteral("saveRecord"));
    for (QPushButton* b : {m_pause, clear, m_log, picture, record})
        buttons->addWidget(b);
    buttons->addStretch(1);

    m_status = new QLabel();
    m_status->setObjectName(QStringLiteral("status"));
    // A long status wraps rather than widen the window past the screen.
    m_status->setWordWrap(true);
    m_trouble = new QLabel();
    m_trouble->setObjectName(QStringLiteral("trouble"));
    // The trouble line is red and bold. refresh() hides it while it is empty.
    m_trouble->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    m_trouble->setWordWrap(true);

    m_chart = new TrendChart();
    m_chart->setObjectName(QStringLiteral("trend"));
    m_chart->setMinimumHeight(240);

    m_table = new QTableWidget(kChannels, kColumns);
    m_table->setObjectName(QStringLiteral("channels"));
    QStringList headers;
    for (const char* h : t::kColumns)
        headers << U(h);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Row height is the font's line height plus 8 pixels of padding.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    // All eight rows without scrolling.
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              kChannels * m_table->verticalHeader()->defaultSectionSize() + 2 * m_table->frameWidth());
    // Every cell gets an item now. refresh() and cell() only set and read text, and they rely on
    // these items existing.
    for (int row = 0; row < kChannels; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem();
            item->setTextAlignment(Qt::AlignCenter);
            m_table->setItem(row, column, item);
        }
        m_table->item(row, 0)->setText(U(t::kChannel).arg(row + 1));
        // The channel name takes its line's colour in the trend, which ties each table row to its
        // line.
        m_table->item(row, 0)->setForeground(TrendChart::ChannelColour(row + 1));
    }

    auto* calibration = new QGroupBox(U(t::kCalibration));
    calibration->setObjectName(QStringLiteral("calibration"));
    auto* cal = new QVBoxLayout(calibration);
    auto* calRow = new QHBoxLayout();
    // Entry i is channel i + 1, which proposeCalibration() relies on.
    m_calChannel = new QComboBox();
    m_calChannel->setObjectName(QStringLiteral("calChannel"));
    for (int ch = 1; ch <= kChannels; ++ch)
        m_calChannel->addItem(U(t::kChannel).arg(ch));
    m_reference = new QLineEdit();
    m_reference->setObjectName(QStringLiteral("reference"));
    m_reference->setPlaceholderText(QStringLiteral("25.0"));
    m_readingCount = new QSpinBox();
    m_readingCount->setObjectName(QStringLiteral("readingCount"));
    // Readings per proposal run from 1 to the assistant's maximum.
    m_readingCount->setRange(1, static_cast<int>(CalibrationAssistant::kMaxReadings));
    m_readingCount->setValue(static_cast<int>(CalibrationAssistant::kDefaultReadings));
    calRow->addWidget(m_calChannel);
    calRow->addWidget(new QLabel(U(t::kReference)));
    calRow->addWidget(m_reference);
    calRow->addWidget(new QLabel(U(t::kReadings)));
    calRow->addWidget(m_readingCount);
    cal->addLayout(calRow);
    auto* calButtons = new QHBoxLayout();
    m_propose = new QPushButton(U(t::kPropose));
    m_propose->setObjectName(QStringLiteral("propose"));
    m_confirm = new QPushButton(U(t::kConfirm));
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_cancel = new QPushButton(U(t::kCancel));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    calButtons->addWidget(m_propose);
    calButtons->addWidget(m_confirm);
    calButtons->addWidget(m_cancel);
    cal->addLayout(calButtons);
    m_calLabel = new QLabel();
    m_calLabel->setObjectName(QStringLiteral("calText"));
    m_calLabel->setWordWrap(true);
    m_calLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Leaves room for the several lines of a proposal without the group resizing as the text
    // changes.
    m_calLabel->setMinimumHeight(90);
    cal->addWidget(m_calLabel, 1);

    auto* bottom = new QWidget();
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(m_table, 3);
    bottomLayout->addWidget(calibration, 2);

    // The chart takes any extra height, and neither pane can be dragged shut.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_chart);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);

    auto* layout = new QVBoxLayout(this);
    // A plain QBoxLayout, unlike the fixed rows inside it, can change direction; fitToScreen()
    // turns it top-to-bottom on a narrow screen.
    m_controls = new QBoxLayout(QBoxLayout::LeftToRight);
    m_controls->addLayout(controls, 0);
    m_controls->addSpacing(12);
    m_controls->addLayout(viewControls, 1);
    layout->addLayout(m_controls);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    layout->addWidget(m_trouble);
    layout->addWidget(splitter, 1);

    // Ticking "as fast as possible" disables the interval box. Unticking sends the box's value
    // again, rounded to whole milliseconds: 0.3 s is stored as 0.29999…, and plus 0.5 it truncates
    // to 300 ms.
    connect(m_fast, &QCheckBox::toggled, this, [this](bool fast) {
        m_interval->setEnabled(!fast);
        setIntervalMs(fast ? MonitorSession::kAsFastAsPossible : static_cast<int>(m_interval->value() * 1000 + 0.5));
    });
    // While "fast" is ticked, changes in the box are kept but not sent, and unticking sends them.
    connect(m_interval, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double seconds) {
        if (!m_fast->isChecked())
            setIntervalMs(static_cast<int>(seconds * 1000 + 0.5));
    });
    connect(m_allowance, qOverload<int>(&QSpinBox::valueChanged), this, [this](int ms) { setAnswerAllowanceMs(ms); });
    connect(m_span, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { setSpanIndex(i); });
    // When auto-scale is turned off, the manual boxes start from the range now on screen, so the
    // axis does not jump. Each setValue fires its box's handler with the other box still old, so
    // the pair is set once more at the end.
    connect(m_autoScale, &QCheckBox::toggled, this, [this](bool on) {
        m_axisLow->setEnabled(!on);
        m_axisHigh->setEnabled(!on);
        m_chart->setAutoScale(on);
        if (!on) {
            const auto [low, high] = m_chart->valueRange();
            m_axisLow->setValue(low);
            m_axisHigh->setValue(high);
            m_chart->setManualRange(low, high);
        }
        refresh();
    });
    // Either manual limit changing sets both at once and redraws straight away rather than waiting
    // for the next tick.
    for (QDoubleSpinBox* box : {m_axisLow, m_axisHigh}) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] {
            m_chart->setManualRange(m_axisLow->value(), m_axisHigh->value());
            refresh();
        });
    }
    connect(m_pause, &QPushButton::clicked, this, [this] { togglePause(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearTrend(); });
    connect(m_log, &QPushButton::clicked, this, [this] { toggleCsvLog(); });
    connect(picture, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(record, &QPushButton::clicked, this, [this] { saveRecord(); });
    connect(m_propose, &QPushButton::clicked, this, [this] { proposeCalibration(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirmCalibration(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelCalibration(); });
    connect(m_readingCount, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int n) { m_assistant->setReadingCount(static_cast<std::size_t>(n)); });
    // Hiding or showing a line redraws the chart without waiting for new data.
    connect(m_chart, &TrendChart::channelToggled, this, [this] { refresh(); });
    // Sets the calibration label and the enabled state of the three calibration buttons before the
    // window is first shown.
    calibrationChanged();
    fitToScreen();
}

void frmMonitor::fitToScreen()
{
    // Without a screen the window takes its preferred size as it is.
    QSize size(kPreferredWidth, kPreferredHeight);
    const QScreen* screen = this->screen();
    if (!screen) {
        resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    // Room is the available area less the window frame. A 1920×1040 area gives 1904×1000.
    const QSize room = available.size() - QSize(kFrameWidth, kFrameHeight);
    // The layout is activated so that minimumSizeHint() reflects the widgets just added, and again
    // after each change below.
    layout()->activate();
    // Too wide for the screen: the two control groups go one above the other.
    if (minimumSizeHint().width() > room.width()) {
        m_controls->setDirection(QBoxLayout::TopToBottom);
        layout()->activate();
    }
    // On a small screen the table scrolls rather than push the window off the screen.
    if (minimumSizeHint().height() > room.height()) {
        m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                                  3 * m_table->verticalHeader()->defaultSectionSize());
        m_chart->setMinimumHeight(120);
        layout()->activate();
    }
    // Preferred size, cut to the room but never below the layout's minimum. With room 1904×1000
    // and a preferred height of 1100, the height becomes 1000 unless the minimum needs more.
    size = size.boundedTo(room).expandedTo(minimumSizeHint());
    resize(size);
    // Centred in the available area, its title bar never above it.
    const QPoint corner(available.left() + std::max(0, (available.width() - size.width() - kFrameWidth) / 2),
                        available.top() + std::max(0, (available.height() - size.height() - kFrameHeight) / 2));
    move(corner);
}

// ---- running -----------------------------------------------------------------------------------

void frmMonitor::start()
{
    m_session->start();
    // A session left paused is resumed through togglePause(), so the gap and the button text are
    // handled as for a click.
    if (m_session->paused())
        togglePause();
    m_refreshTimer->setEnabled(true);
    refresh();
}

void frmMonitor::stop()
{
    m_session->stop();
    m_refreshTimer->setEnabled(false);
    // Stopping also ends any CSV log and commits what it holds.
    stopLog();
}

void frmMonitor::closeEvent(QCloseEvent* event)
{
    // A closed monitor gives the line back to the main window alone.
    stop();
    // The close itself always goes ahead after stop(), even if committing the log failed and
    // showed a warning.
    event->accept();
}

void frmMonitor::setAnswerAllowanceMs(int ms)
{
    m_session->setAnswerAllowanceMs(ms);
    // The status line shows the new value at the next tick.
    m_dirty = true;
}

void frmMonitor::setIntervalMs(int ms)
{
    m_session->setIntervalMs(ms);
    m_dirty = true;
}

void frmMonitor::setSpanIndex(int index)
{
    // Indexes outside kSpansMs are ignored, so a cleared combo (index -1) changes nothing.
    if (index < 0 || index >= static_cast<int>(std::size(kSpansMs)))
        return;
    m_spanIndex = index;
    // Keeps the combo in step when the call does not come from the combo itself.
    if (m_span->currentIndex() != index)
        m_span->setCurrentIndex(index);
    refresh();
}

void frmMonitor::togglePause()
{
    if (m_session->paused()) {
        // The line breaks where the pause was.
        m_store.addGap(m_session->nowMs());
        m_session->resume();
        m_pause->setText(U(t::kPause));
    } else {
        m_session->pause();
        m_pause->setText(U(t::kResume));
    }
    refresh();
}

void frmMonitor::clearTrend()
{
    // Clearing the recent polls too restarts the rate shown in the status line.
    m_store.clear();
    m_recentPolls.clear();
    refresh();
}

void frmMonitor::reading(const Reading& reading)
{
    // The store takes every channel's tenths at the reading's session time. The rate window keeps
    // only polls within 5 s of this one: a reading at 12,000 ms drops polls before 7,000 ms.
    m_store.add(reading.timeMs, reading.tenths);
    m_recentPolls.push_back(reading.timeMs);
    while (!m_recentPolls.empty() && m_recentPolls.front() < reading.timeMs - kRateWindowMs)
        m_recentPolls.pop_front();
    // Log rows carry wall-clock time, while the store carries session time.
    if (logging())
        writeLog(ReadingLogRow(m_env.wallClock.now(), reading.tenths));
    m_dirty = true;
}

void frmMonitor::missed(const MissedPoll& missed)
{
    // The gap breaks each channel's line at the missed poll. The log row gives the failure in the
    // window's words when there is one, and otherwise the session's raw reason.
    m_store.addGap(missed.timeMs);
    if (logging())
        writeLog(ReadingLogMissedRow(m_env.wallClock.now(),
                                     missed.failure ? failureText(*missed.failure).toStdString() : missed.why));
    m_dirty = true;
}

void frmMonitor::statusChanged()
{
    m_dirty = true;
    // Trouble shows at once, not at the next redraw.
    m_trouble->setText(troubleText());
}

std::int64_t frmMonitor::fromMs()
{
    // Start of the view from the span picked. With a 60,000 ms span and now at 90,000, the view
    // starts at 30,000.
    const std::int64_t now = m_session->nowMs();
    const std::int64_t span = kSpansMs[m_spanIndex];
    // A negative span means everything: the view starts from the first stored reading, or from now
    // when the store is empty.
    if (span < 0)
        return m_store.firstTimeMs().value_or(now);
    return now - span;
}

void frmMonitor::refresh()
{
    // Cleared first, so any event that lands after this point is drawn at the next tick.
    m_dirty = false;
    const std::int64_t now = m_session->nowMs();
    const std::int64_t from = fromMs();
    m_chart->draw(m_store, from, now, m_wallAnchorMs);
    for (int ch = 1; ch <= kChannels; ++ch) {
        // Minimum, maximum, mean, spread and fault count cover the visible span only. "Current" is
        // the latest reading.
        const ChannelSummary s = m_store.summary(ch, from);
        m_chart->setFault(ch, s.currentFault);
        const int row = ch - 1;
        QString current = U(t::kNoReading);
        // No reading shows the no-reading text. A faulted current reading shows the fault text
        // rather than a number.
        if (s.current)
            current = s.currentFault ? U(t::kFault) : Degrees(*s.current);
        m_table->item(row, 1)->setText(current);
        // A channel with no readings in the span shows the no-reading text in every statistics
        // column rather than zeros.
        const bool any = s.count > 0;
        m_table->item(row, 2)->setText(any ? Degrees(s.minTenths) : U(t::kNoReading));
        m_table->item(row, 3)->setText(any ? Degrees(s.maxTenths) : U(t::kNoReading));
        m_table->item(row, 4)->setText(any ? Mean(s.meanTenths) : U(t::kNoReading));
        m_table->item(row, 5)->setText(any ? Degrees(s.spreadTenths()) : U(t::kNoReading));
        // State goes by priority: a current fault, then the count of faults seen in the span, then
        // no current reading, and otherwise OK.
        QString state = U(t::kOk);
        if (s.currentFault)
            state = U(t::kFault);
        else if (s.faults > 0)
            state = U(t::kFaultsSeen).arg(s.faults);
        else if (!s.current)
            state = U(t::kNoReading);
        m_table->item(row, 6)->setText(state);
        // Red for a current fault, amber for faults earlier in the span, black otherwise. It is
        // applied to the current and state columns only.
        const QColor colour = s.currentFault ? QColor(Qt::red) : (s.faults > 0 ? QColor(0xb0, 0x60, 0x00) : QColor(Qt::black));
        m_table->item(row, 1)->setForeground(colour);
        m_table->item(row, 6)->setForeground(colour);
    }
    m_status->setText(statusText());
    m_trouble->setText(troubleText());
    // The trouble line takes no space when there is no trouble.
    m_trouble->setVisible(!m_trouble->text().isEmpty());
}

QString frmMonitor::statusText() const
{
    const std::optional<OwnerPort>& port = m_session->port();
    double rate = 0;
    // Rate is the intervals between the polls kept, over their time span. Six polls from 1,000 to
    // 6,000 ms give 5 × 1000 / 5000 = 1.0 a second. Fewer than two polls, or all at one time, give
    // 0.
    if (m_recentPolls.size() > 1) {
        const std::int64_t span = m_recentPolls.back() - m_recentPolls.front();
        if (span > 0)
            rate = static_cast<double>(m_recentPolls.size() - 1) * 1000.0 / static_cast<double>(span);
    }
    // With no port, name and device show the no-reading text and the baud shows 0. A port with an
    // empty device name also shows the no-reading text for the device.
    QString status = U(t::kStatus)
                         .arg(port ? Q(port->name) : U(t::kNoReading))
                         .arg(port && !port->device.empty() ? Q(port->device) : U(t::kNoReading))
                         .arg(port ? port->baud : 0)
                         .arg(kAnyStation)
                         .arg(m_session->polls())
                         .arg(m_session->answered())
                         .arg(rate, 0, 'f', 1);
    status += QStringLiteral("  ") + U(t::kAllowanceInUse).arg(m_session->answerAllowanceMs());
    // Late answers, paused and logging are added only when they apply, so the usual line stays
    // short.
    if (m_session->lateAnswers() > 0)
        status += QStringLiteral("  ") + U(t::kLateAnswers).arg(m_session->lateAnswers());
    if (m_session->paused())
        status += QStringLiteral("  ") + U(t::kPaused);
    if (logging())
        status += QStringLiteral("  ") + U(t::kLogging).arg(QFileInfo(m_csvLog->target()).fileName());
    return status;
}

QString frmMonitor::troubleText() const
{
    // Each trouble kind has its own words, and None gives an empty string, which hides the trouble
    // line.
    switch (m_session->trouble()) {
    case Trouble::None:
        return {};
    case Trouble::NoPort:
        return U(t::kTroubleNoPort);
    case Trouble::NoAnswer: {
        // "没有应答 (无应答)" says nothing more: the detail only when it is another failure.
        const std::optional<Failure>& failure = m_session->lastFailure();
        // A plain no-reply failure shows only the count of misses in a row. Any other failure adds
        // its words, or the session's detail text when there is no failure.
        if (failure && failure->kind == Failure::Kind::NoReply)
            return U(t::kTroubleNoAnswerPlain).arg(m_session->missedInARow());
        return U(t::kTroubleNoAnswer)
            .arg(m_session->missedInARow())
            .arg(failure ? failureText(*failure) : Q(m_session->troubleDetail()));
    }
    case Trouble::PortLost:
        // The loss is the main window's: it closed the port, and 打开 there resumes polling.
        return U(t::kTroublePortLost);
    }
    // Reached only for a Trouble value outside the cases above.
    return {};
}

// Row and column count from 0, so row 0 is channel 1 and column 1 is the current reading.
QString frmMonitor::cell(int row, int column) const { return m_table->item(row, column)->text(); }

// ---- the CSV log and the picture ---------------------------------------------------------------

std::optional<QString> frmMonitor::askSavePath(const QString& title, const QString& suggested, const QString& filter)
{
    const std::string path = m_env.files.saveFileName(title.toStdString(), suggested.toStdString(), filter.toStdString());
    // An empty path from the file dialog means the user cancelled.
    if (path.empty())
        return std::nullopt;
    return QString::fromStdString(path);
}

void frmMonitor::toggleCsvLog()
{
    // The same button stops a running log and starts a new one.
    if (logging()) {
        stopLog();
        refresh();
        return;
    }
    const WallTime now = m_env.wallClock.now();
    const std::optional<QString> path =
        askSavePath(U(t::kLogCsv), U(t::kLogFileName).arg(Q(FileStampText(now))), U(t::kCsvFilter));
    if (!path)
        return;
    ReadingLogInfo info;
    info.started = now;
    info.port = m_session->port().value_or(OwnerPort{});
    info.intervalMs = m_session->intervalMs();
    info.settings = m_session->lastSettings();
    // The header goes into a new file beside the chosen one, which takes its place once the header
    // is on disk; the rows are appended to it as they come.
    const bool existed = QFileInfo(*path).isFile();
    auto file = std::make_unique<ReplacingFile>(*path);
    // The steps stop at the first failure. The half-made file is dropped and no log starts.
    if (!file->begin() || !file->writeAll(ReadingLogHeader(info)) || !file->publish()) {
        file->abandon();
        showMessage(U(t::kCannotWrite).arg(*path, saveFailureText(*file, existed)), MessageIcon::Warning);
        return;
    }
    m_csvLog = std::move(file);
    // The row count restarts for the new file and is reported if the log stops on a write error.
    m_logRows = 0;
    m_log->setText(U(t::kStopLog));
    refresh();
}

void frmMonitor::writeLog(const std::string& row)
{
    // Each row reaches the system before the next poll: a crash loses at most the rows the disk
    // had not written yet. A row that cannot be written stops the log; the rows before it stay.
    if (m_csvLog->writeAll(row)) {
        ++m_logRows;
        return;
    }
    // Path and reason are taken before abandon() and reset(), since the file object is gone
    // afterwards.
    const QString path = m_csvLog->target();
    const QString why = saveFailureText(*m_csvLog, false);
    m_csvLog->abandon();
    m_csvLog.reset();
    if (m_log)
        m_log->setText(U(t::kLogCsv));
    // The warning gives the number of rows written before the failure.
    showMessage(U(t::kLogStopped).arg(path, why).arg(static_cast<qulonglong>(m_logRows)), MessageIcon::Warning);
}

void frmMonitor::stopLog()
{
    if (!m_csvLog)
        return;
    // The file leaves m_csvLog before commit(), so the window stops logging whether or not the
    // commit succeeds.
    std::unique_ptr<ReplacingFile> file = std::move(m_csvLog);
    if (m_log)
        m_log->setText(U(t::kLogCsv));
    if (!file->commit()) {
        showMessage(U(t::kLogStopped).arg(file->target(), saveFailureText(*file, false)).arg(static_cast<qulonglong>(m_logRows)),
                    MessageIcon::Warning);
    }
}

QString frmMonitor::pictureTitle()
{
    const std::optional<OwnerPort>& port = m_session->port();
    const std::int64_t now = m_session->nowMs();
    // What the trend shows: its span, from the first reading at most.
    const std::int64_t from = std::min(std::max(fromMs(), m_store.firstTimeMs().value_or(now)), now);
    // Both ends are shown with the current UTC offset of the wall clock.
    const int offset = m_env.wallClock.now().utcOffsetMinutes;
    const auto wall = [&](std::int64_t sessionMs) {
        return Q(LocalDateTimeText(WallTime{m_wallAnchorMs + sessionMs, offset}));
    };
    return U(t::kPictureTitle)
        .arg(port ? Q(port->name) : U(t::kNoReading))
        .arg(port && !port->device.empty() ? Q(port->device) : U(t::kNoReading))
        .arg(port ? port->baud : 0)
        .arg(kAnyStation)
        .arg(wall(from), wall(now));
}

QImage frmMonitor::trendPicture()
{
    // The chart is captured as it is on screen now, hidden lines and axis range included.
    const QPixmap chart = m_chart->grab();
    const QString title = pictureTitle();
    QFont font = this->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A band two bold lines tall above the chart holds the centred title, on white.
    const int titleHeight = metrics.height() * 2;
    QImage image(chart.size() + QSize(0, titleHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, image.width(), titleHeight), Qt::AlignCenter, title);
    painter.drawPixmap(0, titleHeight, chart);
    painter.end();
    return image;
}

void frmMonitor::savePicture()
{
    const std::optional<QString> path = askSavePath(
        U(t::kSavePicture), U(t::kPictureFileName).arg(Q(FileStampText(m_env.wallClock.now()))), U(t::kPngFilter));
    if (!path)
        return;
    // Redraws first, so the picture and its title match the current data.
    refresh();
    const QImage picture = trendPicture();
    const bool existed = QFileInfo(*path).isFile();
    ReplacingFile file(*path);
    // Each step runs only if the one before it succeeded. Any failure drops the new file, and an
    // old file at the path is left as it was.
    const bool saved = file.begin() && picture.save(&file, "PNG") && file.commit();
    if (!saved) {
        file.abandon();
        showMessage(U(t::kCannotWrite).arg(*path, saveFailureText(file, existed)), MessageIcon::Warning);
    }
}

// ---- the commissioning record ------------------------------------------------------------------

RecordParticulars frmMonitor::rememberedParticulars() const
{
    // Without a settings store the particulars live only in this window for the session.
    if (!m_env.settings)
        return m_particulars;
    // Each key falls back to the value held in memory when the store has none.
    const auto read = [&](const char* key, const std::string& fallback) {
        return m_env.settings->read(m_env.appName, kRecordSection, key, fallback);
    };
    return RecordParticulars{read(kTagKey, m_particulars.tag), read(kInstrumentKey, m_particulars.instrument),
                             read(kCertificateKey, m_particulars.certificate), read(kPersonKey, m_particulars.person)};
}

void frmMonitor::rememberParticulars(const RecordParticulars& p)
{
    // Memory is updated even without a settings store, so the next form within this session starts
    // from these values.
    m_particulars = p;
    if (!m_env.settings)
        return;
    m_env.settings->write(m_env.appName, kRecordSection, kTagKey, p.tag);
    m_env.settings->write(m_env.appName, kRecordSection, kInstrumentKey, p.instrument);
    m_env.settings->write(m_env.appName, kRecordSection, kCertificateKey, p.certificate);
    m_env.settings->write(m_env.appName, kRecordSection, kPersonKey, p.person);
}

void frmMonitor::saveRecord()
{
    // One record at a time: while the module is being read for one record, another is refused.
    if (m_recordPending) {
        showMessage(U(t::kRecordBusy));
        return;
    }
    // A form already open is brought forward rather than opening a second.
    if (m_recordForm) {
        m_recordForm->raise();
        return;
    }
    m_recordForm = new ReportForm(rememberedParticulars(), this);
    // open() shows the form modally without blocking. Deleted on close, it is freed whichever way
    // it is closed, and only acceptance goes on to save.
    m_recordForm->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_recordForm, &QDialog::accepted, this, [this] { recordFormAccepted(); });
    m_recordForm->open();
}

void frmMonitor::recordFormAccepted()
{
    // The particulars are remembered before the save dialog, so they are kept even if the user
    // then cancels it.
    rememberParticulars(m_recordForm->particulars());
    std::optional<QString> path = askSavePath(
        U(t::kSaveRecord), U(t::kRecordFileName).arg(Q(FileStampText(m_env.wallClock.now()))), U(t::kPdfFilter));
    if (!path)
        return;
    // The CSV path is made by swapping the last four characters, so the name must end in ".pdf":
    // "rec" becomes "rec.pdf", and later "rec.csv".
    if (!path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    // Pending blocks a second record. It also keeps calibrationChanged() from overwriting the
    // "reading" text in the calibration label.
    m_recordPending = true;
    m_calLabel->setText(U(t::kRecordReading));
    // The module as it is now: its settings, then its own temperature.
    const QPointer<frmMonitor> alive(this);
    const QString pdf = *path;
    m_session->readSettings([this, alive, pdf](const Result<ModuleSettings>& settings) {
        if (!alive)
            return;
        // No record without the settings: pending is cleared, the calibration text comes back, and
        // a warning is shown.
        if (!settings.ok()) {
            m_recordPending = false;
            calibrationChanged();
            showMessage(U(t::kRecordFailed).arg(failureText(*settings.failure)), MessageIcon::Warning);
            return;
        }
        m_session->client().readModuleTemperature([this, alive, pdf, after = settings.value](const Result<int>& t) {
            if (!alive)
                return;
            // A failed module temperature still gives a record, just without that value.
            finishRecord(pdf, after, t.ok() ? std::optional<int>(t.value) : std::nullopt);
        });
    });
}

void frmMonitor::finishRecord(const QString& pdfPath, const ModuleSettings& after, std::optional<int> moduleTenths)
{
    // Clears pending and puts the calibration text back before writing starts.
    m_recordPending = false;
    calibrationChanged();
    const OwnerPort port = m_session->port().value_or(OwnerPort{});
    CommissioningRecord record;
    record.time = IsoTime(m_env.wallClock.now());
    record.port = port.name;
    record.device = port.device;
    record.baud = port.baud;
    record.station = kAnyStation;
    // "Before" is the first settings the session read. "After" is what was just read.
    record.before = m_session->firstSettings();
    record.after = after;
    record.particulars = m_particulars;
    record.moduleTemperatureTenths = moduleTenths;
    record.readingsBefore = m_spans->before();
    record.readingsAfter = m_spans->after();
    record.steps = m_assistant->steps();

    // The PDF and the CSV say the same, from one document; both are written whole beside their
    // old files, and put in their places only when both are.
    const ReportDocument document =
        MakeReportDocument(record, m_env.appTitle, [this](const Failure& f) { return failureText(f).toStdString(); });
    const ReportPainter painter(document);
    // For example "D:/out/rec.pdf" becomes "D:/out/rec.csv".
    const QString csvPath = pdfPath.left(pdfPath.size() - 4) + QStringLiteral(".csv");
    const bool pdfExisted = QFileInfo(pdfPath).isFile();
    const bool csvExisted = QFileInfo(csvPath).isFile();
    ReplacingFile pdf(pdfPath);
    ReplacingFile csv(csvPath);
    const bool pdfWritten = pdf.begin() && painter.writePdf(pdf) && !pdf.failed();
    // The CSV is written only after the PDF is written whole. The PDF is then committed only if
    // both are written, and the CSV after it.
    const bool csvWritten = pdfWritten && csv.begin() && csv.writeAll(ReportDocumentCsv(document));
    if (!pdfWritten || !csvWritten || !pdf.commit()) {
        // The PDF is blamed if its own file failed or it was never written, and the CSV otherwise.
        // Both new files are dropped, leaving any old ones in place.
        const ReplacingFile& failed = pdf.failed() || !pdfWritten ? pdf : csv;
        const bool existed = &failed == &pdf ? pdfExisted : csvExisted;
        const QString why = saveFailureText(failed, existed);
        const QString path = &failed == &pdf ? pdfPath : csvPath;
        pdf.abandon();
        csv.abandon();
        showMessage(U(t::kCannotWrite).arg(path, why), MessageIcon::Warning);
        return;
    }
    // Here the PDF is already in its place. A failed CSV commit is reported on its own.
    if (!csv.commit()) {
        showMessage(U(t::kCannotWrite).arg(csvPath, saveFailureText(csv, csvExisted)), MessageIcon::Warning);
        return;
    }
    showMessage(U(t::kRecordSaved).arg(pdfPath, csvPath));
}

// ---- words -------------------------------------------------------------------------------------

QString frmMonitor::failureText(const Failure& failure) const
{
    // Uses the environment's words for a failure when it supplies them, and the failure's raw text
    // otherwise.
    return Q(m_env.failureWords ? m_env.failureWords(failure) : failure.text);
}

QString frmMonitor::saveFailureText(const ReplacingFile& file, bool existed) const
{
    const SaveError& error = file.error();
    // The same fallback holds for save errors. When a file already stood at the path, a note that
    // it was kept is added.
    QString why = Q(m_env.saveErrorWords ? m_env.saveErrorWords(error) : error.system);
    if (existed)
        why += QLatin1Char(' ') + U(t::kOldFileKept);
    return why;
}

QString frmMonitor::stepNote(const CalibrationStep& step) const
{
    // The note goes by priority: the file being open while checking, then a known failure cause,
    // then the step's own failure text.
    if (step.openWhileChecking)
        return U(t::kOpenWhileChecking);
    if (step.cause)
        return failureText(*step.cause);
    return Q(step.failure);
}

// ---- calibration -------------------------------------------------------------------------------

void frmMonitor::proposeCalibration()
{
    using Refusal = CalibrationAssistant::Refusal;
    // Combo entry i is channel i + 1.
    const int channel = m_calChannel->currentIndex() + 1;
    const Refusal refusal = m_assistant->propose(channel, m_reference->text().toStdString());
    QString why;
    switch (refusal) {
    case Refusal::None:
        // An accepted proposal leaves the label as it is here.
        return;
    case Refusal::Busy:
        why = U(t::kRefusedBusy);
        break;
    case Refusal::BadChannel:
        why = U(t::kRefusedChannel);
        break;
    case Refusal::BadReference:
        why = U(t::kRefusedReference).arg(m_reference->text());
        break;
    case Refusal::NotEnoughReadings:
        why = U(t::kRefusedReadings).arg(channel).arg(m_assistant->readingCount()).arg(m_assistant->readingsOf(channel));
        break;
    case Refusal::OpenSensor:
        why = U(t::kRefusedOpen).arg(channel).arg(m_assistant->readingCount());
        break;
    }
    // The refusal is kept in m_calibrationText, so a later calibrationChanged() in Idle with no
    // step text does not wipe it.
    m_calibrationText = why;
    m_calLabel->setText(why);
}

// Both only pass the click to the assistant, and any change comes back through its OnChanged.
void frmMonitor::confirmCalibration() { m_assistant->confirm(); }
void frmMonitor::cancelCalibration() { m_assistant->cancel(); }

QString frmMonitor::calibrationText() const { return m_calibrationText; }

void frmMonitor::calibrationChanged()
{
    using Phase = CalibrationAssistant::Phase;
    using R = CalibrationStep::Result;
    const Phase phase = m_assistant->phase();
    const std::optional<CalibrationStep>& step = m_assistant->current();
    QString text;
    // The proposal text is built for every phase with a step but shown only when Proposed, or when
    // a Finished step was refused.
    if (step) {
        const QString proposal = U(t::kProposal)
                                     .arg(step->channel)
                                     .arg(step->readings)
                                     .arg(Mean(step->meanBeforeTenths))
                                     .arg(Degrees(step->spreadBeforeTenths))
                                     .arg(Degrees(step->referenceTenths))
                                     .arg(Mean(step->deviationBeforeTenths()))
                                     .arg(Degrees(step->offsetBeforeTenths))
                                     .arg(Degrees(step->proposedOffsetTenths));
        switch (phase) {
        case Phase::Idle:
            break;
        case Phase::ReadingOffset:
            text = U(t::kReadingOffset).arg(step->channel);
            break;
        case Phase::Proposed:
            text = proposal;
            break;
        case Phase::Writing:
            text = U(t::kWriting).arg(step->channel).arg(Degrees(step->proposedOffsetTenths));
            break;
        case Phase::Settling:
            text = U(t::kSettling)
                       .arg(step->channel)
                       .arg(Degrees(step->proposedOffsetTenths))
                       .arg(m_assistant->freshReadings())
                       .arg(step->readings);
            break;
        case Phase::Finished:
            switch (step->result) {
            case R::Refused:
                text = proposal + QLatin1Char('\n') +
                       U(t::kOutOfRange).arg(Degrees(step->proposedOffsetTenths), Q(OffsetRangeText()));
                break;
            case R::Verified:
                text = U(t::kVerified)
                           .arg(step->channel)
                           .arg(Mean(*step->meanAfterTenths))
                           .arg(Degrees(step->spreadAfterTenths.value_or(0)))
                           .arg(Mean(step->deviationAfterTenths().value_or(0)));
                break;
            case R::Written:
                text = U(t::kWrittenUnchecked).arg(step->channel).arg(Degrees(step->proposedOffsetTenths), stepNote(*step));
                break;
            case R::Failed:
            case R::Proposed:
                text = U(t::kFailed).arg(step->channel).arg(stepNote(*step));
                break;
            }
            break;
        }
    }
    // In Idle with no text, the last text stays, such as a refusal or a finished step.
    if (phase != Phase::Idle || !text.isEmpty())
        m_calibrationText = text;
    // While a record is pending, the label keeps the record's "reading" text, and the new text is
    // shown once finishRecord() or the failure path calls here again.
    if (!m_recordPending)
        m_calLabel->setText(m_calibrationText);
    // Propose works whenever no write or settle is under way. Confirm works only for a proposal.
    // Cancel works for a proposal or while settling.
    m_propose->setEnabled(phase == Phase::Idle || phase == Phase::Proposed || phase == Phase::Finished);
    m_confirm->setEnabled(phase == Phase::Proposed);
    m_cancel->setEnabled(phase == Phase::Proposed || phase == Phase::Settling);

    // Each step once in the main window's log (the wait for fresh readings only when it begins).
    const bool newPhase = phase != m_loggedPhase;
    // Settling text changes with each fresh reading, but since the phase stays the same it is
    // logged once.
    m_loggedPhase = phase;
    if (newPhase && !text.isEmpty() && phase != Phase::Idle)
        logLine(text);
}

void frmMonitor::logLine(const QString& text)
{
    if (!m_env.log)
        return;
    QString line = U(t::kLogPrefix) + text;
    // Newlines become spaces, so a multi-line proposal goes into the main log as one line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_env.log(line.toStdString());
}

void frmMonitor::showMessage(const QString& text, MessageIcon icon)
{
    // Every message is titled with the application's title.
    m_env.messages.show(text.toStdString(), m_env.appTitle, icon);
}

}  // namespace vx
