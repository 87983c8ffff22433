#include "model/import/CMicroDvdReader.h"

#include "core/files/CTextFile.h"
#include "core/text/CResString.h"
#include "model/import/ImportSupport.h"
#include "model/menus/CDvdText.h"

#include <string_view>

using importsupport::MatchLine;
using importsupport::TextToDouble;
using importsupport::TextToInt;

namespace {

constexpr UINT kDescriptionText = 528;

// The length of the control code ({y:i}, {c:$0000FF}, {P:20}) that starts at
// text[at]; 0 when the '{' there starts none. A code names one of the
// format's letters and a value without braces.
std::size_t ControlCodeAt(std::u16string_view text, std::size_t at)
{
    constexpr std::u16string_view kLetters = u"yYfFsScCPH";
    if (at + 3 >= text.size() || text[at] != u'{' || kLetters.find(text[at + 1]) == std::u16string_view::npos ||
        text[at + 2] != u':' || text[at + 3] == u'}')
        return 0;
    for (std::size_t i = at + 3; i < text.size(); ++i) {
        if (text[i] == u'}')
            return i + 1 - at;
        if (text[i] == u'{')
            return 0;
    }
    return 0;
}

// The emphasis flags of a style code's value ("i", "b,u").
UINT EmphasisOf(std::u16string_view value)
{
    UINT flags = 0;
    for (const char16_t c : value) {
        if (c == u'i' || c == u'I')
            flags |= CDvdText::STYLE_ITALIC;
        else if (c == u'b' || c == u'B')
            flags |= CDvdText::STYLE_BOLD;
        else if (c == u'u' || c == u'U')
            flags |= CDvdText::STYLE_UNDERLINE;
    }
    return flags;
}

// A line's text without the codes that open it, with the emphasis its {y:}
// codes give the line and its {Y:} codes the entry. A code further on is
// text: the codes belong at the start of a line.
CString RemoveLeadingCodes(std::u16string_view line, UINT& lineEmphasis, UINT& entryEmphasis, bool& hadCodes)
{
    std::size_t at = 0;
    hadCodes = false;
    for (;;) {
        std::size_t next = at;
        while (next < line.size() && (line[next] == u' ' || line[next] == u'\t'))
            ++next;
        const std::size_t length = ControlCodeAt(line, next);
        if (length == 0)
            break;
        const std::u16string_view value = line.substr(next + 3, length - 4);
        if (line[next + 1] == u'y')
            lineEmphasis |= EmphasisOf(value);
        else if (line[next + 1] == u'Y')
            entryEmphasis |= EmphasisOf(value);
        hadCodes = true;
        at = next + length;
    }
    if (!hadCodes)
        return CString(line);
    CString rest(line.substr(at));
    rest.TrimLeft();
    return rest;
}

} // namespace

CMicroDvdReader::CMicroDvdReader() : m_line(u"{(\\d+)}{(\\d+)}(.*)") {}

CMicroDvdReader::~CMicroDvdReader()
{
    Close();
}

CString CMicroDvdReader::GetExtension() const
{
    return u"sub";
}

CString CMicroDvdReader::GetDescription() const
{
    return CResString(kDescriptionText);
}

bool CMicroDvdReader::Open(LPCTSTR path)
{
    Close();
    ForgetSkipped();
    m_pFile = std::make_unique<CTextFile>(path);
    CString line;
    if (!m_pFile->ReadNonEmptyLine(line) || !MatchLine(m_line, line)) {
        Close();
        return false;
    }
    m_dFrameRate = 0.0;
    m_rateLine = 0;
    if (TextToInt(m_line.GetMatch(1)) == TextToInt(m_line.GetMatch(2))) {
        m_rateLine = m_pFile->GetLineNumber();
        const double rate = TextToDouble(m_line.GetMatch(3));
        if (rate > 0.0)
            m_dFrameRate = rate;
    }
    m_pFile->SeekToBegin();
    return true;
}

std::unique_ptr<CSubtitleEntry> CMicroDvdReader::ReadNext()
{
    if (!m_pFile)
        return nullptr;
    CString line;
    while (m_pFile->ReadNonEmptyLine(line)) {
        if (!MatchLine(m_line, line))
            continue;
        const int start = TextToInt(m_line.GetMatch(1));
        const int end = TextToInt(m_line.GetMatch(2));
        if (start >= end) {
            // The line naming the file's frame rate ({1}{1}25) is no entry.
            if (m_pFile->GetLineNumber() != m_rateLine)
                NoteSkipped(m_pFile->GetLineNumber());
            continue;
        }
        // Each line loses the control codes that open it; one left empty by
        // them is no line of the subtitle.
        const CString source = m_line.GetMatch(3);
        const std::u16string_view all = source.View();
        CString text;
        UINT entryEmphasis = 0;
        UINT everyLine = CDvdText::STYLE_BOLD | CDvdText::STYLE_ITALIC | CDvdText::STYLE_UNDERLINE;
        bool firstLine = true;
        for (std::size_t from = 0; from <= all.size();) {
            std::size_t to = all.find(u'|', from);
            if (to == std::u16string_view::npos)
                to = all.size();
            UINT lineEmphasis = 0;
            bool hadCodes = false;
            const CString line = RemoveLeadingCodes(all.substr(from, to - from), lineEmphasis, entryEmphasis, hadCodes);
            if (!hadCodes || !line.IsEmpty()) {
                everyLine &= lineEmphasis;
                if (!firstLine)
                    text += u"\r\n";
                text += line;
                firstLine = false;
            }
            from = to + 1;
        }
        // A line of control codes alone ({y:i}, {c:$0000FF}) would be a
        // subtitle without a word: it is left out and named with its line.
        if (ShowsNothing(text)) {
            NoteSkipped(m_pFile->GetLineNumber(), CTextListSkip::NO_TEXT);
            continue;
        }
        auto entry = std::make_unique<CSubtitleEntry>();
        entry->SetTimes(start, end);
        entry->SetText(text);
        if (!firstLine)
            importsupport::SetStyleFlags(*entry, entryEmphasis | everyLine, 0);
        return entry;
    }
    return nullptr;
}

void CMicroDvdReader::Close()
{
    if (m_pFile) {
        m_pFile->Close();
        m_pFile.reset();
    }
    m_dFrameRate = 0.0;
}
