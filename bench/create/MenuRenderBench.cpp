// Rendering a motion menu off screen against decoding its background alone.
//
// A 10 s (250-frame) 720 x 576 MPEG-2 background with six still buttons and
// their captions is rendered by CD3DRenderToBuffer (250 ReadFrame calls, as
// the disc build pulls a motion menu), and the same file is decoded to BGRA
// in the same run with libavcodec and libswscale as the input layer does
// (slice threads, bilinear conversion). Each run times both, the drawing
// alone (the same frame again and again), the read-back, a texture upload,
// and the decoder thread's work alone (every frame decoded into a buffer in
// turn, as the video texture does it); prints each run and the medians,
// with the ratio render / decode (goal: at most 1.10).
//
//   bench_create_menu_render [work folder, default /tmp/tq-bench-menu] [runs, default 5] [render]
//
// With "render" last, each run renders the motion menu alone (no decode,
// upload or decoder-thread figures): for profiling the render.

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

#include <algorithm>

#include <chrono>
#include <cstdio>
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

/// Decodes every picture of the file to BGRA the way the input layer does; the
/// number of pictures, or -1.
int DecodeAll(const std::string& file)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = 0;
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

struct Times {
    double frames = -1;  // every frame in turn (decoding, upload, drawing, read-back)
    double redraw = -1;  // the first frame again and again (drawing and read-back alone)
};

/// Renders every frame of the menu, then frame 0 as often again without
/// stepping; negative times on failure.
Times RenderAll(CDvdMenu& menu, int frames)
{
    Times times;
    CD3DRenderToBuffer renderer;
    if (renderer.Open(MenuFrameSize(&menu), 25.0, frames, 0xFF000000, SIZE{0, 0}) != 0)
        return times;
    CD3DMenuScene scene;
    scene.SetSource(&menu);
    if (renderer.AddScene(&scene) != 0)
        return times;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kWidth) * kHeight);
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (renderer.ReadFrame(bytes, kWidth, kHeight, kWidth * 4, 0, 0))
            return times;
    }
    times.frames = Seconds(start);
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

    const fs::path video = folder / "background.mpg";
    if (!fs::exists(video) &&
        !Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=s=720x576:r=25:d=10 -c:v mpeg2video "
             "-g 12 -bf 2 -b:v 8M -aspect 4:3 -f mpeg '" + video.string() + "'")) {
        std::fprintf(stderr, "ffmpeg could not make the background\n");
        return 1;
    }
    const char* colours[6] = {"#C03030", "#30C030", "#3030C0", "#C0C030", "#30C0C0", "#C030C0"};
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    for (int i = 0; i < 6; ++i) {
        const fs::path picture = folder / ("button" + std::to_string(i) + ".png");
        if (!fs::exists(picture) &&
            !Run(std::string("convert -size 160x96 xc:'") + colours[i] + "' -fill white -draw 'circle 80,48 80,20' "
                 "PNG32:'" + picture.string() + "'")) {
            std::fprintf(stderr, "convert could not make a button\n");
            return 1;
        }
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

    auto ms = [](double s) { return s * 1000 / kFrames; };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> decodes, renders, draws, readBacks, uploads, threads, ratios;
    if (argc > 3 && std::string(argv[3]) == "render") {
        for (int run = 0; run < runs; ++run) {
            const Times motion = RenderAll(menu, kFrames);
            if (motion.frames < 0 || motion.redraw < 0) {
                std::fprintf(stderr, "rendering failed\n");
                return 1;
            }
            renders.push_back(ms(motion.frames));
            draws.push_back(ms(motion.redraw));
            std::printf("run %d: motion menu %.3f ms/frame, drawing and read-back %.3f\n", run + 1,
                        renders.back(), draws.back());
        }
        std::printf("motion menu alone: median %.3f ms/frame, drawing and read-back %.3f\n", median(renders),
                    median(draws));
        return 0;
    }
    for (int run = 0; run < runs; ++run) {
        const auto decodeStart = std::chrono::steady_clock::now();
        const int pictures = DecodeAll(video.string());
        const double decode = Seconds(decodeStart);
        if (pictures != kFrames)
            std::fprintf(stderr, "decoded %d pictures\n", pictures);
        const Times motion = RenderAll(menu, kFrames);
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
        decodes.push_back(ms(decode));
        renders.push_back(ms(motion.frames));
        draws.push_back(ms(motion.redraw - readBack));
        readBacks.push_back(ms(readBack));
        uploads.push_back(ms(upload));
        threads.push_back(ms(thread));
        ratios.push_back(motion.frames / decode);
        std::printf("run %d: decode %.3f ms/frame, motion menu %.3f ms/frame, draw %.3f, read-back %.3f, "
                    "upload %.3f, decoder thread's decoding %.3f (%.2f x decode); render / decode %.3f\n",
                    run + 1, decodes.back(), renders.back(), draws.back(), readBacks.back(), uploads.back(),
                    threads.back(), threads.back() / decodes.back(), ratios.back());
    }
    std::printf("decode to BGRA (libavcodec + libswscale): median %.3f ms/frame\n", median(decodes));
    std::printf("motion menu, CD3DRenderToBuffer:         median %.3f ms/frame\n", median(renders));
    std::printf("per frame (medians): draw %.3f ms, read-back %.3f ms, upload %.3f ms, "
                "decoder thread's decoding %.3f ms (%.2f x decode)\n",
                median(draws), median(readBacks), median(uploads), median(threads),
                median(threads) / median(decodes));
    std::printf("ratio motion menu / decode: median of %d runs %.3f (goal: at most 1.10)\n", runs, median(ratios));
    return 0;
}
