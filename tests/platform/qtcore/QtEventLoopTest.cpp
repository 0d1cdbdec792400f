// The program's event loop on Qt's: a paced loop takes at most one turn every so often.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

#include "platform/qtcore/QtEventLoop.h"

namespace vx {
namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "qtcore_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);  // lives as long as the tests
}

// A timer due every millisecond fires at most once a turn, so its count bounds the turns.
int FiringsUntil(QtEventLoop& loop, int turnEveryMs, int firings, std::chrono::milliseconds& took)
{
    EnsureApplication();
    QTimer busy;
    busy.setTimerType(Qt::PreciseTimer);
    busy.setInterval(1);
    int fired = 0;
    QObject::connect(&busy, &QTimer::timeout, [&fired] { ++fired; });
    busy.start();
    const auto start = std::chrono::steady_clock::now();
    loop.runPaced([&] { return fired >= firings; }, turnEveryMs);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return fired;
}

TEST(QtEventLoop, APacedLoopTakesNoTwoTurnsCloserThanItsSpacing)
{
    QtEventLoop loop;
    std::chrono::milliseconds took{};
    EXPECT_EQ(FiringsUntil(loop, 20, 10, took), 10);
    // Ten turns, each at least 20 ms after the one before.
    EXPECT_GE(took.count(), 9 * 20);
}

TEST(QtEventLoop, ALoopWhoseWaitHasEndedReturnsAtOnce)
{
    EnsureApplication();
    QtEventLoop loop;
    int asked = 0;
    loop.runPaced([&asked] { return ++asked > 0; }, 1000);
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace vx
