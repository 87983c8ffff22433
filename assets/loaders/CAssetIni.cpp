/*
 * Parses INI text into m_ini and answers lookups from it. Every lookup takes a CAssetLock first,
 * which loads the asset when needed, and reads m_ini while the lock is held. The file and zip
 * loads differ in where the text comes from, but both clear m_ini before parsing.
 */
#include "assets/loaders/CAssetIni.h"

#include "assets/core/CAssetKinds.h"
#include "core/text/DvdErr.h"

#include <climits>
#include <new>
#include <vector>

namespace {

CAsset* CreateIni(CAssetManager& manager, const CAssetToken& token, const CString&)
{
    return new (std::nothrow) CAssetIni(manager, token);
}

CAsset* CreateIniZip(CAssetManager& manager, const CAssetToken& token, const CString& member)
{
    return new (std::nothrow) CAssetIniZip(manager, token, member);
}

} // namespace

void AddDefinitionAssetKinds(std::vector<CAssetKind>& table)
{
    table.push_back({ASSET_RANK_DEFINITION, kDefinitionExtensions, &CreateIni, &CreateIniZip});
}

// ---- CDefinitionText ---------------------------------------------------------

CAsset* CDefinitionText::GetAsset() const
{
    return &m_asset;
}

bool CDefinitionText::HasSection(LPCTSTR section)
{
    CAssetLock lock(&m_asset);
    // A count of 0 still means the section exists; only a negative count means it does not.
    return lock.IsLocked() && section && m_asset.m_ini.GetNameCount(section) >= 0;
}

CString CDefinitionText::GetString(LPCTSTR section, LPCTSTR key)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked() || !section || !key)
        return CString();
    return m_asset.m_ini.GetValue(section, key);
}

// 0 is also the answer for a failed pin or a null argument, so it does not prove that the key
// holds 0.
int CDefinitionText::GetInt(LPCTSTR section, LPCTSTR key)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked() || !section || !key)
        return 0;
    return m_asset.m_ini.GetValueInt(section, key);
}

double CDefinitionText::GetDouble(LPCTSTR section, LPCTSTR key)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked() || !section || !key)
        return 0.0;
    return m_asset.m_ini.GetValueDouble(section, key);
}

// ---- CAssetIni ---------------------------------------------------------------

CAssetIni::CAssetIni(CAssetManager& manager, const CAssetToken& token) : CAsset(manager, token), m_definition(*this)
{
}

CAssetIni::~CAssetIni() = default;

CAssetInterface* CAssetIni::GetInterface(DWORD id)
{
    return id == ASSET_CAP_DEFINITION ? &m_definition : nullptr;
}

int CAssetIni::Load()
{
    // Clearing first keeps entries of an earlier load out of the new text, and ReadFile needs the
    // path set before it.
    m_ini.Clear();
    m_ini.SetPath(GetPath());
    return m_ini.ReadFile() ? 0 : READ_FILE_ERR;
}

void CAssetIni::Unload()
{
    m_ini.Clear();
    m_ini.SetPath(u"");
}

// ---- CAssetIniZip ------------------------------------------------------------

int CAssetIniZip::Load()
{
    std::vector<std::uint8_t> buffer;
    const int code = ReadMember(buffer);
    if (code != 0)
        return code;
    m_ini.Clear();
    // ParseBuffer is given the length as an int, and a larger size would not survive the cast.
    // m_ini is already empty on this return.
    if (buffer.size() > static_cast<std::size_t>(INT_MAX))
        return READ_FILE_ERR;
    return m_ini.ParseBuffer(buffer.data(), static_cast<int>(buffer.size())) ? 0 : READ_FILE_ERR;
}
