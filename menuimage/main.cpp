/*
 * Starts the program as a single running copy: a later start passes its one document argument to
 * the copy already running and exits, with 0 when that worked and 1 when it did not. Otherwise it
 * builds the forms, listens for later starts and runs the event loop.
 */
#include "menuimage/Just1_32.h"
#include "menuimage/TAboutForm.h"
#include "menuimage/TClipForm.h"
#include "menuimage/TForm1.h"
#include "menuimage/vcl/TPaintBox.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("tamberlin"));
  const QStringList arguments = app.arguments().mid(1);

  const TPreviousInstance previous;
  if (previous.Exists()) {
    // Another copy runs: hand it the document (if any) and end without showing a window.
    const QString path = arguments.size() == 1 ? QFileInfo(arguments.front()).absoluteFilePath() : QString();
    if (TJustOne32::HandOver(path)) return 0;
    std::fprintf(stderr, "tamberlin: another copy is running but did not answer\n");
    return 1;
  }

  vcl::ApplicationTitle() = QStringLiteral("Tamber Lin Solo");
  TForm1 form;
  TClipForm clipForm(&form);
  TAboutForm aboutForm(&form);
  form.SetForms(&clipForm, &aboutForm);
  // Declared after form, so it is destroyed first; its callback holds a reference to form.
  TJustOne32 guard;
  if (!guard.Listen([&form](const QString& path) { form.HandOver(path); }))
    std::fprintf(stderr, "tamberlin: cannot listen for later starts\n");
  form.show();
  form.FormShow(arguments);
  return app.exec();
}
