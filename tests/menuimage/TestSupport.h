#pragma once

#include "menuimage/vcl/TResponder.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <deque>
#include <ostream>
#include <vector>

/// Readable QStrings in test failures.
void PrintTo(const QString& text, std::ostream* os);

/// A temporary folder for one test, removed afterwards.
QString TempDir();

/// Loads the modal-dialog hook with answers; a dialog with no answer left fails the test and is
/// cancelled instead of blocking. Shell opens are only recorded.
class ScriptedResponder {
 public:
  ScriptedResponder();
  ~ScriptedResponder();
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  void Push(vcl::TModalAnswer answer) { m_answers.push_back(std::move(answer)); }
  /// The answer for the very next dialog, ahead of those already loaded.
  void PushFront(vcl::TModalAnswer answer) { m_answers.push_front(std::move(answer)); }
  void Ok() { Push({vcl::mrOk, {}, {}, {}}); }
  void Path(const QString& path) { Push({vcl::mrOk, path, {}, {}}); }
  void Cancel() { Push({vcl::mrCancel, {}, {}, {}}); }

  /// Texts of the message boxes shown so far.
  QStringList Messages() const;
  std::vector<vcl::TModalRequest> requests;

 private:
  std::deque<vcl::TModalAnswer> m_answers;
};

/// Runs a program with an argument list (no shell); true when it exits with 0.
bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

/// Writes a test-pattern movie at 25 frames a second; the container follows the name's extension,
/// the codec is MPEG-2 with B-frames unless codec says otherwise.
QString MakeMovie(const QString& dir, const QString& name, int width, int height, int frames,
                  const QStringList& codec = {});

/// Frame n of a movie as the ffmpeg tool decodes it, 24-bit.
QImage ToolFrame(const QString& movie, int n, int width, int height);

/// Mean absolute difference of two same-sized pictures' bytes; -1 when the sizes differ.
double MeanDifference(const QImage& a, const QImage& b);
