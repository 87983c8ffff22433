#pragma once

#include "menuimage/MenuRec.h"
#include "menuimage/vcl/TFilterGraph.h"

#include <QDialog>

#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
namespace vcl {
class TImageView;
}

/// Fits a w x h picture into a panel keeping its aspect: full width when the picture is wider
/// than the panel, else full height; centred along the other side.
QRect FitIntoPanel(int panelWidth, int panelHeight, int width, int height);

/// The thumbnail picker: chooses a movie frame or an image file for the current item. The
/// choice reaches the item only through OK; Cancel leaves the item as it was.
class TClipForm : public QDialog {
 public:
  explicit TClipForm(QWidget* parent = nullptr);
  ~TClipForm() override;

  int CurrentItem = 1;          // 1-9, set before the picker is shown
  QString* LastClipDir = nullptr;  // the folder the open dialogs start in (a setting)

  void MovieBtnClick();
  void ImageBtnClick();
  void ClearBtnClick();
  void OKBtnClick();
  void TrackBar1Change();

  /// Opens the pending source as a movie at the pending frame; false (after the message) when
  /// the movie cannot be rendered.
  bool OpenMovie();
  void OpenImage();
  void ClearAll();

  // Controls, reachable by tests.
  QPushButton* MovieBtn;
  QPushButton* ImageBtn;
  QPushButton* ClearBtn;
  QLineEdit* MovieEdit;
  QWidget* VideoPanel;
  vcl::TImageView* VideoWindow1;
  vcl::TImageView* Image1;
  QSlider* TrackBar1;
  QLabel* FrameLabel;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  vcl::TFilterGraph& FilterGraph() { return m_graph; }
  /// The media time (100 ns) of the last seek.
  std::int64_t LastSeekTime() const { return m_lastSeek; }
  double TimePerFrame() const { return m_timePerFrame; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FormShow();
  /// Empties and disables the track bar, with the frame label following it.
  void StopTrackBar();

  vcl::TFilterGraph m_graph;
  bool m_seeking = false;       // a movie is rendered and may be sought
  bool m_imageShowing = false;
  std::int64_t m_durationFrames = 0;
  std::int64_t m_durationMedia = 0;
  double m_timePerFrame = 0;
  std::int64_t m_lastSeek = -1;
  // The source chosen in this session; the item takes it only on OK.
  QString m_clip;
  std::int32_t m_frame = 0;
};
