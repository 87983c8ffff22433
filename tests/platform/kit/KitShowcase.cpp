// Shows the kit's frame (panes, bars, tabs, list, tree) until it is closed
// or, with a number of seconds as argument, for that long; a screenshot is
// taken meanwhile (tests/platform/kit/kit_showcase.sh).

#include "tests/platform/kit/KitShowcaseFrame.h"

#include "platform/win/WinHost.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    ShowcaseFrame shown;
    if (!shown.Build())
        return 1;
    shown.frame.MoveWindow(0, 0, 900, 600);
    shown.frame.ShowWindow(SW_SHOW);
    if (argc > 1)
        QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QApplication::quit);
    return app.exec();
}
