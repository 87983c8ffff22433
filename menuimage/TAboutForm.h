#pragma once

#include <QDialog>

class QLabel;

/// The about box: name, version and a link to the maker's page.
class TAboutForm : public QDialog {
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  /// The maker's page, opened with the desktop's handler.
  static QString MakerAddress();
  void Label4Click();

  QLabel* Label4;
};
