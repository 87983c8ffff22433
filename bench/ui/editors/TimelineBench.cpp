// Times the track editor's timeline on a 2-hour PAL track (a 1-minute
// MPEG-2 clip joined 120 times with -c copy; 99 chapter marks; the same
// audio file in all 8 slots; 8 subpicture streams of 1,500 subtitles each)
// beside a 2-minute track built the same way at the same density (the clip
// joined twice). Two workloads in the expanded view:
//   zoom   levels 0-9-0, each a refit of the scale and a repaint of the scale
//          and the 17 bars (1 video, 8 audio, 8 subpicture);
//   scroll 200 page scrolls at zoom 0, each with the repaint. They turn back
//          at either end of the content, so that every step scrolls: the
//          2-minute track is only about 37 pages long, and a page past its
//          end would repaint an unmoved view with the audio already over.
// A round goes through each workload 5 times (the same steps, the scrolls
// from the start each time, so that one round lasts long enough for a
// steady mean on a busy machine).
// The reference draws the same visible rectangles, gradients and lines with
// QPainter into QImages of the same sizes in the same run, step for step.
// Prints min/median/max over the rounds of the per-step means and of each
// round's ratios 2-hour / 2-minute (cost should follow what is visible: goal
// a median of 1.2 or less) and repaint / QPainter (goal 2 or less).
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_timeline [media folder] [rounds]
// The media folder is made on the first run (about 250 MB) and reused.

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "bench/ui/UiBenchUtil.h"
#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CTimeLineBar.h"
#include "ui/editors/CTimeLineScale.h"
#include "ui/editors/CWndTrackEditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using uibench::Clock;
using uibench::Median;
using uibench::Ms;

namespace {

constexpr int kLongMinutes = 120;
constexpr int kShortMinutes = 2;
constexpr int kMarks = 99;
constexpr int kSubtitles = 1500;
constexpr int kPageScrolls = 200;
constexpr int kPasses = 5;

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

bool Exists(const QString& path)
{
    return QFile::exists(path);
}

// The clip, the two joined videos and the two audio files, made once.
bool MakeMedia(const QString& folder)
{
    QDir().mkpath(folder);
    const std::string dir = folder.toStdString();
    const std::string quiet = "ffmpeg -nostdin -loglevel error -y ";
    if (!Exists(folder + "/clip.mpg")
        && !Run(quiet + "-f lavfi -i testsrc=size=352x288:rate=25:duration=60 -c:v mpeg2video -g 12 -bf 2 -b:v 150k "
                        "-maxrate 9.8M -bufsize 1835k -aspect 4:3 -f vob '" + dir + "/clip.mpg'"))
        return false;
    if (!Exists(folder + "/clip.ac3")
        && !Run(quiet + "-f lavfi -i sine=frequency=440:duration=60:sample_rate=48000 -ac 2 -c:a ac3 -b:a 64k '" + dir
                + "/clip.ac3'"))
        return false;
    for (int minutes : {kLongMinutes, kShortMinutes}) {
        const std::string name = dir + "/track" + std::to_string(minutes);
        if (!Exists(QString::fromStdString(name + ".mpg"))) {
            QFile list(QString::fromStdString(name + ".txt"));
            if (!list.open(QIODevice::WriteOnly))
                return false;
            for (int i = 0; i < minutes; ++i)
                list.write(QByteArray("file 'clip.mpg'\n"));
            list.close();
            if (!Run(quiet + "-f concat -safe 0 -i '" + name + ".txt' -c copy -f vob '" + name + ".mpg'"))
                return false;
        }
        // An AC-3 stream is a run of self-contained frames: joined as bytes.
        if (!Exists(QString::fromStdString(name + ".ac3"))) {
            QFile clip(folder + "/clip.ac3");
            QFile joined(QString::fromStdString(name + ".ac3"));
            if (!clip.open(QIODevice::ReadOnly) || !joined.open(QIODevice::WriteOnly))
                return false;
            const QByteArray frames = clip.readAll();
            for (int i = 0; i < minutes; ++i)
                joined.write(frames);
        }
    }
    return true;
}

CAssetToken TokenOf(const QString& path)
{
    CAssetToken token;
    CAssetManager::Instance().MakeToken(CString(path.toStdU16String().c_str()), token);
    return token;
}

// A track of the given length with marks, audio and subtitles at the
// 2-hour track's density.
CDvdTrack* MakeTrack(CDvdProject& project, const QString& folder, int minutes)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    const QString name = folder + QStringLiteral("/track%1").arg(minutes);
    const CAssetToken video = TokenOf(name + ".mpg");
    int code = track->SetVideo(video, FALSE);
    if (CDvdTrack::IsOverridableVideoError(code))
        code = track->SetVideo(video, TRUE);
    if (code != 0) {
        std::fprintf(stderr, "video of %d minutes refused: %d\n", minutes, code);
        return nullptr;
    }
    const CAssetToken audio = TokenOf(name + ".ac3");
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        if ((code = track->SetAudio(audio, 0, slot)) != 0) {
            std::fprintf(stderr, "audio refused: %d\n", code);
            return nullptr;
        }
    }
    int ignored = 0;
    const int frames = track->GetVideoInfo() ? track->GetVideoInfo()->GetFrameCount(ignored) : 0;
    if (frames < 1)
        return nullptr;
    const int marks = std::max(1, kMarks * minutes / kLongMinutes);
    for (int i = 1; i < marks; ++i)
        track->AddMark(0, int(static_cast<long long>(frames) * i / marks), nullptr);
    const int subtitles = kSubtitles * minutes / kLongMinutes;
    // Spread over the whole video, as on the long track.
    const int spacing = frames / std::max(subtitles, 1);
    for (int stream = 0; stream < CDvdTrack::kSubpicStreams; ++stream) {
        for (int i = 0; i < subtitles; ++i) {
            auto* subpic = new CDvdTrackSubpic(track);
            subpic->SetTimeSpan(i * spacing + stream, spacing * 2 / 3);
            subpic->GetText().SetText(u"A line of a subtitle");
            if (!subpic->InsertIntoStream(stream, nullptr, nullptr))
                delete subpic;
        }
    }
    return track;
}

// The timeline's windows: the scale, then the 17 bars.
// Each bar's items are copied once a round for the collection below: a
// walk over thousands of items per step (untimed) left the caches cold for
// the timed steps in proportion to the track's length.
struct Span {
    int start;
    int end;
    int furthest;  // the furthest frame reached up to this item
    COLORREF top;
    COLORREF bottom;
};

struct Windows {
    CTimeLineScale* scale = nullptr;
    std::vector<CTimeLineBar*> bars;
    std::vector<std::vector<Span>> spans;
};

Windows WindowsOf(CWndTrackEditor& editor)
{
    Windows windows;
    windows.scale = &editor.GetScale();
    for (CTimeLineBars* rows : {&editor.GetVideoRows(), &editor.GetAudioRows(), &editor.GetSubpicRows()})
        for (int i = 0; i < rows->GetRowCount(); ++i)
            windows.bars.push_back(rows->GetBar(i));
    for (CTimeLineBar* bar : windows.bars) {
        std::vector<Span>& spans = windows.spans.emplace_back();
        int furthest = INT_MIN;
        for (CTimeLineItem* item = bar->GetFirstItem(); item; item = item->Next()) {
            furthest = std::max({furthest, item->m_start, item->m_end});
            spans.push_back({item->m_start, item->m_end, furthest, item->m_top, item->m_bottom});
        }
    }
    return windows;
}

void Repaint(const Windows& windows)
{
    windows.scale->Invalidate(FALSE);
    windows.scale->SendMessage(WM_PAINT);
    for (CTimeLineBar* bar : windows.bars) {
        bar->Invalidate(FALSE);
        bar->SendMessage(WM_PAINT);
    }
}

// What one repaint shows, in window pixels, collected outside the timing.
struct Picture {
    struct Item {
        QRect rect;
        QColor top;
        QColor bottom;
    };
    struct Bar {
        QSize size;
        std::vector<Item> items;
        std::vector<int> lines;  // marks, then the cursor
    };
    QSize scaleSize;
    int tickStep = 10;
    int firstTick = 0;
    std::vector<int> marks;
    std::vector<Bar> bars;
};

QColor Colour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

Picture Collect(const Windows& windows)
{
    Picture picture;
    CTimeLineScale& scale = *windows.scale;
    CRect client;
    scale.GetClientRect(&client);
    picture.scaleSize = QSize(client.Width(), client.Height());
    picture.tickStep = std::max(scale.GetTickStep(), 1);
    picture.firstTick = -(scale.GetOrigin() % picture.tickStep);
    std::vector<int> frames;
    for (CTimeLineMarker* marker : scale.GetMarkers())
        frames.push_back(marker->GetFrame());
    frames.push_back(scale.GetCursor()->GetFrame());
    for (int frame : frames) {
        const int x = scale.FramesToPixels(frame) - scale.GetOrigin();
        if (x >= 0 && x < client.Width())
            picture.marks.push_back(x);
    }
    for (std::size_t i = 0; i < windows.bars.size(); ++i) {
        const CTimeLineBar* bar = windows.bars[i];
        bar->GetClientRect(&client);
        Picture::Bar shown;
        shown.size = QSize(client.Width(), client.Height());
        // The items' rectangles as the bar lays them out (ContentRect less
        // the offset), from the first that reaches the view.
        const int x0 = client.left - bar->GetOffset();
        const std::vector<Span>& spans = windows.spans[i];
        auto span = std::partition_point(spans.begin(), spans.end(),
                                         [&](const Span& s) { return scale.FramesToPixels(s.furthest) + x0 < 1; });
        for (; span != spans.end(); ++span) {
            const int left = scale.FramesToPixels(span->start) + x0;
            if (left > client.Width())
                break;
            const int right = scale.FramesToPixels(span->end) + x0;
            const QRect rect(left, client.top, right - left, client.Height());
            if (rect.right() >= 0)
                shown.items.push_back({rect, Colour(span->top), Colour(span->bottom)});
        }
        for (int frame : frames) {
            const int x = scale.FramesToPixels(frame) - bar->GetOffset();
            if (x >= 0 && x < client.Width())
                shown.lines.push_back(x);
        }
        picture.bars.push_back(std::move(shown));
    }
    return picture;
}

// The same picture drawn with QPainter.
class Reference {
public:
    void Draw(const Picture& picture)
    {
        if (m_scale.size() != picture.scaleSize)
            m_scale = QImage(picture.scaleSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        {
            QPainter p(&m_scale);
            p.fillRect(m_scale.rect(), QColor(246, 246, 246));
            p.setPen(Qt::black);
            const int middle = m_scale.height() / 2;
            for (int x = picture.firstTick, n = 0; x < m_scale.width(); x += picture.tickStep, ++n)
                p.drawLine(x, middle + (n % 10 == 0 ? 4 : 12), x, m_scale.height());
            for (int x : picture.marks)
                p.fillRect(QRect(x - 5, 2, 11, 14), QColor(121, 121, 222));
        }
        m_bars.resize(picture.bars.size());
        for (std::size_t i = 0; i < picture.bars.size(); ++i) {
            const Picture::Bar& bar = picture.bars[i];
            QImage& image = m_bars[i];
            if (image.size() != bar.size)
                image = QImage(bar.size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            QPainter p(&image);
            p.fillRect(image.rect(), QColor(0xAA, 0xAA, 0xAA));
            p.fillRect(0, 0, image.width(), 1, Qt::black);
            for (const Picture::Item& item : bar.items) {
                p.fillRect(item.rect, Qt::black);
                const QRect inner = item.rect.adjusted(1, 1, -1, -1);
                QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
                gradient.setColorAt(0, item.top);
                gradient.setColorAt(1, item.bottom);
                p.fillRect(inner, gradient);
            }
            p.setPen(QColor(121, 121, 222));
            for (int x : bar.lines)
                p.drawLine(x, 0, x, image.height());
        }
    }

private:
    QImage m_scale;
    std::vector<QImage> m_bars;
};

struct Times {
    std::vector<double> zoomStep, zoomPaint, zoomReference;
    std::vector<double> scrollStep, scrollPaint, scrollReference;
};

void SetZoom(CWndTrackEditor& editor, int level)
{
    editor.SendMessage(TrackEditorMsg::WM_ZOOM, WPARAM(level), 0);
    // The scale posts its refit; the editor takes it here.
    QApplication::processEvents();
}

// Sums of the steps of one workload: the whole step, its repaint and the
// reference's drawing of the same picture.
struct Sums {
    double step = 0;
    double paint = 0;
    double reference = 0;
    int steps = 0;

    template <class Move>
    void Take(const Windows& windows, Reference& drawer, Move move)
    {
        const auto start = Clock::now();
        move();
        const auto painted = Clock::now();
        Repaint(windows);
        const auto end = Clock::now();
        step += Ms(end - start);
        paint += Ms(end - painted);
        const Picture picture = Collect(windows);
        const auto referenceStart = Clock::now();
        drawer.Draw(picture);
        reference += Ms(Clock::now() - referenceStart);
        ++steps;
    }
    void Into(std::vector<double>& perStep, std::vector<double>& paints, std::vector<double>& references) const
    {
        perStep.push_back(step / steps);
        paints.push_back(paint / steps);
        references.push_back(reference / steps);
    }
};

// One round of both workloads on the shown track.
void Round(CWndTrackEditor& editor, Times& times, Reference& reference)
{
    const Windows windows = WindowsOf(editor);
    SetZoom(editor, 0);
    editor.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    Repaint(windows);
    Sums zoom;
    for (int pass = 0; pass < kPasses; ++pass)
        for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0})
            zoom.Take(windows, reference, [&] { SetZoom(editor, level); });
    zoom.Into(times.zoomStep, times.zoomPaint, times.zoomReference);
    Sums scroll;
    CRect view;
    windows.bars.front()->GetClientRect(&view);
    for (int pass = 0; pass < kPasses; ++pass) {
        // Each pass pages over the same stretch from the start.
        editor.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
        Repaint(windows);
        int direction = SB_PAGERIGHT;
        for (int i = 0; i < kPageScrolls; ++i) {
            const int most = windows.scale->GetContentLength() - view.Width();
            if (direction == SB_PAGERIGHT && editor.GetScrollPosition() >= most)
                direction = SB_PAGELEFT;
            else if (direction == SB_PAGELEFT && editor.GetScrollPosition() <= 0)
                direction = SB_PAGERIGHT;
            scroll.Take(windows, reference, [&] { editor.SendMessage(WM_HSCROLL, MAKEWPARAM(direction, 0), 0); });
        }
    }
    scroll.Into(times.scrollStep, times.scrollPaint, times.scrollReference);
}

void Show(CWndTrackEditor& editor, CDvdProject& project, CDvdTrack* track)
{
    editor.OnProjectChange(ChangeHint::REFRESH, project.GetTrackIndex(track), 0);
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    WinHost::InstallRenderingHooks();
    RegisterModelClasses();
    RegisterAudioAssetKind();
    RegisterMpegAssetKind();
    uibench::LoadTextsOrExit();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/tq-bench-timeline";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    auto made = Clock::now();
    bench::RequireTools({"ffmpeg"});
    if (!MakeMedia(folder))
        bench::ReferenceCannotRun("ffmpeg could not make the media in %s", folder.toLocal8Bit().constData());
    std::printf("media ready in %.1f s (%s)\n", Ms(Clock::now() - made) / 1000, folder.toLocal8Bit().constData());

    CDvdProject project;
    uibench::NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    made = Clock::now();
    CDvdTrack* longTrack = MakeTrack(project, folder, kLongMinutes);
    CDvdTrack* shortTrack = MakeTrack(project, folder, kShortMinutes);
    if (!longTrack || !shortTrack)
        bench::OursFailed("the tracks could not be made");
    std::printf("tracks ready in %.1f s\n", Ms(Clock::now() - made) / 1000);

    CWnd frame;
    frame.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1100, 900}, nullptr, 0);
    CWndTrackEditor editor;
    editor.Create(WS_CHILD | WS_VISIBLE, &frame);
    editor.MoveWindow(0, 0, 1100, 900);
    CGlobal::Instance().SetListener(&editor, 5);
    Show(editor, project, longTrack);
    editor.SwitchView(1);
    Reference reference;

    // A first pass of each fills the caches (thumbnails at the marks, the
    // key-frame lists) as a user's first look would.
    Times warm;
    for (CDvdTrack* track : {longTrack, shortTrack}) {
        Show(editor, project, track);
        Round(editor, warm, reference);
    }
    Times longTimes, shortTimes;
    for (int round = 0; round < rounds; ++round) {
        Show(editor, project, longTrack);
        Round(editor, longTimes, reference);
        Show(editor, project, shortTrack);
        Round(editor, shortTimes, reference);
    }
    int ignored = 0;
    std::printf("2-hour track: %d frames, %d marks, 8 audio slots, 8 x %d subtitles; 2-minute track: %d frames\n"
                "expanded view, %d x %d editor, rounds %d of %d passes (the rounds' per-step means, ms)\n",
                longTrack->GetVideoInfo()->GetFrameCount(ignored), longTrack->GetMarkCount(),
                int(longTrack->GetSubpicList(0)->GetCount()), shortTrack->GetVideoInfo()->GetFrameCount(ignored),
                1100, 900, rounds, kPasses);
    bench::Goals goals;
    const auto row = [&](const std::string& what, const std::vector<double>& a, const std::vector<double>& b,
                         const char* aName, const char* bName, double goal) {
        const std::vector<double> ratios = bench::PrintTurns(what + ", " + aName, a, what + ", " + bName, b,
                                                             what + ", " + aName + " / " + bName, "ms");
        goals.AtMost(what + ", " + aName + " / " + bName + ", median", Median(ratios), goal);
    };
    row("zoom step (refit + repaint)", longTimes.zoomStep, shortTimes.zoomStep, "2-hour", "2-minute", 1.2);
    row("page scroll (scroll + repaint)", longTimes.scrollStep, shortTimes.scrollStep, "2-hour", "2-minute", 1.2);
    row("2-hour zoom step repaint", longTimes.zoomPaint, longTimes.zoomReference, "ours", "QPainter", 2);
    row("2-hour page scroll repaint", longTimes.scrollPaint, longTimes.scrollReference, "ours", "QPainter", 2);
    row("2-minute zoom step repaint", shortTimes.zoomPaint, shortTimes.zoomReference, "ours", "QPainter", 2);
    row("2-minute page scroll repaint", shortTimes.scrollPaint, shortTimes.scrollReference, "ours", "QPainter", 2);

    CGlobal::Instance().SetListener(nullptr, 5);
    editor.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return goals.End();
}
