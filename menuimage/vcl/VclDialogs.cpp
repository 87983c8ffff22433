/*
 * Shows message boxes, forms, file and colour dialogs, and opens addresses on the desktop. Each of
 * these first asks TResponder whether a hook is installed: if so, the inputs are packed into a
 * TModalRequest and the hook's answer becomes the result, otherwise the Qt dialog or service runs.
 * The hooked branches repeat by hand what the Qt dialogs do themselves, such as adding an
 * extension, so callers see the same outcome either way. The small helpers translate filters and
 * custom colours between the text callers keep and the form Qt expects.
 */
#include "menuimage/vcl/VclDialogs.h"

#include "menuimage/vcl/TPaintBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace vcl {
namespace {

QString AppTitle() { return ApplicationTitle(); }

// Colours in custom-colour lines are the system's 0x00BBGGRR values in hexadecimal.
QString ColorLine(int index, QColor color) {
  // Red goes in the lowest byte, so red 255, green 128, blue 0 gives 0x0080FF and, for index 0,
  // the line "ColorA=0080FF". The padding keeps the leading zeros.
  const unsigned value = static_cast<unsigned>(color.red()) |
                         (static_cast<unsigned>(color.green()) << 8) |
                         (static_cast<unsigned>(color.blue()) << 16);
  return QStringLiteral("Color") + QChar(u'A' + index) + u'=' +
         QString::number(value, 16).toUpper().rightJustified(6, u'0');
}

bool ParseColorLine(const QString& line, int* index, QColor* color) {
  // Eight characters are the shortest line, with one digit after the '='; the size is tested first
  // because line[5] and line[6] are read without a further check.
  if (line.size() < 8 || !line.startsWith(QStringLiteral("Color"), Qt::CaseInsensitive) ||
      line[6] != u'=')
    return false;
  const int i = line[5].toUpper().unicode() - u'A';
  // A to P, in either case, give 0 to 15; a character before 'A' gives a negative number.
  if (i < 0 || i >= 16) return false;
  bool ok = false;
  const unsigned value = line.mid(7).toUInt(&ok, 16);
  // The outputs are written only past this point, so a refused line leaves the caller's values
  // alone.
  if (!ok) return false;
  *index = i;
  *color = QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  return true;
}

}  // namespace

int MessageDlg(const QString& text, TMsgDlgType type) {
  if (TResponder::Installed()) {
    TModalRequest request;
    request.kind = TModalKind::Message;
    request.type = type;
    request.title = AppTitle();
    request.text = text;
    return TResponder::Ask(request).result;
  }
  QMessageBox box;
  box.setWindowTitle(AppTitle());
  box.setText(text);
  switch (type) {
    case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
  }
  if (type == TMsgDlgType::Confirmation) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Whatever ends the box other than the Yes button counts as No.
    return box.exec() == QMessageBox::Yes ? mrYes : mrNo;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return mrOk;
}

int ShowModal(QDialog* dialog) {
  if (TResponder::Installed()) {
    TModalRequest request;
    request.kind = TModalKind::Dialog;
    request.title = dialog->windowTitle();
    request.dialog = dialog;
    // Clears a result left from an earlier showing, which would otherwise be taken for this one's.
    dialog->setResult(mrNone);
    dialog->show();
    const TModalAnswer answer = TResponder::Ask(request);
    // show() does not block, so the hook's action works on a visible form and may close it.
    if (answer.act) answer.act(dialog);
    int result = dialog->result();
    // The hook's result counts only when the form set none of its own; a form closed with code 0
    // counts as having set none.
    if (result == mrNone) result = answer.result;
    // A form the action has already closed is not finished a second time.
    if (dialog->isVisible()) {
      dialog->done(result);
    }
    return result;
  }
  return dialog->exec();
}

void ShellOpen(const QUrl& url) {
  if (TResponder::Installed()) {
    TModalRequest request;
    request.kind = TModalKind::ShellOpen;
    request.text = url.toString();
    TResponder::Ask(request);
    return;
  }
  QDesktopServices::openUrl(url);
}

void ProcessMessages() { QCoreApplication::processEvents(); }

TCursorGuard::TCursorGuard() {
  // The cursor calls need a QApplication, not just a QCoreApplication. The destructor makes the
  // same test, so each cursor set is matched by one restore, and guards may be nested because Qt
  // stacks override cursors.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TCursorGuard::~TCursorGuard() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::restoreOverrideCursor();
}

QStringList FilterToNameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList result;
  // Parts are taken in pairs, so a last description without patterns is dropped and an empty
  // filter gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList list = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    // "*.*" means every file, but here it would only match names with a dot in them.
    for (QString& pattern : list)
      if (pattern.trimmed() == QLatin1String("*.*")) pattern = QStringLiteral("*");
    // The rewriting above can leave "*" twice, as "*.*;*" does.
    list.removeDuplicates();
    const QString patterns = list.join(u' ');
    QString description = parts[i];
    // The file dialog reads the patterns from the last parentheses of each entry, so a
    // description that already lists its own patterns gets the ones above in their place.
    const QString own = QStringLiteral("(") + parts[i + 1] + QStringLiteral(")");
    // "Images (*.bmp;*.png)|*.bmp;*.png" loses its own tail and becomes "Images (*.bmp *.png)"; a
    // tail written with spaces is recognised too. The comparison uses the patterns as given, so
    // "All files (*.*)|*.*" matches and ends as "All files (*)".
    const QString ownSpaced = QStringLiteral("(") + QString(parts[i + 1]).replace(u';', u' ') + QStringLiteral(")");
    for (const QString& tail : {own, ownSpaced})
      if (description.endsWith(tail)) {
        description.chop(tail.size());
        description = description.trimmed();
        break;
      }
    result << description + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return result;
}

bool TFileDialog::Execute() {
  QString chosen;
  if (TResponder::Installed()) {
    TModalRequest request;
    request.kind = m_save ? TModalKind::SaveFile : TModalKind::OpenFile;
    request.title = Title;
    request.filter = Filter;
    request.initialDir = InitialDir;
    request.fileName = FileName;
    const TModalAnswer answer = TResponder::Ask(request);
    // An accepted answer without a path counts as cancelled, and FileName keeps the name offered.
    if (answer.result != mrOk || answer.path.isEmpty()) return false;
    chosen = answer.path;
    // The extension comes before the overwrite check, so the question is about the final name:
    // "menu" with "bmp" is looked up as "menu.bmp".
    if (!DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
      chosen += u'.' + DefaultExt;
    if (m_save && OverwritePrompt && QFileInfo::exists(chosen)) {
      const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                   .arg(QFileInfo(chosen).fileName());
      // This question goes to the hook as well, so one Execute may ask it twice: first for the
      // file, then with a Message request.
      if (MessageDlg(question, TMsgDlgType::Confirmation) != mrYes) return false;
    }
  } else {
    QFileDialog dialog(nullptr, Title, InitialDir);
    dialog.setAcceptMode(m_save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(m_save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(FilterToNameFilters(Filter));
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosen = dialog.selectedFiles().constFirst();
  }
  FileName = QFileInfo(chosen).absoluteFilePath();
  return true;
}

bool TColorDialog::Execute() {
  if (TResponder::Installed()) {
    TModalRequest request;
    request.kind = TModalKind::Color;
    request.color = Color;
    const TModalAnswer answer = TResponder::Ask(request);
    if (answer.result != mrOk || !answer.color.isValid()) return false;
    Color = answer.color;
    return true;
  }
  // Qt keeps the custom colours for the whole process, so they are loaded before the dialog is
  // built; lines that do not parse are passed over.
  for (const QString& line : CustomColors) {
    int index = 0;
    QColor color;
    if (ParseColorLine(line, &index, &color)) QColorDialog::setCustomColor(index, color);
  }
  QColorDialog dialog(Color);
  const bool ok = dialog.exec() == QDialog::Accepted;
  // The custom colours are read back even after a cancel; only Color depends on the dialog being
  // accepted.
  CustomColors.clear();
  for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
    CustomColors << ColorLine(i, QColorDialog::customColor(i));
  if (ok) Color = dialog.selectedColor();
  return ok;
}

}  // namespace vcl
