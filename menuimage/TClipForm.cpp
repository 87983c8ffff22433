/*
 * Lets the user pick a movie frame or an image file as the thumbnail of the current item. Showing
 * the dialog copies the item's source into a pending pair, m_clip and m_frame, and opens it; a
 * negative frame marks an image. The browse buttons replace that pair, and the track bar seeks the
 * movie. OKBtnClick alone writes to the item, reading from the controls and the graph, so it must
 * run before closing, since hiding the dialog clears them. CurrentItem has to be set before the
 * dialog is shown.
 */
#include "menuimage/TClipForm.h"

#include "menuimage/ImageFiles.h"
#include "menuimage/MenuDraw.h"
#include "menuimage/vcl/TImageView.h"
#include "menuimage/vcl/VclDialogs.h"

#include <QFileInfo>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <limits>

namespace {
constexpr int kPanelWidth = 352;
constexpr int kPanelHeight = 240;
}  // namespace

QRect FitIntoPanel(int panelWidth, int panelHeight, int width, int height) {
  if (width <= 0 || height <= 0 || panelWidth <= 0 || panelHeight <= 0) return {};
  const long double a = static_cast<long double>(width) / height;
  const long double b = static_cast<long double>(panelWidth) / panelHeight;
  // A 640 x 360 picture in a 352 x 240 panel is wider than the panel (1.78 against 1.47), so it
  // gets 352 x 198, 21 pixels down.
  if (a > b) {
    const int h = RoundHalfEven(panelWidth / a);
    return QRect(0, (panelHeight - h) / 2, panelWidth, h);
  }
  // A 320 x 240 picture has the smaller ratio, so it keeps the full height and starts 16 pixels
  // in.
  const int w = RoundHalfEven(a * panelHeight);
  return QRect((panelWidth - w) / 2, 0, w, panelHeight);
}

TClipForm::TClipForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Thumbnail Image"));
  setFixedSize(385, 446);
  MovieBtn = new QPushButton(QStringLiteral("Movie Frame"), this);
  MovieBtn->setGeometry(8, 8, 117, 25);
  ImageBtn = new QPushButton(QStringLiteral("Image File"), this);
  ImageBtn->setGeometry(134, 8, 117, 25);
  ClearBtn = new QPushButton(QStringLiteral("Clear"), this);
  ClearBtn->setGeometry(260, 8, 117, 25);
  MovieEdit = new QLineEdit(this);
  MovieEdit->setReadOnly(true);
  MovieEdit->setGeometry(8, 42, 369, 23);
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(2);
  frame->setGeometry(14, 74, kPanelWidth + 4, kPanelHeight + 4);
  VideoPanel = new QWidget(frame);
  VideoPanel->setGeometry(2, 2, kPanelWidth, kPanelHeight);
  VideoWindow1 = new vcl::TImageView(VideoPanel);
  VideoWindow1->setGeometry(0, 0, kPanelWidth, kPanelHeight);
  Image1 = new vcl::TImageView(VideoPanel);
  Image1->setGeometry(0, 0, kPanelWidth, kPanelHeight);
  Image1->hide();
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setGeometry(8, 328, 369, 28);
  TrackBar1->setTickPosition(QSlider::NoTicks);
  TrackBar1->setRange(0, 0);
  TrackBar1->setEnabled(false);
  FrameLabel = new QLabel(QStringLiteral("Frame: 0"), this);
  FrameLabel->setAlignment(Qt::AlignCenter);
  FrameLabel->setGeometry(8, 360, 369, 20);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setGeometry(110, 404, 75, 27);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setGeometry(200, 404, 75, 27);

  connect(MovieBtn, &QPushButton::clicked, this, [this] { MovieBtnClick(); });
  connect(ImageBtn, &QPushButton::clicked, this, [this] { ImageBtnClick(); });
  connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });

  // Every item starts empty, each with an empty 24-bit thumbnail.
  TMenuItems& items = MenuItems();
  // Constructing the picker resets the shared table, so it must exist before any document is
  // loaded into the items.
  for (int k = 1; k <= kMenuItemCount; ++k) items[k] = menurec{};
}

TClipForm::~TClipForm() = default;

void TClipForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TClipForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A hide from the window system (iconified) is not a close.
  if (!event->spontaneous()) ClearAll();
}

void TClipForm::FormShow() {
  const int item = std::clamp(CurrentItem, 1, kMenuItemCount);
  setWindowTitle(QStringLiteral("Thumbnail Image %1").arg(item));
  const menurec& rec = MenuItems()[item];
  // Works on copies, so Cancel needs no undo.
  m_clip = rec.clip;
  m_frame = rec.frame;
  if (!m_clip.isEmpty()) {
    if (m_frame < 0)
      OpenImage();
    else
      OpenMovie();
  }
  OKBtn->setFocus();
}

void TClipForm::MovieBtnClick() {
  vcl::TOpenDialog dialog;
  dialog.Title = QStringLiteral("Select movie file");
  dialog.Filter = QStringLiteral("Movie files (mpg, avi)|*.mpg;*.mpeg;*.avi|All files (*.*)|*.*");
  dialog.InitialDir = LastClipDir ? *LastClipDir : QString();
  // Cancelling the file dialog leaves the pending source and the view as they were.
  if (!dialog.Execute()) return;
  vcl::ProcessMessages();
  if (LastClipDir) *LastClipDir = QFileInfo(dialog.FileName).absolutePath();
  m_clip = dialog.FileName;
  m_frame = 0;
  OpenMovie();
}

void TClipForm::ImageBtnClick() {
  vcl::TOpenDialog dialog;
  dialog.Title = QStringLiteral("Select image file");
  dialog.Filter = QStringLiteral(
      "Image files (bmp, gif, jpg, png)|*.bmp;*.gif;*.jpg;*.jpeg;*.png|All files (*.*)|*.*");
  dialog.InitialDir = LastClipDir ? *LastClipDir : QString();
  if (!dialog.Execute()) return;
  vcl::ProcessMessages();
  if (LastClipDir) *LastClipDir = QFileInfo(dialog.FileName).absolutePath();
  m_clip = dialog.FileName;
  // The marker for an image source; FormShow uses it to choose between OpenImage and OpenMovie.
  m_frame = -1;
  OpenImage();
}

void TClipForm::ClearBtnClick() { ClearAll(); }

// Empties the view but not the item. Since OKBtnClick takes the path from MovieEdit, Clear
// followed by OK stores an item without a source, while Clear followed by Cancel changes nothing.
void TClipForm::ClearAll() {
  MovieEdit->clear();
  m_seeking = false;
  StopTrackBar();
  m_graph.ClearGraph();
  VideoWindow1->SetPicture({});
  Image1->SetPicture({});
  Image1->hide();
  m_imageShowing = false;
  VideoWindow1->show();
}

bool TClipForm::OpenMovie() {
  const vcl::TCursorGuard hourglass;
  MovieEdit->setText(m_clip);
  Image1->hide();
  m_imageShowing = false;
  VideoWindow1->show();
  // Stays false if rendering fails, which makes OKBtnClick keep the pending frame instead of
  // reading the track bar.
  m_seeking = false;
  QString error;
  if (m_graph.RenderFile(m_clip, &error) != 0) {
    VideoWindow1->SetPicture({});
    vcl::MessageDlg(error, vcl::TMsgDlgType::Error);
    return false;
  }
  const QSize size = m_graph.NativeVideoSize();
  VideoWindow1->setGeometry(FitIntoPanel(kPanelWidth, kPanelHeight, size.width(), size.height()));
  m_durationFrames = m_graph.DurationFrames();
  m_durationMedia = m_graph.DurationMediaTime();
  m_timePerFrame = static_cast<double>(m_durationMedia) / static_cast<double>(m_durationFrames);
  m_seeking = true;
  {
    // Setting the range and the value would each trigger a seek; with signals blocked, the single
    // call to TrackBar1Change below does it once.
    const QSignalBlocker block(TrackBar1);
    // The slider holds an int, so a longer frame count is capped.
    TrackBar1->setRange(0, static_cast<int>(std::min<std::int64_t>(m_durationFrames, std::numeric_limits<int>::max())));
    TrackBar1->setValue(std::max(0, m_frame));
  }
  TrackBar1->setEnabled(true);
  vcl::ProcessMessages();
  // Called directly because the blocked signals left the picture and label behind, also when the
  // frame is 0.
  TrackBar1Change();
  return true;
}

void TClipForm::OpenImage() {
  const vcl::TCursorGuard hourglass;
  MovieEdit->setText(m_clip);
  VideoWindow1->hide();
  Image1->show();
  m_imageShowing = true;
  StopTrackBar();
  QImage picture;
  const bool ok = LoadImageFile(m_clip, &picture);
  // A failed load shows a null picture, so no earlier image remains in view.
  Image1->SetPicture(ok ? picture : QImage());
  if (ok) Image1->setGeometry(FitIntoPanel(kPanelWidth, kPanelHeight, picture.width(), picture.height()));
  if (!ok) vcl::MessageDlg(QStringLiteral("Error loading ") + m_clip, vcl::TMsgDlgType::Error);
}

void TClipForm::StopTrackBar() {
  {
    // Shrinking the range forces the value to 0, which would otherwise seek a movie that may still
    // be loaded.
    const QSignalBlocker block(TrackBar1);
    TrackBar1->setRange(0, 0);
  }
  TrackBar1->setEnabled(false);
  // The bar is back at 0; the label must not go on naming the frame of a movie no longer shown.
  FrameLabel->setText(QStringLiteral("Frame: 0"));
}

void TClipForm::TrackBar1Change() {
  const int position = TrackBar1->value();
  if (m_seeking) {
    // Converts a frame to media time: 250 frames over 100,000,000 units make 400,000 per frame, so
    // position 10 seeks to 4,000,000.
    m_lastSeek = RoundHalfEven64(static_cast<long double>(position) * m_timePerFrame);
    // The picture changes only when the seek succeeds; the label follows the slider either way.
    if (m_graph.SetPositions(m_lastSeek, m_durationMedia) == 0)
      VideoWindow1->SetPicture(m_graph.FrameInView());
  }
  FrameLabel->setText(QStringLiteral("Frame: %1").arg(position));
}

void TClipForm::OKBtnClick() {
  menurec& rec = MenuItems()[std::clamp(CurrentItem, 1, kMenuItemCount)];
  rec.clip = MovieEdit->text();
  if (rec.clip.isEmpty()) {
    rec.thumb = QImage();
  } else if (m_imageShowing) {
    // Images are tested before m_seeking because OpenImage leaves that flag alone; after a movie
    // and then an image, the other order would store the movie's frame.
    rec.thumb = Image1->Picture().copy();
    rec.frame = -1;
  } else if (m_seeking) {
    // A deep copy, so the item's thumbnail does not depend on the graph, which is cleared on
    // closing.
    rec.thumb = m_graph.FrameInView().copy();
    rec.frame = TrackBar1->value();
  } else {
    // The movie could not be rendered: keep the frame so a later open finds it again.
    rec.thumb = QImage();
    rec.frame = m_frame;
  }
  // Must come last: done hides the dialog, and hideEvent then clears the edit, the pictures and
  // the graph read above.
  done(vcl::mrOk);
}
