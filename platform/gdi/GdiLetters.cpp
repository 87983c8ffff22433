#include "platform/gdi/GdiLetters.h"

#include "platform/gdi/CDCPrivate.h"

#include <QChar>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <mutex>
#include <unordered_map>

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

/// Calls each(code point) for the text's characters; a lone surrogate
/// comes as itself.
template <class Each>
void ForEachCodePoint(const CString& text, Each each)
{
    const std::u16string_view units = text.View();
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            c = 0x10000 + ((char32_t(units[i]) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        each(c);
    }
}

QString ToQString(const CString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.GetString()), text.GetLength());
}

// Format characters that draw a mark of their own before the digits they
// stand before (Arabic number and year signs and their like).
bool DrawsNumberMark(char32_t c)
{
    return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 || c == 0x0891
           || c == 0x08E2 || c == 0x110BD || c == 0x110CD;
}

// Characters outside the space, control and format classes that fonts leave
// unseen: the combining grapheme joiner, the Hangul fillers, the Khmer
// inherent vowels, the Mongolian variation selectors and the variation
// selectors.
bool IsIgnorableOther(char32_t c)
{
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F)
           || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xE0100 && c <= 0xE01EF);
}

/// Whether a font drawing would reach holds the letter: the default font
/// with the fallbacks drawing takes first, then every installed family.
bool AnyFontHolds(char32_t c)
{
    if (QFontMetrics(QFont()).inFontUcs4(c))
        return true;
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        if (QFontMetrics(font).inFontUcs4(c))
            return true;
    }
    return false;
}

} // namespace

bool IsInvisibleLetter(char32_t c)
{
    if (c > 0x10FFFF)
        return false;
    if (IsIgnorableOther(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
        // The Ogham space is a stroke on the stem line.
        return c != 0x1680;
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
        return true;
    case QChar::Other_Format:
        return !DrawsNumberMark(c);
    default:
        return false;
    }
}

bool ShowsNoLetter(const CString& text)
{
    bool none = true;
    ForEachCodePoint(text, [&](char32_t c) { none = none && IsInvisibleLetter(c); });
    return none;
}

std::vector<int> LineBreakPositions(const CString& line)
{
    std::vector<int> positions;
    const int length = line.GetLength();
    if (length < 2)
        return positions;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, ToQString(line));
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < length; at = finder.toNextBoundary()) {
        if (finder.boundaryReasons() == QTextBoundaryFinder::NotAtBoundary)
            continue;
        if (IsLowSurrogate(line[static_cast<int>(at)]))
            continue;
        positions.push_back(static_cast<int>(at));
    }
    return positions;
}

CString LettersWithoutFont(const CString& text)
{
    // Guards known: what each letter asked about answered. Fonts installed
    // while the program runs are seen at its next start.
    static std::mutex lock;
    static std::unordered_map<char32_t, bool> known;
    std::u32string missing;
    // Without a font database nothing can be asked, nor drawn.
    if (!gdi_detail::FontsAvailable())
        return CString();
    {
        std::lock_guard<std::mutex> guard(lock);
        ForEachCodePoint(text, [&](char32_t c) {
            // A lone surrogate is damaged text, not a letter.
            if (IsInvisibleLetter(c) || (c >= 0xD800 && c <= 0xDFFF) || missing.find(c) != std::u32string::npos)
                return;
            auto found = known.find(c);
            if (found == known.end())
                found = known.emplace(c, AnyFontHolds(c)).first;
            if (!found->second)
                missing += c;
        });
    }
    CString letters;
    for (const char32_t c : missing) {
        if (c >= 0x10000) {
            letters += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            letters += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            letters += static_cast<char16_t>(c);
        }
    }
    return letters;
}
