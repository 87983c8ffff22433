/*
 * Reads SubViewer files in two phases that share the member fields. Open gathers the header tags
 * into a map until the first time line, lets ApplyTags turn them into face, size, style and
 * colour, and keeps that time line. ReadNext starts from the kept line, then takes further ones
 * from the file, and stamps the header values on every entry it returns. Open must succeed before
 * ReadNext yields anything; Close resets the header values, so one file's look cannot leak into
 * the next.
 */
#include "model/import/CSubViewerReader.h"

#include "core/files/CTextFile.h"
#include "core/text/CResString.h"
#include "model/import/ImportSupport.h"
#include "model/menus/CDvdText.h"

using importsupport::MatchedTime;
using importsupport::MatchLine;

namespace {

constexpr UINT kDescriptionText = 529;
constexpr long long kMaxColor = 0xFFFFFF;

} // namespace

CSubViewerReader::CSubViewerReader()
    : m_tag(u"\\[((\\m|\\b)+)\\]([^,]*),?"),
      m_times(u"(\\d+):(\\d+):(\\d+)\\n(\\d+)\\s*,\\s*(\\d+):(\\d+):(\\d+)\\n(\\d+)")
{
}

CSubViewerReader::~CSubViewerReader()
{
    Close();
}

CString CSubViewerReader::GetExtension() const
{
    return u"sub";
}

CString CSubViewerReader::GetDescription() const
{
    return CResString(kDescriptionText);
}

DWORD CSubViewerReader::GetPalette(DWORD* colors) const
{
    // Negative means that the header gave no usable colour. A null colors still gets the mask,
    // whose bit 0 stands for palette entry 0.
    if (m_nColor < 0)
        return 0;
    if (colors)
        colors[0] = static_cast<DWORD>(m_nColor);
    return 1;
}

bool CSubViewerReader::Open(LPCTSTR path)
{
    Close();
    // Done here and not in Close, so that the list of skipped entries can still be read after the
    // file is closed.
    ForgetSkipped();
    m_pFile = std::make_unique<CTextFile>(path);
    std::map<CString, CString> tags;
    CString line;
    while (m_pFile->ReadNonEmptyLine(line)) {
        bool tagged = false;
        CString rest = line;
        // Each pass takes one tag and cuts it off the front: "[COLF]&HFFFFFF,[STYLE]no" first
        // stores COLF with "&HFFFFFF", then STYLE with "no". Names are stored in upper case, as
        // ApplyTags looks them up, and a repeated tag overwrites the earlier value.
        while (MatchLine(m_tag, rest)) {
            tagged = true;
            CString name = m_tag.GetMatch(1);
            name.MakeUpper();
            tags[name] = m_tag.GetMatch(3);
            rest = rest.Mid(m_tag.GetMatchEnd(0));
        }
        if (tagged)
            continue;
        if (!MatchLine(m_times, line))
            break;
        // The line is already consumed from the file, so it is kept for ReadNext; otherwise the
        // first entry would lose its times.
        m_strSavedLine = line;
        m_bHaveSavedLine = true;
        ApplyTags(tags);
        return true;
    }
    Close();
    return false;
}

void CSubViewerReader::ApplyTags(const std::map<CString, CString>& tags)
{
    // "&HFFFFFF" becomes "0xFFFFFF", which the automatic base reads as 16777215, the largest value
    // accepted. A value outside the range leaves m_nColor at -1.
    auto found = tags.find(u"COLF");
    if (found != tags.end()) {
        CString value = found->second;
        value.Replace(u"&H", u"0x");
        value.Replace(u"&h", u"0x");
        const long long color = importsupport::TextToIntAutoBase(value);
        if (color >= 0 && color <= kMaxColor)
            m_nColor = static_cast<int>(color);
    }
    found = tags.find(u"STYLE");
    if (found != tags.end()) {
        CString value = found->second;
        value.MakeUpper();
        // Other values, such as "no", leave m_nStyle at -1, and entries then carry no emphasis
        // part in their mask.
        if (value == u"BD")
            m_nStyle = static_cast<int>(CDvdText::STYLE_BOLD);
        else if (value == u"IT")
            m_nStyle = static_cast<int>(CDvdText::STYLE_ITALIC);
    }
    found = tags.find(u"SIZE");
    if (found != tags.end()) {
        const int size = importsupport::TextToInt(found->second);
        if (size > 0)
            m_nSize = size;
    }
    found = tags.find(u"FONT");
    if (found != tags.end() && !found->second.IsEmpty())
        m_strFace = found->second;
}

std::unique_ptr<CSubtitleEntry> CSubViewerReader::ReadNext()
{
    if (!m_pFile)
        return nullptr;
    CString line;
    CString text;
    for (;;) {
        if (m_bHaveSavedLine) {
            line = m_strSavedLine;
            m_bHaveSavedLine = false;
            m_strSavedLine.Empty();
        } else if (!m_pFile->ReadNonEmptyLine(line)) {
            return nullptr;
        }
        // The kept line is matched again as well, because the times are later taken from the
        // groups of m_times.
        if (!MatchLine(m_times, line))
            continue;
        // The saved first time line is the last line Open read, so the
        // count stands on the times either way.
        const int timesAt = m_pFile->GetLineNumber();
        // Moves the file past the text, so the line number has to be taken before this call.
        text = ReadTextLines(*m_pFile, true);
        // An entry without text, or of line breaks alone, would be a
        // subtitle without a word: it is left out and named with its line.
        if (!ShowsNothing(text))
            break;
        NoteSkipped(timesAt, CTextListSkip::NO_TEXT);
    }
    auto entry = std::make_unique<CSubtitleEntry>();
    // The groups still belong to this entry's time line, since reading the text does not use
    // m_times. Groups 1 to 4 are the start and 5 to 8 the end.
    entry->SetTimes(MatchedTime(m_times, 1), MatchedTime(m_times, 5));
    entry->SetText(text);
    if (!m_strFace.IsEmpty() || m_nSize > 0 || m_nStyle >= 0) {
        // Each entry owns its style, so a new one is built every time; the mask names just the
        // parts the header gave.
        auto style = std::make_unique<CDvdText>();
        DWORD mask = 0;
        if (!m_strFace.IsEmpty()) {
            style->SetFaceName(m_strFace);
            mask |= CSubtitleEntry::STYLE_FACE;
        }
        if (m_nSize > 0) {
            style->SetSize(static_cast<UINT>(m_nSize));
            mask |= CSubtitleEntry::STYLE_SIZE;
        }
        if (m_nStyle >= 0) {
            // Only the emphasis flags apply (mask bit 4); the alignment of
            // the default style is kept beside them.
            constexpr UINT kEmphasis = CDvdText::STYLE_BOLD | CDvdText::STYLE_ITALIC | CDvdText::STYLE_UNDERLINE;
            style->SetStyle((style->GetStyle() & ~kEmphasis) | static_cast<UINT>(m_nStyle));
            mask |= CSubtitleEntry::STYLE_EMPHASIS;
        }
        entry->SetTextStyle(std::move(style), mask);
    }
    if (m_nColor >= 0)
        entry->SetColorIndex(3, 0);
    return entry;
}

void CSubViewerReader::Close()
{
    if (m_pFile) {
        m_pFile->Close();
        m_pFile.reset();
    }
    m_strFace.Empty();
    m_nSize = -1;
    m_nStyle = -1;
    m_nColor = -1;
    m_strSavedLine.Empty();
    m_bHaveSavedLine = false;
}
