// Creates and shows the text editor panel N times (each fills its face combo
// with every installed family and its size list) and, in the same run, a
// QFontComboBox with a QTextEdit below it, shown, in turns. Prints
// min/median/max of each and of each turn's ratio panel / Qt (goal: a median
// of at most 2). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_text_editor_create [runs]

#include "bench/ui/UiBenchUtil.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CExtComboBox2.h"
#include "ui/inspector/CWndTextEditor.h"

#include <QApplication>
#include <QFontComboBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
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
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    CWnd parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 300}, nullptr, 0);
    QApplication::processEvents();

    std::vector<double> panel;
    std::vector<double> qt;
    int faces = 0;
    for (int i = 0; i < runs; ++i) {
        // Taking turns keeps the machine's state alike for both.
        {
            const auto start = Clock::now();
            CWndTextEditor editor;
            editor.Create(&parent, RECT{0, 0, 480, 200}, 3, WS_CHILD | WS_VISIBLE, CWndTextEditor::WM_DEFAULT_REPORT,
                          100);
            QApplication::processEvents();
            panel.push_back(Ms(Clock::now() - start));
            faces = editor.GetFaceCombo()->GetCount();
        }
        // Widgets of destroyed windows go as the program's event loop lets
        // them; without that they pile up and slow every later creation.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            const auto start = Clock::now();
            QWidget box;
            auto* layout = new QVBoxLayout(&box);
            layout->addWidget(new QFontComboBox(&box));
            layout->addWidget(new QTextEdit(&box));
            box.resize(480, 200);
            box.show();
            QApplication::processEvents();
            qt.push_back(Ms(Clock::now() - start));
        }
    }
    if (faces <= 0)
        bench::OursFailed("the face list is empty");
    std::printf("faces %d, runs %d\n", faces, runs);
    const std::vector<double> ratios =
        bench::PrintTurns("text editor panel", panel, "QFontComboBox + QTextEdit", qt, "panel / Qt", "ms", 2);
    bench::Goals goals;
    goals.AtMost("panel / Qt, median", Median(ratios), 2.0);
    return goals.End();
}
