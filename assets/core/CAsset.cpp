#include "assets/core/CAsset.h"

#include "assets/core/CAssetCache.h"
#include "assets/core/CAssetManager.h"
#include "core/text/DvdErr.h"

CAsset::CAsset(CAssetManager& manager, const CAssetToken& token) : m_manager(manager), m_token(token)
{
    m_manager.GetFilePath(m_token, m_path, 0);
}

CAsset::~CAsset() = default;

CAssetInterface* CAsset::GetInterface(DWORD id)
{
    (void)id;
    return nullptr;
}

void CAsset::GetFileName(CString& name) const
{
    const int cut = m_path.ReverseFind(u'/');
    name = cut >= 0 ? m_path.Mid(cut + 1) : m_path;
}

CAssetLock::CAssetLock(CAsset* asset)
{
    if (asset == nullptr) {
        m_status = ASSET_INVALID;
        return;
    }
    CAsset* found = asset->GetManager().GetAsset(asset->GetToken(), &m_pin);
    if (found == nullptr) {
        m_status = asset->GetManager().GetLastError();
        if (m_status == 0)
            m_status = ASSET_CANNOT_LOAD;
        m_pin.reset();
    } else if (found != asset) {
        // The manager keeps one object per token and file for the whole run,
        // so this only happens to an asset from another manager, or of a file
        // the token no longer names (a project opened since gave its alias
        // another folder).
        m_status = ASSET_INVALID;
        m_pin.reset();
    }
}

CAssetLock::~CAssetLock() = default;
