#include "platform/qtcore/QtEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace vx {

void QtEventLoop::runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vx
