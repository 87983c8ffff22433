#pragma once

#include <QImage>
#include <QWidget>

namespace vcl {

/// Shows a picture stretched over the whole control: the image control and the video window.
class TImageView : public QWidget {
 public:
  explicit TImageView(QWidget* parent);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};

}  // namespace vcl
