#pragma once
// CAssetManager: the one place that turns tokens into loaded assets. It keeps
// one asset object per token and the file the token names for the whole run
// (a token of another project's aliases may name another file: it gets an
// object of its own), at most 20 of them and 8 MB of
// their pictures loaded in its most-recently-used cache, and lets callers pin an asset while they use
// it. An object whose file changed on disk since it was read reads it again
// in place (ReadChangedAssets, and any load after the cache let it go). Its lock (the cache's) guards the cache, the map of asset objects and
// the resolver; GetAsset holds it across creation and loading, so loads are
// serialised; it also guards the per-thread last errors. Lock order: the
// manager's, then an asset's own.
//
// The program's instance belongs to CGlobal; Instance() builds it on first
// use and hands it over, which also sets the program's folder aliases.

#include "assets/core/CAsset.h"
#include "assets/core/CAssetCache.h"
#include "assets/core/CAssetResolver.h"
#include "assets/core/CAssetToken.h"
#include "core/state/CGlobalBinding.h"
#include "platform/mfc/CString.h"

#include <chrono>
#include <thread>
#include <unordered_map>
#include <vector>

class CArchive;
class CImageSource;

class CAssetManager : public CAssetCache, public CGlobalAssets {
public:
    /// Kinds of GetFilePath.
    enum FilePathKind : int {
        PATH_FILE = 0,    // the file, or the archive of a zip member
        PATH_EXTRACT = 1, // where a zip member is extracted; the file otherwise
    };

    CAssetManager();
    /// Purges with deletion.
    ~CAssetManager() override;

    /// The program's manager, owned by CGlobal.
    static CAssetManager& Instance();

    /// The loaded asset of the file the token names now, or null
    /// (GetLastError tells why). With a holder, the holder receives a pin of
    /// the asset's entry; it is left empty on failure.
    CAsset* GetAsset(const CAssetToken& token, CAssetPinHolder* holder = nullptr);
    /// True when the asset of the file the token names is in the cache (the
    /// token map alone is asked: nothing is searched for).
    bool IsCached(const CAssetToken& token);
    /// The code of this thread's last creation or load; 0 after a success.
    int GetLastError() const;
    /// Empties the cache (pinned entries stay, loaded), optionally deletes
    /// every asset object nobody pins, optionally resets the aliases.
    void Purge(bool resetAliases, bool deleteAssets) override;
    /// Interface thread, before something shows or builds from the project:
    /// every asset object whose file's identity (CFileIdentity) differs from
    /// the one it was read with drops what it read, and is read again now when
    /// the cache holds it, else when it is next asked for. The objects stay,
    /// so the capability interfaces callers keep answer for the new file.
    /// A file that is gone, or is no file now, is looked for afresh, as a
    /// fresh start looks for it: every token that led to it loses its place
    /// (the next use searches again and, finding nothing, meets NO_SUCH_FILE,
    /// so the check before a build names it), and what its assets read of it
    /// is dropped, so nothing is shown or built from what only memory holds.
    /// An asset pinned at the moment is left as it is until the next look.
    /// The number of assets read again (each appended to readAgain when
    /// given) and let go with their gone file (each appended to gone).
    int ReadChangedAssets(std::vector<CAsset*>* readAgain = nullptr, std::vector<CAsset*>* gone = nullptr);
    /// As above, but a changed file is read again only once a look finds it
    /// as an earlier look, at least `settle` before `now`, found it: a file
    /// another program is still writing (a large video exported over the
    /// one the project uses) is not indexed again from the start at each
    /// look, only once after the writing ends. Meanwhile its asset keeps
    /// what it read. A zero `settle` reads every changed file now.
    int ReadChangedAssets(std::vector<CAsset*>* readAgain, std::vector<CAsset*>* gone,
                          std::chrono::steady_clock::duration settle, std::chrono::steady_clock::time_point now);
    /// As ReadChangedAssets for the asset of the token's file alone (a dialog
    /// about to use a file it was given some time ago): true when its object
    /// dropped what it read, so the next GetAsset reads the file as it is.
    bool ReadChangedAsset(const CAssetToken& token);
    /// The tokens of the assets let go with their gone file since the last
    /// call, each once, whichever look let them go (the idle one, a build's
    /// start, a dialog's): the program watches for each file to come back,
    /// so every view that was told of it shows it again at once.
    std::vector<CAssetToken> TakeGoneTokens();
    /// The still-image interface of the shapes folder's "GenericBlack.bmp".
    CImageSource* GetDefaultImage();

    /// The asset object of the token, loaded, or null. Called under the lock.
    virtual CAsset* LoadAsset(const CAssetToken& token);
    /// Unloads under the asset's own lock.
    void UnloadAsset(CAsset* asset) override;

    // Path and token operations; each takes the manager's lock, because the
    // build's worker and the interface thread both reach the resolver.
    int GetFilePath(const CAssetToken& token, CString& path, int kind);
    /// The file a token names, found or not (see CAssetResolver::ExpectedPath).
    CString ExpectedPath(const CAssetToken& token);
    /// Registers the file under its folder's alias.
    int AddFile(LPCTSTR file, std::vector<CAssetToken>& tokens);
    /// Registers a file a drag brings in (CAssetResolver::GetDragAlias):
    /// `hold` is set to a hold on its folder while the folder's alias serves
    /// drags alone (0 when it is the project's), even when the registration
    /// then failed; end it with ReleaseDragFolder.
    int AddDraggedFile(LPCTSTR file, std::vector<CAssetToken>& tokens, int& hold);
    /// Another hold on the folder of a hold (0 for none).
    int ShareDragFolder(int hold);
    /// Ends a hold; `keep` when a drop used the folder's file.
    void ReleaseDragFolder(int hold, bool keep);
    /// The token of a file (of the first media member for a zip archive);
    /// 206 with an empty token for an archive without one.
    int MakeToken(LPCTSTR file, CAssetToken& token);
    CAssetToken TokenFromPath(LPCTSTR file);
    int RegisterFile(LPCTSTR file, LPCTSTR aliasPath, std::vector<CAssetToken>& tokens);
    int RebaseToken(const CAssetToken& token, CAssetToken& rebased);
    /// Lets go of the program folders another installation's project file
    /// named (CAssetResolver::Serialize), for a project that is new here.
    void ForgetSavedProgramFolders();
    /// The project file's alias section. Loading purges the cache with the
    /// aliases reset (asset objects kept) before reading.
    void Serialize(CArchive& ar);

    /// Runs f(resolver) under the manager's lock (tests and tools).
    template <class F>
    auto WithResolver(F f)
    {
        CSingleLock lock(&GetLock(), TRUE);
        return f(m_resolver);
    }
    /// Asset objects the manager holds, loaded or not.
    int GetAssetCount() const;

private:
    void SetLastError(int code);
    bool LoadObject(CAsset* asset);
    /// The key of the asset the token stands for now: the token and the file
    /// (and zip member) it resolves to; empty, with the resolver's code in
    /// *code, when it resolves to nothing. Called under the lock.
    CString AssetKey(const CAssetToken& token, bool search, int* code);
    /// Takes the asset out of the cache and makes it drop what it read; true
    /// when the cache held it. Under the lock.
    bool ForgetRead(const CString& key, CAsset* asset);
    /// ForgetRead, then loads an asset the cache held again; false, with
    /// nothing done, for a pinned one. Under the lock.
    bool ReadAgain(const CString& key, CAsset* asset);
    /// ForgetGoneFile for every file of the token map that is gone. Under the lock.
    int ForgetGoneFiles(std::vector<CAsset*>* gone);
    /// The assets of a gone file drop what they read and the token map forgets
    /// the file; nothing when one of them is pinned. The number of assets.
    int ForgetGoneFile(const CString& file, std::vector<CAsset*>* gone);

    CAssetResolver m_resolver;
    std::unordered_map<CString, CAsset*> m_assets; // AssetKey -> object; owned
    CAssetToken m_defaultImage; // made on the first GetDefaultImage of the run
    // The last error belongs to the thread that asked: the build's worker and
    // the interface thread each read their own right after a failed GetAsset.
    std::unordered_map<std::thread::id, int> m_lastError;
    bool m_readingChanged = false; // inside ReadChangedAssets; under the lock
    // Files changed since their assets read them, by AssetKey: the identity
    // a look found and when a look first found it (ReadChangedAssets with a
    // settle time). Under the lock.
    struct Settling {
        CFileIdentity identity;
        std::chrono::steady_clock::time_point since;
    };
    std::unordered_map<CString, Settling> m_settling;
    std::vector<CAssetToken> m_goneTokens; // let go since TakeGoneTokens; under the lock
};

/// 1 for MPEG video, 0xC0000 for Photoshop files, 0x40000 for other still
/// images, else 0; by the path's extension, without loading anything.
int GetTokenVisualKind(const CAssetToken& token);
