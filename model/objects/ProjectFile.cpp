#include "model/objects/ProjectFile.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <memory>
#include <utility>

void SerializeProjectFile(CArchive& ar, CDvdProject& project)
{
    CGlobal::Instance().SerializeFileHeader(ar);
    CAssetManager::Instance().Serialize(ar);
    project.Serialize(ar);
}

void LoadProjectFile(CArchive& ar, CDvdProject& project)
{
    CAssetManager& manager = CAssetManager::Instance();
    // Reading replaces the aliases: keep the old ones to put back on failure.
    CMemFile aliases;
    {
        CArchive store(&aliases, CArchive::store);
        manager.Serialize(store);
        store.Close();
    }
    try {
        std::unique_ptr<CDvdProject> old =
            project.LoadFresh([&ar](CDvdProject& fresh) { SerializeProjectFile(ar, fresh); });
        project.ReleaseOpenedOver(std::move(old));
    } catch (...) {
        aliases.SeekToBegin();
        CArchive load(&aliases, CArchive::load);
        manager.Serialize(load);
        throw;
    }
}
