/*
 * Exercises the hand-over from a newly started copy of the program to the one already running. The
 * first test plays the running copy inside the test process and starts the real program as a
 * child, so both sides of the socket are covered. The second test speaks to the listener through a
 * raw socket. Because the listener lives on the test's own thread, a wait must keep turning the
 * event loop or nothing gets answered.
 */
#include "menuimage/Just1_32.h"

#include "menuimage/TAboutForm.h"
#include "menuimage/TClipForm.h"
#include "menuimage/TForm1.h"
#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QLocalSocket>
#include <QProcess>

#include <memory>

namespace {

// TQ_BIN_DIR wins when set; otherwise the program is looked for in the bin folder beside the
// folder of the test binary.
QString Program() {
  QString dir = qEnvironmentVariable("TQ_BIN_DIR");
  if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
  return dir + QStringLiteral("/tamberlin");
}

// Starts a second copy and keeps this (first) copy's event loop turning until it ends.
int RunSecondCopy(const QStringList& arguments) {
  // The negative results separate failures of the run from the program's own exit code: -1 did not
  // start, -2 was killed after 30 seconds, -3 crashed.
  QProcess process;
  process.start(Program(), arguments);
  if (!process.waitForStarted(10000)) return -1;
  QDeadlineTimer deadline(30000);
  while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    // The wait is kept to 10 ms so that events are served between waits. One long wait would block
    // the listener that the second copy needs an answer from.
    process.waitForFinished(10);
  }
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    return -2;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

// The hand-over reaches the window from the event loop once the second copy is answered.
bool WaitFor(const int& count, int wanted) {
  // The count is taken by reference, so increments made by the handler during processEvents are
  // seen here. The final equality also rejects a count that has run past the wanted one.
  QDeadlineTimer deadline(10000);
  while (count < wanted && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return count == wanted;
}

}  // namespace

TEST(Just1_32Test, ASecondStartHandsOverAndEnds) {
  ASSERT_TRUE(QFile::exists(Program())) << Program().toStdString();
  ScriptedResponder responder;
  // The item table is shared by the whole process, so entries left by another test are cleared
  // first.
  for (menurec& item : MenuItems()) item = menurec{};
  const TPreviousInstance first;
  ASSERT_FALSE(first.Exists());
  TForm1 form;
  TClipForm clip(&form);
  TAboutForm about(&form);
  form.SetForms(&clip, &about);
  form.setWindowTitle(QStringLiteral("first copy"));
  TJustOne32 guard;
  int handOvers = 0;
  ASSERT_TRUE(guard.Listen([&](const QString& path) {
    ++handOvers;
    form.HandOver(path);
  }));
  // Starting minimised makes the effect of a hand-over without a document visible: the window must
  // come back up.
  form.showMinimized();
  ASSERT_TRUE(form.isMinimized());

  const QString doc = TempDir() + QStringLiteral("/handed.tmbrn");
  QByteArray text = "id=Tamber Lin\r\nversion=100\r\nmenucount=4\r\nthumbs=true\r\nbgcolor=808000\r\n"
                    "textcolor=FFFFFF\r\ntextfont=Arial\r\ntitle=Handed over\r\nsubtitle=\r\nfootnote=\r\n";
  // arg() replaces each %1 in the pattern, so a single call numbers all three keys of an item.
  for (int k = 1; k <= 9; ++k) text += QStringLiteral("menucaption%1=\r\nmenuclip%1=\r\nmenuframe%1=0\r\n").arg(k).toUtf8();
  QFile file(doc);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();

  EXPECT_EQ(RunSecondCopy({}), 0);
  EXPECT_TRUE(WaitFor(handOvers, 1));
  EXPECT_FALSE(form.isMinimized());
  EXPECT_TRUE(form.DocumentPath().isEmpty());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("first copy")) << "the title is never taken";

  EXPECT_EQ(RunSecondCopy({doc}), 0);
  // The counter runs on from the first hand-over, hence 2 and not 1.
  EXPECT_TRUE(WaitFor(handOvers, 2));
  EXPECT_EQ(form.DocumentPath(), doc);
  EXPECT_EQ(form.TitleEdit->text(), QStringLiteral("Handed over"));
  EXPECT_EQ(form.TotalItems->value(), 4);
}

TEST(Just1_32Test, OversizedOrSilentPeersAreDropped) {
  ScriptedResponder responder;
  auto guard = std::make_unique<TJustOne32>();
  int handOvers = 0;
  ASSERT_TRUE(guard->Listen([&](const QString&) { ++handOvers; }));
  QLocalSocket socket;
  socket.connectToServer(TJustOne32::GuardBase() + QStringLiteral(".socket"));
  ASSERT_TRUE(socket.waitForConnected(2000));
  // The first four bytes announce 2147483647 bytes, yet only 64 follow. The listener must hang up
  // on the announced length instead of waiting for the rest.
  socket.write(QByteArray::fromHex("7fffffff") + QByteArray(64, 'x'));  // a length far past the limit
  socket.flush();
  QDeadlineTimer deadline(2000);
  while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    socket.waitForDisconnected(10);
  }
  EXPECT_NE(socket.state(), QLocalSocket::ConnectedState);
  EXPECT_EQ(handOvers, 0);
  // With no copy listening a hand-over fails in time instead of waiting for ever.
  guard.reset();
  EXPECT_FALSE(TJustOne32::HandOver(QStringLiteral("/x"), 300));
}
