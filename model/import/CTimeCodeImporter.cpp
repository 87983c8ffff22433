/*
 * Reads chapter-style lists, one time and text per matching line. Open tests a file by reading its
 * first entry through ReadNext and then rewinds, so acceptance and reading follow the same rule.
 */
#include "model/import/CTimeCodeImporter.h"

#include "core/files/CTextFile.h"
#include "core/text/CResString.h"
#include "model/import/ImportSupport.h"

namespace {

constexpr UINT kDescriptionText = 526;

} // namespace

CTimeCodeImporter::CTimeCodeImporter() : m_expression(u"(\\d+):(\\d+):(\\d+)(\\.\\d+)?\\b*(.*)") {}

CTimeCodeImporter::~CTimeCodeImporter()
{
    Close();
}

CString CTimeCodeImporter::GetExtension() const
{
    return u"txt";
}

CString CTimeCodeImporter::GetDescription() const
{
    return CResString(kDescriptionText);
}

bool CTimeCodeImporter::Open(LPCTSTR path)
{
    Close();
    m_pFile = std::make_unique<CTextFile>(path);
    double seconds = 0.0;
    CString text;
    if (ReadNext(seconds, text)) {
        // Without the rewind the caller would miss the entry just read as a test.
        m_pFile->SeekToBegin();
        return true;
    }
    Close();
    return false;
}

bool CTimeCodeImporter::ReadNext(double& seconds, CString& text)
{
    if (!m_pFile)
        return false;
    CString line;
    while (m_pFile->ReadNonEmptyLine(line)) {
        if (!importsupport::MatchLine(m_expression, line))
            continue;
        // For "00:01:30.5 Intro" this gives 0 + 60 + 30 = 90; group 4 is ".5", read as "0.5", so
        // the time is 90.5 and the text "Intro". The output parameters stay untouched when no
        // entry is left.
        double time =
            importsupport::SecondsOf(m_expression.GetMatch(1), m_expression.GetMatch(2), m_expression.GetMatch(3));
        const CString fraction = m_expression.GetMatch(4); // a dot and digits, or empty
        if (!fraction.IsEmpty())
            time += importsupport::TextToDouble(u"0" + fraction);
        seconds = time;
        text = m_expression.GetMatch(5);
        return true;
    }
    return false;
}

void CTimeCodeImporter::Close()
{
    if (m_pFile) {
        m_pFile->Close();
        m_pFile.reset();
    }
}
