#include "platform/mpeg/encoder/BgraToYuv.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstdlib>

namespace tq::mpeg {

namespace {

// The caller's rows stay the caller's: the frame only lends them to the library.
void KeepRows(void*, std::uint8_t*) {}

}  // namespace

bool BgraToYuv420::Open(int width, int height, int threads)
{
    m_scaler.reset(sws_alloc_context());
    m_source.reset(av_frame_alloc());
    SwsContext* s = m_scaler.get();
    if (s == nullptr || !m_source)
        return false;
    // Bicubic at the same size: the luma is copied through, the chroma of each
    // 2 x 2 block filtered from the rows and columns around it.
    const bool set = av_opt_set_int(s, "srcw", width, 0) >= 0 && av_opt_set_int(s, "srch", height, 0) >= 0 &&
                     av_opt_set_int(s, "src_format", AV_PIX_FMT_BGRA, 0) >= 0 &&
                     av_opt_set_int(s, "dstw", width, 0) >= 0 && av_opt_set_int(s, "dsth", height, 0) >= 0 &&
                     av_opt_set_int(s, "dst_format", AV_PIX_FMT_YUV420P, 0) >= 0 &&
                     av_opt_set_int(s, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
                     av_opt_set_int(s, "threads", threads, 0) >= 0;
    if (!set || sws_init_context(s, nullptr, nullptr) < 0) {
        m_scaler.reset();
        return false;
    }
    // Full-range computer colours in, limited-range BT.601 out.
    sws_setColorspaceDetails(s, sws_getCoefficients(SWS_CS_ITU601), 1, sws_getCoefficients(SWS_CS_ITU601), 0, 0,
                             1 << 16, 1 << 16);
    m_width = width;
    m_height = height;
    return true;
}

bool BgraToYuv420::Convert(const std::uint8_t* firstRow, int stride, AVFrame* yuv)
{
    if (!m_scaler || firstRow == nullptr || yuv == nullptr)
        return false;
    AVFrame* source = m_source.get();
    av_frame_unref(source);
    source->format = AV_PIX_FMT_BGRA;
    source->width = m_width;
    source->height = m_height;
    source->data[0] = const_cast<std::uint8_t*>(firstRow);
    source->linesize[0] = stride;
    // A buffer that frees nothing lets the library take the frame as it is
    // rather than copy its rows into a buffer of its own first.
    const std::size_t span = static_cast<std::size_t>(std::abs(stride)) * static_cast<std::size_t>(m_height);
    const std::uint8_t* lowest = stride < 0 ? firstRow + static_cast<std::ptrdiff_t>(stride) * (m_height - 1) : firstRow;
    source->buf[0] = av_buffer_create(const_cast<std::uint8_t*>(lowest), span, KeepRows, nullptr, AV_BUFFER_FLAG_READONLY);
    if (source->buf[0] == nullptr)
        return false;
    const int done = sws_scale_frame(m_scaler.get(), yuv, source);
    av_frame_unref(source);
    return done >= 0;
}

}  // namespace tq::mpeg
