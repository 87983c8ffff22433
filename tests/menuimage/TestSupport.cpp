/*
 * Gives the tests private folders and one QApplication, answers dialogs from a queue instead of a
 * user, and makes and reads movies with the ffmpeg program, apart from the code under test. The
 * environment is registered as the program starts and set up before the first test, so its
 * variables are in place when Qt starts. A ScriptedResponder works from its construction to its
 * destruction.
 */
#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Every test runs with a private home, settings folder and runtime folder, inside one
// QApplication made before the first test.
class MenuImageEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_root = std::make_unique<QTemporaryDir>();
    const QString root = m_root->path();
    for (const char* sub : {"home", "config", "runtime"}) QDir(root).mkpath(QString::fromLatin1(sub));
    // Qt expects the runtime folder to be open to its owner alone and warns about other
    // permissions.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", (root + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    // A platform chosen by the caller is kept; otherwise the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does; hence
    // static.
    static int argc = 1;
    static char name[] = "tq_menuimage_tests";
    static char* argv[] = {name, nullptr};
    m_app = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    // The application goes first, while its folders still exist.
    m_app.reset();
    m_root.reset();
  }

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  std::unique_ptr<QApplication> m_app;
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here does.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MenuImageEnvironment);

// Keeps the folders until the program ends, since a QTemporaryDir deletes its folder when
// destroyed and TempDir() hands out just the path.
std::vector<std::unique_ptr<QTemporaryDir>>& TempDirs() {
  static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
  return dirs;
}

}  // namespace

// GoogleTest finds this by name and prints readable text in failures instead of raw bytes.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

QString TempDir() {
  TempDirs().push_back(std::make_unique<QTemporaryDir>());
  return TempDirs().back()->path();
}

ScriptedResponder::ScriptedResponder() {
  vcl::TResponder::Install([this](const vcl::TModalRequest& request) {
    // Recorded before it is answered, so a request that fails the test is listed too.
    requests.push_back(request);
    if (request.kind == vcl::TModalKind::ShellOpen) return vcl::TModalAnswer{vcl::mrOk, {}, {}, {}};
    if (m_answers.empty()) {
      ADD_FAILURE() << "a dialog asked with no answer loaded: \"" << request.title.toStdString()
                    << "\" " << request.text.toStdString();
      return vcl::TModalAnswer{};
    }
    vcl::TModalAnswer answer = m_answers.front();
    // Removed before the answer is returned, so a dialog opened from within this one gets the next
    // answer.
    m_answers.pop_front();
    return answer;
  });
}

ScriptedResponder::~ScriptedResponder() {
  vcl::TResponder::Remove();
  EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " loaded answers were never asked for";
}

QStringList ScriptedResponder::Messages() const {
  QStringList texts;
  for (const auto& r : requests)
    if (r.kind == vcl::TModalKind::Message) texts << r.text;
  return texts;
}

bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output) {
  QProcess process;
  process.start(program, arguments);
  // Gives up after 120 seconds, so a stuck tool fails the test instead of blocking the run.
  if (!process.waitForFinished(120000)) return false;
  if (output) *output = process.readAllStandardOutput();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString MakeMovie(const QString& dir, const QString& name, int width, int height, int frames,
                  const QStringList& codec) {
  const QString path = dir + u'/' + name;
  QStringList arguments = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=%1x%2:rate=25").arg(width).arg(height),
                           QStringLiteral("-frames:v"), QString::number(frames)};
  // Without a codec the movie is MPEG-2 with a key frame every 12 frames and up to two B-frames in
  // a row, so most frames depend on others.
  arguments += codec.isEmpty() ? QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                                             QStringLiteral("-q:v"), QStringLiteral("2"), QStringLiteral("-g"),
                                             QStringLiteral("12"), QStringLiteral("-bf"), QStringLiteral("2")}
                               : codec;
  arguments << path;
  EXPECT_TRUE(RunTool(QStringLiteral("ffmpeg"), arguments)) << "ffmpeg could not write " << path.toStdString();
  return path;
}

QImage ToolFrame(const QString& movie, int n, int width, int height) {
  QByteArray raw;
  const bool ok = RunTool(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
                           QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(n),
                           QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("rgb24"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                           QStringLiteral("-")},
                          &raw);
  // Raw RGB takes three bytes a pixel: 320 x 240 must give 230400 bytes. Another length yields a
  // null image.
  if (!ok || raw.size() != qsizetype(width) * height * 3) return {};
  QImage image(width, height, QImage::Format_RGB888);
  // Copied row by row, as QImage pads its rows to a multiple of four bytes and the raw data has no
  // padding.
  for (int y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), raw.constData() + qsizetype(y) * width * 3, size_t(width) * 3);
  return image;
}

double MeanDifference(const QImage& a, const QImage& b) {
  // Pictures that cannot be compared give -1, outside the 0 to 255 of a real mean.
  if (a.size() != b.size() || a.isNull()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
  return sum / (double(x.width()) * x.height() * 3);
}
