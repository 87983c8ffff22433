#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace vcl {

/// A control that paints through a handler: the preview box.
class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent) : QWidget(parent) {}
  std::function<void(QPainter&)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

/// A plain container that reports its resizes: the preview panel.
class TPanel : public QWidget {
 public:
  explicit TPanel(QWidget* parent) : QWidget(parent) {}
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

/// The application's title, shown on message boxes.
QString& ApplicationTitle();

}  // namespace vcl
