// Times dragging one of 36 picture buttons across a PAL 4:3 menu canvas
// (720 x 576 frame, 768 x 576 canvas) with snapping on: each step is a mouse
// move through the canvas's message handler, then a paint that renders the
// three layers and presents the frame into the window (the device keeps its
// frames, so only what changed is drawn and shown; the same drag with every
// frame drawn whole is timed beside it). The reference moves
// one of 36 pixmap items of a QGraphicsView by the same steps and repaints
// its viewport. Both run in the same process, taking turns. Prints
// min/median/max per step of each and of each round's ratio canvas /
// reference (goal: a median of at most 2) and the textures the canvas created
// during the drags (none expected: a move reuses them).
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_menu_canvas_drag [steps] [rounds]

#include "assets/core/CAssetManager.h"
#include "bench/ui/UiBenchUtil.h"
#include "core/state/CGlobal.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/win/WinHost.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

using uibench::Clock;
using uibench::Median;
using uibench::Ms;

namespace {

constexpr int kColumns = 6;
constexpr int kRows = 6;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 64;

// The button's top-left corner in the grid.
QPoint Cell(int index)
{
    return QPoint(40 + (index % kColumns) * 118, 40 + (index / kColumns) * 84);
}

// The drag's path: back and forth along a diagonal, a few pixels a step.
QPoint PathPoint(int step)
{
    const int phase = step % 200;
    const int t = phase < 100 ? phase : 200 - phase;
    return QPoint(3 * t, 2 * t);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    WinHost::InstallRenderingHooks();
    RegisterModelClasses();
    uibench::LoadTextsOrExit();
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    // One picture per button, as a styled menu would have.
    QTemporaryDir media;
    std::vector<QImage> pictures;
    for (int i = 0; i < kColumns * kRows; ++i) {
        QImage image(kButtonWidth, kButtonHeight, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 10) % 360, 180, 220));
        for (int y = 8; y < kButtonHeight - 8; ++y)
            for (int x = 8; x < kButtonWidth - 8; x += 2)
                image.setPixelColor(x, y, QColor(20, 20, 20 + 6 * i));
        image.save(media.filePath(QStringLiteral("b%1.png").arg(i)));
        pictures.push_back(image);
    }

    CDvdProject project;
    uibench::NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    menu->SetPAL(TRUE);
    const int width = menu->GetCanvasWidth();
    const int height = menu->GetCanvasHeight();

    CWnd parent;
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
    CWndMenuCanvas canvas;
    canvas.Create(WS_CHILD | WS_VISIBLE, &parent, 4100, CProjObjSource::WM_OBJ_CHANGED,
                  CWndMenuEditor::WM_ITEMS_ADDED_REMOVED, CWndMenuEditor::WM_ITEMS_MOVED,
                  CWndMenuEditor::WM_BUTTON_TARGET_CHANGED, CWndMenuEditor::WM_TEXT_CHANGED,
                  CWndMenuEditor::WM_TRACK_CHANGED, 0, CWndMenuEditor::WM_CANVAS_AUDIO);
    canvas.MoveWindow(0, 0, width, height);
    canvas.SetMenu(menu);
    canvas.SetSnapDistance(10);
    canvas.ShowGuideLines(TRUE);
    for (int i = 0; i < kColumns * kRows; ++i) {
        const QPoint at = Cell(i);
        CDvdMenuButton prototype;
        prototype.SetButtonRect(RECT{at.x(), at.y(), at.x() + kButtonWidth, at.y() + kButtonHeight});
        CMenuVisual visual;
        const QString file = media.filePath(QStringLiteral("b%1.png").arg(i));
        visual.SetSource(CAssetManager::Instance().TokenFromPath(CString(file.toStdU16String().c_str())));
        prototype.SetVisual(&visual);
        canvas.InsertObject(&prototype);
    }
    canvas.SendMessage(WM_PAINT);

    QGraphicsScene scene(0, 0, width, height);
    std::vector<QGraphicsPixmapItem*> items;
    for (int i = 0; i < kColumns * kRows; ++i) {
        QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(pictures[std::size_t(i)]));
        item->setPos(Cell(i));
        items.push_back(item);
    }
    QGraphicsView view(&scene);
    view.setFixedSize(width + 2, height + 2);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.show();
    QApplication::processEvents();

    std::vector<double> ours;
    std::vector<double> wholeFrames;
    std::vector<double> reference;
    long textures = 0;
    double drawnPixels = 0;
    const QPoint grip = Cell(0) + QPoint(kButtonWidth / 2, kButtonHeight / 2);
    const auto drag = [&](bool keep) {
        D3DKeepFrames(canvas.GetDevice(), keep);
        canvas.SendMessage(WM_PAINT);
        const long before = D3DTestTexturesCreated();
        canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grip.x(), grip.y()));
        const auto start = Clock::now();
        for (int step = 1; step <= steps; ++step) {
            const QPoint p = grip + PathPoint(step);
            canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x(), p.y()));
            canvas.SendMessage(WM_PAINT);
            if (keep)
                for (const RECT& r : D3DTestLastDrawnRects(canvas.GetDevice()))
                    drawnPixels += double(r.right - r.left) * (r.bottom - r.top);
        }
        const double ms = Ms(Clock::now() - start) / steps;
        canvas.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(grip.x(), grip.y()));
        textures += D3DTestTexturesCreated() - before;
        return ms;
    };
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(drag(true));
        wholeFrames.push_back(drag(false));

        const auto start = Clock::now();
        for (int step = 1; step <= steps; ++step) {
            items[0]->setPos(Cell(0) + PathPoint(step));
            view.viewport()->repaint();
        }
        reference.push_back(Ms(Clock::now() - start) / steps);
        items[0]->setPos(Cell(0));
        QApplication::processEvents();
    }
    std::printf("steps %d, rounds %d, 36 picture buttons on a %d x %d canvas, snapping on\n", steps, rounds, width,
                height);
    const std::vector<double> ratios =
        bench::PrintTurns("canvas, a step", ours, "QGraphicsView, a step", reference, "canvas / QGraphicsView", "ms");
    bench::PrintSpread("canvas, whole frames (ms a step)", wholeFrames, "ms");
    bench::PrintSpread("whole frames / QGraphicsView", bench::Ratios(wholeFrames, reference), "", 2);
    std::printf("pixels drawn a step: %.0f of %d\ntextures created while dragging: %ld\n",
                drawnPixels / (double(steps) * rounds), width * height, textures);
    canvas.SetMenu(nullptr);
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    if (textures != 0)
        bench::OursFailed("the canvas created %ld textures while dragging (a move reuses them)", textures);
    bench::Goals goals;
    goals.AtMost("canvas / QGraphicsView, median", Median(ratios), 2.0);
    return goals.End();
}
