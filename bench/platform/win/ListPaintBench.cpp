// Paints and scrolls a report list of 10,000 rows of 3 columns page by page,
// then does the same with a QTreeWidget holding the same rows, and prints
// both times and their ratio (list / tree). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_platform_win_list

#include "platform/win/CListCtrl.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 10000;
constexpr int kPages = 200;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Grabs the widget once per scroll step: one full paint each time.
template <class Scroll>
double PaintAndScroll(QWidget* widget, Scroll scroll)
{
    const auto start = std::chrono::steady_clock::now();
    for (int page = 0; page < kPages; ++page) {
        scroll(page);
        widget->grab();
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();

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

    const auto fillStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
        const std::u16string name = u"Clip " + QString::number(i).toStdU16String();
        list.InsertItem(i, name.c_str());
        list.SetItemText(i, 1, u"MPEG video");
        list.SetItemText(i, 2, QString::number(i * 37).toStdU16String().c_str());
    }
    const double listFill = Seconds(std::chrono::steady_clock::now() - fillStart);
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < kRows; ++i)
        rows << new QTreeWidgetItem({QStringLiteral("Clip %1").arg(i), QStringLiteral("MPEG video"), QString::number(i * 37)});
    tree.addTopLevelItems(rows);

    QWidget* listWidget = WinHost::FromWnd(&list)->Widget();
    const int perPage = list.GetCountPerPage();
    const double listTime = PaintAndScroll(listWidget, [&](int page) {
        list.EnsureVisible(std::min(kRows - 1, page * perPage + perPage), FALSE);
    });
    const double treeTime = PaintAndScroll(&tree, [&](int page) {
        tree.scrollToItem(tree.topLevelItem(std::min(kRows - 1, page * perPage + perPage)));
    });
    std::printf("report list: %d rows x 3, fill %.3f s, %d paint+scroll steps %.3f s\n", kRows, listFill, kPages, listTime);
    std::printf("QTreeWidget: same rows, %d paint+scroll steps %.3f s\n", kPages, treeTime);
    std::printf("ratio list/tree: %.2f\n", treeTime > 0 ? listTime / treeTime : 0.0);
    return 0;
}
