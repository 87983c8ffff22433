#include "menuimage/vcl/TFilterGraph.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>

namespace vcl {
namespace {

// A scrubbing bar has one position a frame; longer indexes are not a thumbnail source.
constexpr std::int64_t kMaxFrames = 50'000'000;
constexpr double kMediaUnitsPerSecond = 1e7;

struct FormatCloser {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecFreer {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct SwsFreer {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};

QString AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

}  // namespace

struct TFilterGraph::TState {
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecFreer> decoder;
  std::unique_ptr<SwsContext, SwsFreer> scaler;
  int stream = -1;
  AVRational timeBase{1, 1};
  AVRational frameRate{25, 1};
  std::int64_t startPts = 0;       // presentation time of frame 0, stream time base
  std::int64_t frames = 0;
  std::int64_t videoPackets = 0;              // read so far; the frame count once all are read
  std::int64_t firstPacketPts = AV_NOPTS_VALUE;
  double mediaPerFrame = 0;        // 100 ns units
  QSize size;

  std::int64_t FramePts(std::int64_t index) const {
    return startPts + av_rescale_q(index, av_inv_q(frameRate), timeBase);
  }
  void Counted(const AVPacket& packet) {
    ++videoPackets;
    if (packet.pts != AV_NOPTS_VALUE && (firstPacketPts == AV_NOPTS_VALUE || packet.pts < firstPacketPts))
      firstPacketPts = packet.pts;
  }
  // Reads and decodes until the decoder gives a frame: 0, 1 at the end, -1 on an error.
  int NextFrame(AVFrame* frame, bool* draining);
  // Decodes from the current read position until the frame that covers target.
  int DecodeUntil(std::int64_t target, QImage* out, bool* overshot);
  int Seek(std::int64_t pts);
  QImage ToImage(const AVFrame* frame);
};

TFilterGraph::TFilterGraph() {
  // The library's warnings (deprecated full-range formats and the like) are not the user's.
  av_log_set_level(AV_LOG_ERROR);
}
TFilterGraph::~TFilterGraph() = default;

bool TFilterGraph::Rendered() const { return m_state != nullptr; }

QSize TFilterGraph::NativeVideoSize() const { return m_state ? m_state->size : QSize(); }

std::int64_t TFilterGraph::DurationFrames() const { return m_state ? m_state->frames : 0; }

std::int64_t TFilterGraph::DurationMediaTime() const {
  return m_state ? std::llround(static_cast<double>(m_state->frames) * m_state->mediaPerFrame) : 0;
}

void TFilterGraph::ClearGraph() {
  m_state.reset();
  m_frame = QImage();
}

int TFilterGraph::RenderFile(const QString& path, QString* error) {
  ClearGraph();
  auto state = std::make_unique<TState>();
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("Cannot render %1: %2").arg(path, why);
    return 1;
  };
  AVFormatContext* raw = nullptr;
  int rc = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
  if (rc < 0) return fail(AvError(rc));
  state->format.reset(raw);
  if ((rc = avformat_find_stream_info(raw, nullptr)) < 0) return fail(AvError(rc));
  const AVCodec* codec = nullptr;
  state->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (state->stream < 0 || !codec) return fail(QStringLiteral("no video stream"));
  AVStream* st = raw->streams[state->stream];
  state->decoder.reset(avcodec_alloc_context3(codec));
  if (!state->decoder) return fail(AvError(AVERROR(ENOMEM)));
  avcodec_parameters_to_context(state->decoder.get(), st->codecpar);
  // One thread keeps the decoded pictures identical from run to run.
  state->decoder->thread_count = 1;
  if ((rc = avcodec_open2(state->decoder.get(), codec, nullptr)) < 0) return fail(AvError(rc));
  const int w = st->codecpar->width, h = st->codecpar->height;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return fail(QStringLiteral("bad picture size"));
  state->size = QSize(w, h);
  state->timeBase = st->time_base;
  state->frameRate = av_guess_frame_rate(raw, st, nullptr);
  if (state->frameRate.num <= 0 || state->frameRate.den <= 0)
    return fail(QStringLiteral("unknown frame rate"));
  state->mediaPerFrame = kMediaUnitsPerSecond * state->frameRate.den / state->frameRate.num;

  // Frame 0 is the first picture the decoder shows; its time can differ from the container's
  // start (decoder delay in AVI, guessed times in elementary streams), so decode it first.
  std::int64_t firstFramePts = AV_NOPTS_VALUE;
  {
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    bool draining = false;
    if (state->NextFrame(frame.get(), &draining) == 0) firstFramePts = frame->best_effort_timestamp;
  }
  // Then count the frames: the container's count is missing or approximate for program streams.
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  while (state->videoPackets <= kMaxFrames && av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == state->stream) state->Counted(*packet);
    av_packet_unref(packet.get());
  }
  if (state->videoPackets > kMaxFrames) return fail(QStringLiteral("too many frames"));
  state->frames = state->videoPackets;
  if (state->frames == 0) return fail(QStringLiteral("no video frames"));
  state->startPts = firstFramePts != AV_NOPTS_VALUE     ? firstFramePts
                    : st->start_time != AV_NOPTS_VALUE  ? st->start_time
                    : state->firstPacketPts != AV_NOPTS_VALUE ? state->firstPacketPts
                                                        : 0;
  m_state = std::move(state);
  if (SetPositions(0, DurationMediaTime()) != 0) {
    ClearGraph();
    return fail(QStringLiteral("the first frame cannot be decoded"));
  }
  return 0;
}

int TFilterGraph::TState::Seek(std::int64_t pts) {
  avcodec_flush_buffers(decoder.get());
  if (av_seek_frame(format.get(), stream, pts, AVSEEK_FLAG_BACKWARD) >= 0) return 0;
  // Some streams have no usable index: start over from the first byte.
  return av_seek_frame(format.get(), stream, 0, AVSEEK_FLAG_BYTE) >= 0 ? 0 : 1;
}

QImage TFilterGraph::TState::ToImage(const AVFrame* frame) {
  scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), frame->width,
                                    frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr,
                                    nullptr, nullptr));
  if (!scaler) return {};
  QImage image(frame->width, frame->height, QImage::Format_RGB888);
  if (image.isNull()) return {};
  uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  return image;
}

int TFilterGraph::TState::NextFrame(AVFrame* frame, bool* draining) {
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  for (;;) {
    int rc = avcodec_receive_frame(decoder.get(), frame);
    if (rc == 0) return 0;
    if (rc == AVERROR_EOF) return 1;
    if (rc != AVERROR(EAGAIN)) return -1;
    if (*draining) return 1;
    rc = av_read_frame(format.get(), packet.get());
    if (rc < 0) {
      avcodec_send_packet(decoder.get(), nullptr);
      *draining = true;
      continue;
    }
    if (packet->stream_index == stream) {
      Counted(*packet);
      avcodec_send_packet(decoder.get(), packet.get());
    }
    av_packet_unref(packet.get());
  }
}

int TFilterGraph::TState::DecodeUntil(std::int64_t target, QImage* out, bool* overshot) {
  const std::int64_t half = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(frameRate), timeBase) / 2);
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  std::unique_ptr<AVFrame, FrameFreer> last(av_frame_alloc());
  bool haveLast = false, first = true, draining = false;
  *overshot = false;
  int rc = 0;
  while ((rc = NextFrame(frame.get(), &draining)) == 0) {
    const std::int64_t ts = frame->best_effort_timestamp;
    if (first && ts != AV_NOPTS_VALUE && ts > target + half) {
      *overshot = true;
      *out = ToImage(frame.get());
      return 0;
    }
    first = false;
    if (ts == AV_NOPTS_VALUE || ts + half > target) {
      *out = ToImage(frame.get());
      return out->isNull() ? 1 : 0;
    }
    av_frame_unref(last.get());
    av_frame_move_ref(last.get(), frame.get());
    haveLast = true;
  }
  if (rc < 0) return 1;
  // Past the end: the last frame stays in view. No frame at all means the seek landed past
  // the last picture with a timestamp: the caller seeks earlier.
  if (!haveLast) {
    *overshot = true;
    return 0;
  }
  *out = ToImage(last.get());
  return out->isNull() ? 1 : 0;
}

int TFilterGraph::SetPositions(std::int64_t current, std::int64_t /*stop*/) {
  if (!m_state) return 1;
  TState& s = *m_state;
  const double index = std::floor(static_cast<double>(current) / s.mediaPerFrame + 0.5);
  const std::int64_t frameIndex =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(std::max(0.0, index)), 0, s.frames - 1);
  const std::int64_t target = s.FramePts(frameIndex);
  // Seek a little earlier each time the decoder lands past the target.
  std::int64_t back = 0;
  const std::int64_t second = av_rescale_q(1, AVRational{1, 1}, s.timeBase);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::int64_t seekTo = attempt == 7 ? s.startPts - second : target - back;
    if (s.Seek(seekTo) != 0) return 1;
    QImage image;
    bool overshot = false;
    if (s.DecodeUntil(target, &image, &overshot) != 0) return 1;
    if (!overshot || seekTo <= s.startPts - second) {
      if (image.isNull()) return 1;
      m_frame = image;
      return 0;
    }
    back = back == 0 ? second : back * 2;
  }
  return 1;
}

}  // namespace vcl
