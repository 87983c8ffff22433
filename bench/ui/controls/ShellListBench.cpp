// Fills the shell file list with a folder of 20,000 files and times it
// beside `ls -l` of the same folder, in turns; prints min/median/max of both
// and of each turn's ratio list / ls (goal: a median of at most 3). Run
// offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_shell_list [file count (20000)] [turns (3)]

#include "bench/BenchSupport.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlShellList.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    WinHost::Install();
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bench::RequireTools({"ls"});
    QTemporaryDir dir;
    const char* kinds[] = {".mpg", ".wav", ".png", ".txt", ".vob"};
    for (int i = 0; i < files; ++i) {
        QFile file(dir.path() + QStringLiteral("/clip%1").arg(i) + QString::fromLatin1(kinds[i % 5]));
        if (!file.open(QIODevice::WriteOnly))
            bench::OursFailed("cannot write %s", qPrintable(file.fileName()));
        file.write("x", 1 + i % 7);
    }

    CWnd parent;
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 600, 400}, nullptr, 0);
    CCtrlShellList list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 600, 400}, &parent, 1);
    LPITEMIDLIST folder = IDListFromPath(dir.path().toStdString());
    if (!folder)
        bench::OursFailed("no item list for %s", qPrintable(dir.path()));

    std::vector<double> fills, lists;
    for (int turn = 0; turn < turns; ++turn) {
        const auto start = bench::Clock::now();
        list.FillFolder(folder, CString());
        fills.push_back(bench::Seconds(start));
        if (list.GetItemCount() != files)
            bench::OursFailed("the list holds %d rows of %d files", list.GetItemCount(), files);
        const bench::Child ls = bench::RunProgram({"ls", "-l", dir.path().toStdString()});
        if (!ls.Ok())
            bench::ReferenceCannotRun("%s", ls.Words("ls -l").c_str());
        lists.push_back(ls.wall);
    }
    ILFree(folder);
    std::printf("%d files, %d turns\n", files, turns);
    const std::vector<double> ratios =
        bench::PrintTurns("FillFolder", fills, "ls -l of the folder", lists, "list / ls", "s");
    bench::Goals goals;
    goals.AtMost("list / ls, median", bench::Median(ratios), 3.0);
    return goals.End();
}
