#include "model/import/CSubRipReader.h"

#include "core/files/CTextFile.h"
#include "core/text/CResString.h"
#include "model/import/ImportSupport.h"

using importsupport::MatchedTime;
using importsupport::MatchLine;

namespace {

constexpr UINT kDescriptionText = 527;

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
        const CString text = ReadTextLines(*m_pFile, false);
        if (!(end > start)) {
            NoteSkipped(timesAt);
            continue;
        }
        auto entry = std::make_unique<CSubtitleEntry>();
        entry->SetTimes(start, end);
        entry->SetText(text);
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
