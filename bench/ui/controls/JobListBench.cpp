// A worker sends 100,000 progress messages and 10,000 line messages to a
// shown job list (each sent and handled in turn, as a build does), then the
// same stream drives a QProgressBar and a QTreeWidget through blocking queued
// calls (what a blocking queued signal does). Prints both times and their ratio (job list / Qt). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_job_list_messages

#include "core/tasks/CProgressTask.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlProgressList.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A first argument divides both counts (for a quick run).
int kProgress = 100000;
int kLines = 10000;
constexpr int kProgressPerLine = 10;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

class StreamTask : public CProgressTask {
public:
    ~StreamTask() override { WaitUntilIdle(); }

protected:
    int Run() override
    {
        BeginStep(u"");
        for (int i = 0; i < kProgress; ++i) {
            SetProgress(i % 101);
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
        kLines = kProgress / kProgressPerLine;
    }

    CWnd frame;
    frame.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 400}, nullptr, 0);
    CCtrlProgressList list;
    list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &frame, 0xFFFF, WM_USER);
    list.MoveWindow(0, 0, 640, 400);
    list.Clear();
    QApplication::processEvents();

    StreamTask task;
    auto start = std::chrono::steady_clock::now();
    task.Start(list.m_hWnd);
    task.WaitUntilIdle();
    const double listTime = Seconds(std::chrono::steady_clock::now() - start);
    const int listRows = list.GetItemCount();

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
    // Each call waits on the worker until the user-interface thread ran it,
    // as a blocking queued signal does.
    QEventLoop loop;
    start = std::chrono::steady_clock::now();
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
    const double qtTime = Seconds(std::chrono::steady_clock::now() - start);

    std::printf("job list: %d progress + %d line messages in %.3f s (%d rows)\n", kProgress, kLines, listTime, listRows);
    std::printf("Qt progress bar + tree, blocking queued signals: %.3f s (%d rows)\n", qtTime,
                tree->topLevelItemCount());
    std::printf("ratio job list / Qt: %.2f\n", qtTime > 0 ? listTime / qtTime : 0.0);
    return 0;
}
