// A worker sends 100,000 progress messages and 10,000 line messages to a
// shown job list (each sent and handled in turn; a build's task passes on
// far fewer positions, only changes, and posts them), then the
// same stream drives a QProgressBar and a QTreeWidget through blocking queued
// calls (what a blocking queued signal does), in turns. Prints min/median/max
// of both and of each turn's ratio job list / Qt (goal: a median of at most
// 2). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_job_list_messages [divisor of the counts (1)] [turns (3)]

#include "core/tasks/CProgressTask.h"
#include "bench/BenchSupport.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlProgressList.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A first argument divides both counts (for a quick run).
int kProgress = 100000;
int kLines = 10000;
constexpr int kProgressPerLine = 10;

class StreamTask : public CProgressTask {
public:
    ~StreamTask() override { WaitUntilIdle(); }

protected:
    int Run() override
    {
        BeginStep(u"");
        for (int i = 0; i < kProgress; ++i) {
            // Straight to the list: SetProgress would leave most of them out.
            ::SendMessage(GetOwner(), WM_TASK_PROGRESS, WPARAM(i % 101), 0);
            if (i % kProgressPerLine == 0)
                ReportLine(u"written menu 12 of 40", 1);
        }
        SetOutcome(OUTCOME_DONE);
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    if (argc > 1 && std::atoi(argv[1]) > 1) {
        kProgress /= std::atoi(argv[1]);
        kLines = (kProgress + kProgressPerLine - 1) / kProgressPerLine;
    }
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    CWnd frame;
    frame.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 400}, nullptr, 0);
    CCtrlProgressList list;
    list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &frame, 0xFFFF, WM_USER);
    list.MoveWindow(0, 0, 640, 400);
    list.Clear();
    QApplication::processEvents();

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* bar = new QProgressBar;
    auto* tree = new QTreeWidget;
    tree->setColumnCount(3);
    layout->addWidget(bar);
    layout->addWidget(tree);
    window.resize(640, 400);
    window.show();
    QApplication::processEvents();

    std::vector<double> listTimes, qtTimes;
    for (int turn = 0; turn < turns; ++turn) {
        list.Clear();
        tree->clear();
        QApplication::processEvents();
        auto start = bench::Clock::now();
        {
            StreamTask task;
            task.Start(list.m_hWnd);
            task.WaitUntilIdle();
        }
        listTimes.push_back(bench::Seconds(start));
        if (list.GetItemCount() < kLines)
            bench::OursFailed("the job list shows %d rows of %d lines", list.GetItemCount(), kLines);

        // Each call waits on the worker until the user-interface thread ran it,
        // as a blocking queued signal does.
        QEventLoop loop;
        start = bench::Clock::now();
        std::thread worker([&] {
            for (int i = 0; i < kProgress; ++i) {
                const int value = i % 101;
                QMetaObject::invokeMethod(bar, [bar, value] { bar->setValue(value); }, Qt::BlockingQueuedConnection);
                if (i % kProgressPerLine == 0) {
                    QMetaObject::invokeMethod(
                        tree,
                        [tree] {
                            tree->addTopLevelItem(
                                new QTreeWidgetItem({QString(), QString(), QStringLiteral("written menu 12 of 40")}));
                        },
                        Qt::BlockingQueuedConnection);
                }
            }
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        qtTimes.push_back(bench::Seconds(start));
        if (tree->topLevelItemCount() != kLines)
            bench::ReferenceCannotRun("the tree holds %d rows of %d lines", tree->topLevelItemCount(), kLines);
    }
    std::printf("%d progress + %d line messages a turn, %d turns\n", kProgress, kLines, turns);
    const std::vector<double> ratios = bench::PrintTurns("job list", listTimes, "Qt bar + tree, blocking queued calls",
                                                         qtTimes, "job list / Qt", "s");
    bench::Goals goals;
    goals.AtMost("job list / Qt, median", bench::Median(ratios), 2.0);
    return goals.End();
}
