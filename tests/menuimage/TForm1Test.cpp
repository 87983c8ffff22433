/*
 * Drives the main window through its own buttons and actions, then checks what comes out: files on
 * disk, pixels of the exported picture, message texts and the state of the controls. A test first
 * loads the answers to the dialogs, in the order they will open, and then triggers the command,
 * which runs to its end with no user present. The menu items are kept outside the window, in what
 * MenuItems() returns, so they outlive a Window and have to be cleared between tests, and again
 * before a saved document is read back. The helpers at the top build documents and pictures and
 * judge colours.
 */
#include "menuimage/TForm1.h"

#include "menuimage/ImageFiles.h"
#include "menuimage/TAboutForm.h"
#include "menuimage/TClipForm.h"
#include "menuimage/vcl/TPaintBox.h"
#include "menuimage/vcl/TRegistry.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

#include <zlib.h>

namespace {

// A file that cannot be opened reads as no bytes, so a comparison with expected contents fails in
// the normal way. An absent file and an empty one give the same result here.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves this helper only: the
// calling test goes on. The bytes are flushed when the QFile is destroyed at the closing brace, so
// the caller can open the path at once.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The weights add up to 1000, so the result stays within 0 to 255. White gives 255 and teal (0,
// 128, 128) gives (75136 + 14592) / 1000 = 89, which puts the threshold of 170 used below well
// between text and background.
int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// The exported picture is a JPEG, which does not keep colours exactly, so each channel may be off
// by up to 23. Red passes from 0 to 23, green and blue from 105 to 151.
bool NearTeal(QRgb c) {
  return qRed(c) < 24 && std::abs(qGreen(c) - 128) < 24 && std::abs(qBlue(c) - 128) < 24;
}

// Writes the highest byte first, the order PNG uses for its numbers. For 16000, which is 0x3E80,
// the shifts 24, 16, 8 and 0 append 00, 00, 3E and 80; the cast to char keeps the low eight bits
// of each shifted value.
void Put32(QByteArray* out, quint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->append(char(v >> shift));
}

// A PNG of width x height one-bit grey pixels: a few kilobytes however many pixels it holds.
QByteArray OneBitPng(int width, int height) {
  // A chunk's length counts its data alone, while its checksum covers the four type letters and
  // the data together. That is why the body is joined before the checksum is taken but the length
  // comes from data.
  auto chunk = [](QByteArray* out, const char* type, const QByteArray& data) {
    Put32(out, static_cast<quint32>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out->append(body);
    Put32(out, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size())));
  };
  QByteArray header;
  Put32(&header, width);
  Put32(&header, height);
  // The length is passed because the string holds zero bytes: appended as a plain C string it
  // would stop after the first byte and leave the header four bytes short.
  header.append("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, filter 0, not interlaced
  // Every row: filter byte 0 and its pixels, all 0.
  const QByteArray row(1 + (width + 7) / 8, '\0');
  QByteArray compressed;
  // The braces zero the structure. deflateInit reads its allocator fields, and null there selects
  // zlib's own allocation functions.
  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  char buffer[1 << 16];
  // Runs one pass more than there are rows. The extra pass brings no input and asks deflate to
  // finish, so the end of the stream is written even though the rows were fed without flushing.
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int rc = Z_OK;
    // A full buffer means deflate may hold more output, so it is called again with the same input
    // state. In the last pass the loop also goes on until Z_STREAM_END, since one call need not
    // finish the stream.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&z);
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  chunk(&png, "IHDR", header);
  chunk(&png, "IDAT", compressed);
  chunk(&png, "IEND", {});
  return png;
}

// A document of the window's defaults with the face and, per item from 1, a source and frame.
QByteArray DocumentText(const QString& face, const std::vector<std::pair<QString, int>>& sources) {
  // Colours are written with blue first: 808000 is blue 80, green 80 and red 00, which is teal,
  // and 0000FF is pure red. The lines end in a carriage return and a line feed, and tests compare
  // these bytes exactly with what the window writes.
  QByteArray text = "id=Tamber Lin\r\nversion=100\r\nmenucount=9\r\nthumbs=true\r\nbgcolor=808000\r\n"
                    "textcolor=FFFFFF\r\ntextfont=" + face.toUtf8() + "\r\ntitle=Title\r\nsubtitle=Subtitle\r\n"
                    "footnote=Footnote\r\n";
  for (int k = 1; k <= 9; ++k) {
    const bool named = k <= static_cast<int>(sources.size());
    // The nine items are written however short the list is. With three sources, k from 1 to 3
    // takes sources[0] to sources[2], and k from 4 to 9 gets an empty source and frame 0.
    text += QStringLiteral("menucaption%1=\r\nmenuclip%1=%2\r\nmenuframe%1=%3\r\n")
                .arg(k)
                .arg(named ? sources[k - 1].first : QString())
                .arg(named ? sources[k - 1].second : 0)
                .toUtf8();
  }
  return text;
}

// The document as the window would save it.
QByteArray DocumentBytes(const TForm1& form) {
  QByteArray bytes;
  WriteDocument(form.Document(), &bytes, nullptr);
  return bytes;
}

// A main window with its picker and about box, starting from no stored settings.
class TForm1Test : public ::testing::Test {
 protected:
  // The tests share one process, one settings file and one set of menu items. Without this reset a
  // test that ended in PAL could make the next window start at 704 x 576, and captions or sources
  // could leak from one test into another.
  void SetUp() override {
    QFile::remove(vcl::TRegistry::StorePath(QStringLiteral("Wendholt")));
    for (menurec& item : MenuItems()) item = menurec{};
    m_dir = TempDir();
  }
  // The member order matters: clip and about take the address of form, so form is built first and
  // destroyed last. SetForms runs in the constructor body, when the three objects exist.
  struct Window {
    TForm1 form;
    TClipForm clip{&form};
    TAboutForm about{&form};
    Window() { form.SetForms(&clip, &about); }
  };
  QString m_dir;
  // Built with the fixture, so it is answering before a test makes its window. A dialog with no
  // answer loaded fails the test, and so does an answer left over at the end; the number of
  // answers a test loads is therefore itself a check.
  ScriptedResponder m_responder;
};

}  // namespace

TEST_F(TForm1Test, ExportOfANewNtscDocumentDrawsTheNineEmptyCells) {
  Window w;
  EXPECT_EQ(w.form.ImageSize(), QSize(704, 480));
  // The panel's text colour follows the background: white on the default teal here, black on a
  // white background in later tests.
  EXPECT_EQ(w.form.BGColorPanel->palette().color(QPalette::WindowText), QColor(Qt::white));
  const QString out = m_dir + QStringLiteral("/menu");
  m_responder.Path(out);  // the default extension is added
  m_responder.Ok();       // "... saved"
  w.form.SaveImageBtn->click();
  const QString jpg = out + QStringLiteral(".jpg");
  EXPECT_EQ(m_responder.Messages(), QStringList{jpg + QStringLiteral(" saved")});
  EXPECT_EQ(m_responder.requests.front().title, QStringLiteral("Save Image File"));
  EXPECT_EQ(w.form.Settings().lastSaveImageDir, m_dir);
  // These are the two bytes that open a JPEG, so the contents are checked and not just the added
  // extension.
  ASSERT_TRUE(ReadAll(jpg).startsWith("\xff\xd8"));

  QImage image;
  ASSERT_TRUE(LoadImageFile(jpg, &image));
  ASSERT_EQ(image.size(), QSize(704, 480));
  EXPECT_TRUE(NearTeal(image.pixel(10, 10)));
  EXPECT_TRUE(NearTeal(image.pixel(690, 470)));
  // The positions come from the layout function, given the same size, look and items as the
  // window, so the pixel checks follow the layout instead of repeating its coordinates.
  const TMenuLayout layout = LayoutMenu(704, 480, w.form.Look(), MenuItems());
  ASSERT_EQ(layout.cells.size(), 9u);
  for (const TMenuCell& cell : layout.cells) {
    SCOPED_TRACE(cell.item);
    const QRect r = cell.box;
    const int midX = r.left() + r.width() / 2, midY = r.top() + r.height() / 2;
    // The middle of each side must be bright, which shows the cell's frame. QRect's right() and
    // bottom() are the last pixels inside the rectangle, not the first ones past it, so they fall
    // on the frame.
    for (QPoint edge : {QPoint(midX, r.top()), QPoint(midX, r.bottom()), QPoint(r.left(), midY), QPoint(r.right(), midY)})
      EXPECT_GT(Luma(image.pixel(edge)), 170) << edge.x() << "," << edge.y();
    EXPECT_TRUE(NearTeal(image.pixel(midX, midY)));
    // Three pixels inside the top edge and three outside the left edge the background is back, so
    // the frame is thin and the cell is not filled.
    EXPECT_TRUE(NearTeal(image.pixel(midX, r.top() + 3)));
    EXPECT_TRUE(NearTeal(image.pixel(r.left() - 3, midY)));
    // The label below the cell has some text-coloured pixels.
    const TMenuText& label = layout.texts[2 + static_cast<size_t>(cell.item)];
    // An item with no caption is labelled with its number. Three other texts come before the
    // labels: item 1 is found at index 2 + 1 = 3.
    EXPECT_EQ(label.text, QString::number(cell.item));
    // Counts bright pixels in the first 12 columns of the label. The comparison adds 1 or 0, and
    // more than three hits are asked for so that a stray JPEG artefact does not pass for a digit.
    int bright = 0;
    for (int y = label.y; y < label.y + label.height; ++y)
      for (int x = label.x; x < label.x + 12; ++x) bright += Luma(image.pixel(x, y)) > 170;
    EXPECT_GT(bright, 3);
  }

  // A failed write reports, and says nothing else.
  m_responder.Path(m_dir + QStringLiteral("/missing/menu.jpg"));
  // The folder does not exist, so this one answer goes to the error message. A further message,
  // such as a false report of success, would find the queue empty and fail the test.
  m_responder.Ok();
  w.form.ImageSave->trigger();
  EXPECT_EQ(m_responder.Messages().back(),
            QStringLiteral("Error saving ") + m_dir + QStringLiteral("/missing/menu.jpg. No such file or directory"));
}

TEST_F(TForm1Test, SavedDocumentReadsBackWithTheMovieFrame) {
  const QString movie = MakeMovie(m_dir, QStringLiteral("clip.mpg"), 320, 240, 150);
  const QString still = m_dir + QStringLiteral("/still.png");
  QImage picture(120, 90, QImage::Format_RGB888);
  picture.fill(QColor(10, 200, 30));
  ASSERT_TRUE(picture.save(still));
  const QString doc = m_dir + QStringLiteral("/menu.tmbrn");
  {
    Window w;
    // The saved text expected below has no line for the image size, so the switch to PAL must
    // leave no trace in the document.
    w.form.PALClick();
    w.form.TotalItems->setValue(5);
    w.form.TitleEdit->setText(QStringLiteral("My Holiday"));
    w.form.Edit[2]->setText(QStringLiteral("Beach"));
    w.form.Edit[5]->setText(QStringLiteral("Boat"));
    // Item 2 from an image, item 5 from the movie at frame 100, chosen in the picker.
    m_responder.Push({vcl::mrCancel, {}, {}, [&](QDialog*) {
                        w.clip.ImageBtn->click();
                        w.clip.OKBtn->click();
                      }});
    m_responder.Path(still);
    w.form.ThumbBtn[2]->click();
    m_responder.Push({vcl::mrCancel, {}, {}, [&](QDialog*) {
                        w.clip.MovieBtn->click();
                        w.clip.TrackBar1->setValue(100);
                        w.clip.OKBtn->click();
                      }});
    m_responder.Path(movie);
    w.form.ThumbBtn[5]->click();
    // Given without an extension; the document path checked below ends in .tmbrn, so saving adds
    // it.
    m_responder.Path(m_dir + QStringLiteral("/menu"));
    w.form.Save1->trigger();
    EXPECT_EQ(w.form.DocumentPath(), doc);
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Tamber Lin Solo 1.00 - menu.tmbrn"));
  }
  QByteArray expected =
      "id=Tamber Lin\r\nversion=100\r\nmenucount=5\r\nthumbs=true\r\nbgcolor=808000\r\n"
      "textcolor=FFFFFF\r\ntextfont=Arial\r\ntitle=My Holiday\r\nsubtitle=Subtitle\r\nfootnote=Footnote\r\n"
      "menucaption1=\r\nmenuclip1=\r\nmenuframe1=0\r\n";
  // The frame number also tells the kind of source: -1 for a still picture, the chosen frame for a
  // movie, and 0 for an item with no source.
  expected += "menucaption2=Beach\r\nmenuclip2=" + still.toUtf8() + "\r\nmenuframe2=-1\r\n";
  expected += "menucaption3=\r\nmenuclip3=\r\nmenuframe3=0\r\nmenucaption4=\r\nmenuclip4=\r\nmenuframe4=0\r\n";
  expected += "menucaption5=Boat\r\nmenuclip5=" + movie.toUtf8() + "\r\nmenuframe5=100\r\n";
  // Items 6 to 9 are in the file although menucount is 5, so the count limits what the menu shows
  // and not what is stored.
  for (int k = 6; k <= 9; ++k) expected += QStringLiteral("menucaption%1=\r\nmenuclip%1=\r\nmenuframe%1=0\r\n").arg(k).toUtf8();
  EXPECT_EQ(ReadAll(doc), expected);

  // Clears what the first window left behind, so the values checked below can only have come from
  // the file.
  for (menurec& item : MenuItems()) item = menurec{};
  Window w;
  m_responder.Path(doc);
  // One answer is enough for two sources: the movie announces itself when loaded, while the still
  // picture of item 2 loads silently.
  m_responder.Ok();  // "Movie clip #5 loaded", once
  w.form.Open1->trigger();
  EXPECT_EQ(m_responder.Messages(), QStringList{QStringLiteral("Movie clip #5 loaded")});
  EXPECT_EQ(w.form.DocumentPath(), doc);
  EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Tamber Lin Solo 1.00 - menu.tmbrn"));
  EXPECT_EQ(w.form.Settings().lastFileDir, m_dir);
  EXPECT_EQ(w.form.TotalItems->value(), 5);
  EXPECT_EQ(w.form.TitleEdit->text(), QStringLiteral("My Holiday"));
  EXPECT_EQ(w.form.Edit[5]->text(), QStringLiteral("Boat"));
  EXPECT_EQ(w.form.TextFontCB->currentText(), QStringLiteral("Arial"));
  EXPECT_EQ(MenuItems()[2].frame, -1);
  EXPECT_EQ(MenuItems()[2].thumb.size(), QSize(120, 90));
  EXPECT_EQ(MenuItems()[5].frame, 100);
  EXPECT_EQ(MenuItems()[5].clip, movie);
  EXPECT_LT(MeanDifference(MenuItems()[5].thumb, ToolFrame(movie, 100, 320, 240)), 2.0);
  EXPECT_FALSE(w.clip.isVisible());
  EXPECT_EQ(DocumentBytes(w.form), expected);
}

TEST_F(TForm1Test, AFailedLoadKeepsTheWindowAsItWas) {
  Window w;
  const QString good = m_dir + QStringLiteral("/good.tmbrn");
  // The key is in capitals on purpose. Key names are matched without regard to case, but the value
  // is not: the "small id" row below is refused for writing the value in small letters.
  QByteArray text = "ID=Tamber Lin\r\nversion=100\r\nmenucount=0\r\nthumbs=false\r\nbgcolor=FFFFFF\r\n"
                    "textcolor=000000\r\ntextfont=No Such Face\r\ntitle=Good\r\nsubtitle=\r\nfootnote=\r\n";
  for (int k = 1; k <= 9; ++k) text += QStringLiteral("menucaption%1=c%1\r\nmenuclip%1=\r\nmenuframe%1=0\r\n").arg(k).toUtf8();
  text.replace("menuclip7=", "menuclip7=" + (m_dir + QStringLiteral("/gone.mpg")).toUtf8());
  WriteAll(good, text);
  // A missing font and a missing source are reported in this order and do not stop the load. The
  // document still becomes the current one, and item 7 keeps the path of the file that was not
  // found.
  m_responder.Ok();  // the font not installed
  m_responder.Ok();  // "Error locating thumbnail source: ..."
  w.form.LoadDocument(good);
  ASSERT_EQ(m_responder.Messages().size(), 2);
  EXPECT_EQ(m_responder.Messages()[1], QStringLiteral("Error locating thumbnail source: ") + m_dir + QStringLiteral("/gone.mpg"));
  EXPECT_EQ(w.form.DocumentPath(), good);
  EXPECT_EQ(w.form.TotalItems->value(), 0);
  EXPECT_EQ(w.form.Edit[9]->text(), QStringLiteral("c9"));
  EXPECT_EQ(MenuItems()[7].clip, m_dir + QStringLiteral("/gone.mpg"));
  EXPECT_EQ(w.form.TextFontCB->currentIndex(), -1);
  EXPECT_EQ(w.form.Look().face, QStringLiteral("Arial")) << "the drawing keeps its face";
  EXPECT_EQ(w.form.BGColorPanel->palette().color(QPalette::WindowText), QColor(Qt::black));

  // Each row damages one line of the good document, so the refusal can be put down to that line
  // alone.
  struct Row {
    const char* name;
    QByteArray bytes;
    QString message;
  } rows[] = {
      {"small id", QByteArray(text).replace("ID=Tamber Lin", "id=tamber lin"), "Invalid file format"},
      {"old version", QByteArray(text).replace("version=100", "version=99"), "Invalid file format"},
      {"bad count", QByteArray(text).replace("menucount=0", "menucount=x"), "'x' is not a valid integer value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString bad = m_dir + QStringLiteral("/bad.tmbrn");
    WriteAll(bad, row.bytes);
    // The bad documents still name the missing font and the missing source. With one answer
    // loaded, the refusal must come before those are looked at, or a second message would fail the
    // test.
    m_responder.Ok();
    w.form.LoadDocument(bad);
    EXPECT_EQ(m_responder.Messages().back(), row.message);
    EXPECT_EQ(w.form.DocumentPath(), good);
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Tamber Lin Solo 1.00 - good.tmbrn"));
    EXPECT_EQ(w.form.TitleEdit->text(), QStringLiteral("Good"));
  }
  m_responder.Ok();
  w.form.LoadDocument(m_dir + QStringLiteral("/none.tmbrn"));
  EXPECT_TRUE(m_responder.Messages().back().startsWith(QStringLiteral("Cannot open file \"")));
  EXPECT_EQ(w.form.DocumentPath(), good);
}

TEST_F(TForm1Test, ADocumentAskedForDuringALoadIsLoadedAfterIt) {
  Window w;
  auto write = [&](const QString& name, const QByteArray& title, const QString& clip1) {
    QByteArray text = "id=Tamber Lin\r\nversion=100\r\nmenucount=3\r\nthumbs=true\r\nbgcolor=808000\r\n"
                      "textcolor=FFFFFF\r\ntextfont=Arial\r\ntitle=" + title + "\r\nsubtitle=\r\nfootnote=\r\n";
    for (int k = 1; k <= 9; ++k)
      text += QStringLiteral("menucaption%1=%2\r\nmenuclip%1=%3\r\nmenuframe%1=0\r\n")
                  .arg(k).arg(QString::fromUtf8(title)).arg(k == 1 ? clip1 : QString()).toUtf8();
    const QString path = m_dir + u'/' + name;
    WriteAll(path, text);
    return path;
  };
  const QString first = write(QStringLiteral("first.tmbrn"), "First", m_dir + QStringLiteral("/gone.mpg"));
  // This document has no missing source, so loading it raises no message and the count below stays
  // at 1.
  const QString second = write(QStringLiteral("second.tmbrn"), "Second", {});
  // The first load stops for its missing-source message; another start hands over meanwhile.
  int messages = 0;
  // Replaces the function the fixture installed, so that something can happen while a message is
  // open. The kind is tested before the count is raised, so other dialogs are not counted, and
  // HandOver runs at the first message, in the middle of the first load.
  vcl::TResponder::Install([&](const vcl::TModalRequest& request) {
    if (request.kind == vcl::TModalKind::Message && ++messages == 1) w.form.HandOver(second);
    return vcl::TModalAnswer{vcl::mrOk, {}, {}, {}};
  });
  w.form.LoadDocument(first);
  // It follows once the call that loaded the first has returned.
  EXPECT_EQ(w.form.DocumentPath(), first);
  // The handed document waits for the event loop; without this call the window would still show
  // the first one.
  QCoreApplication::processEvents();
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(w.form.DocumentPath(), second);
  EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Tamber Lin Solo 1.00 - second.tmbrn"));
  EXPECT_EQ(w.form.TitleEdit->text(), QStringLiteral("Second"));
  EXPECT_EQ(w.form.Edit[1]->text(), QStringLiteral("Second"));
  EXPECT_TRUE(MenuItems()[1].clip.isEmpty());
}

// Another start hands a document over while the user's Save as... or Export JPG image... dialog
// is open: the file the dialog names is written from the user's document, and the handed one
// loads once the command is over.
TEST_F(TForm1Test, ADocumentHandedOverDuringASaveOrAnExportLoadsAfterIt) {
  Window w;
  const QString handed = m_dir + QStringLiteral("/handed.tmbrn");
  // Red where the user's is teal, titled "Handed".
  WriteAll(handed, DocumentText(QStringLiteral("Arial"), {})
                       .replace("bgcolor=808000", "bgcolor=0000FF")
                       .replace("title=Title", "title=Handed"));
  // Holds pointers to members of TForm1 rather than actions of one window, so the action is looked
  // up when the row runs and can also be compared to tell the two commands apart.
  const struct {
    const char* command;
    QAction* TForm1::*action;
    QString file;
  } rows[] = {{"Save as...", &TForm1::Save1, m_dir + QStringLiteral("/mine.tmbrn")},
              {"Export JPG image...", &TForm1::ImageSave, m_dir + QStringLiteral("/mine.jpg")}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    // The second row starts with the handed document still loaded from the first, so the window is
    // put back to its defaults, teal background included.
    w.form.New1Click();
    w.form.TitleEdit->setText(QStringLiteral("Mine"));
    // Taken before the command runs. If the handed document slipped in during the dialog, the
    // saved file would differ from these bytes.
    const QByteArray mine = DocumentBytes(w.form);
    vcl::TResponder::Install([&](const vcl::TModalRequest& request) {
      if (request.kind == vcl::TModalKind::SaveFile) {
        w.form.HandOver(handed);
        // A real dialog keeps handling events while it is open. Running them here gives the handed
        // document its chance to load too early, which is the case under test.
        QCoreApplication::processEvents();
        return vcl::TModalAnswer{vcl::mrOk, row.file, {}, {}};
      }
      return vcl::TModalAnswer{vcl::mrOk, {}, {}, {}};  // "... saved"
    });
    (w.form.*row.action)->trigger();
    EXPECT_EQ(w.form.TitleEdit->text(), QStringLiteral("Mine")) << "loaded inside the command";
    if (row.action == &TForm1::Save1) {
      EXPECT_EQ(ReadAll(row.file), mine);
    } else {
      QImage image;
      ASSERT_TRUE(LoadImageFile(row.file, &image));
      EXPECT_TRUE(NearTeal(image.pixel(10, 10))) << "the user's teal, not the handed red";
    }
    // The number of event rounds before the load is not fixed, so up to 20 are run, stopping as
    // soon as the path changes. If it does not change, the check after the loop fails instead of
    // the test hanging.
    for (int i = 0; i < 20 && w.form.DocumentPath() != handed; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w.form.DocumentPath(), handed);
    EXPECT_EQ(w.form.TitleEdit->text(), QStringLiteral("Handed"));
  }
}

TEST_F(TForm1Test, ALineBreakIsRefusedBeforeTheFileIsTouched) {
  Window w;
  const QString doc = m_dir + QStringLiteral("/keep.tmbrn");
  WriteAll(doc, "previous contents");
  // Set in the item directly, since the caption's edit field holds a single line.
  MenuItems()[3].caption = QStringLiteral("two\nlines");
  m_responder.Path(doc);
  // The file exists, so the user is asked about replacing it. The refusal comes after the user has
  // agreed, and even then the old contents must stay.
  m_responder.Push({vcl::mrYes, {}, {}, {}});  // replace the existing file
  m_responder.Ok();                           // the refusal
  w.form.Save1->trigger();
  EXPECT_EQ(m_responder.Messages().back(), QStringLiteral("The caption of item 3 contains a line break and cannot be saved."));
  EXPECT_EQ(ReadAll(doc), QByteArray("previous contents"));
  EXPECT_TRUE(w.form.DocumentPath().isEmpty());
}

// On a full disk every file the program writes whole keeps the bytes it had, and the
// failure names the file and the reason; a failed Save as leaves the caption and the
// document's path alone. A small file showed it: the write was taken into a buffer and the
// failed flush went unreported, so the file was replaced by an empty one.
TEST_F(TForm1Test, AFullDiskKeepsEveryFileAndSaysWhy) {
  fixtures::FullDisk disk((m_dir + QStringLiteral("/full")).toStdString());
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here (it needs root)";
  const QString full = QString::fromStdString(disk.Folder());
  // The settings file lives on the full disk too, for this test only.
  struct ConfigHome {
    QByteArray was = qgetenv("XDG_CONFIG_HOME");
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", was); }
  } configHome;
  qputenv("XDG_CONFIG_HOME", full.toUtf8());
  const QString settings = vcl::TRegistry::StorePath(QStringLiteral("Wendholt"));
  // Makes sure the store path follows the changed variable; if it did not, the settings row below
  // would write to the usual folder and prove nothing.
  ASSERT_TRUE(settings.startsWith(full + u'/'));

  struct Row {
    const char* name;
    QString file;
    std::function<void(Window&)> act;
    QString message;
  };
  const QString doc = full + QStringLiteral("/menu.tmbrn");
  const QString jpg = full + QStringLiteral("/keep.jpg");
  const QString noSpace = QStringLiteral("No space left on device");
  // Each act loads its answers in the order the dialogs come: path, permission to replace, then
  // the error. Closing the window asks for no path, so that row loads one answer for the error
  // alone.
  const Row rows[] = {
      {"Save as over a document", doc,
       [&](Window& w) {
         m_responder.Path(doc);
         m_responder.Push({vcl::mrYes, {}, {}, {}});  // replace it
         m_responder.Ok();
         w.form.Save1->trigger();
       },
       QStringLiteral("Cannot create file \"%1\". %2").arg(doc, noSpace)},
      {"a small export over a picture", jpg,
       [&](Window& w) {
         // No items: the picture is flat and its JPEG a few KiB.
         w.form.TotalItems->setValue(0);
         m_responder.Path(jpg);
         m_responder.Push({vcl::mrYes, {}, {}, {}});
         m_responder.Ok();
         w.form.SaveImageBtn->click();
       },
       QStringLiteral("Error saving %1. %2").arg(jpg, noSpace)},
      {"the settings as the window closes", settings,
       [&](Window& w) {
         m_responder.Ok();
         w.form.close();
       },
       QStringLiteral("Cannot create file \"%1\". %2").arg(settings, noSpace)},
  };
  const QByteArray old = "the bytes that were there\r\n";
  // The old files must be written before the disk is filled, as there is no room for them
  // afterwards. One of them is the settings file, so the windows made below start from a store
  // that holds no readable settings.
  for (const Row& row : rows) WriteAll(row.file, old);
  ASSERT_TRUE(disk.Fill());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w;
    w.form.show();
    row.act(w);
    EXPECT_EQ(m_responder.Messages().back(), row.message);
    EXPECT_EQ(ReadAll(row.file), old);
    EXPECT_EQ(w.form.windowTitle(), w.form.StartupCaption());
    EXPECT_TRUE(w.form.DocumentPath().isEmpty());
  }
  int errors = 0;
  // The requests of the three rows pile up in one responder, so the count is taken once, after the
  // loop. Each comparison adds 1 or 0.
  for (const vcl::TModalRequest& request : m_responder.requests) errors += request.type == vcl::TMsgDlgType::Error;
  EXPECT_EQ(errors, 3) << "one error each, and nothing said to be saved";
  // Hidden files are listed too, so a temporary file left by a failed write would show up whatever
  // its name.
  EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral(".filler"), QStringLiteral("keep.jpg"), QStringLiteral("menu.tmbrn"),
                         QStringLiteral("wendholt.reg")}))
      << "no new file is left behind";
}

TEST_F(TForm1Test, NewResetsEverythingButTheImageSize) {
  Window w;
  // A size other than the starting 704 x 480, so the check after New can tell a kept size from a
  // reset one.
  w.form.PALClick();
  w.form.TotalItems->setValue(3);
  w.form.ShowThumbs->setChecked(false);
  w.form.TitleEdit->setText(QStringLiteral("x"));
  w.form.Edit[1]->setText(QStringLiteral("y"));
  MenuItems()[1].clip = QStringLiteral("/a.png");
  MenuItems()[1].frame = -1;
  // The third field of an answer carries the colour for a colour dialog.
  m_responder.Push({vcl::mrOk, {}, QColor(255, 255, 255), {}});
  w.form.BGColorBtn->click();
  EXPECT_EQ(w.form.BackgroundColor(), clWhite);
  EXPECT_EQ(w.form.BGColorPanel->palette().color(QPalette::WindowText), QColor(Qt::black));
  w.form.New1->trigger();
  EXPECT_EQ(w.form.ImageSize(), QSize(704, 576));
  EXPECT_EQ(w.form.TotalItems->value(), 9);
  EXPECT_TRUE(w.form.ShowThumbs->isChecked());
  EXPECT_EQ(w.form.TitleEdit->text(), QStringLiteral("Title"));
  EXPECT_TRUE(w.form.Edit[1]->text().isEmpty());
  EXPECT_TRUE(MenuItems()[1].clip.isEmpty());
  EXPECT_EQ(MenuItems()[1].frame, 0);
  EXPECT_EQ(w.form.BackgroundColor(), clTeal);
  EXPECT_EQ(w.form.BGColorPanel->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(w.form.windowTitle(), w.form.StartupCaption());
}

TEST_F(TForm1Test, PreviewFollowsThePanelAndTheImageSize) {
  Window w;
  w.form.show();
  w.form.PaintPanel->resize(400, 300);
  // With 5 pixels kept free at each side, 400 leaves a width of 390. The height is 480 * 390 / 704
  // = 265.9, cut to 265, and the top is (300 - 265) / 2 = 17. The scale 390 / 704 = 0.554 is shown
  // as 55%.
  EXPECT_EQ(w.form.PaintBox1->geometry(), QRect(5, 17, 390, 265));
  EXPECT_EQ(w.form.ISizePanel->text(), QStringLiteral("704 x 480 at 55% preview"));
  w.form.PaintPanel->resize(900, 700);
  // A panel with room to spare does not enlarge the preview past full size; it is centred instead,
  // at (900 - 704) / 2 = 98 and (700 - 480) / 2 = 110.
  EXPECT_EQ(w.form.PaintBox1->geometry(), QRect(98, 110, 704, 480));
  w.form.PAL->trigger();
  EXPECT_EQ(w.form.PaintBox1->geometry(), QRect(98, 62, 704, 576));
  EXPECT_EQ(w.form.ISizePanel->text(), QStringLiteral("704 x 576 at 100% preview"));
  w.form.PaintPanel->resize(300, 8);
  // Eight pixels of height leave no room, and the box becomes empty instead of getting a negative
  // size.
  EXPECT_EQ(w.form.PaintBox1->size(), QSize(0, 0));
  // The preview paints the same drawing as the export, at its own size.
  w.form.PaintPanel->resize(400, 300);
  const QImage grabbed = w.form.PaintBox1->grab().toImage();
  EXPECT_TRUE(NearTeal(grabbed.pixel(2, 2)));
  w.form.close();
}

TEST_F(TForm1Test, SettingsSurviveARestart) {
  {
    Window w;
    EXPECT_TRUE(w.form.NTSC->isChecked());
    w.form.show();
    w.form.resize(800, 600);
    w.form.PALClick();
    w.form.Settings().lastClipDir = QStringLiteral("/clips");
    w.form.Settings().customColors = QStringList{QStringLiteral("ColorA=808000"), QStringLiteral("ColorB=FFFFFF")};
    // Closing stores the settings. The first window is gone before the second is made, so what the
    // second shows comes from the file.
    w.form.close();
  }
  const QByteArray stored = ReadAll(vcl::TRegistry::StorePath(QStringLiteral("Wendholt")));
  EXPECT_TRUE(stored.contains("[Software\\Wendholt\\Tamber Lin Solo]\n")) << stored.toStdString();
  // The two colours form one value whose line break is stored as the four characters \r\n, which
  // keeps the value on a single line of the file.
  EXPECT_TRUE(stored.contains("CustomColors=ColorA=808000\\r\\nColorB=FFFFFF\n"));
  EXPECT_TRUE(stored.contains("NTSC=0\n"));
  Window w;
  EXPECT_EQ(w.form.size(), QSize(800, 600));
  EXPECT_TRUE(w.form.PAL->isChecked());
  EXPECT_EQ(w.form.ImageSize(), QSize(704, 576));
  EXPECT_EQ(w.form.Settings().lastClipDir, QStringLiteral("/clips"));
  EXPECT_EQ(w.form.Settings().customColors.size(), 2);
}

TEST_F(TForm1Test, HelpAndAboutUseTheDesktopHandler) {
  Window w;
  const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/tamberlin.hlp");
  QFile::remove(help);
  m_responder.Ok();
  w.form.Contents1->trigger();
  EXPECT_EQ(m_responder.Messages(), QStringList{QStringLiteral("Cannot find the help file ") + help});
  WriteAll(help, "help");
  // No answer is loaded here: the responder answers a request to open something on the desktop by
  // itself and just records it.
  w.form.Contents1->trigger();
  // The help file stands beside the test program, outside the temporary folders, so it has to be
  // removed by hand.
  QFile::remove(help);
  EXPECT_EQ(m_responder.requests.back().kind, vcl::TModalKind::ShellOpen);
  EXPECT_EQ(m_responder.requests.back().text, QUrl::fromLocalFile(help).toString());
  m_responder.Push({vcl::mrCancel, {}, {}, [&](QDialog*) {
                      w.about.Label4Click();
                      w.about.accept();
                    }});
  w.form.About1->trigger();
  EXPECT_EQ(m_responder.requests.back().kind, vcl::TModalKind::ShellOpen);
  EXPECT_EQ(m_responder.requests.back().text, TAboutForm::MakerAddress());
}

TEST_F(TForm1Test, ThumbnailSourcesThatCannotBeReadAreSaidAtOpen) {
  Window w;
  const QString good = m_dir + QStringLiteral("/good.png");
  QImage picture(40, 30, QImage::Format_RGB888);
  picture.fill(QColor(200, 10, 10));
  ASSERT_TRUE(picture.save(good));
  // A bitmap's file header and the start of its info header, then nothing.
  const QString whole = m_dir + QStringLiteral("/whole.bmp");
  ASSERT_TRUE(picture.save(whole, "BMP"));
  // A bitmap's file header takes 14 bytes, so 40 bytes leave 26 of its info header and no pixels.
  const QByteArray damagedBmp = ReadAll(whole).left(40);
  // The names are chosen so that the intended reason is the one met: the folder ends in .png and
  // so passes as a picture by name. The large picture has 16000 * 16000 = 256000000 pixels against
  // the limit of 67108864.
  struct Row {
    const char* name;
    QString file;
    QByteArray bytes;  // written unless the row is a folder
    bool folder;
    QString why;
  } rows[] = {
      {"a picture of 0 bytes", QStringLiteral("empty.png"), {}, false, QStringLiteral("The file is empty.")},
      {"a folder", QStringLiteral("folder.png"), {}, true, QStringLiteral("It is a folder, not a picture.")},
      {"a damaged bitmap", QStringLiteral("damaged.bmp"), damagedBmp, false,
       QStringLiteral("The file is damaged or is not a BMP picture.")},
      {"a picture too large", QStringLiteral("huge.png"), OneBitPng(16000, 16000), false,
       QStringLiteral("The picture is 16000 x 16000 pixels, more than a thumbnail source may have (67108864).")},
      {"not a picture", QStringLiteral("notes.txt"), "text", false,
       QStringLiteral("Thumbnails are read from bmp, gif, jpg and png files only.")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString source = m_dir + u'/' + row.file;
    if (row.folder)
      ASSERT_TRUE(QDir().mkpath(source));
    else
      WriteAll(source, row.bytes);
    const QString doc = m_dir + QStringLiteral("/menu.tmbrn");
    // The unreadable source between two that load.
    const QByteArray text = DocumentText(QStringLiteral("Arial"), {{good, -1}, {source, -1}, {good, -1}});
    WriteAll(doc, text);
    // The responder keeps the messages of earlier rows, so the ones before this load are counted
    // and cut off below.
    const qsizetype before = m_responder.Messages().size();
    m_responder.Ok();
    w.form.LoadDocument(doc);
    const QStringList said = m_responder.Messages().mid(before);
    EXPECT_EQ(said, QStringList{QStringLiteral("Error loading thumbnail source: ") + source + u'\n' + row.why});
    EXPECT_EQ(w.form.DocumentPath(), doc);
    EXPECT_EQ(MenuItems()[1].thumb.size(), QSize(40, 30));
    EXPECT_TRUE(MenuItems()[2].thumb.isNull());
    EXPECT_EQ(MenuItems()[3].thumb.size(), QSize(40, 30));
    // The item keeps its source: saved, the document is as it was.
    EXPECT_EQ(DocumentBytes(w.form), text);
  }
}

TEST_F(TForm1Test, AFontNotInstalledIsKeptByName) {
  Window w;
  const QString doc = m_dir + QStringLiteral("/menu.tmbrn");
  const QByteArray text = DocumentText(QStringLiteral("No Such Face"), {});
  WriteAll(doc, text);
  m_responder.Ok();
  w.form.LoadDocument(doc);
  EXPECT_EQ(m_responder.Messages(),
            QStringList{QStringLiteral("The font \"No Such Face\" is not installed. The menu is drawn in Arial; "
                                       "the document keeps the font's name.")});
  // With no entry selected the box shows its placeholder, which is how the missing font's name
  // stays visible without being offered as a choice.
  EXPECT_EQ(w.form.TextFontCB->currentIndex(), -1);
  EXPECT_EQ(w.form.TextFontCB->placeholderText(), QStringLiteral("No Such Face (not installed)"));
  EXPECT_EQ(w.form.Look().face, QStringLiteral("Arial")) << "the drawing keeps its face";
  // Saved back, the document names the font as it did.
  const QString saved = m_dir + QStringLiteral("/saved.tmbrn");
  m_responder.Path(saved);
  // One answer is loaded, for the path, so saving must not repeat the warning about the font.
  w.form.Save1->trigger();
  EXPECT_EQ(ReadAll(saved), text);

  // A face chosen from the list replaces it; New forgets it.
  w.form.TextFontCB->setCurrentIndex(w.form.TextFontCB->findText(QStringLiteral("Arial")));
  EXPECT_EQ(w.form.Document().look.face, QStringLiteral("Arial"));
  // Loads the missing font a second time, since choosing Arial has already replaced it and New
  // would have nothing to forget.
  m_responder.Ok();
  w.form.LoadDocument(doc);
  w.form.New1->trigger();
  EXPECT_EQ(w.form.Document().look.face, QStringLiteral("Arial"));
  EXPECT_TRUE(w.form.TextFontCB->placeholderText().isEmpty());
}
