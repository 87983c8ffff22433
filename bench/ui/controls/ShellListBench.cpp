// Fills the shell file list with a folder of 20,000 files and times it
// beside `ls -l` of the same folder in the same run; prints both and their
// ratio (list / ls). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_shell_list [file count]

#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlShellList.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    WinHost::Install();
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    QTemporaryDir dir;
    const char* kinds[] = {".mpg", ".wav", ".png", ".txt", ".vob"};
    for (int i = 0; i < files; ++i) {
        QFile file(dir.path() + QStringLiteral("/clip%1").arg(i) + QString::fromLatin1(kinds[i % 5]));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("x", 1 + i % 7);
    }

    CWnd parent;
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 600, 400}, nullptr, 0);
    CCtrlShellList list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 600, 400}, &parent, 1);
    LPITEMIDLIST folder = IDListFromPath(dir.path().toStdString());
    if (!folder)
        return 1;

    double best = 1e9;
    for (int turn = 0; turn < 3; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        list.FillFolder(folder, CString());
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    const int rows = list.GetItemCount();
    ILFree(folder);

    double lsBest = 1e9;
    for (int turn = 0; turn < 3; ++turn) {
        QProcess ls;
        const auto start = std::chrono::steady_clock::now();
        ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), dir.path()});
        ls.waitForFinished(-1);
        ls.readAllStandardOutput();
        lsBest = std::min(lsBest, Seconds(std::chrono::steady_clock::now() - start));
    }
    std::printf("FillFolder of %d files: %.3f s (%d rows)\nls -l of the folder: %.3f s\nratio (list / ls): %.1f\n",
                files, best, rows, lsBest, lsBest > 0 ? best / lsBest : 0.0);
    return rows == files ? 0 : 1;
}
