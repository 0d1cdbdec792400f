/*
 * Sets `QT_QPA_PLATFORM` to offscreen only when it is unset or empty. `InitGoogleTest` strips its
 * flags before `QApplication` reads `argv`. The run returns 1 when no screen exists.
 */
#include "support/qt/QtTestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

namespace vx::test {

int RunQtTests(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!QApplication::primaryScreen()) {
        std::fprintf(stderr, "no screen for the window tests (QT_QPA_PLATFORM=%s)\n",
                     qgetenv("QT_QPA_PLATFORM").constData());
        return 1;
    }
    return RUN_ALL_TESTS();
}

}  // namespace vx::test
