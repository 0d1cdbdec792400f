#include "platform/qtcore/QtTimer.h"

namespace vx {

QtTimer::QtTimer()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick.raise(); });
}

void QtTimer::setInterval(int ms)
{
    m_interval = ms;
    if (m_enabled) {
        m_timer.stop();
        apply();
    }
}

void QtTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        apply();
    else
        m_timer.stop();
}

void QtTimer::apply()
{
    // An interval of 0 never ticks (QTimer would tick on every pass of the event loop).
    if (m_interval > 0)
        m_timer.start(m_interval);
}

}  // namespace vx
