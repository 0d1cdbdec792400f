#pragma once
// Waiting in tests: the Qt event loop runs (so QSerialPort's notifiers and the poll timer work)
// until a condition holds or a deadline passes. The loop sleeps between events; a wake-up timer
// checks the condition at least every 5 ms.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vx::test {

template <class Condition>
bool RunEventsUntil(Condition done, int timeoutMs)
{
    QTimer wake;
    wake.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() >= timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void RunEventsFor(int ms)
{
    RunEventsUntil([] { return false; }, ms);
}

}  // namespace vx::test
