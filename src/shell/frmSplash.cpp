#include "shell/frmSplash.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "shell/ModOpenFile.h"
#include "shell/Module1.h"
#include "shell/SplashLayout.h"

namespace vx {

frmSplash::frmSplash(TimerFactory& timers, Shell& shell, std::function<void()> showMainWindow, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_showMainWindow(std::move(showMainWindow))
{
    InitConsoleResources();
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QString::fromUtf8(SplashLayout::kCaption));
    // No border and no taskbar entry. Qt lets no splash window end the program when it closes; this
    // one must, when it is the last window (clicked away before the main window came, or closed
    // after the user closed the main window).
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setFont(SongFont(SplashLayout::kFontPt));
    setFixedSize(TwipsToPixels(SplashLayout::kWidthTwips), TwipsToPixels(SplashLayout::kHeightTwips));
    m_picture.load(QString::fromUtf8(SplashLayout::kPicture));

    m_form.build(this, SplashLayout::Controls());
    m_labURL = m_form.get<QLabel>("labURL");
    m_labURL->adjustSize();  // the label fits its text
    m_labURL->setCursor(Qt::PointingHandCursor);
    for (QWidget* w : {m_form.widget("Frame1"), static_cast<QWidget*>(m_labURL)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    m_Timer1 = timers.createTimer();
    m_Timer1->setEnabled(false);
    m_Timer1->setInterval(kTickMs);
    m_tickSubscription = m_Timer1->Tick.subscribe([this] { Timer1_Tick(); });

    CentreOnScreen(this);
}

frmSplash::~frmSplash() { m_Timer1->setEnabled(false); }

void frmSplash::Form_Activate() { m_Timer1->setEnabled(StartupPending); }

void frmSplash::Timer1_Tick()
{
    ++m_SplashTicks;
    if (m_SplashTicks == kShowMainAtTick) {
        StartupPending = false;
        if (m_showMainWindow)
            m_showMainWindow();
    } else if (m_SplashTicks == kCloseAtTick) {
        m_Timer1->setEnabled(false);
        m_SplashTicks = 0;
        close();
    }
}

void frmSplash::Form_Click()
{
    m_Timer1->setEnabled(false);
    close();
}

void frmSplash::labURL_Click() { ShellOpen(m_shell, m_labURL->text().toStdString(), "", kShowNoActivate); }

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);  // unscaled, from the top left corner
}

void frmSplash::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Form_Click();
}

void frmSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first showing counts as the first activation, also where the window system never
    // activates a splash window.
    if (!m_shown) {
        m_shown = true;
        Form_Activate();
    }
}

bool frmSplash::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const bool overLink = watched == m_labURL;
        QPalette palette = m_labURL->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(overLink ? SplashLayout::kLinkHoverColour
                                                                        : SplashLayout::kLinkColour));
        m_labURL->setPalette(palette);
        return overLink;  // a move over the link is not also a move over the band
    } else if (watched == m_labURL && event->type() == QEvent::MouseButtonRelease) {
        labURL_Click();
        return true;
    } else if (event->type() == QEvent::MouseButtonPress && watched != m_labURL) {
        return true;  // a click on the band is not a click on the picture
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx
