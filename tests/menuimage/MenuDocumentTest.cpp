/*
 * Checks the text form of a menu document: writing, reading, and the integer and character
 * decoding underneath. One helper builds the exact text of a default document, and many tests swap
 * a single piece of it for a bad or unusual value and read the result. Failed reads and writes are
 * also checked for leaving the caller's output as it was.
 */
#include "menuimage/MenuDocument.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT and not ASSERT because ASSERT needs a void function; after a failed write the caller
// still gets whatever bytes there are.
QByteArray Written(const TMenuDocument& doc) {
  QByteArray bytes;
  QString error;
  EXPECT_EQ(WriteDocument(doc, &bytes, &error), docOk) << error.toStdString();
  return bytes;
}

// Must match the defaults of TMenuDocument byte for byte, since the first test compares the two
// directly. The item groups are present for 1 to 9 whatever menucount says.
QByteArray DefaultText() {
  QByteArray text =
      "id=Tamber Lin\r\nversion=100\r\nmenucount=9\r\nthumbs=true\r\nbgcolor=808000\r\n"
      "textcolor=FFFFFF\r\ntextfont=Arial\r\ntitle=Title\r\nsubtitle=Subtitle\r\nfootnote=Footnote\r\n";
  for (int k = 1; k <= 9; ++k)
    text += QStringLiteral("menucaption%1=\r\nmenuclip%1=\r\nmenuframe%1=0\r\n").arg(k).toUtf8();
  return text;
}

}  // namespace

TEST(MenuDocumentTest, WritesTheFixedKeyOrderWithCrLf) {
  EXPECT_EQ(Written(TMenuDocument{}), DefaultText());

  TMenuDocument doc;
  doc.look.count = 2;
  doc.look.thumbs = false;
  doc.look.background = 0x0000FF;
  doc.look.text = 0x000000;
  // The accent checks that text is written as UTF-8, and the equals sign checks that the reader
  // keeps everything after the first one as the value.
  doc.caption[3] = QStringLiteral("Caf\u00e9 = bar");
  doc.clip[3] = QStringLiteral("/media/clip.mpg");
  doc.frame[3] = -1;
  const QByteArray bytes = Written(doc);
  // The leading line break ties the match to the start of a line. Colours come out as six hex
  // digits with leading zeros, so 0x0000FF is written as 0000FF.
  EXPECT_TRUE(bytes.contains("\r\nmenucount=2\r\nthumbs=false\r\nbgcolor=0000FF\r\ntextcolor=000000\r\n"));
  EXPECT_TRUE(bytes.contains("\r\nmenucaption3=Caf\xc3\xa9 = bar\r\nmenuclip3=/media/clip.mpg\r\nmenuframe3=-1\r\n"));
  TMenuDocument back;
  QString error;
  ASSERT_EQ(ReadDocument(bytes, &back, &error), docOk);
  EXPECT_EQ(back.look.count, 2);
  EXPECT_FALSE(back.look.thumbs);
  EXPECT_EQ(back.look.background, 0x0000FFu);
  EXPECT_EQ(back.caption[3], doc.caption[3]);
  EXPECT_EQ(back.clip[3], doc.clip[3]);
  EXPECT_EQ(back.frame[3], -1);
  // Writing what was read must give the same bytes, which also covers fields that are not compared
  // one by one above.
  EXPECT_EQ(Written(back), bytes);
}

TEST(MenuDocumentTest, IdAndVersionAreCheckedExactlyButKeysIgnoreCase) {
  struct Row {
    const char* name;
    QByteArray head;
    int status;
  } rows[] = {
      {"written", "id=Tamber Lin\r\nversion=100\r\n", docOk},
      {"capital keys", "ID=Tamber Lin\r\nVERSION=100\r\n", docOk},
      {"LF lines", "id=Tamber Lin\nversion=100\n", docOk},
      {"small id value", "id=tamber lin\r\nversion=100\r\n", docInvalidFormat},
      {"other version", "id=Tamber Lin\r\nversion=101\r\n", docInvalidFormat},
      {"trailing blank", "id=Tamber Lin \r\nversion=100\r\n", docInvalidFormat},
      {"no id", "version=100\r\n", docInvalidFormat},
      {"empty", "", docInvalidFormat},
      {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), docInvalidFormat},
  };
  // Cuts the default text just after its id and version lines, so that each row can supply its own
  // head in front of an otherwise valid body.
  const QByteArray body = DefaultText().mid(DefaultText().indexOf("menucount"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMenuDocument doc;
    // A marker value: if a refused read had already filled part of the document, the title would
    // no longer say this.
    doc.look.title = QStringLiteral("unchanged");
    QString error;
    EXPECT_EQ(ReadDocument(row.head + body, &doc, &error), row.status);
    if (row.status == docInvalidFormat) {
      EXPECT_EQ(error, QStringLiteral("Invalid file format"));
      EXPECT_EQ(doc.look.title, QStringLiteral("unchanged"));
    }
  }
}

// The message quotes the text handed to the conversion, not the text in the file. A colour gets a
// $ in front first, so bgcolor=zz is reported as '$zz'.
TEST(MenuDocumentTest, BadNumbersGiveTheConversionMessage) {
  struct Row {
    const char* from;
    const char* to;
    QString message;
  } rows[] = {
      {"menucount=9", "menucount=abc", "'abc' is not a valid integer value"},
      {"menucount=9", "menucount=", "'' is not a valid integer value"},
      {"bgcolor=808000", "bgcolor=zz", "'$zz' is not a valid integer value"},
      {"menuframe3=0", "menuframe3=1.5", "'1.5' is not a valid integer value"},
      {"menuframe9=0", "menuframe9=99999999999", "'99999999999' is not a valid integer value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.to);
    QByteArray text = DefaultText();
    text.replace(row.from, row.to);
    TMenuDocument doc;
    // Even an error in menuframe9, close to the end of the file, must leave the fields before it
    // unassigned in the caller's document.
    doc.look.title = QStringLiteral("unchanged");
    QString error;
    EXPECT_EQ(ReadDocument(text, &doc, &error), docConvertError);
    EXPECT_EQ(error, row.message);
    EXPECT_EQ(doc.look.title, QStringLiteral("unchanged"));
  }
}

// A count outside 0 to 9 is no error: 12 becomes 9 and -4 becomes 0. The $5 row shows that the
// count accepts hex as well.
TEST(MenuDocumentTest, ItemCountIsClampedToTheTable) {
  for (auto [text, expected] : {std::pair{"12", 9}, std::pair{"-4", 0}, std::pair{"$5", 5}, std::pair{"0", 0}}) {
    SCOPED_TRACE(text);
    QByteArray bytes = DefaultText();
    bytes.replace("menucount=9", QByteArray("menucount=") + text);
    TMenuDocument doc;
    // The error pointer may be null when the read succeeds.
    ASSERT_EQ(ReadDocument(bytes, &doc, nullptr), docOk);
    EXPECT_EQ(doc.look.count, expected);
  }
}

// A line break inside a value would split it into two lines of the file, so the writer refuses and
// names the field. Lone CR, lone LF and the CR LF pair are each tried in one of the fields.
TEST(MenuDocumentTest, LineBreaksInValuesAreRefusedNotWritten) {
  struct Row {
    const char* name;
    void (*change)(TMenuDocument&);
    QString field;
  } rows[] = {
      {"title", [](TMenuDocument& d) { d.look.title = QStringLiteral("a\nb"); }, "title"},
      {"caption", [](TMenuDocument& d) { d.caption[4] = QStringLiteral("a\r\nb"); }, "caption of item 4"},
      {"clip", [](TMenuDocument& d) { d.clip[9] = QStringLiteral("/tmp/a\rb.mpg"); }, "thumbnail source of item 9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMenuDocument doc;
    row.change(doc);
    // The output is filled beforehand to show that a refused write neither clears it nor leaves
    // half a document in it.
    QByteArray bytes = "untouched";
    QString error;
    EXPECT_EQ(WriteDocument(doc, &bytes, &error), docLineBreak);
    EXPECT_EQ(bytes, QByteArray("untouched"));
    EXPECT_EQ(error, QStringLiteral("The %1 contains a line break and cannot be saved.").arg(row.field));
  }
}

// Hex may be written with $ or 0x and covers the full 32 bits, so $FFFFFFFF gives -1, while
// decimal 2147483648 is out of range. Blanks are accepted in front but not behind, and digits
// outside ASCII are refused.
TEST(MenuDocumentTest, IntegersReadAsTheRunTimeReadsThem) {
  struct Row {
    const char* text;
    bool ok;
    std::int32_t value;
  } rows[] = {
      {"100", true, 100},       {"-1", true, -1},          {"  7", true, 7},         {"+3", true, 3},
      {"$808000", true, 0x808000}, {"0x1F", true, 31},     {"$FFFFFFFF", true, -1},  {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"7 ", false, 0}, {"", false, 0},
      {"$", false, 0},          {"1e3", false, 0},         {"$123456789", false, 0}, {"\u0663", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::int32_t value = 0;
    EXPECT_EQ(StrToInt32(QString::fromUtf8(row.text), &value), row.ok);
    // The value is compared only after success; nothing is promised here about what a failed
    // conversion leaves in it.
    if (row.ok) {
      EXPECT_EQ(value, row.value);
    }
  }
}

TEST(MenuDocumentTest, EightBitTextFromWindowsStillReads) {
  // Bytes that form valid UTF-8 are taken as such. The next line is not valid UTF-8 and falls back
  // to the Windows code page, where E9 is an accented e and 80 the euro sign.
  EXPECT_EQ(DecodeAnsi("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
  EXPECT_EQ(DecodeAnsi("caf\xe9 \x80"), QStringLiteral("caf\u00e9 \u20ac"));
  QByteArray text = DefaultText();
  // A lone FC byte can't occur in UTF-8, so this one title exercises the fallback through the
  // whole reader.
  text.replace("title=Title", "title=Men\xfc");
  TMenuDocument doc;
  ASSERT_EQ(ReadDocument(text, &doc, nullptr), docOk);
  EXPECT_EQ(doc.look.title, QStringLiteral("Men\u00fc"));
}
