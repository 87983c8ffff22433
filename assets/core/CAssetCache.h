#pragma once
// CAssetCache: the most-recently-used list of loaded assets. At most
// `capacity` entries stay loaded; an entry leaves only from the tail, and only
// when no pin holds it, so a cache whose tail is pinned grows past its
// capacity until a later insertion finds an unpinned tail.
//
// Entries are keyed by the full token path: the 32-bit token hash picks the
// bucket, and the path must match too, so two tokens that happen to share a
// hash never share an asset.

#include "assets/core/CAssetToken.h"
#include "platform/mfc/CString.h"
#include "platform/msg/CSync.h"

#include <memory>
#include <unordered_map>

class CAsset;
class CAssetCache;

/// Pins one cache entry: building it adds one to the entry's pin count and
/// destroying it takes one away, both under the cache lock.
class CAssetPin {
public:
    ~CAssetPin();
    CAssetPin(const CAssetPin&) = delete;
    CAssetPin& operator=(const CAssetPin&) = delete;

private:
    friend class CAssetCache;
    CAssetPin(CAssetCache& cache, void* entry);

    CAssetCache& m_cache;
    void* m_entry;
};

class CAssetCache {
public:
    static constexpr int kCapacity = 20;

    explicit CAssetCache(int capacity = kCapacity);
    virtual ~CAssetCache();
    CAssetCache(const CAssetCache&) = delete;
    CAssetCache& operator=(const CAssetCache&) = delete;

    /// On a hit moves the entry to the head and, with a pin slot, pins it.
    CAsset* Find(const CAssetToken& key, std::unique_ptr<CAssetPin>* pin);
    /// Links the asset at the head (an entry already there is moved instead),
    /// pins it when asked, then evicts at most one entry.
    void Insert(const CAssetToken& key, CAsset* asset, std::unique_ptr<CAssetPin>* pin);
    /// Unloads and drops the entry unless it is pinned; true when it left.
    bool Remove(const CAssetToken& key);
    /// Removes the tail when the cache is over capacity and the tail is unpinned.
    void Evict();
    /// Unloads and drops every entry; with keepPinned, pinned entries stay
    /// (loaded, in their order) so nobody's pin is left dangling.
    void Clear(bool keepPinned);

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    bool Contains(const CAssetToken& key) const;
    /// The cached assets from the most to the least recently used.
    std::vector<CAsset*> GetOrder() const;

    /// The one lock of the cache; the manager guards its own state with it too.
    CCriticalSection& GetLock() const { return m_lock; }

protected:
    /// Called with the cache lock held when an entry leaves.
    virtual void UnloadAsset(CAsset* asset) = 0;

private:
    friend class CAssetPin;
    struct Entry {
        CAsset* asset = nullptr;
        int pins = 0;
        Entry* next = nullptr; // toward the tail
        Entry* prev = nullptr; // toward the head
        CString key;
    };

    void Unlink(Entry* entry);
    void LinkAtHead(Entry* entry);
    void Release(Entry* entry);
    bool RemoveKey(const CString& key);

    mutable CCriticalSection m_lock; // guards the map, the list and every pin count
    std::unordered_map<CString, Entry*> m_entries;
    Entry* m_head = nullptr;
    Entry* m_tail = nullptr;
    int m_count = 0;
    int m_capacity;
};
