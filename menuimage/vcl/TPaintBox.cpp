/*
 * Forwards Qt's paint and resize events to optional handlers; an unset handler is skipped.
 */
#include "menuimage/vcl/TPaintBox.h"

#include <QPainter>

namespace vcl {

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

void TPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}

// Callers share one string, so assigning through the reference changes the title everywhere.
QString& ApplicationTitle() {
  static QString title = QStringLiteral("Tamberlin");
  return title;
}

}  // namespace vcl
