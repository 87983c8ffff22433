/*
 * Converts a menu document to and from text made of key=value lines. Writing collects the lines in
 * a fixed order and refuses text that would break the line structure. Reading decodes the bytes,
 * checks the id and version, then looks each key up by name, so line order matters only for
 * duplicates. Numbers pass through StrToInt32, colours as hexadecimal digits that get a "$" put in
 * front. Both directions fill their output only on success and otherwise return a code with an
 * error text.
 */
#include "menuimage/MenuDocument.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

// ReadDocument compares id and version exactly, case included, so changing either makes existing
// documents unreadable.
constexpr char kId[] = "Tamber Lin";
constexpr char kVersion[] = "100";

// The document's key lookup: the first line whose name (text before the first "=") equals the
// key without regard to case; a missing key reads as empty.
class TKeyValues {
 public:
  explicit TKeyValues(const QString& text) {
    // Lines end at CR LF, LF or CR alike.
    QString normalised = text;
    // CR LF has to be replaced first; otherwise its CR would become a line end of its own and add
    // an empty line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    m_lines = normalised.split(u'\n');
  }

  QString Value(const QString& key) const {
    for (const QString& line : m_lines) {
      // Only the first "=" separates, so "title=a=b" gives "a=b". Names are not trimmed: "title
      // =x" does not match "title".
      const qsizetype eq = line.indexOf(u'=');
      if (eq < 0) continue;
      if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return {};
  }

 private:
  QStringList m_lines;
};

QString HexColor(TColor color) {
  // Pads to six digits, so 0xFF is written as "0000FF"; a longer number is not cut.
  return QString::number(color, 16).toUpper().rightJustified(6, u'0');
}

bool HasLineBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }

}  // namespace

// Takes leading spaces, one sign, then decimal digits or hexadecimal ones after "$" or "0x".
// Anything left over, even a trailing space, fails, and *value is then unchanged.
bool StrToInt32(const QString& text, std::int32_t* value) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int base = 10;
  if (i < text.size() && text[i] == u'$') {
    base = 16, ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16, i += 2;
  }
  // Catches text with no digits at all: "", "-" or "$".
  if (i == text.size()) return false;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    // isDigit also accepts digits of other scripts, hence the limit to codes below 128. A "c" in
    // base 16 gives 2 + 10 = 12; in base 10 it gives -1 and is refused.
    const int digit = text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - u'0'
                      : base == 16 && QStringLiteral("abcdef").contains(text[i].toLower())
                          ? text[i].toLower().unicode() - u'a' + 10
                          : -1;
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * base + digit;
    // Checked after each digit, so the 64-bit value stays below 2^36 and cannot wrap, however long
    // the text is.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  // The negative range is one larger: -2147483648 passes, 2147483648 does not.
  if (base == 10 && magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  // Hexadecimal spells the 32-bit pattern, so $FFFFFFFF is -1.
  const auto bits = static_cast<std::uint32_t>(negative ? (0 - magnitude) : magnitude);
  *value = static_cast<std::int32_t>(bits);
  return true;
}

QString ConvertErrorText(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString DecodeAnsi(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding happens when the result is turned into a QString, so hasError means something only
  // after this line; with auto it would be asked too early.
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  // Windows-1252: Latin-1 except 0x80-0x9F.
  static constexpr char16_t k80[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  text.clear();
  // One bad sequence sends the whole input through the single-byte table, not just the bad part.
  // Byte 0xE9 then becomes U+00E9.
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += QChar(b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : char16_t(b));
  }
  return text;
}

int WriteDocument(const TMenuDocument& doc, QByteArray* out, QString* error) {
  QStringList lines;
  QString broken;
  auto add = [&](const QString& key, const QString& value, const QString& field) {
    // Only the first offending field is remembered. An empty field name marks values generated
    // here that cannot hold a break; a new free-text field needs a real name, or its break would
    // go unnoticed.
    if (HasLineBreak(value) && broken.isEmpty()) broken = field;
    lines << key + u'=' + value;
  };
  add(QStringLiteral("id"), QString::fromLatin1(kId), {});
  add(QStringLiteral("version"), QString::fromLatin1(kVersion), {});
  add(QStringLiteral("menucount"), QString::number(doc.look.count), {});
  add(QStringLiteral("thumbs"), doc.look.thumbs ? QStringLiteral("true") : QStringLiteral("false"), {});
  add(QStringLiteral("bgcolor"), HexColor(doc.look.background), {});
  add(QStringLiteral("textcolor"), HexColor(doc.look.text), {});
  add(QStringLiteral("textfont"), doc.look.face, QStringLiteral("font name"));
  add(QStringLiteral("title"), doc.look.title, QStringLiteral("title"));
  add(QStringLiteral("subtitle"), doc.look.subtitle, QStringLiteral("subtitle"));
  add(QStringLiteral("footnote"), doc.look.footnote, QStringLiteral("footnote"));
  // Items count from 1 in the keys and in the arrays alike.
  for (int k = 1; k <= kMenuItemCount; ++k) {
    add(QStringLiteral("menucaption%1").arg(k), doc.caption[k], QStringLiteral("caption of item %1").arg(k));
    add(QStringLiteral("menuclip%1").arg(k), doc.clip[k], QStringLiteral("thumbnail source of item %1").arg(k));
    add(QStringLiteral("menuframe%1").arg(k), QString::number(doc.frame[k]), {});
  }
  // A break inside a value would end its line early, and the rest would be read back as a separate
  // line or lost.
  if (!broken.isEmpty()) {
    if (error) *error = QStringLiteral("The %1 contains a line break and cannot be saved.").arg(broken);
    return docLineBreak;
  }
  *out = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
  return docOk;
}

int ReadDocument(const QByteArray& bytes, TMenuDocument* doc, QString* error) {
  const TKeyValues values(DecodeAnsi(bytes));
  if (values.Value(QStringLiteral("id")) != QLatin1String(kId) ||
      values.Value(QStringLiteral("version")) != QLatin1String(kVersion)) {
    if (error) *error = QStringLiteral("Invalid file format");
    return docInvalidFormat;
  }
  // Filled in place of *doc, so an error halfway through leaves the caller's document whole.
  TMenuDocument read;
  auto integer = [&](const QString& text, std::int32_t* value) {
    if (StrToInt32(text, value)) return true;
    if (error) *error = ConvertErrorText(text);
    return false;
  };
  std::int32_t count = 0, background = 0, text = 0;
  // A missing key reads as empty text, which is a conversion error, not 0. A number out of range
  // is accepted and clamped.
  if (!integer(values.Value(QStringLiteral("menucount")), &count)) return docConvertError;
  read.look.count = std::clamp<std::int32_t>(count, 0, kMenuItemCount);
  // Anything but exactly "true" counts as false, without an error.
  read.look.thumbs = values.Value(QStringLiteral("thumbs")) == QLatin1String("true");
  // The "$" makes StrToInt32 read hexadecimal. With the key missing, only "$" is left and the read
  // fails.
  if (!integer(u'$' + values.Value(QStringLiteral("bgcolor")), &background)) return docConvertError;
  if (!integer(u'$' + values.Value(QStringLiteral("textcolor")), &text)) return docConvertError;
  // Keeps the low 24 bits: "FFFFFFFF" reads as -1 and ends up as FFFFFF.
  read.look.background = static_cast<TColor>(background) & 0xFFFFFF;
  read.look.text = static_cast<TColor>(text) & 0xFFFFFF;
  read.look.face = values.Value(QStringLiteral("textfont"));
  read.look.title = values.Value(QStringLiteral("title"));
  read.look.subtitle = values.Value(QStringLiteral("subtitle"));
  read.look.footnote = values.Value(QStringLiteral("footnote"));
  for (int k = 1; k <= kMenuItemCount; ++k) {
    read.caption[k] = values.Value(QStringLiteral("menucaption%1").arg(k));
    read.clip[k] = values.Value(QStringLiteral("menuclip%1").arg(k));
    // Each item needs its frame number, even those beyond menucount; captions and clips may be
    // missing and stay empty.
    if (!integer(values.Value(QStringLiteral("menuframe%1").arg(k)), &read.frame[k])) return docConvertError;
  }
  *doc = read;
  return docOk;
}
