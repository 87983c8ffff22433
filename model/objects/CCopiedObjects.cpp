#include "model/objects/CCopiedObjects.h"

#include "core/state/CUndoHistory.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/objects/CProjLoadScope.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <cstdio>
#include <map>
#include <unordered_map>

namespace {

/// Every object of the project, in the order a save meets them.
std::vector<CObject*> ObjectsOf(CDvdProject* project)
{
    if (!project)
        return {};
    CMemFile scratch(CUndoHistory::kGrowth);
    CArchive ar(&scratch, CArchive::store, CUndoHistory::kArchiveBuffer);
    project->Serialize(ar);
    std::vector<CObject*> objects = ar.GetObjectsInOrder();
    ar.Abort();
    return objects;
}

/// A copy's list for the record: a CObList of the copies.
class CopyList {
public:
    explicit CopyList(const std::vector<std::unique_ptr<CDvdProjObj>>& copies) : m_copies(copies) {}
    INT_PTR GetCount() const { return INT_PTR(m_copies.size()); }
    POSITION GetHeadPosition() const { return m_copies.empty() ? nullptr : POSITION(1); }
    CDvdProjObj* GetNext(POSITION& pos) const
    {
        const std::size_t at = std::size_t(pos) - 1;
        pos = at + 1 < m_copies.size() ? POSITION(at + 2) : nullptr;
        return m_copies[at].get();
    }

private:
    const std::vector<std::unique_ptr<CDvdProjObj>>& m_copies;
};

void Report(const char* what, CException& e)
{
    std::fprintf(stderr, "%s: %s\n", what, e.what());
    e.Delete();
}

} // namespace

CCopiedObjects::CCopiedObjects(CDvdProject* project, std::vector<std::unique_ptr<CDvdProjObj>> copies)
    : m_copies(std::move(copies))
{
    try {
        CMemFile file(CUndoHistory::kGrowth);
        {
            CArchive ar(&file, CArchive::store, CUndoHistory::kArchiveBuffer);
            // The project's objects take the record's first indices, so what
            // the copies point at in the project is written as a reference
            // to one of them, not as a copy of its own.
            for (CObject* object : ObjectsOf(project)) {
                auto* projObj = dynamic_cast<CDvdProjObj*>(object);
                if (!projObj)
                    continue;
                ar.MapObject(projObj);
                m_outside.push_back({projObj->GetRuntimeClass(), projObj->GetIdentity()});
            }
            ProjArchive::WriteList<CDvdProjObj>(ar, CopyList(m_copies));
            ar.Close();
        }
        m_record.resize(std::size_t(file.GetLength()));
        file.SeekToBegin();
        if (!m_record.empty())
            file.Read(m_record.data(), UINT(m_record.size()));
    } catch (CException& e) {
        m_record.clear();
        Report("copy not recorded", e);
    }
}

CCopiedObjects::~CCopiedObjects() = default;

CCopiedObjects::Taken CCopiedObjects::Take(CDvdProject* project) const
{
    Taken taken;
    if (m_record.empty())
        return taken;
    std::unordered_map<std::uint64_t, CDvdProjObj*> present;
    for (CObject* object : ObjectsOf(project))
        if (auto* projObj = dynamic_cast<CDvdProjObj*>(object))
            present.emplace(projObj->GetIdentity(), projObj);
    // An object gone stands as one of its class made for the read; its death
    // afterwards clears every link a copy holds to it (all are registered).
    std::map<const CRuntimeClass*, std::unique_ptr<CObject>> standIns;
    try {
        std::vector<BYTE> bytes(m_record);
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load, CUndoHistory::kArchiveBuffer);
        for (const Outside& outside : m_outside) {
            const auto found = present.find(outside.identity);
            CObject* object = found != present.end() && found->second->GetRuntimeClass() == outside.rc
                                  ? found->second
                                  : nullptr;
            if (!object) {
                std::unique_ptr<CObject>& standIn = standIns[outside.rc];
                if (!standIn)
                    standIn.reset(outside.rc->CreateObject());
                object = standIn.get();
            }
            ar.MapObject(object);
        }
        CProjLoadScope scope; // deletes whatever the read made and no copy owns
        ProjArchive::ReadOwnedList<CDvdProjObj>(
            ar, *this, [&taken](CDvdProjObj* copy) { taken.objects.emplace_back(copy); },
            [&taken](CDvdProjObj* copy) {
                // Its read failed: the archive deletes it.
                for (auto& held : taken.objects)
                    if (held.get() == copy)
                        (void)held.release();
            });
    } catch (CException& e) {
        taken.objects.clear();
        Report("copy not read back", e);
    }
    for (const auto& [rc, standIn] : standIns) {
        const auto* target = dynamic_cast<const CDvdTgtProjObj*>(standIn.get());
        if (target)
            taken.goneTargets += target->GetLinkTarget()->GetReferenceCount();
    }
    return taken;
}
