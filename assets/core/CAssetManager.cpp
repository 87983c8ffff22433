#include "assets/core/CAssetManager.h"

#include "assets/core/CAssetKinds.h"
#include "assets/loaders/CAssetImage.h"
#include "core/files/CPathString.h"
#include "core/state/CGlobal.h"
#include "core/text/DvdErr.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

namespace {

constexpr LPCTSTR kDefaultImageName = u"GenericBlack.bmp";

} // namespace

CAssetManager::CAssetManager() : m_resolver(*this) {}

CAssetManager::~CAssetManager()
{
    CSingleLock lock(&GetLock(), TRUE);
    Clear(false);
    for (auto& [key, asset] : m_assets)
        delete asset;
    m_assets.clear();
}

CAssetManager& CAssetManager::Instance()
{
    static CAssetManager* const manager = [] {
        auto owned = std::make_unique<CAssetManager>();
        CAssetManager* raw = owned.get();
        CGlobal::Instance().SetAssetManager(std::move(owned));
        return raw;
    }();
    return *manager;
}

int CAssetManager::GetLastError() const
{
    CSingleLock lock(&GetLock(), TRUE);
    auto it = m_lastError.find(std::this_thread::get_id());
    return it == m_lastError.end() ? 0 : it->second;
}

void CAssetManager::SetLastError(int code)
{
    CSingleLock lock(&GetLock(), TRUE);
    m_lastError[std::this_thread::get_id()] = code;
}

int CAssetManager::GetAssetCount() const
{
    CSingleLock lock(&GetLock(), TRUE);
    return static_cast<int>(m_assets.size());
}

CString CAssetManager::AssetKey(const CAssetToken& token, bool search, int* code)
{
    CString file;
    CString member;
    const int resolved = m_resolver.Resolve(token, file, member, search);
    if (code)
        *code = resolved;
    if (resolved != 0)
        return CString();
    // The token and where it leads now, each with its length before it, so
    // no two different triples make the same text.
    CString key;
    key.Format(u"%d:%d:", token.GetPath().GetLength(), file.GetLength());
    return key + token.GetPath() + file + member;
}

CAsset* CAssetManager::GetAsset(const CAssetToken& token, CAssetPinHolder* holder)
{
    CSingleLock lock(&GetLock(), TRUE);
    if (holder)
        holder->reset();
    // Found by the file the token names now: after another project's
    // aliases gave the token another folder, the object of the old file is
    // never handed out for the new one.
    int code = 0;
    const CString key = AssetKey(token, true, &code);
    if (key.IsEmpty()) {
        SetLastError(code);
        return nullptr;
    }
    if (CAsset* hit = Find(key, holder))
        return hit;
    CAsset* asset = LoadAsset(token);
    if (asset == nullptr) {
        if (holder)
            holder->reset();
        return nullptr;
    }
    Insert(key, asset, holder);
    return asset;
}

bool CAssetManager::IsCached(const CAssetToken& token)
{
    CSingleLock lock(&GetLock(), TRUE);
    const CString key = AssetKey(token, false, nullptr);
    return !key.IsEmpty() && Contains(key);
}

bool CAssetManager::LoadObject(CAsset* asset)
{
    int result;
    {
        CSingleLock assetLock(&asset->GetLoadLock(), TRUE);
        CFileIdentity now;
        const bool known = GetFileIdentity(asset->GetPath(), now);
        // What a kind keeps from one load to the next described the file as
        // it was: a file changed since is read afresh.
        CFileIdentity read;
        if (known && asset->GetReadIdentity(read) && read != now) {
            asset->Unload();
            asset->Forget();
        }
        result = asset->Load();
        asset->SetReadIdentity(now, known);
    }
    SetLastError(result);
    return result == 0;
}

int CAssetManager::ReadChangedAssets(std::vector<CAsset*>* readAgain, std::vector<CAsset*>* gone)
{
    return ReadChangedAssets(readAgain, gone, std::chrono::steady_clock::duration::zero(),
                             std::chrono::steady_clock::now());
}

int CAssetManager::ReadChangedAssets(std::vector<CAsset*>* readAgain, std::vector<CAsset*>* gone,
                                     std::chrono::steady_clock::duration settle,
                                     std::chrono::steady_clock::time_point now)
{
    CSingleLock lock(&GetLock(), TRUE);
    // Reading a video again may run its index job, whose progress window
    // serves messages that ask for other assets: the objects are gathered
    // first (the map may grow meanwhile), and a look from inside a look
    // finds nothing to do.
    if (m_readingChanged)
        return 0;
    m_readingChanged = true;
    std::vector<std::pair<CString, CAsset*>> changed;
    for (auto& [key, asset] : m_assets) {
        // One loading on another thread right now (an index with its box,
        // whose modal loop may ask for assets) is looked at next time:
        // waiting for it here, under the manager's lock, could wait for good.
        CSingleLock assetLock(&asset->GetLoadLock());
        if (!assetLock.Lock(0))
            continue;
        CFileIdentity identity;
        CFileIdentity read;
        // A file that is gone (or is no file now) is ForgetGoneFiles's.
        if (!GetFileIdentity(asset->GetPath(), identity) || !asset->GetReadIdentity(read) || read == identity) {
            m_settling.erase(key);
            continue;
        }
        if (settle > std::chrono::steady_clock::duration::zero()) {
            // Still being written, or not yet seen to stay as it is for
            // long enough: the next looks tell.
            const auto [seen, first] = m_settling.try_emplace(key, Settling{identity, now});
            if (first || seen->second.identity != identity) {
                seen->second = Settling{identity, now};
                continue;
            }
            if (now - seen->second.since < settle)
                continue;
        }
        changed.emplace_back(key, asset);
    }
    int count = 0;
    for (const auto& [key, asset] : changed) {
        if (ReadAgain(key, asset)) {
            m_settling.erase(key);
            ++count;
            if (readAgain)
                readAgain->push_back(asset);
        }
    }
    count += ForgetGoneFiles(gone);
    m_readingChanged = false;
    return count;
}

bool CAssetManager::ReadChangedAsset(const CAssetToken& token)
{
    CSingleLock lock(&GetLock(), TRUE);
    if (m_readingChanged)
        return false;
    const CString key = AssetKey(token, false, nullptr);
    const auto it = key.IsEmpty() ? m_assets.end() : m_assets.find(key);
    if (it == m_assets.end())
        return false;
    CAsset* asset = it->second;
    CFileIdentity now;
    CFileIdentity read;
    bool known = false;
    bool same = false;
    {
        CSingleLock assetLock(&asset->GetLoadLock());
        if (!assetLock.Lock(0))
            return false; // loading on another thread: as in ReadChangedAssets
        known = GetFileIdentity(asset->GetPath(), now);
        same = known && asset->GetReadIdentity(read) && read == now;
    }
    if (same)
        return false;
    m_readingChanged = true;
    const bool done = known ? ReadAgain(key, asset) : ForgetGoneFile(asset->GetPath(), nullptr) > 0;
    m_readingChanged = false;
    return done;
}

bool CAssetManager::ForgetRead(const CString& key, CAsset* asset)
{
    const bool cached = Contains(key);
    if (cached)
        Remove(key);
    CSingleLock assetLock(&asset->GetLoadLock(), TRUE);
    asset->Unload();
    asset->Forget();
    asset->SetReadIdentity(CFileIdentity(), false);
    return cached;
}

bool CAssetManager::ReadAgain(const CString& key, CAsset* asset)
{
    // An asset in use on another thread right now is left as it is until
    // the next look rather than changed under its user.
    if (IsPinned(key))
        return false;
    // One the cache held is in use: it is read now. Any other reads the
    // file as it is when it is next asked for.
    if (ForgetRead(key, asset) && LoadObject(asset))
        Insert(key, asset, nullptr);
    return true;
}

int CAssetManager::ForgetGoneFiles(std::vector<CAsset*>* gone)
{
    int count = 0;
    for (const CString& file : m_resolver.GetMappedFiles()) {
        if (!CPathString(file).FileExists())
            count += ForgetGoneFile(file, gone);
    }
    return count;
}

int CAssetManager::ForgetGoneFile(const CString& file, std::vector<CAsset*>* gone)
{
    std::vector<std::pair<CString, CAsset*>> readers;
    for (auto& [key, asset] : m_assets) {
        if (asset->GetPath() != file)
            continue;
        // In use on another thread right now: left for the next look.
        if (IsPinned(key))
            return 0;
        readers.emplace_back(key, asset);
    }
    for (const auto& [key, asset] : readers) {
        ForgetRead(key, asset);
        if (gone)
            gone->push_back(asset);
        if (std::find(m_goneTokens.begin(), m_goneTokens.end(), asset->GetToken()) == m_goneTokens.end())
            m_goneTokens.push_back(asset->GetToken());
    }
    m_resolver.ForgetMappedFile(file);
    return static_cast<int>(readers.size());
}

std::vector<CAssetToken> CAssetManager::TakeGoneTokens()
{
    CSingleLock lock(&GetLock(), TRUE);
    return std::exchange(m_goneTokens, {});
}

CAsset* CAssetManager::LoadAsset(const CAssetToken& token)
{
    CSingleLock lock(&GetLock(), TRUE);
    int code = 0;
    const CString key = AssetKey(token, true, &code);
    if (key.IsEmpty()) {
        SetLastError(code);
        return nullptr;
    }
    auto it = m_assets.find(key);
    if (it == m_assets.end()) {
        CAsset* created = m_resolver.CreateAsset(token, &code);
        SetLastError(code);
        if (created == nullptr)
            return nullptr;
        if (LoadObject(created)) {
            m_assets.emplace(key, created);
            return created;
        }
        // Nobody has seen the object yet: a failed first load leaves nothing
        // behind, so the next request starts afresh.
        UnloadAsset(created);
        delete created;
        return nullptr;
    }
    CAsset* asset = it->second;
    if (LoadObject(asset))
        return asset;
    // The object was handed out before, and callers keep its capability
    // interfaces; it stays, unloaded, and the next request loads it again.
    UnloadAsset(asset);
    return nullptr;
}

void CAssetManager::UnloadAsset(CAsset* asset)
{
    if (asset == nullptr)
        return;
    CSingleLock assetLock(&asset->GetLoadLock(), TRUE);
    asset->Unload();
}

void CAssetManager::Purge(bool resetAliases, bool deleteAssets)
{
    CSingleLock lock(&GetLock(), TRUE);
    // A pinned entry is in use on some thread right now: it stays loaded and
    // cached rather than being pulled from under its user.
    Clear(true);
    if (deleteAssets) {
        for (auto it = m_assets.begin(); it != m_assets.end();) {
            if (Contains(it->first)) {
                ++it;
                continue;
            }
            delete it->second;
            m_settling.erase(it->first);
            it = m_assets.erase(it);
        }
    }
    if (resetAliases)
        m_resolver.ResetAliases();
}

CImageSource* CAssetManager::GetDefaultImage()
{
    CSingleLock lock(&GetLock(), TRUE);
    if (m_defaultImage.IsEmpty()) {
        CString shapes;
        if (!CGlobal::Instance().GetFolder(CGlobal::FOLDER_SHAPES, shapes))
            return nullptr;
        CPathString path(shapes);
        path.Append(kDefaultImageName);
        CAssetToken token;
        if (MakeToken(path, token) != 0)
            return nullptr;
        m_defaultImage = token;
    }
    CAsset* asset = GetAsset(m_defaultImage);
    if (asset == nullptr)
        return nullptr;
    return dynamic_cast<CImageSource*>(asset->GetInterface(ASSET_CAP_IMAGE));
}

int CAssetManager::GetFilePath(const CAssetToken& token, CString& path, int kind)
{
    CSingleLock lock(&GetLock(), TRUE);
    CString file;
    CString extract;
    int code;
    if (kind == PATH_EXTRACT) {
        code = m_resolver.GetPaths(token, file, extract);
    } else {
        CString member;
        code = m_resolver.Resolve(token, file, member, true);
    }
    if (code != 0) {
        path.Empty();
        return code;
    }
    path = (kind == PATH_EXTRACT && CPathString(file).HasExtension(u"zip")) ? extract : file;
    return 0;
}

CString CAssetManager::ExpectedPath(const CAssetToken& token)
{
    CSingleLock lock(&GetLock(), TRUE);
    return m_resolver.ExpectedPath(token);
}

int CAssetManager::AddFile(LPCTSTR file, std::vector<CAssetToken>& tokens)
{
    CSingleLock lock(&GetLock(), TRUE);
    const CPathString path(file ? CString(file) : CString());
    CString alias;
    const int code = m_resolver.GetAlias(path.GetFolder(), alias);
    if (code != 0)
        return code;
    return m_resolver.RegisterFile(path, alias, &tokens);
}

int CAssetManager::AddDraggedFile(LPCTSTR file, std::vector<CAssetToken>& tokens, int& hold)
{
    CSingleLock lock(&GetLock(), TRUE);
    const CPathString path(file ? CString(file) : CString());
    CString alias;
    CString dragKey;
    const int code = m_resolver.GetDragAlias(path.GetFolder(), alias, dragKey);
    hold = dragKey.IsEmpty() ? 0 : m_resolver.HoldDragFolder(dragKey);
    if (code != 0)
        return code;
    return m_resolver.RegisterFile(path, alias, &tokens);
}

int CAssetManager::ShareDragFolder(int hold)
{
    CSingleLock lock(&GetLock(), TRUE);
    return m_resolver.ShareDragHold(hold);
}

void CAssetManager::ReleaseDragFolder(int hold, bool keep)
{
    if (hold == 0)
        return;
    CSingleLock lock(&GetLock(), TRUE);
    m_resolver.ReleaseDragFolder(hold, keep);
}

int CAssetManager::MakeToken(LPCTSTR file, CAssetToken& token)
{
    std::vector<CAssetToken> tokens;
    const int code = AddFile(file, tokens);
    token.Empty();
    if (code != 0)
        return code;
    if (tokens.empty())
        return FILE_WRONG_TYPE;
    token = tokens.front();
    return 0;
}

CAssetToken CAssetManager::TokenFromPath(LPCTSTR file)
{
    CAssetToken token;
    if (MakeToken(file, token) != 0)
        token.Empty();
    return token;
}

int CAssetManager::RegisterFile(LPCTSTR file, LPCTSTR aliasPath, std::vector<CAssetToken>& tokens)
{
    CSingleLock lock(&GetLock(), TRUE);
    return m_resolver.RegisterFile(file, aliasPath, &tokens);
}

int CAssetManager::RebaseToken(const CAssetToken& token, CAssetToken& rebased)
{
    CSingleLock lock(&GetLock(), TRUE);
    return m_resolver.RebaseToken(token, rebased);
}

void CAssetManager::ForgetSavedProgramFolders()
{
    CSingleLock lock(&GetLock(), TRUE);
    m_resolver.ForgetSavedProgramFolders();
}

void CAssetManager::Serialize(CArchive& ar)
{
    CSingleLock lock(&GetLock(), TRUE);
    if (ar.IsLoading())
        Purge(true, false);
    m_resolver.Serialize(ar);
}

int GetTokenVisualKind(const CAssetToken& token)
{
    const CPathString path(token.GetPath());
    if (path.HasExtension(kMpegVideoExtensions))
        return ASSET_CAP_MPEG_VIDEO;
    if (path.HasExtension(u"psd"))
        return ASSET_CAP_LAYERED;
    if (path.HasExtension(kStillImageExtensions))
        return ASSET_CAP_IMAGE;
    return 0;
}
