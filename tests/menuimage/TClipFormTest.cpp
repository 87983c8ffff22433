/*
 * Drives the thumbnail picker through its real buttons and slider, and checks the movie graph
 * beneath it against frames decoded by an outside tool. Scripted answers stand in for the user:
 * file names and message boxes are queued first, then the picker is shown modally and the test's
 * steps run inside it. What the picker leaves behind is read from the shared item table, which is
 * cleared before each test.
 */
#include "menuimage/TClipForm.h"

#include "menuimage/vcl/TImageView.h"
#include "menuimage/vcl/VclDialogs.h"
#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

// One 320 x 240 movie of 150 frames at 25 frames a second for the whole suite.
class TClipFormTest : public ::testing::Test {
 protected:
  // Making the movie is done once for the suite. The strings are held by pointer so that they are
  // created here and released in TearDownTestSuite, not during static setup of the program.
  static void SetUpTestSuite() {
    s_dir = new QString(TempDir());
    s_movie = new QString(MakeMovie(*s_dir, QStringLiteral("clip.mpg"), 320, 240, 150));
  }
  static void TearDownTestSuite() {
    delete s_movie;
    delete s_dir;
  }
  void SetUp() override {
    for (menurec& item : MenuItems()) item = menurec{};
  }

  // Runs the picker for an item as the item button does, with the steps done inside it.
  int Pick(TClipForm& form, int item, std::function<void(TClipForm&)> steps) {
    // The item has to be chosen before the form is shown, since opening loads that item's stored
    // source.
    form.CurrentItem = item;
    // The steps go to the front of the queue because the picker is the first dialog to open;
    // answers queued earlier by the test belong to dialogs opened from within it. The mrCancel
    // here does not override a button: steps that click OK still make Pick return mrOk.
    m_responder.PushFront({vcl::mrCancel, {}, {}, [&form, steps](QDialog*) { steps(form); }});
    return vcl::ShowModal(&form);
  }

  static QString* s_dir;
  static QString* s_movie;
  ScriptedResponder m_responder;
};

QString* TClipFormTest::s_dir = nullptr;
QString* TClipFormTest::s_movie = nullptr;

}  // namespace

// The picture is scaled up or down until one side fills the panel, then centred. 640 x 480 in 352
// x 240 becomes 320 x 240, starting at (352 - 320) / 2 = 16. A zero width gives an empty box.
TEST(FitIntoPanelTest, KeepsTheAspectInsideThePanel) {
  struct Row {
    int w, h;
    QRect box;
  } rows[] = {
      {640, 480, {16, 0, 320, 240}},
      {720, 576, {26, 0, 300, 240}},
      {352, 240, {0, 0, 352, 240}},
      {1280, 480, {0, 54, 352, 132}},
      {0, 480, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.w);
    EXPECT_EQ(FitIntoPanel(352, 240, row.w, row.h), row.box);
  }
}

TEST_F(TClipFormTest, MovieGraphSeeksToTheFrameTheToolDecodes) {
  // Frame n is the n-th picture shown, whatever the container's own start time or the
  // decoder's delay.
  struct Row {
    const char* name;
    QStringList codec;
  } rows[] = {
      {"clip.mpg", {}},
      {"bframes.avi", {"-c:v", "mpeg4", "-q:v", "2", "-bf", "2"}},
      {"raw.m2v", {"-c:v", "mpeg2video", "-q:v", "2", "-bf", "2"}},
  };
  // One graph serves all the movies, so rendering a new file must fully replace the one before.
  vcl::TFilterGraph graph;
  QString error;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString movie = row.codec.isEmpty() ? *s_movie : MakeMovie(*s_dir, QString::fromLatin1(row.name), 320, 240, 150, row.codec);
    ASSERT_EQ(graph.RenderFile(movie, &error), 0) << error.toStdString();
    EXPECT_EQ(graph.NativeVideoSize(), QSize(320, 240));
    EXPECT_EQ(graph.DurationFrames(), 150);
    // Media time counts units of 100 ns: 150 frames at 25 a second last 6 s, which makes 400,000
    // units a frame.
    EXPECT_EQ(graph.DurationMediaTime(), 60'000'000);
    // The order mixes jumps backwards and forwards and includes the first and the last frame, so a
    // graph that can only step ahead would fail.
    for (int n : {100, 0, 37, 149}) {
      SCOPED_TRACE(n);
      ASSERT_EQ(graph.SetPositions(n * 400'000LL, graph.DurationMediaTime()), 0);
      const QImage ours = graph.FrameInView();
      ASSERT_EQ(ours.format(), QImage::Format_RGB888);
      const double same = MeanDifference(ours, ToolFrame(movie, n, 320, 240));
      // A negative difference would slip through the upper bound below, so it is ruled out first.
      EXPECT_GE(same, 0);
      EXPECT_LT(same, 0.5);
      if (n > 0) {
        // The frame before must match clearly worse. Without this, a seek that lands one frame
        // early could pass in a movie whose neighbouring frames look much alike.
        EXPECT_GT(MeanDifference(ours, ToolFrame(movie, n - 1, 320, 240)), same + 0.2);
      }
    }
  }
  ASSERT_EQ(graph.RenderFile(*s_movie, &error), 0);
  // Past the end the last frame stays in view.
  ASSERT_EQ(graph.SetPositions(graph.DurationMediaTime(), graph.DurationMediaTime()), 0);
  EXPECT_LT(MeanDifference(graph.FrameInView(), ToolFrame(*s_movie, 149, 320, 240)), 2.0);

  const QString junk = *s_dir + QStringLiteral("/junk.mpg");
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'x'));
  file.close();
  for (const QString& bad : {junk, *s_dir + QStringLiteral("/missing.avi")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_NE(graph.RenderFile(bad, &error), 0);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot render ") + bad));
    // The graph still held a good movie before this loop, so a failed render must also drop what
    // was loaded.
    EXPECT_FALSE(graph.Rendered());
  }
}

TEST_F(TClipFormTest, OkTakesTheFrameInViewAndCancelKeepsTheItem) {
  TClipForm form;
  QString lastClipDir;
  form.LastClipDir = &lastClipDir;
  const QString before = *s_dir + QStringLiteral("/before.png");
  ASSERT_TRUE(QImage(30, 20, QImage::Format_RGB888).save(before));
  // The item starts with a still image as its source and no thumbnail, which lets the checks after
  // Cancel tell an untouched item from a rewritten one.
  MenuItems()[4].clip = before;
  MenuItems()[4].frame = -1;

  // Answers the file dialog that the click on MovieBtn opens.
  m_responder.Path(*s_movie);
  EXPECT_EQ(Pick(form, 4, [](TClipForm& f) {
              f.MovieBtn->click();
              EXPECT_EQ(f.FrameLabel->text(), QStringLiteral("Frame: 0"));
              // The slider's end is the duration, one past the last frame number 149.
              EXPECT_EQ(f.TrackBar1->maximum(), 150);
              EXPECT_TRUE(f.TrackBar1->isEnabled());
              f.TrackBar1->setValue(100);
              EXPECT_EQ(f.LastSeekTime(), 40'000'000);  // 4 s of media time
              EXPECT_EQ(f.FrameLabel->text(), QStringLiteral("Frame: 100"));
              f.ClearBtn->click();
              EXPECT_EQ(f.FrameLabel->text(), QStringLiteral("Frame: 0")) << "no frame is shown any more";
              f.CancelBtn->click();
            }),
            vcl::mrCancel);
  // Loading, seeking and clearing change only the form; the item is written on OK.
  EXPECT_EQ(MenuItems()[4].clip, before);
  EXPECT_EQ(MenuItems()[4].frame, -1);
  EXPECT_TRUE(MenuItems()[4].thumb.isNull());
  // The folder is remembered although the picker was cancelled.
  EXPECT_EQ(lastClipDir, *s_dir);
  EXPECT_FALSE(form.FilterGraph().Rendered()) << "closing clears the graph";

  m_responder.Path(*s_movie);
  EXPECT_EQ(Pick(form, 4, [](TClipForm& f) {
              f.MovieBtn->click();
              f.TrackBar1->setValue(100);
              f.OKBtn->click();
            }),
            vcl::mrOk);
  const menurec& item = MenuItems()[4];
  EXPECT_EQ(item.clip, *s_movie);
  EXPECT_EQ(item.frame, 100);
  EXPECT_EQ(item.thumb.format(), QImage::Format_RGB888);
  // The bound is loose but still ties the stored thumbnail to frame 100, not to the frame shown on
  // loading.
  EXPECT_LT(MeanDifference(item.thumb, ToolFrame(*s_movie, 100, 320, 240)), 2.0);

  // Reopening goes back to the stored frame.
  EXPECT_EQ(Pick(form, 4, [](TClipForm& f) {
              EXPECT_EQ(f.MovieEdit->text(), *s_movie);
              EXPECT_EQ(f.TrackBar1->value(), 100);
              EXPECT_EQ(f.windowTitle(), QStringLiteral("Thumbnail Image 4"));
              f.CancelBtn->click();
            }),
            vcl::mrCancel);
}

TEST_F(TClipFormTest, ImageSourcesStoreFrameMinusOneAndClearEmptiesTheItem) {
  TClipForm form;
  const QString image = *s_dir + QStringLiteral("/still.png");
  QImage picture(200, 100, QImage::Format_RGB888);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(image));

  m_responder.Path(image);
  EXPECT_EQ(Pick(form, 2, [](TClipForm& f) {
              f.ImageBtn->click();
              EXPECT_FALSE(f.TrackBar1->isEnabled());
              // The still is enlarged to the panel width: 200 x 100 grows by 1.76 to 352 x 176,
              // leaving (240 - 176) / 2 = 32 rows above it.
              EXPECT_EQ(f.Image1->geometry(), QRect(0, 32, 352, 176));
              f.OKBtn->click();
            }),
            vcl::mrOk);
  EXPECT_EQ(MenuItems()[2].clip, image);
  EXPECT_EQ(MenuItems()[2].frame, -1);
  // The stored thumbnail keeps the size of the source, not the size shown in the panel.
  EXPECT_EQ(MenuItems()[2].thumb.size(), QSize(200, 100));

  EXPECT_EQ(Pick(form, 2, [&](TClipForm& f) {
              EXPECT_TRUE(f.Image1->isVisible());
              EXPECT_FALSE(f.VideoWindow1->isVisible());
              EXPECT_EQ(f.MovieEdit->text(), image);
              // Clearing takes effect in the table only through the OK that follows; together they
              // empty both the source and the thumbnail.
              f.ClearBtn->click();
              f.OKBtn->click();
            }),
            vcl::mrOk);
  EXPECT_TRUE(MenuItems()[2].clip.isEmpty());
  EXPECT_TRUE(MenuItems()[2].thumb.isNull());
}

TEST_F(TClipFormTest, UnreadableSourcesAreReported) {
  TClipForm form;
  const QString big = MakeMovie(*s_dir, QStringLiteral("big.mpg"), 640, 480, 5);
  const QString broken = *s_dir + QStringLiteral("/broken.jpg");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The first two bytes are the JPEG start marker, so the file looks right by name and beginning
  // but cannot be decoded.
  file.write("\xff\xd8 not really");
  file.close();

  // Answers are queued in the order the dialogs appear: the movie's file dialog, the image's file
  // dialog, then the error message.
  m_responder.Path(big);
  m_responder.Path(broken);
  m_responder.Ok();  // "Error loading ..."
  Pick(form, 1, [](TClipForm& f) {
    f.MovieBtn->click();
    EXPECT_EQ(f.VideoWindow1->geometry(), QRect(16, 0, 320, 240));
    f.ImageBtn->click();
    f.CancelBtn->click();
  });
  // The list must hold exactly this one message, so loading the larger movie raised none.
  EXPECT_EQ(m_responder.Messages(), QStringList{QStringLiteral("Error loading ") + broken});
}
