#pragma once
// CAsset: the base of every asset kind, the capability interfaces an asset
// answers by id, and CAssetLock, the pin a capability operation holds while
// it works so the cache cannot unload the asset under it.

#include "assets/core/CAssetToken.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"
#include "platform/msg/CSync.h"

#include <cstddef>
#include <memory>

class CAsset;
class CAssetManager;
class CAssetPin;

/// Capability ids of CAsset::GetInterface; compared for equality, never as
/// bit masks (0xC0000 is not 0x40000 plus something).
enum AssetCapability : DWORD {
    ASSET_CAP_MPEG_VIDEO = 0x1,
    ASSET_CAP_AUDIO_INFO = 0x800,
    ASSET_CAP_IMAGE = 0x40000,
    ASSET_CAP_LAYERED = 0xC0000,
    ASSET_CAP_TEXT_LIST = 0x100000,
    ASSET_CAP_DEFINITION = 0x200000,
};

/// The first operation of every capability interface: the asset holding it.
class CAssetInterface {
public:
    virtual ~CAssetInterface() = default;
    virtual CAsset* GetAsset() const = 0;
};

class CAsset {
public:
    /// Stores the token and resolves, once, the file that holds the asset
    /// (the archive for a zip member).
    CAsset(CAssetManager& manager, const CAssetToken& token);
    virtual ~CAsset();
    CAsset(const CAsset&) = delete;
    CAsset& operator=(const CAsset&) = delete;

    /// The capability interface for id, or null; the base answers none.
    virtual CAssetInterface* GetInterface(DWORD id);
    /// The file name of the path, with extension.
    virtual void GetFileName(CString& name) const;
    /// 0 when the data is ready, else a status code.
    virtual int Load() = 0;
    /// Frees what Load built; the object loads again on demand.
    virtual void Unload() = 0;
    /// Drops, after Unload, what a kind keeps from one load to the next (a
    /// sound's facts, a video's stream information, an extracted copy), so the
    /// next Load reads the file as it is now: the manager calls it when the
    /// file changed on disk since it was read. The base keeps nothing.
    virtual void Forget() {}
    /// The bytes of decoded data Load built and Unload frees, by which the
    /// cache bounds what it keeps; 0 for kinds whose data is small or bounded
    /// elsewhere (a video's decoder closes when idle).
    virtual std::size_t GetLoadedBytes() const { return 0; }

    void GetToken(CAssetToken& token) const { token = m_token; }
    const CAssetToken& GetToken() const { return m_token; }
    const CString& GetPath() const { return m_path; }
    CAssetManager& GetManager() const { return m_manager; }
    /// The identity GetPath's file had when the asset last read it (taken
    /// just before reading, so a change during the read is seen next time);
    /// false before the first read and when the file's status could not be
    /// read then. Under the load lock.
    bool GetReadIdentity(CFileIdentity& identity) const
    {
        identity = m_readIdentity;
        return m_readIdentityKnown;
    }
    void SetReadIdentity(const CFileIdentity& identity, bool known)
    {
        m_readIdentity = identity;
        m_readIdentityKnown = known;
    }
    /// Held while the asset loads or unloads; always taken after the
    /// manager's lock, never before it.
    CCriticalSection& GetLoadLock() { return m_loadLock; }

private:
    CAssetManager& m_manager;
    CString m_path;
    CAssetToken m_token;
    CCriticalSection m_loadLock;
    CFileIdentity m_readIdentity; // guarded by m_loadLock
    bool m_readIdentityKnown = false;
};

/// A pin holder: while it lives, the asset's cache entry cannot be evicted.
using CAssetPinHolder = std::unique_ptr<CAssetPin>;

/// Pins an asset through the manager for one capability operation, loading it
/// again when the cache has dropped it. A failed lock holds no pin and keeps
/// the manager's code.
class CAssetLock {
public:
    explicit CAssetLock(CAsset* asset);
    virtual ~CAssetLock();
    CAssetLock(const CAssetLock&) = delete;
    CAssetLock& operator=(const CAssetLock&) = delete;

    int GetStatus() const { return m_status; }
    bool IsLocked() const { return m_status == 0; }

private:
    int m_status = 0;
    CAssetPinHolder m_pin;
};
