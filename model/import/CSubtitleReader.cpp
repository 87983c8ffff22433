/*
 * Provides what the subtitle readers share and the program-wide list that picks one of them for a
 * file. FindReader hands the asset manager to every reader before trying them, and the reader it
 * returns is already open. The list holds plain pointers to function statics, so nothing in it is
 * deleted.
 */
#include "model/import/CSubtitleReader.h"

#include "assets/core/CAssetManager.h"
#include "core/files/CTextFile.h"
#include "model/import/CImageScriptReader.h"
#include "model/import/CMicroDvdReader.h"
#include "model/import/CSubRipReader.h"
#include "model/import/CSubViewerReader.h"
#include "model/import/ImportSupport.h"
#include "platform/gdi/GdiLetters.h"

#include <algorithm>

namespace {

constexpr UINT kImageScriptSstText = 530;
constexpr UINT kImageScriptSonText = 531;

} // namespace

CAssetManager& CSubtitleReader::GetAssetManager() const
{
    return m_pManager ? *m_pManager : CAssetManager::Instance();
}

CString CSubtitleReader::ReadTextLines(CTextFile& file, bool breakTags)
{
    CString text;
    CString line;
    bool first = true;
    while (file.ReadLine(line)) {
        line.Trim();
        // Tested after trimming, so a line of blanks also ends the text, but before the tags are
        // replaced, so a line holding just "[br]" does not.
        if (line.IsEmpty())
            break;
        // With tags on, the lines "one[br]two" and "three" give "one", "two" and "three" joined by
        // CR LF.
        if (breakTags) {
            line.Replace(u"[br]", u"\r\n");
            line.Replace(u"[BR]", u"\r\n");
        }
        if (!first)
            text += u"\r\n";
        text += line;
        first = false;
    }
    return text;
}

bool CSubtitleReader::ShowsNothing(const CString& text)
{
    return ShowsNoLetter(text);
}

void CSubtitleReaderList::Add(CSubtitleReader* reader)
{
    if (reader && std::find(m_readers.begin(), m_readers.end(), reader) == m_readers.end())
        m_readers.push_back(reader);
}

CSubtitleReader* CSubtitleReaderList::FindReader(LPCTSTR path, CAssetManager* manager)
{
    // Set even when manager is null, which clears the one left by an earlier call.
    for (CSubtitleReader* reader : m_readers)
        reader->SetAssetManager(manager);
    return importsupport::FindByExtensionThenContent(m_readers, path);
}

void CSubtitleReaderList::CloseAll()
{
    for (CSubtitleReader* reader : m_readers)
        reader->Close();
}

CSubtitleReaderList& GetSubtitleReaderList()
{
    static CSubtitleReaderList list;
    static CSubRipReader subRip;
    static CMicroDvdReader microDvd;
    static CSubViewerReader subViewer;
    static CImageScriptReader imageScriptSst(u"sst", kImageScriptSstText, 1);
    static CImageScriptReader imageScriptSon(u"son", kImageScriptSonText, 0);
    // The initialiser of a static runs once, so later calls skip the registration. The order
    // counts: the frame-numbered reader must come before SubViewer to be tried first on a ".sub".
    static const bool registered = [] {
        list.Add(&subRip);
        list.Add(&microDvd);
        list.Add(&subViewer);
        list.Add(&imageScriptSst);
        list.Add(&imageScriptSon);
        return true;
    }();
    (void)registered;
    return list;
}
