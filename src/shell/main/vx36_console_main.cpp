/*
 * Starts the console program, handing its command line to RunConsole and returning its result.
 */
#include "shell/ConsoleApp.h"

int main(int argc, char** argv) { return vx::RunConsole(argc, argv); }
