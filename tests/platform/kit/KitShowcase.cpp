// Shows the kit's frame (panes, bars, tabs, list, tree) until it is closed
// or, with a number of seconds as argument, for that long; a screenshot is
// taken meanwhile (tests/platform/kit/kit_showcase.sh). With a file name as
// second argument the program creates that file once its window is painted,
// and the seconds count from then, so a slow start never shortens the show.

#include "tests/platform/kit/KitShowcaseFrame.h"

#include "platform/win/WinHost.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    ShowcaseFrame shown;
    if (!shown.Build())
        return 1;
    shown.frame.ShowWindow(SW_SHOW);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    const QString ready = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Runs once the loop has shown and painted the window.
    QTimer::singleShot(0, &app, [&] {
        QApplication::processEvents();
        if (!ready.isEmpty()) {
            QFile file(ready);
            file.open(QIODevice::WriteOnly);
        }
        if (seconds > 0)
            QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    });
    return app.exec();
}
