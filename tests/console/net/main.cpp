/*
 * Entry point for the network window tests: the command line goes to RunQtTests, whose result is
 * the exit code.
 */
#include "support/qt/QtTestMain.h"

int main(int argc, char** argv) { return vx::test::RunQtTests(argc, argv); }
