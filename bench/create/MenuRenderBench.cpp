// Rendering a motion menu off screen against decoding its background alone.
//
// A 10 s (250-frame) 720 x 576 MPEG-2 background with six still buttons and
// their captions is rendered by CD3DRenderToBuffer (250 ReadFrame calls, as
// the disc build pulls a motion menu), and the same file is decoded to BGRA
// in the same run with libavcodec and libswscale (bilinear conversion) twice:
// on the codec's automatic slice threads and on one thread, and the faster of
// the two is the plain decode the render is measured against (which wins
// depends on the machine: where a wake-up is dear, one thread). Each run
// times both, the drawing
// alone (the same frame again and again), the read-back, a texture upload,
// and the decoder thread's work alone (every frame decoded into a buffer in
// turn, as the video texture does it); prints each run and the medians,
// with min/median/max of each and of the ratio render / decode (goal: a
// median of at most 1.10) and the machine's load average (the last minute's)
// beside each run and the result. A plain decode that does not read all 250
// pictures stops the bench with status 2, a render that fails with status 1.
//
// While the motion menu renders, each thread's own CPU clock and its time
// waiting for a core are read from the kernel's per-thread counters
// (/proc/self/task/<id>/schedstat): the render thread (this one), the
// texture's decoder thread and the codec's slice threads. A thread's wall
// time less both is the time it slept, waiting for the other thread.
//
//   bench_create_menu_render [work folder, default /tmp/tq-bench-menu] [runs, default 5] [passes, default 4]
//                            [render]
//
// Each run decodes the file and renders the menu passes times in turn (the
// figures are per frame, so the same work; a run of one pass lasts about
// 0.15 s, too short for a busy machine). With "render" last, each run
// renders the motion menu alone (no decode, upload or decoder-thread
// figures): for profiling the render.

#include "bench/BenchSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "create/CD3DMenuScene.h"
#include "create/CD3DRenderToBuffer.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "platform/d3d8/D3D8.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QGuiApplication>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 250, kWidth = 720, kHeight = 576;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

CAssetToken Token(const fs::path& path)
{
    CAssetToken token;
    if (CAssetManager::Instance().MakeToken(CString::FromUtf8(path.string()), token) != 0)
        std::fprintf(stderr, "no token for %s\n", path.c_str());
    return token;
}

/// Decodes every picture of the file to BGRA with the codec's slice threads
/// set to threads (0: the codec's choice); the number of pictures, or -1.
int DecodeAll(const std::string& file, int threads)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = threads;
    codec->thread_type = FF_THREAD_SLICE;
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth) * kHeight * 4);
    SwsContext* scaler = nullptr;
    int pictures = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), kWidth, kHeight,
                                          AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            // Bottom-up, as the input layer writes its bitmaps.
            std::uint8_t* planes[4] = {bgra.data() + static_cast<std::size_t>(kHeight - 1) * kWidth * 4, nullptr,
                                       nullptr, nullptr};
            int strides[4] = {-kWidth * 4, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++pictures;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) == 0)
            drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    drain();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return pictures;
}

/// Per thread of this process: nanoseconds on a core (the thread's CPU
/// clock) and nanoseconds runnable but waiting for one.
struct ThreadClock {
    double cpu = 0, queued = 0;
};
std::map<long, ThreadClock> ThreadClocks()
{
    std::map<long, ThreadClock> clocks;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "schedstat");
        ThreadClock clock;
        if (in >> clock.cpu >> clock.queued)
            clocks[std::stol(task.path().filename().string())] = clock;
    }
    return clocks;
}

/// The machine's load average over the last minute, as the figures beside
/// it depend on it; -1 when unknown.
double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

/// Seconds a frame of one thread (or a group) spent on a core, queued for
/// one, and asleep, over wall seconds.
struct Split {
    double cpu = 0, queued = 0, asleep = 0;
};

struct Times {
    double frames = -1;  // every frame in turn (decoding, upload, drawing, read-back)
    double redraw = -1;  // the first frame again and again (drawing and read-back alone)
    Split render, decoder, slices;  // while every frame rendered in turn
};

void Add(Split& sum, const Split& split)
{
    sum.cpu += split.cpu;
    sum.queued += split.queued;
    sum.asleep += split.asleep;
}

/// Renders every frame of the menu, then frame 0 as often again without
/// stepping; negative times on failure.
Times RenderAll(CDvdMenu& menu, int frames)
{
    Times times;
    std::set<long> before;
    for (const auto& [id, clock] : ThreadClocks())
        before.insert(id);
    CD3DRenderToBuffer renderer;
    if (renderer.Open(MenuFrameSize(&menu), 25.0, frames, 0xFF000000, SIZE{0, 0}) != 0)
        return times;
    CD3DMenuScene scene;
    scene.SetSource(&menu);
    if (renderer.AddScene(&scene) != 0)
        return times;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kWidth) * kHeight);
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    const auto clocksAtStart = ThreadClocks();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (renderer.ReadFrame(bytes, kWidth, kHeight, kWidth * 4, 0, 0))
            return times;
    }
    times.frames = Seconds(start);
    // The render thread is this one; the decoder thread the one the renderer
    // started (the codec's slice threads were there before).
    const long self = static_cast<long>(syscall(SYS_gettid));
    for (const auto& [id, clock] : ThreadClocks()) {
        const auto then = clocksAtStart.find(id);
        if (then == clocksAtStart.end())
            continue;
        Split& split = id == self ? times.render : before.count(id) ? times.slices : times.decoder;
        split.cpu += (clock.cpu - then->second.cpu) / 1e9;
        split.queued += (clock.queued - then->second.queued) / 1e9;
        if (id == self || !before.count(id))
            split.asleep = times.frames - split.cpu - split.queued;
    }
    renderer.Seek(frames - 1);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        // The clock stays on its frame: nothing is decoded or uploaded.
        if (renderer.Seek(frames - 1) || renderer.ReadFrame(bytes, kWidth, kHeight, kWidth * 4, 0, 0))
            return times;
    }
    times.redraw = Seconds(start);
    return times;
}

/// Seconds for frames uploads of a 720 x 576 picture into a texture and as
/// many read-backs of a 720 x 576 render target, as the renderer does them.
void UploadAndReadBack(int frames, double& upload, double& readBack)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    IDirect3DTexture8* texture = nullptr;
    device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kWidth) * kHeight, 0xFF808080);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &picture[y * kWidth],
                        kWidth * 4);
        texture->UnlockRect(0);
    }
    upload = Seconds(start);
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        D3DLOCKED_RECT locked;
        target->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&picture[y * kWidth], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kWidth * 4);
        target->UnlockRect();
    }
    readBack = Seconds(start);
    target->Release();
    texture->Release();
    device->Release();
    d3d->Release();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-menu");
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "program");
    setenv("HOME", (folder / "home").c_str(), 1);
    CGlobal::Instance().SetProgramFolder(CString::FromUtf8((folder / "program").string()));
    RegisterMpegAssetKind();

    bench::RequireTools({"ffmpeg", "convert"});
    const fs::path video = folder / "background.mpg";
    if (!fs::exists(video) &&
        !Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=s=720x576:r=25:d=10 -c:v mpeg2video "
             "-g 12 -bf 2 -b:v 8M -aspect 4:3 -f mpeg '" + video.string() + "'"))
        bench::ReferenceCannotRun("ffmpeg could not make the background");
    const char* colours[6] = {"#C03030", "#30C030", "#3030C0", "#C0C030", "#30C0C0", "#C030C0"};
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    for (int i = 0; i < 6; ++i) {
        const fs::path picture = folder / ("button" + std::to_string(i) + ".png");
        if (!fs::exists(picture) &&
            !Run(std::string("convert -size 160x96 xc:'") + colours[i] + "' -fill white -draw 'circle 80,48 80,20' "
                 "PNG32:'" + picture.string() + "'"))
            bench::ReferenceCannotRun("convert could not make a button");
        CMenuVisual visual;
        visual.SetSource(Token(picture));
        CDvdMenuButton prototype;
        const LONG x = 64 + (i % 3) * 224, y = 96 + (i / 3) * 224;
        prototype.SetButtonRect(RECT{x, y, x + 160, y + 96});
        prototype.SetVisual(&visual);
        auto* button = static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
        button->GetText().SetText((u"Chapter " + std::u16string(1, static_cast<char16_t>(u'1' + i))).c_str());
        button->GetText().SetSize(28);
        button->SetTextVisible(TRUE);
    }

    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool renderOnly = std::string(argv[argc - 1]) == "render";
    const int passes = argc > 3 && std::string(argv[3]) != "render" ? std::max(1, std::atoi(argv[3])) : 4;
    // Every frame of the menu, passes times: seconds of each part summed.
    // decode[0]: on the codec's slice threads, decode[1]: on one thread.
    auto renderPasses = [&](double* decode) {
        Times sum;
        sum.frames = sum.redraw = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (int way = 0; decode && way < 2; ++way) {
                const auto decodeStart = std::chrono::steady_clock::now();
                const int pictures = DecodeAll(video.string(), way);
                decode[way] += Seconds(decodeStart);
                if (pictures != kFrames)
                    bench::ReferenceCannotRun("the plain decode read %d pictures of %d", pictures, kFrames);
            }
            const Times motion = RenderAll(menu, kFrames);
            if (motion.frames < 0 || motion.redraw < 0)
                return motion;
            sum.frames += motion.frames;
            sum.redraw += motion.redraw;
            Add(sum.render, motion.render);
            Add(sum.decoder, motion.decoder);
            Add(sum.slices, motion.slices);
        }
        return sum;
    };
    if (menu.GetBackground()->GetVisual()->SetSource(Token(video)) != 0) {
        std::fprintf(stderr, "the background does not load\n");
        return 1;
    }
    CAsset* asset = CAssetManager::Instance().GetAsset(Token(video));
    auto* mpeg = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
    if (!mpeg) {
        std::fprintf(stderr, "the background is no video\n");
        return 1;
    }
    std::vector<std::uint32_t> decoded(static_cast<std::size_t>(kWidth) * kHeight);
    // The codec and its slice threads start here, so the one thread a
    // render starts is its decoder thread.
    if (mpeg->DecodeFrameInto(0, reinterpret_cast<BYTE*>(decoded.data()), kWidth, kHeight) != 0) {
        std::fprintf(stderr, "frame 0 does not decode\n");
        return 1;
    }

    // Per frame: of a pass, or of every pass of a run.
    auto ms = [](double s) { return s * 1000 / kFrames; };
    auto msAll = [&](double s) { return ms(s) / passes; };
    auto median = [](const std::vector<double>& v) { return bench::Median(v); };
    const double loadAtStart = LoadAverage();
    std::vector<double> decodes, sliceDecodes, oneThreadDecodes, renders, draws, readBacks, uploads, threads, ratios;
    // Per frame, while the motion menu renders: the render thread's and the
    // decoder thread's time on a core, queued and asleep; the slice threads' CPU.
    std::vector<double> renderCpu, renderQueued, renderAsleep, decoderCpu, decoderQueued, decoderAsleep, sliceCpu;
    auto keepSplit = [&](const Times& motion) {
        renderCpu.push_back(msAll(motion.render.cpu));
        renderQueued.push_back(msAll(motion.render.queued));
        renderAsleep.push_back(msAll(motion.render.asleep));
        decoderCpu.push_back(msAll(motion.decoder.cpu));
        decoderQueued.push_back(msAll(motion.decoder.queued));
        decoderAsleep.push_back(msAll(motion.decoder.asleep));
        sliceCpu.push_back(msAll(motion.slices.cpu));
    };
    auto printSplit = [](const char* lead, double rc, double rq, double ra, double dc, double dq, double da,
                         double sc) {
        std::printf("%sthreads (ms/frame, on a core / queued / asleep): render %.3f / %.3f / %.3f, "
                    "decoder %.3f / %.3f / %.3f, slice threads' CPU %.3f\n",
                    lead, rc, rq, ra, dc, dq, da, sc);
    };
    auto printLastSplit = [&] {
        printSplit("  ", renderCpu.back(), renderQueued.back(), renderAsleep.back(), decoderCpu.back(),
                   decoderQueued.back(), decoderAsleep.back(), sliceCpu.back());
    };
    auto printSplitMedians = [&] {
        printSplit("per frame (medians): ", median(renderCpu), median(renderQueued), median(renderAsleep),
                   median(decoderCpu), median(decoderQueued), median(decoderAsleep), median(sliceCpu));
    };
    if (renderOnly) {
        for (int run = 0; run < runs; ++run) {
            const Times motion = renderPasses(nullptr);
            if (motion.frames < 0 || motion.redraw < 0) {
                std::fprintf(stderr, "rendering failed\n");
                return 1;
            }
            renders.push_back(msAll(motion.frames));
            draws.push_back(msAll(motion.redraw));
            keepSplit(motion);
            std::printf("run %d: motion menu %.3f ms/frame, drawing and read-back %.3f (load %.2f)\n", run + 1,
                        renders.back(), draws.back(), LoadAverage());
            printLastSplit();
        }
        bench::PrintSpread("motion menu alone (ms/frame)", renders, "ms");
        bench::PrintSpread("drawing and read-back (ms/frame)", draws, "ms");
        printSplitMedians();
        // A profiling mode: no reference ran, so no goal is checked.
        return bench::Goals().End();
    }
    for (int run = 0; run < runs; ++run) {
        double decodeWays[2] = {0, 0};
        const Times motion = renderPasses(decodeWays);
        const double decode = std::min(decodeWays[0], decodeWays[1]);
        if (motion.frames < 0 || motion.redraw < 0) {
            std::fprintf(stderr, "rendering failed\n");
            return 1;
        }
        double upload = 0, readBack = 0;
        UploadAndReadBack(kFrames, upload, readBack);
        const auto threadStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            if (mpeg->DecodeFrameInto(i, reinterpret_cast<BYTE*>(decoded.data()), kWidth, kHeight) != 0) {
                std::fprintf(stderr, "frame %d does not decode\n", i);
                return 1;
            }
        }
        const double thread = Seconds(threadStart);
        decodes.push_back(msAll(decode));
        sliceDecodes.push_back(msAll(decodeWays[0]));
        oneThreadDecodes.push_back(msAll(decodeWays[1]));
        renders.push_back(msAll(motion.frames));
        draws.push_back(msAll(motion.redraw) - ms(readBack));
        readBacks.push_back(ms(readBack));
        uploads.push_back(ms(upload));
        threads.push_back(ms(thread));
        ratios.push_back(motion.frames / decode);
        keepSplit(motion);
        std::printf("run %d: decode on slice threads %.3f, on one thread %.3f ms/frame\n", run + 1,
                    sliceDecodes.back(), oneThreadDecodes.back());
        std::printf("run %d: decode %.3f ms/frame, motion menu %.3f ms/frame, draw %.3f, read-back %.3f, "
                    "upload %.3f, decoder thread's decoding %.3f (%.2f x decode); render / decode %.3f (load %.2f)\n",
                    run + 1, decodes.back(), renders.back(), draws.back(), readBacks.back(), uploads.back(),
                    threads.back(), threads.back() / decodes.back(), ratios.back(), LoadAverage());
        printSplit("  ", renderCpu.back(), renderQueued.back(), renderAsleep.back(), decoderCpu.back(),
                   decoderQueued.back(), decoderAsleep.back(), sliceCpu.back());
    }
    std::printf("decode to BGRA (libavcodec + libswscale), the faster way: median %.3f ms/frame "
                "(slice threads %.3f, one thread %.3f)\n",
                median(decodes), median(sliceDecodes), median(oneThreadDecodes));
    std::printf("motion menu, CD3DRenderToBuffer:         median %.3f ms/frame\n", median(renders));
    std::printf("per frame (medians): draw %.3f ms, read-back %.3f ms, upload %.3f ms, "
                "decoder thread's decoding %.3f ms (%.2f x decode)\n",
                median(draws), median(readBacks), median(uploads), median(threads),
                median(threads) / median(decodes));
    printSplitMedians();
    bench::PrintSpread("decode, the faster way (ms/frame)", decodes, "ms");
    bench::PrintSpread("motion menu (ms/frame)", renders, "ms");
    bench::PrintSpread("motion menu / decode", ratios, "", 3);
    std::printf("%d runs of %d passes; load %.2f at the start, %.2f at the end\n", runs, passes, loadAtStart,
                LoadAverage());
    bench::Goals goals;
    goals.AtMost("motion menu / decode, median", median(ratios), 1.10);
    return goals.End();
}
