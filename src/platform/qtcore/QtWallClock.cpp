/*
 * Reads the system clock: now() adds the local offset in minutes, while epochMs() skips the offset
 * lookup.
 */
#include "platform/qtcore/QtWallClock.h"

#include <QDateTime>

namespace vx {

WallTime QtWallClock::now()
{
    const QDateTime local = QDateTime::currentDateTime();
    return WallTime{local.toMSecsSinceEpoch(), local.offsetFromUtc() / 60};
}

std::int64_t QtWallClock::epochMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace vx
