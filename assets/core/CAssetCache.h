#pragma once
// CAssetCache: the most-recently-used list of loaded assets. At most
// `capacity` entries and `budget` bytes of loaded data stay; entries leave
// from the tail, and only when no pin holds them, so a cache whose tail is
// pinned grows past its bounds until a later insertion finds an unpinned
// tail. The byte bound leaves out the head, the asset just loaded or used,
// which stays whatever its size.
//
// Entries are keyed by the owner's full key text (the asset manager's names
// the token and the file it stands for), never by a hash alone, so two keys
// that happen to share a hash never share an asset.

#include "platform/mfc/CString.h"
#include "platform/msg/CSync.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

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
    /// Loaded bytes (pictures; CAsset::GetLoadedBytes) the cache keeps: some
    /// five DVD-size pictures, more than a menu's background and buttons
    /// together. The count alone let twenty photographs of a few megapixels
    /// stay decoded, hundreds of megabytes, for as long as nothing else loaded.
    static constexpr std::size_t kBudgetBytes = 8u << 20;

    explicit CAssetCache(int capacity = kCapacity, std::size_t budgetBytes = kBudgetBytes);
    virtual ~CAssetCache();
    CAssetCache(const CAssetCache&) = delete;
    CAssetCache& operator=(const CAssetCache&) = delete;

    /// On a hit moves the entry to the head and, with a pin slot, pins it.
    CAsset* Find(const CString& key, std::unique_ptr<CAssetPin>* pin);
    /// Links the asset at the head (an entry already there is moved instead),
    /// pins it when asked, then evicts.
    void Insert(const CString& key, CAsset* asset, std::unique_ptr<CAssetPin>* pin);
    /// Unloads and drops the entry unless it is pinned; true when it left.
    bool Remove(const CString& key);
    /// Removes tail entries while the cache is over either bound and the tail
    /// is unpinned and not the head.
    void Evict();
    /// Unloads and drops every entry; with keepPinned, pinned entries stay
    /// (loaded, in their order) so nobody's pin is left dangling.
    void Clear(bool keepPinned);

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    /// The loaded bytes of the cached assets, as each had when it was inserted.
    std::size_t GetBytes() const;
    bool Contains(const CString& key) const;
    /// True when the entry is cached and some pin holds it.
    bool IsPinned(const CString& key) const;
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
        std::size_t bytes = 0;
        Entry* next = nullptr; // toward the tail
        Entry* prev = nullptr; // toward the head
        CString key;
    };

    void Unlink(Entry* entry);
    void LinkAtHead(Entry* entry);
    void Release(Entry* entry);
    void Drop(Entry* entry);

    mutable CCriticalSection m_lock; // guards the map, the list and every pin count
    std::unordered_map<CString, Entry*> m_entries;
    Entry* m_head = nullptr;
    Entry* m_tail = nullptr;
    int m_count = 0;
    int m_capacity;
    std::size_t m_bytes = 0;
    std::size_t m_budgetBytes;
};
