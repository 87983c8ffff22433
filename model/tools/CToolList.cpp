#include "model/tools/CToolList.h"

#include "core/state/CGlobal.h"
#include "model/tools/CTool.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <atomic>
#include <random>

namespace {

constexpr int kArchiveBuffer = 4096;

CObList* MakeApplicationList()
{
    return new CToolList(true);
}

} // namespace

CToolList::CToolList(bool persistent)
    : m_persistent(persistent)
{
    if (m_persistent)
        ReadFile();
}

CToolList::~CToolList()
{
    if (m_persistent)
        WriteFile();
    RemoveAll();
}

void CToolList::RemoveAll()
{
    for (POSITION p = GetHeadPosition(); p;)
        delete GetNext(p);
    CObList::RemoveAll();
}

void CToolList::Assign(const CToolList& other)
{
    if (&other == this)
        return;
    RemoveAll();
    for (POSITION p = other.GetHeadPosition(); p;)
        AddTail(new CTool(*other.GetNextTool(p)));
}

CTool* CToolList::GetNextTool(POSITION& position) const
{
    return static_cast<CTool*>(GetNext(position));
}

void CToolList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CObList::Serialize(ar);
        return;
    }
    ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, 2);  // every reference takes at least its 16-bit tag
    while (count-- > 0) {
        CObject* object = ar.ReadObject(RUNTIME_CLASS(CTool));
        // An empty reference or one back to a tool already listed would leave the list
        // with nothing to show or a tool it deletes twice.
        if (object == nullptr || Find(object) != nullptr)
            throw CArchiveException(CArchiveException::badIndex);
        AddTail(object);
    }
}

void CToolList::ReadFile()
{
    CString path;
    if (!CGlobal::Instance().GetFilePath(CGlobal::FILE_TOOLS, path))
        return;
    try {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        Serialize(ar);
    } catch (const CException&) {
        // No file or a damaged one: the list keeps what was read before.
    }
}

void CToolList::WriteFile() const
{
    CString path;
    if (!CGlobal::Instance().GetFilePath(CGlobal::FILE_TOOLS, path))
        return;
    // Written beside the old file and renamed over it, so an interrupted write never
    // damages the list already there.
    // A random part keeps two programs writing at once apart.
    static const unsigned long long processPart = (std::random_device{}() * 0x100000000ULL) ^ std::random_device{}();
    static std::atomic<unsigned> sequence{0};
    CString temporary;
    temporary.Format(u"%s.tmp-%llx-%u", static_cast<LPCTSTR>(path), processPart, sequence.fetch_add(1));
    try {
        {
            CFile file(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
            CArchive ar(&file, CArchive::store, kArchiveBuffer);
            const_cast<CToolList*>(this)->Serialize(ar);
            ar.Close();
            file.Close();
        }
        CFile::Rename(temporary, path);
    } catch (const CException&) {
        // A failing write at exit is not reported; the old file stays as it was.
        try {
            CFile::Remove(temporary);
        } catch (const CException&) {
        }
    }
}

CToolList* CToolList::GetApplicationList()
{
    return static_cast<CToolList*>(CGlobal::Instance().GetToolList());
}

void CToolList::RegisterApplicationList()
{
    CGlobal::Instance().SetToolListFactory(MakeApplicationList);
}
