/*
 * Keeps the program's text importers and picks one for a file, by extension first and content
 * second. GetTextImporterList registers the shared importer on first use, and
 * GetTextImporterFilter builds its string from that list.
 */
#include "model/import/CTextImporter.h"

#include "model/import/CTimeCodeImporter.h"
#include "model/import/ImportSupport.h"

#include <algorithm>

void CTextImporterList::Add(CTextImporter* importer)
{
    if (importer && std::find(m_importers.begin(), m_importers.end(), importer) == m_importers.end())
        m_importers.push_back(importer);
}

CTextImporter* CTextImporterList::FindImporter(LPCTSTR path)
{
    return importsupport::FindByExtensionThenContent(m_importers, path);
}

CTextImporterList& GetTextImporterList()
{
    static CTextImporterList list;
    static CTimeCodeImporter timeCode;
    static const bool registered = [] {
        list.Add(&timeCode);
        return true;
    }();
    (void)registered;
    return list;
}

CString GetTextImporterFilter()
{
    // Built once, so an importer added after the first call does not appear in it.
    static const CString filter = [] {
        CString built;
        for (CTextImporter* importer : GetTextImporterList().GetImporters()) {
            const CString extension = importer->GetExtension();
            // A substring test, as the dialog filter only needs each once.
            if (built.Find(extension) < 0)
                built += u";" + extension;
        }
        // Every extension was added with a leading ";", and Mid(1) drops the first: ";txt" becomes
        // "txt".
        return built.IsEmpty() ? built : built.Mid(1);
    }();
    return filter;
}
