#include "model/import/CSubRipReader.h"

#include "core/files/CTextFile.h"
#include "core/text/CResString.h"
#include "model/import/ImportSupport.h"
#include "model/menus/CDvdText.h"

#include <string>
#include <string_view>

using importsupport::MatchedTime;
using importsupport::MatchLine;

namespace {

constexpr UINT kDescriptionText = 527;

// The tags most SubRip files carry; anything else between angle brackets is
// text ("a < b", "<3", a name in brackets).
enum TagKind { TAG_ITALIC, TAG_BOLD, TAG_UNDERLINE, TAG_FONT, TAG_NONE };
constexpr int kEmphasisKinds = 3; // italic, bold, underline
constexpr UINT kEmphasisFlag[kEmphasisKinds] = {CDvdText::STYLE_ITALIC, CDvdText::STYLE_BOLD,
                                                CDvdText::STYLE_UNDERLINE};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Whether text at `at` starts with name, in any letter case (names are ASCII).
bool HasNameAt(std::u16string_view text, std::size_t at, std::u16string_view name)
{
    if (text.size() - at < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = text[at + i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != name[i])
            return false;
    }
    return true;
}

// The length of the tag that starts at text[at] (a '<'), with its kind and
// whether it closes; 0 when the '<' starts no tag. <i>, <b>, <u> and their
// closers may have blanks before the '>'; <font> may have attributes, which
// hold no '<', '>' or line end.
std::size_t TagAt(std::u16string_view text, std::size_t at, TagKind& kind, bool& closing)
{
    std::size_t i = at + 1;
    closing = i < text.size() && text[i] == u'/';
    if (closing)
        ++i;
    constexpr std::u16string_view kNames[] = {u"i", u"b", u"u", u"font"};
    kind = TAG_NONE;
    for (int k = TAG_ITALIC; k <= TAG_FONT; ++k) {
        const std::u16string_view name = kNames[k];
        if (!HasNameAt(text, i, name))
            continue;
        const std::size_t after = i + name.size();
        if (after < text.size() && (text[after] == u'>' || IsBlank(text[after]))) {
            kind = static_cast<TagKind>(k);
            i = after;
            break;
        }
    }
    if (kind == TAG_NONE)
        return 0;
    const bool attributes = kind == TAG_FONT && !closing;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'>')
            return i + 1 - at;
        if (c == u'<' || IsLineEnd(c) || (!attributes && !IsBlank(c)))
            return 0;
    }
    return 0;
}

// The length of the brace override ({\an8}, {\i1\pos(10,20)}) that starts at
// text[at] (a '{'); 0 when there is none. An override holds no brace or line end.
std::size_t OverrideAt(std::u16string_view text, std::size_t at)
{
    if (at + 1 >= text.size() || text[at + 1] != u'\\')
        return 0;
    for (std::size_t i = at + 2; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'}')
            return i + 1 - at;
        if (c == u'{' || IsLineEnd(c))
            return 0;
    }
    return 0;
}

// The alignment flags of the first \an1 to \an9 in an override (the digits
// laid out as on a numeric keypad: 7 is top left, 2 bottom centre); 0 without.
UINT OverrideAlignment(std::u16string_view block)
{
    for (std::size_t i = block.find(u"\\an"); i != std::u16string_view::npos;
         i = block.find(u"\\an", i + 1)) {
        const std::size_t digit = i + 3;
        if (digit >= block.size() || block[digit] < u'1' || block[digit] > u'9')
            continue;
        if (digit + 1 < block.size() && block[digit + 1] >= u'0' && block[digit + 1] <= u'9')
            continue;
        const int n = block[digit] - u'1';
        constexpr UINT kColumn[3] = {CDvdText::STYLE_LEFT, CDvdText::STYLE_CENTER, CDvdText::STYLE_RIGHT};
        constexpr UINT kRow[3] = {CDvdText::STYLE_BOTTOM, CDvdText::STYLE_MIDDLE, CDvdText::STYLE_TOP};
        return kColumn[n % 3] | kRow[n / 3];
    }
    return 0;
}

// An entry's text without its markup, with what the markup says that an
// entry can carry.
struct PlainText {
    CString text;
    UINT emphasis = 0;  // CDvdText flags of the tags that hold the whole text
    UINT alignment = 0; // CDvdText flags of the first \anN; 0 without
};

// Removes the SubRip tags and brace overrides from lines joined by CR LF,
// then trims every line and drops those left empty: a line that held only
// markup is no line of the subtitle. An emphasis applies when one tag of
// its kind holds every character that is not blank.
PlainText RemoveMarkup(const CString& marked)
{
    const std::u16string_view text = marked.View();
    PlainText result;
    std::u16string out;
    int depth[kEmphasisKinds] = {};
    int span[kEmphasisKinds] = {};      // tags of the kind opened so far at depth 0
    int heldBy[kEmphasisKinds] = {};    // the span holding every character so far; -1 none
    bool anyCharacter = false;
    for (std::size_t i = 0; i < text.size();) {
        TagKind kind = TAG_NONE;
        bool closing = false;
        if (text[i] == u'<') {
            if (const std::size_t length = TagAt(text, i, kind, closing)) {
                if (kind < kEmphasisKinds) {
                    if (closing && depth[kind] > 0)
                        --depth[kind];
                    else if (!closing && depth[kind]++ == 0)
                        ++span[kind];
                }
                i += length;
                continue;
            }
        } else if (text[i] == u'{') {
            if (const std::size_t length = OverrideAt(text, i)) {
                if (result.alignment == 0)
                    result.alignment = OverrideAlignment(text.substr(i, length));
                i += length;
                continue;
            }
        }
        const char16_t c = text[i++];
        out.push_back(c);
        if (IsBlank(c) || IsLineEnd(c))
            continue;
        for (int k = 0; k < kEmphasisKinds; ++k) {
            const int holder = depth[k] > 0 ? span[k] : -1;
            if (!anyCharacter)
                heldBy[k] = holder;
            else if (heldBy[k] != holder)
                heldBy[k] = -1;
        }
        anyCharacter = true;
    }
    for (int k = 0; k < kEmphasisKinds; ++k)
        if (anyCharacter && heldBy[k] >= 0)
            result.emphasis |= kEmphasisFlag[k];
    // Lines come joined by CR LF; each is trimmed as the reading trims it.
    std::size_t start = 0;
    while (start <= out.size()) {
        std::size_t end = out.find(u"\r\n", start);
        if (end == std::u16string::npos)
            end = out.size();
        CString line(std::u16string_view(out).substr(start, end - start));
        line.Trim();
        if (!line.IsEmpty()) {
            if (!result.text.IsEmpty())
                result.text += u"\r\n";
            result.text += line;
        }
        start = end + 2;
    }
    return result;
}

} // namespace

CSubRipReader::CSubRipReader()
    : m_counter(u"(\\d+)"), m_times(u"(\\d+):(\\d+):(\\d+),(\\d+)\\s*-->\\s*(\\d+):(\\d+):(\\d+),(\\d+)")
{
}

CSubRipReader::~CSubRipReader()
{
    Close();
}

CString CSubRipReader::GetExtension() const
{
    return u"srt";
}

CString CSubRipReader::GetDescription() const
{
    return CResString(kDescriptionText);
}

bool CSubRipReader::Open(LPCTSTR path)
{
    Close();
    ForgetSkipped();
    m_pFile = std::make_unique<CTextFile>(path);
    CString line;
    if (m_pFile->ReadNonEmptyLine(line) && MatchLine(m_counter, line) && m_pFile->ReadNonEmptyLine(line) &&
        MatchLine(m_times, line)) {
        m_pFile->SeekToBegin();
        return true;
    }
    Close();
    return false;
}

std::unique_ptr<CSubtitleEntry> CSubRipReader::ReadNext()
{
    if (!m_pFile)
        return nullptr;
    CString line;
    bool pending = false; // line holds a candidate counter already read
    for (;;) {
        if (!pending && !m_pFile->ReadNonEmptyLine(line))
            return nullptr;
        pending = false;
        if (!MatchLine(m_counter, line))
            continue;
        CString timeLine;
        if (!m_pFile->ReadNonEmptyLine(timeLine))
            return nullptr;
        if (!MatchLine(m_times, timeLine)) {
            // Not an entry after all; the line may be the next counter.
            line = timeLine;
            pending = true;
            continue;
        }
        const int timesAt = m_pFile->GetLineNumber();
        const double start = MatchedTime(m_times, 1);
        const double end = MatchedTime(m_times, 5);
        const PlainText plain = RemoveMarkup(ReadTextLines(*m_pFile, false));
        if (!(end > start)) {
            NoteSkipped(timesAt);
            continue;
        }
        // An entry of markup alone ("<i>", "</i>", "{\an1}") would be a
        // subtitle without a word: it is left out and named with its line.
        if (ShowsNothing(plain.text)) {
            NoteSkipped(timesAt, CTextListSkip::NO_TEXT);
            continue;
        }
        auto entry = std::make_unique<CSubtitleEntry>();
        entry->SetTimes(start, end);
        entry->SetText(plain.text);
        importsupport::SetStyleFlags(*entry, plain.emphasis, plain.alignment);
        return entry;
    }
}

void CSubRipReader::Close()
{
    if (m_pFile) {
        m_pFile->Close();
        m_pFile.reset();
    }
}
