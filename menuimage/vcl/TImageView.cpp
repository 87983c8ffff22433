/*
 * Keeps one picture and scales it to the widget's full rectangle on every repaint, without keeping
 * its proportions; a null picture paints black.
 */
#include "menuimage/vcl/TImageView.h"

#include <QPainter>

namespace vcl {

TImageView::TImageView(QWidget* parent) : QWidget(parent) {}

void TImageView::SetPicture(const QImage& picture) {
  m_picture = picture;
  update();
}

void TImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_picture.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), m_picture);
}

}  // namespace vcl
