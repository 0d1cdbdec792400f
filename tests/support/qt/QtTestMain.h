#pragma once
// The main of test programs that need a QApplication: offscreen unless a platform is named, and
// failing (never skipping) when no platform can start.

namespace vx::test {
int RunQtTests(int argc, char** argv);
}
