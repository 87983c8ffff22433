#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace vcl {

/// Stand-in for the movie components: renders one movie file, reports its length in frames and
/// in media time (100 ns units), seeks to a media time and keeps the frame in view as a 24-bit
/// picture. Paused is its only state: it never plays.
class TFilterGraph {
 public:
  TFilterGraph();
  ~TFilterGraph();
  TFilterGraph(const TFilterGraph&) = delete;
  TFilterGraph& operator=(const TFilterGraph&) = delete;

  /// Opens the movie and shows its first frame. 0 on success; otherwise *error says why.
  int RenderFile(const QString& path, QString* error);
  /// Drops the movie and the frame in view.
  void ClearGraph();
  bool Rendered() const;

  QSize NativeVideoSize() const;
  std::int64_t DurationFrames() const;
  std::int64_t DurationMediaTime() const;  // 100 ns units

  /// Shows the frame at an absolute media time (100 ns); times past the end show the last
  /// frame. 0 on success.
  int SetPositions(std::int64_t current, std::int64_t stop);
  /// The frame in view (RGB888), null when none.
  const QImage& FrameInView() const { return m_frame; }

 private:
  struct TState;
  std::unique_ptr<TState> m_state;
  QImage m_frame;
};

}  // namespace vcl
