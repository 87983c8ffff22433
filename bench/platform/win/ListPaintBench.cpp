// Paints and scrolls a report list of 10,000 rows of 3 columns page by page,
// and a QTreeWidget holding the same rows, in turns (the side that goes first
// changing from turn to turn); prints min/median/max of both and of each
// turn's ratio list / tree (goal: a median of at most 2). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_platform_win_list [pages a turn (200)] [turns (5)]

#include "bench/BenchSupport.h"
#include "platform/win/CListCtrl.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 10000;

// Grabs the widget once per scroll step: one full paint each time.
template <class Scroll>
double PaintAndScroll(QWidget* widget, int pages, Scroll scroll)
{
    const auto start = bench::Clock::now();
    for (int page = 0; page < pages; ++page) {
        scroll(page);
        widget->grab();
    }
    return bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    CWnd parent;
    parent.CreateEx(0, nullptr, u"bench", 0x80000000 /* WS_POPUP */, RECT{0, 0, 600, 400}, nullptr, 0);
    parent.ShowWindow(SW_SHOW);
    CListCtrl list;
    list.Create(0x40000000 /* WS_CHILD */ | 0x10000000 /* WS_VISIBLE */ | LVS_REPORT, RECT{0, 0, 600, 400}, &parent, 1);
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 240);
    list.InsertColumn(1, u"Kind", LVCFMT_LEFT, 160);
    list.InsertColumn(2, u"Size", LVCFMT_RIGHT, 120);
    QTreeWidget tree;
    tree.setColumnCount(3);
    tree.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Kind"), QStringLiteral("Size")});
    tree.setRootIsDecorated(false);
    tree.setUniformRowHeights(true);
    tree.resize(600, 400);
    tree.show();

    const auto fillStart = bench::Clock::now();
    for (int i = 0; i < kRows; ++i) {
        const std::u16string name = u"Clip " + QString::number(i).toStdU16String();
        list.InsertItem(i, name.c_str());
        list.SetItemText(i, 1, u"MPEG video");
        list.SetItemText(i, 2, QString::number(i * 37).toStdU16String().c_str());
    }
    const double listFill = bench::Seconds(fillStart);
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < kRows; ++i)
        rows << new QTreeWidgetItem({QStringLiteral("Clip %1").arg(i), QStringLiteral("MPEG video"), QString::number(i * 37)});
    tree.addTopLevelItems(rows);

    QWidget* listWidget = WinHost::FromWnd(&list)->Widget();
    const int perPage = std::max(1, list.GetCountPerPage());
    if (list.GetItemCount() != kRows)
        bench::OursFailed("the list holds %d rows of %d", list.GetItemCount(), kRows);
    std::vector<double> listTimes, treeTimes;
    for (int turn = 0; turn < turns; ++turn) {
        const auto paintList = [&] {
            listTimes.push_back(PaintAndScroll(listWidget, pages, [&](int page) {
                list.EnsureVisible(std::min(kRows - 1, (page % (kRows / perPage)) * perPage + perPage), FALSE);
            }));
        };
        const auto paintTree = [&] {
            treeTimes.push_back(PaintAndScroll(&tree, pages, [&](int page) {
                tree.scrollToItem(tree.topLevelItem(std::min(kRows - 1, (page % (kRows / perPage)) * perPage + perPage)));
            }));
        };
        if (turn % 2 == 0) {
            paintList();
            paintTree();
        } else {
            paintTree();
            paintList();
        }
    }
    std::printf("report list: %d rows x 3, filled in %.3f s; %d paint+scroll steps a turn, %d turns\n", kRows, listFill,
                pages, turns);
    const std::vector<double> ratios =
        bench::PrintTurns("report list", listTimes, "QTreeWidget, same rows", treeTimes, "list / tree", "s");
    bench::Goals goals;
    goals.AtMost("list / tree, median", bench::Median(ratios), 2.0);
    return goals.End();
}
