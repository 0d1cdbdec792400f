#include "platform/qtcore/QtWallClock.h"

#include <QDateTime>

namespace vx {

LocalTime QtWallClock::now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    return LocalTime{date.year(), date.month(), date.day(), now.time().msecsSinceStartOfDay()};
}

}  // namespace vx
