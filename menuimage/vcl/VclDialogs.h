#pragma once

#include "menuimage/vcl/TResponder.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

class QDialog;

namespace vcl {

/// Shows a message box with an OK button (Confirmation: Yes and No) and returns the button.
int MessageDlg(const QString& text, TMsgDlgType type);

/// Runs a dialog modally (or lets the responder drive it) and returns its result.
int ShowModal(QDialog* dialog);

/// Hands an address or a file to the desktop's handler; never through a shell.
void ShellOpen(const QUrl& url);

/// Runs the pending events once, as the system does between a dialog and long work.
void ProcessMessages();

/// The hourglass cursor for as long as the guard lives.
class TCursorGuard {
 public:
  TCursorGuard();
  ~TCursorGuard();
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;
};

/// Turns a "description|patterns|description|patterns" filter into the file dialog's filters.
QStringList FilterToNameFilters(const QString& filter);

/// The common open and save dialogs. A default extension is added to a chosen name that has none;
/// with the overwrite prompt, an existing file is confirmed before Execute returns true.
class TFileDialog {
 public:
  explicit TFileDialog(bool save) : m_save(save) {}

  QString Title;
  QString Filter;
  QString DefaultExt;  // without the dot
  QString InitialDir;
  QString FileName;    // in: the name offered; out: the chosen path
  bool OverwritePrompt = false;

  bool Execute();

 private:
  bool m_save;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(false) {}
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(true) {}
};

/// The colour dialog (full open, any colour) with its sixteen custom colours kept as
/// "ColorA=BBGGRR" ... "ColorP=BBGGRR" lines.
class TColorDialog {
 public:
  QColor Color;
  QStringList CustomColors;

  bool Execute();
};

}  // namespace vcl
