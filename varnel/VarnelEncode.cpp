// The still and motion video encoders of the disc library over the MPEG video
// encoder library.

#include "varnel/BufferedFileSink.h"
#include "varnel/CD3DFrameSource.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelMpegCalls.h"

#include <memory>
#include <new>

namespace {

constexpr int FRAME_WIDTH = 720;
constexpr int FRAME_STRIDE = FRAME_WIDTH * 4;
constexpr int OUTPUT_BUFFER = 65536;

// An encoder with its output file; ends and frees both however the encoding ends.
class EncodeRun {
public:
    EncodeRun() = default;
    EncodeRun(const EncodeRun&) = delete;
    EncodeRun& operator=(const EncodeRun&) = delete;
    ~EncodeRun() { End(true); }

    int Start(const VideoEncoderSettings& settings, const char* path, int frames)
    {
        const VarnelMpegCalls& library = VarnelMpegLibrary();
        m_encoder = library.videoCreate(VarnelGetCallback, &settings, 0, -1, 0, frames);
        if (m_encoder == nullptr)
            return VARNEL_OUT_OF_MEMORY;
        m_stream = BufferedFileSink::Create(path, OUTPUT_BUFFER, nullptr);
        if (m_stream == nullptr)
            return VARNEL_OUT_OF_MEMORY;
        if (library.videoAttach(m_encoder, m_stream, 0) != 0)
            return VARNEL_MUX_ERROR;
        return VARNEL_OK;
    }

    MpegVideoEncoder* Encoder() const { return m_encoder; }

    /// Ends the encoding; the status of the finished file when `result` is
    /// success, else `result`.
    int End(bool stopped, int result = VARNEL_OK)
    {
        const VarnelMpegCalls& library = VarnelMpegLibrary();
        if (m_encoder != nullptr) {
            if (m_stream != nullptr && library.videoFinish(m_encoder, stopped ? 1 : 0) != 0 && result == VARNEL_OK)
                result = VARNEL_WRITE_FILE_FAILURE;
            library.videoFree(m_encoder);
            m_encoder = nullptr;
        }
        // A stopped or failed encoding leaves no file behind.
        if (m_stream != nullptr && BufferedFileSink::Close(m_stream, stopped || result != VARNEL_OK ? 1 : 0) != VARNEL_OK &&
            result == VARNEL_OK)
            result = VARNEL_WRITE_FILE_FAILURE;
        return result;
    }

private:
    MpegVideoEncoder* m_encoder = nullptr;
    MpegOutputStream* m_stream = nullptr;
};

} // namespace

int VarnelEncodeStill(const std::uint8_t* image, bool pal, bool wide, const char* path)
{
    if (path == nullptr || image == nullptr)
        return VARNEL_NULL_PTR;
    const int height = pal ? 576 : 480;
    VideoEncoderSettings settings;
    VarnelMpegLibrary().videoDefaults(settings, kVideoEncoderProfileDvd, pal ? 1 : 0);
    settings.aspectCode = wide ? 3 : 2;
    settings.stillPicture = 1;
    settings.width = FRAME_WIDTH;
    EncodeRun run;
    int rc = run.Start(settings, path, 1);
    if (rc == VARNEL_OK) {
        // Bottom-up picture: start at its top line (the last row in memory) and walk upwards.
        const std::uint8_t* top = image + static_cast<std::ptrdiff_t>(height - 1) * FRAME_STRIDE;
        if (VarnelMpegLibrary().videoEncode(run.Encoder(), top, -FRAME_STRIDE, FRAME_WIDTH, height, kFourccBgr4, 0) != 0)
            rc = VARNEL_OUT_OF_MEMORY;
    }
    return run.End(rc != VARNEL_OK, rc);
}

int VarnelEncodeFrames(CD3DFrameSource* source, bool pal, bool wide, const char* path, VarnelEncodeProgress* progress)
{
    if (path == nullptr || source == nullptr)
        return VARNEL_NULL_PTR;
    const int frames = source->GetFrameCount();
    const int height = pal ? 576 : 480;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(height) * FRAME_STRIDE]);
    if (!buffer)
        return VARNEL_OUT_OF_MEMORY;
    VideoEncoderSettings settings;
    VarnelMpegLibrary().videoDefaults(settings, kVideoEncoderProfileDvd, pal ? 1 : 0);
    settings.aspectCode = wide ? 3 : 2;
    settings.closedGop = 1;
    settings.sequenceHeaderPerGop = 1;
    settings.strictGop = 1;
    settings.endCode = 1;
    settings.width = FRAME_WIDTH;
    settings.height = height;
    EncodeRun run;
    int rc = run.Start(settings, path, frames);
    if (rc != VARNEL_OK)
        return run.End(true, rc);

    // -112 ends the frames; any other failure of the source fails the encoding
    // with its code instead of leaving a shorter video.
    int read = source->ReadFrame(buffer.get(), FRAME_WIDTH, height, FRAME_STRIDE, 0, 0);
    long long done = 0;
    while (read == VARNEL_OK) {
        done += 100;
        // Percentage of the frames delivered so far; a source that announced no
        // frames reports 0 rather than dividing by zero.
        const int position = frames > 0 ? static_cast<int>(done / frames) : 0;
        if (progress != nullptr && !progress->CanContinue(position, nullptr)) {
            rc = VARNEL_USER_INTERRUPT;
            break;
        }
        if (VarnelMpegLibrary().videoEncode(run.Encoder(), buffer.get(), FRAME_STRIDE, FRAME_WIDTH, height, kFourccBgr4,
                                            0) != 0) {
            rc = VARNEL_OUT_OF_MEMORY;
            break;
        }
        read = source->ReadFrame(buffer.get(), FRAME_WIDTH, height, FRAME_STRIDE, 0, 0);
    }
    if (rc == VARNEL_OK && read != VARNEL_END_OF_STREAM)
        rc = read;
    return run.End(rc != VARNEL_OK, rc);
}
