/*
 * Puts a QTimer behind the Timer interface; the factory gives each caller a timer of its own.
 */
#pragma once
#include <QTimer>

#include "platform/Timer.h"

namespace vx {

// A window timer over QTimer.
class QtTimer : public Timer {
public:
    QtTimer();
    void setInterval(int ms) override;
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return m_enabled; }

private:
    // Starts the QTimer only for a positive interval, so 0 or less leaves the timer stopped.
    void apply();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};

class QtTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }
};

}  // namespace vx
