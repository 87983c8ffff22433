#include "model/objects/CCopiedObjects.h"

#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/objects/CProjLoadScope.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CObList.h"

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

void Report(const char* what, CException& e)
{
    std::fprintf(stderr, "%s: %s\n", what, e.what());
    e.Delete();
}

} // namespace

CCopiedObjects::CCopiedObjects(CDvdProject* project, std::vector<std::unique_ptr<CDvdProjObj>> copies,
                               const std::map<const CDvdProjObj*, std::size_t>& copiedWith, bool cut)
    : m_cut(cut)
{
    if (copies.empty() || !copies.front())
        return;
    m_firstClass = copies.front()->GetRuntimeClass();
    if (project)
        m_epoch = project->GetUndoHistory().GetEpoch();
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
                const auto with = copiedWith.find(projObj);
                m_outside.push_back({projObj->GetRuntimeClass(), projObj->GetIdentity(),
                                     with != copiedWith.end() ? std::ptrdiff_t(with->second) : -1});
            }
            CPtrList list;
            for (const auto& copy : copies)
                if (copy)
                    list.AddTail(copy.get());
            ProjArchive::WriteList<CDvdProjObj>(ar, list);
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

bool CCopiedObjects::Holds(const CRuntimeClass* base) const
{
    return m_firstClass && !m_record.empty() && m_firstClass->IsDerivedFrom(base);
}

CCopiedObjects::Taken CCopiedObjects::Take(CDvdProject* project) const
{
    Taken taken;
    taken.cut = m_cut;
    if (m_record.empty())
        return taken;
    // An object gone stands as one of its class made for the read; its death
    // afterwards clears every link a copy holds to it (all are registered).
    // One that a copy stands for has a stand-in of its own, so the links to
    // it are told apart and handed to the paster.
    std::map<const CRuntimeClass*, std::unique_ptr<CObject>> standIns;
    std::vector<std::pair<std::unique_ptr<CObject>, std::size_t>> innerStandIns;
    try {
        std::unordered_map<std::uint64_t, CDvdProjObj*> present;
        for (CObject* object : ObjectsOf(project))
            if (auto* projObj = dynamic_cast<CDvdProjObj*>(object))
                present.emplace(projObj->GetIdentity(), projObj);
        std::vector<BYTE> bytes(m_record);
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load, CUndoHistory::kArchiveBuffer);
        for (const Outside& outside : m_outside) {
            const auto found = present.find(outside.identity);
            CObject* object = found != present.end() && found->second->GetRuntimeClass() == outside.rc
                                  ? found->second
                                  : nullptr;
            if (!object && outside.copy >= 0) {
                innerStandIns.emplace_back(outside.rc->CreateObject(), std::size_t(outside.copy));
                object = innerStandIns.back().first.get();
                if (!object)
                    return Taken();
            } else if (!object) {
                std::unique_ptr<CObject>& standIn = standIns[outside.rc];
                if (!standIn)
                    standIn.reset(outside.rc->CreateObject());
                object = standIn.get();
                if (!object)
                    return Taken(); // the record's references could not line up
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
    for (const auto& [standIn, copy] : innerStandIns) {
        for (std::size_t from = 0; from < taken.objects.size(); ++from) {
            const auto* button = dynamic_cast<const CDvdMenuButton*>(taken.objects[from].get());
            if (button && button->GetTarget() && button->GetTarget() == standIn.get() && copy < taken.objects.size())
                taken.innerJumps.push_back({from, copy});
        }
    }
    // A project opened over the copied one holds none of its objects: its
    // targets are not gone from this one, they were never in it.
    const bool otherProject = project && m_epoch != 0 && project->GetUndoHistory().GetEpoch() != m_epoch;
    for (const auto& [rc, standIn] : standIns) {
        const auto* target = dynamic_cast<const CDvdTgtProjObj*>(standIn.get());
        if (!target)
            continue;
        const int links = target->GetLinkTarget()->GetReferenceCount();
        taken.goneTargets += links;
        if (otherProject)
            taken.otherProject += links;
    }
    return taken;
}
