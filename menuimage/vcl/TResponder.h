#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

namespace vcl {

/// What a modal interaction asks of the user.
enum class TModalKind { Message, OpenFile, SaveFile, Color, Dialog, ShellOpen };

/// Buttons and icons of a message box.
enum class TMsgDlgType { Information, Error, Warning, Confirmation };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TModalRequest {
  TModalKind kind = TModalKind::Message;
  TMsgDlgType type = TMsgDlgType::Information;  // message boxes only
  QString title;
  QString text;         // message text, or the address a shell open asked for
  QString filter;       // file dialogs, in "description|patterns|..." form
  QString initialDir;   // file dialogs
  QString fileName;     // file dialogs: the name offered
  QColor color;         // colour dialog: the starting colour
  QDialog* dialog = nullptr;  // Dialog: the form shown modally
};

struct TModalAnswer {
  int result = mrCancel;  // mrOk / mrCancel / mrYes / mrNo
  QString path;           // file dialogs
  QColor color;           // colour dialog
  // Dialog: runs against the shown form (clicks, edits); the form's own result wins.
  std::function<void(QDialog*)> act;
};

/// The one hook every modal interaction goes through. With no hook installed the real dialog
/// runs; with a hook (tests) the hook answers instead, so nothing ever blocks.
/// Shell opens are reported to the hook too and never leave the process while it is installed.
class TResponder {
 public:
  using THook = std::function<TModalAnswer(const TModalRequest&)>;

  static void Install(THook hook);
  static void Remove();
  static bool Installed();
  /// Asks the hook; only valid while one is installed.
  static TModalAnswer Ask(const TModalRequest& request);
};

}  // namespace vcl
