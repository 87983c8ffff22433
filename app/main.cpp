#include "core/crash/CrashHandler.h"

#include <cstdio>

int main()
{
    // First, so that a fault anywhere in start-up still leaves a report.
    InstallCrashHandler();

    // The application shell lands later; until then the program only says what it is.
    std::printf("Thornquaile %s\n", TQ_VERSION);
    std::printf("The main window is not built yet.\n");
    return 0;
}
