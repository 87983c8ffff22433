// Times the first show of a template list over the program's templates
// folder (finding the files, their tokens, loading each style, its
// thumbnail, the rows) against loading the same styles and their icons
// alone, in the same run, taking turns. Prints min/median/max of each and of
// each turn's ratio list / load (goal: a median of at most 1.5). Run from the
// build (the program folder is build/bin):
//   QT_QPA_PLATFORM=offscreen build/bin/bench_palette_templates [runs]

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "model/styles/CStyleMenu.h"
#include "platform/imaging/PLBmp.h"
#include "bench/ui/UiBenchUtil.h"
#include "platform/win/WinHost.h"
#include "ui/editors/CCtrlPalList.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using uibench::Clock;
using uibench::Median;
using uibench::Ms;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    // The program's English texts, tool bars and bitmaps beside the bench.
    uibench::LoadTextsOrExit();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    CString folder;
    CGlobal::Instance().GetFolder(CGlobal::FOLDER_TEMPLATES, folder);
    const QStringList files = QDir(QString::fromStdU16String(std::u16string(folder.View())))
                                  .entryList({"*.dmn", "*.dms"}, QDir::Files, QDir::Name);
    CWnd parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 600}, nullptr, 0);

    std::vector<double> list;
    std::vector<double> load;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        CAssetManager::Instance().Purge(true, true);
        {
            const auto start = Clock::now();
            // A fresh list shares no cache: it is the only template list.
            CCtrlPalTemplateList templates(3);
            templates.Create(u"", &parent, RECT{0, 0, 380, 580}, WS_CHILD, 1);
            templates.ShowWindow(SW_SHOW);
            QApplication::processEvents();
            list.push_back(Ms(Clock::now() - start));
            rows = templates.GetItemCount();
        }
        CAssetManager::Instance().Purge(true, true);
        {
            const auto start = Clock::now();
            for (const QString& name : files) {
                CStyleMenu style;
                const CString token = CString(u"\\templates\\") + CString(name.toStdU16String().c_str());
                if (style.Load(CAssetToken(token)) == 0)
                    style.GetIconImage(96, 96);
            }
            load.push_back(Ms(Clock::now() - start));
        }
    }
    if (files.isEmpty() || rows != int(files.size()))
        bench::OursFailed("the list shows %d rows for %d templates", rows, int(files.size()));
    std::printf("templates %d, runs %d\n", int(files.size()), runs);
    const std::vector<double> ratios =
        bench::PrintTurns("first show of the list", list, "styles and icons alone", load, "list / load", "ms", 2);
    bench::Goals goals;
    goals.AtMost("list / load, median", Median(ratios), 1.5);
    return goals.End();
}
