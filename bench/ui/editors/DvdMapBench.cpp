// Times the DVD map on a large project: 100 menus of 12 buttons, 99 tracks
// of 20 chapter marks (each track a 10-second PAL clip made once by ffmpeg),
// 10 play lists of 10 entries; every button, mark and track end linked.
//   rebuild  CWndDvdMapCanvas::Rebuild (nodes placed, thumbnails made)
//            beside rendering the 100 menu thumbnails and decoding and
//            shrinking the 99 posters alone, each right after the same
//            untimed pass over the thumbnails (goal 1.2 or less);
//   paint    a full paint of the 1600 x 1200 canvas with all links, at zoom
//            1 and 0.04, and 100 node-drag steps (mouse move and paint)
//            beside QPainter drawing the same node bodies, thumbnails, names
//            and link lines into a QImage of the same size in the same run
//            (goal 1.5 or less).
// Prints min/median/max over the rounds of each and of each round's ratio;
// the goals hold for the medians of the ratios.
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_dvd_map [media folder] [rounds]

#include "assets/core/CAssetManager.h"
#include "assets/filters/CFilterResizeStretch.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "bench/ui/UiBenchUtil.h"
#include "core/state/CGlobal.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/win/WinHost.h"
#include "ui/editors/CWndDvdMapCanvas.h"
#include "ui/editors/CWndDvdMapEditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using uibench::Clock;
using uibench::Median;
using uibench::Ms;

namespace {

constexpr int kMenus = 100;
constexpr int kButtons = 12;
constexpr int kTracks = 99;
constexpr int kMarks = 20;
constexpr int kPlayLists = 10;
constexpr int kEntries = 10;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kDragSteps = 100;

bool MakeClip(const QString& folder)
{
    QDir().mkpath(folder);
    if (QFile::exists(folder + "/clip.mpg"))
        return true;
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=352x288:rate=25:duration=10 "
                                "-c:v mpeg2video -g 12 -bf 2 -b:v 300k -maxrate 9.8M -bufsize 1835k -aspect 4:3 "
                                "-f vob '" + folder.toStdString() + "/clip.mpg'";
    return std::system(command.c_str()) == 0;
}

// The project: every button, mark and end leads somewhere on the map.
bool MakeProject(CDvdProject& project, const QString& folder)
{
    CAssetToken video;
    if (CAssetManager::Instance().MakeToken(CString((folder + "/clip.mpg").toStdU16String().c_str()), video) != 0)
        return false;
    std::vector<CDvdTrack*> tracks;
    for (int t = 0; t < kTracks; ++t) {
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        int code = track->SetVideo(video, FALSE);
        if (CDvdTrack::IsOverridableVideoError(code))
            code = track->SetVideo(video, TRUE);
        if (code != 0) {
            std::fprintf(stderr, "video refused: %d\n", code);
            return false;
        }
        for (int k = 0; k < kMarks; ++k)
            track->AddMark(0, 10 * k, nullptr);
        tracks.push_back(track);
    }
    std::vector<CDvdMenu*> menus;
    for (int m = 0; m < kMenus; ++m) {
        CDvdMenu* menu = project.AddMenu(-1, nullptr);
        for (int b = 0; b < kButtons; ++b) {
            CDvdMenuButton prototype;
            const int x = 40 + (b % 4) * 160;
            const int y = 60 + (b / 4) * 140;
            prototype.SetButtonRect(RECT{x, y, x + 140, y + 100});
            if (auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1)))
                button->SetTarget(tracks[std::size_t((m * kButtons + b) % kTracks)]);
        }
        menus.push_back(menu);
    }
    for (int t = 0; t < kTracks; ++t) {
        tracks[std::size_t(t)]->SetTarget(tracks[std::size_t((t + 1) % kTracks)]);
        int k = 0;
        for (POSITION pos = tracks[std::size_t(t)]->GetFirstMarkPosition(); pos; ++k)
            tracks[std::size_t(t)]->GetNextMark(pos)->SetTarget(menus[std::size_t((t + k) % kMenus)]);
    }
    for (int p = 0; p < kPlayLists; ++p) {
        CDvdPlayList* list = project.AddPlayList(-1, nullptr);
        for (int e = 0; e < kEntries; ++e)
            list->InsertAt(tracks[std::size_t((p * kEntries + e) % kTracks)], -1);
    }
    project.SetFirstPlay(menus[0]);
    return true;
}

// What the rebuild's thumbnails cost alone: the menus rendered small and the
// posters decoded and shrunk, as the nodes make them.
void ThumbnailsAlone(CDvdProject& project)
{
    PLDIBSection frame;
    for (int m = 0; m < project.GetMenuCount(); ++m) {
        PLDIBSection small;
        CMenuBuildStep(nullptr).RenderMenuToBitmap(*project.GetMenuAt(m), CCanvasMapObj::kThumbWidth,
                                                    CCanvasMapObj::kThumbHeight, small);
    }
    const int poster = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_POSTERFRAME);
    for (int t = 0; t < project.GetTrackCount(); ++t) {
        CMpegVideo* video = project.GetTrackAt(t)->GetVideoInfo();
        int code = 0;
        const int frames = video ? video->GetFrameCount(code) : 0;
        if (video && video->DecodeFrame(frames < poster ? 0 : poster, frame) == 0) {
            PLDIBSection small;
            CFilterResizeStretch stretch(CCanvasMapObj::kThumbWidth, CCanvasMapObj::kThumbHeight);
            small.CreateFilteredCopy(frame, stretch);
        }
    }
}

// One link as the reference draws it: an elbow from the source's bottom to
// the target's top and an arrowhead.
struct Line {
    QPointF from, to;
    QColor colour;
};

QRectF RectOf(const CDvdProjObj* object, double zoom)
{
    const RECT r = object->GetRect();
    return QRectF(r.left * zoom, r.top * zoom, (r.right - r.left) * zoom, (r.bottom - r.top) * zoom);
}

std::vector<Line> LinesOf(CDvdProject& project, double zoom)
{
    std::vector<Line> lines;
    auto add = [&](const CDvdProjObj* from, const CDvdProjObj* to, COLORREF c) {
        const QRectF a = RectOf(from, zoom);
        const QRectF b = RectOf(to, zoom);
        lines.push_back({QPointF(a.center().x(), a.bottom()), QPointF(b.center().x(), b.top()),
                         QColor(GetRValue(c), GetGValue(c), GetBValue(c))});
    };
    add(&project, project.GetFirstPlay(), CCanvasMapObj::kGrey);
    for (int m = 0; m < project.GetMenuCount(); ++m) {
        CDvdMenu* menu = project.GetMenuAt(m);
        for (int b = 0; b < menu->GetButtonCount(); ++b)
            add(menu, menu->GetButtonAt(b)->GetTarget(), CWndDvdMapCanvas::kButtonLink);
    }
    for (int t = 0; t < project.GetTrackCount(); ++t) {
        CDvdTrack* track = project.GetTrackAt(t);
        add(track, track->GetTarget(), CCanvasMapObj::kGrey);
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            add(track, track->GetNextMark(pos)->GetTarget(), CWndDvdMapCanvas::kMarkLink);
    }
    for (int p = 0; p < project.GetPlayListCount(); ++p) {
        CDvdPlayList* list = project.GetPlayListAt(p);
        for (POSITION pos = list->GetHeadPosition(); pos;)
            add(list, list->GetNext(pos), CWndDvdMapCanvas::kEntryLink);
    }
    return lines;
}

// The same picture with QPainter: every node's shadow, gradient body, frame,
// thumbnail and name, then every link, into the image.
void ReferencePaint(QImage& image, CDvdProject& project, const std::vector<Line>& lines, double zoom,
                    const QImage& thumbnail)
{
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(221, 221, 221));
    QFont font(QStringLiteral("Arial"), 8, QFont::Bold);
    p.setFont(font);
    auto node = [&](const CDvdProjObj* object, QColor top, QColor bottom) {
        const QRectF r = RectOf(object, zoom);
        p.fillRect(r.translated(3 * zoom, 3 * zoom), QColor(0x44, 0x44, 0x44));
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        p.fillRect(r, gradient);
        const QRectF thumb(r.center().x() - 28 * zoom, r.top() + 6 * zoom, 56 * zoom, 42 * zoom);
        p.drawImage(thumb, thumbnail);
        p.setPen(Qt::black);
        p.drawRect(thumb);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom, QString::fromUtf16(object->GetName()));
    };
    node(&project, QColor(0xD6, 0xD6, 0xD6), QColor(0xD6, 0xD6, 0xD6));
    for (int m = 0; m < project.GetMenuCount(); ++m)
        node(project.GetMenuAt(m), QColor(0x89, 0x9E, 0xDC), QColor(0x4A, 0x6A, 0xCB));
    for (int t = 0; t < project.GetTrackCount(); ++t)
        node(project.GetTrackAt(t), QColor(0xFF, 0xDA, 0x60), QColor(0xFF, 0xBC, 0x01));
    for (int l = 0; l < project.GetPlayListCount(); ++l)
        node(project.GetPlayListAt(l), QColor(0xB4, 0xDD, 0x86), QColor(0x94, 0xCF, 0x52));
    for (const Line& line : lines) {
        p.setPen(line.colour);
        const QPointF elbow1(line.from.x(), line.from.y() + 15 * zoom);
        const QPointF elbow2(line.to.x(), line.from.y() + 15 * zoom);
        const QPointF path[] = {line.from, elbow1, elbow2, line.to};
        p.drawPolyline(path, 4);
        p.setBrush(line.colour);
        const QPointF arrow[] = {line.to, line.to + QPointF(-4, -8), line.to + QPointF(4, -8)};
        p.drawPolygon(arrow, 3);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    RegisterModelClasses();
    RegisterAudioAssetKind();
    RegisterMpegAssetKind();
    uibench::LoadTextsOrExit();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/tq-bench-dvd-map";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bench::RequireTools({"ffmpeg"});
    if (!MakeClip(folder))
        bench::ReferenceCannotRun("ffmpeg could not make the clip in %s", folder.toLocal8Bit().constData());
    CDvdProject project;
    uibench::NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    if (!MakeProject(project, folder))
        bench::OursFailed("the project could not be made");

    CWnd parent;
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, nullptr, 0);
    CWndDvdMapCanvas canvas;
    canvas.Create(&parent, RECT{0, 0, kWidth, kHeight}, WS_CHILD | WS_VISIBLE, 4097, CWndDvdMapEditor::WM_CANVAS_CHANGE,
                  CWndDvdMapEditor::WM_CANVAS_SELECTION, CWndDvdMapEditor::WM_CANVAS_ACTIVATE);
    canvas.SetMode(CWndDvdMapCanvas::kInitialMode | CWndDvdMapCanvas::MODE_ALL_LINKS);
    // Shown, and the event loop run once: the timed work runs inside a pass
    // of the interface thread's loop, as a user's command does.
    QApplication::processEvents();
    canvas.Rebuild();  // first: the placing and caches, not timed
    QImage thumbnail(56, 42, QImage::Format_RGB32);
    thumbnail.fill(QColor(30, 60, 90));

    std::vector<double> rebuild, alone, paint1, paintTiny, drag, ref1, refTiny, refDrag;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int round = 0; round < rounds; ++round) {
        // Each timed right after the same untimed pass over the thumbnails,
        // so both find the decoder and the caches in the same state (what
        // runs second otherwise finds the first one's pictures still warm).
        ThumbnailsAlone(project);
        auto start = Clock::now();
        canvas.Rebuild();
        rebuild.push_back(Ms(Clock::now() - start));
        ThumbnailsAlone(project);
        start = Clock::now();
        ThumbnailsAlone(project);
        alone.push_back(Ms(Clock::now() - start));

        for (double zoom : {1.0, 0.04}) {
            canvas.SetZoom(zoom);
            start = Clock::now();
            canvas.SendMessage(WM_PAINT);
            (zoom == 1.0 ? paint1 : paintTiny).push_back(Ms(Clock::now() - start));
            const std::vector<Line> lines = LinesOf(project, zoom);
            start = Clock::now();
            ReferencePaint(image, project, lines, zoom, thumbnail);
            (zoom == 1.0 ? ref1 : refTiny).push_back(Ms(Clock::now() - start));
        }

        // 100 steps of dragging the first menu's node in move mode.
        canvas.SetZoom(1.0);
        canvas.SetMode(canvas.GetMode() | CWndDvdMapCanvas::MODE_MOVE);
        const RECT r = project.GetMenuAt(0)->GetRect();
        const int gx = (r.left + r.right) / 2;
        const int gy = (r.top + r.bottom) / 2;
        const RECT home = r;
        canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(gx, gy));
        start = Clock::now();
        for (int step = 1; step <= kDragSteps; ++step) {
            canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(gx + 3 * step, gy + 2 * step));
            canvas.SendMessage(WM_PAINT);
        }
        drag.push_back(Ms(Clock::now() - start) / kDragSteps);
        canvas.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(gx + 3 * kDragSteps, gy + 2 * kDragSteps));
        project.GetMenuAt(0)->SetRect(&home);
        start = Clock::now();
        for (int step = 1; step <= kDragSteps; ++step) {
            const RECT moved{home.left + 3 * step, home.top + 2 * step, home.right + 3 * step, home.bottom + 2 * step};
            project.GetMenuAt(0)->SetRect(&moved);
            ReferencePaint(image, project, LinesOf(project, 1.0), 1.0, thumbnail);
        }
        refDrag.push_back(Ms(Clock::now() - start) / kDragSteps);
        project.GetMenuAt(0)->SetRect(&home);
    }
    std::printf("%d menus x %d buttons, %d tracks x %d marks, %d play lists x %d entries; rounds %d\n", kMenus,
                kButtons, kTracks, kMarks, kPlayLists, kEntries, rounds);
    bench::Goals goals;
    const auto row = [&](const std::string& what, const std::vector<double>& ours, const std::vector<double>& reference,
                         const char* referenceName, double goal) {
        const std::vector<double> ratios = bench::PrintTurns(what + ", map", ours, what + ", " + referenceName,
                                                             reference, what + ", map / " + referenceName, "ms", 2);
        goals.AtMost(what + ", map / " + referenceName + ", median", Median(ratios), goal);
    };
    row("rebuild", rebuild, alone, "thumbnails alone", 1.2);
    row("full paint, zoom 1", paint1, ref1, "QPainter", 1.5);
    row("full paint, zoom 0.04", paintTiny, refTiny, "QPainter", 1.5);
    row("node-drag step", drag, refDrag, "QPainter", 1.5);
    canvas.DestroyWindow();
    parent.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return goals.End();
}
