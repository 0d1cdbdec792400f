#include "platform/qtcore/QtEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace vx {

void QtEventLoop::runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtEventLoop::runPaced(const std::function<bool()>& done, int turnEveryMs)
{
    using Clock = std::chrono::steady_clock;
    const auto spacing = std::chrono::milliseconds(turnEveryMs);
    while (!done()) {
        // A turn handles everything ready when it starts; the next may start no sooner than
        // `spacing` after it. Waiting for an event costs nothing; this rest only follows a turn.
        const auto turn = Clock::now();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto next = turn + spacing;
        if (!done() && Clock::now() < next)
            std::this_thread::sleep_until(next);
    }
}

}  // namespace vx
