#include "app/CVellocastApp.h"
#include "core/crash/CrashHandler.h"
#include "platform/process/HeapSettings.h"

#include <clocale>

int main(int argc, char** argv)
{
    // First, so that a fault anywhere in start-up still leaves a report.
    InstallCrashHandler();
    KeepLargeBlocksOutOfTheHeap();
    ShareOneHeapAmongThreads();
    // The user's conventions for what the user reads; files and settings keep "C" numbers.
    std::setlocale(LC_ALL, "");
    CVellocastApp app;
    return AfxWinMain(argc, argv, app);
}
