#include "model/import/CMicroDvdReader.h"

#include "core/files/CTextFile.h"
#include "core/text/CResString.h"
#include "model/import/ImportSupport.h"

using importsupport::MatchLine;
using importsupport::TextToDouble;
using importsupport::TextToInt;

namespace {

constexpr UINT kDescriptionText = 528;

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
        CString text = m_line.GetMatch(3);
        text.Replace(u"|", u"\r\n");
        auto entry = std::make_unique<CSubtitleEntry>();
        entry->SetTimes(start, end);
        entry->SetText(text);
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
