#include "platform/qtcore/QtWallClock.h"

#include <QDateTime>

namespace vx {

WallTime QtWallClock::now()
{
    const QDateTime local = QDateTime::currentDateTime();
    return WallTime{local.toMSecsSinceEpoch(), local.offsetFromUtc() / 60};
}

}  // namespace vx
