/*
 * Keeps cached assets in a doubly linked list, most recently used first, beside a map from key to
 * the same entries. Find and Insert bring an entry to the head; Evict then drops from the tail
 * until the bounds hold or it meets a pinned entry or the head. Pins refer back to the cache and
 * their entry, so both must outlive them. Methods enter m_lock again while a caller on the same
 * thread holds it, so the lock must be re-entrant.
 */
#include "assets/core/CAssetCache.h"

#include "assets/core/CAsset.h"

#include <vector>

CAssetPin::CAssetPin(CAssetCache& cache, void* entry) : m_cache(cache), m_entry(entry)
{
    CSingleLock lock(&m_cache.m_lock, TRUE);
    ++static_cast<CAssetCache::Entry*>(m_entry)->pins;
}

CAssetPin::~CAssetPin()
{
    m_cache.Release(static_cast<CAssetCache::Entry*>(m_entry));
}

CAssetCache::CAssetCache(int capacity, std::size_t budgetBytes) : m_capacity(capacity), m_budgetBytes(budgetBytes) {}

CAssetCache::~CAssetCache()
{
    // The owner has unloaded the assets already (UnloadAsset is pure here);
    // only the entries are left to free.
    for (auto& [key, entry] : m_entries)
        delete entry;
}

void CAssetCache::Release(Entry* entry)
{
    CSingleLock lock(&m_lock, TRUE);
    --entry->pins;
}

// The entry must be in the list: a null neighbour is taken to mean that end of the list, so
// unlinking a detached entry would clear both m_head and m_tail.
void CAssetCache::Unlink(Entry* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        m_head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        m_tail = entry->prev;
    entry->next = entry->prev = nullptr;
}

void CAssetCache::LinkAtHead(Entry* entry)
{
    entry->prev = nullptr;
    entry->next = m_head;
    if (m_head)
        m_head->prev = entry;
    m_head = entry;
    if (!m_tail)
        m_tail = entry;
}

CAsset* CAssetCache::Find(const CString& key, std::unique_ptr<CAssetPin>* pin)
{
    CSingleLock lock(&m_lock, TRUE);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    Entry* entry = it->second;
    if (entry != m_head) {
        Unlink(entry);
        LinkAtHead(entry);
    }
    // An entry holding a null asset looks like a miss to the caller and gets no pin.
    if (entry->asset && pin)
        pin->reset(new CAssetPin(*this, entry));
    return entry->asset;
}

void CAssetCache::Insert(const CString& key, CAsset* asset, std::unique_ptr<CAssetPin>* pin)
{
    CSingleLock lock(&m_lock, TRUE);
    Entry*& slot = m_entries[key];
    if (slot) {
        slot->asset = asset;
        // Takes the old size out before the new one is added below: replacing 3 MB with 5 MB
        // raises the total by 2 MB.
        m_bytes -= slot->bytes;
        Unlink(slot);
    } else {
        slot = new Entry;
        slot->asset = asset;
        slot->key = key;
        ++m_count;
    }
    // Loads run under this lock (the manager's), so the size cannot change
    // while it is read.
    slot->bytes = asset ? asset->GetLoadedBytes() : 0;
    m_bytes += slot->bytes;
    LinkAtHead(slot);
    if (pin)
        pin->reset(new CAssetPin(*this, slot));
    Evict();
}

bool CAssetCache::Remove(const CString& key)
{
    CSingleLock lock(&m_lock, TRUE);
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second->pins > 0)
        return false;
    Drop(it->second);
    return true;
}

// Runs with the lock held. The total loses the size recorded at insertion, as the asset may report
// another once unloaded. The entry is deleted last because its key and size are still read here.
void CAssetCache::Drop(Entry* entry)
{
    UnloadAsset(entry->asset);
    Unlink(entry);
    m_entries.erase(entry->key);
    --m_count;
    m_bytes -= entry->bytes;
    delete entry;
}

void CAssetCache::Evict()
{
    CSingleLock lock(&m_lock, TRUE);
    // The head is the asset just loaded or used and stays whatever its size,
    // so the budget holds the others: a picture larger than the budget does
    // not empty the cache of the small ones in use beside it.
    const auto overBudget = [this] { return m_bytes - m_head->bytes > m_budgetBytes; };
    // With an 8 MB budget, a 10 MB head and 7 MB of others stay, while 9 MB of others starts
    // dropping. The tail test comes first, so overBudget never meets a null head.
    while (m_tail && m_tail != m_head && m_tail->pins <= 0 && (m_count > m_capacity || overBudget()))
        Drop(m_tail);
}

std::size_t CAssetCache::GetBytes() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_bytes;
}

void CAssetCache::Clear(bool keepPinned)
{
    CSingleLock lock(&m_lock, TRUE);
    for (Entry* entry = m_head; entry;) {
        // Read before Drop, which deletes the entry.
        Entry* next = entry->next;
        if (!keepPinned || entry->pins <= 0)
            Drop(entry);
        entry = next;
    }
}

bool CAssetCache::Contains(const CString& key) const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_entries.count(key) != 0;
}

bool CAssetCache::IsPinned(const CString& key) const
{
    CSingleLock lock(&m_lock, TRUE);
    const auto it = m_entries.find(key);
    return it != m_entries.end() && it->second->pins > 0;
}

std::vector<CAsset*> CAssetCache::GetOrder() const
{
    CSingleLock lock(&m_lock, TRUE);
    std::vector<CAsset*> order;
    for (const Entry* entry = m_head; entry; entry = entry->next)
        order.push_back(entry->asset);
    return order;
}
