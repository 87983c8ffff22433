#pragma once
// The hash table behind CMapStringToString and CMapPtrToPtr, kept to the
// class library's layout because callers rely on its iteration order: a fixed
// number of buckets (17 unless InitHashTable says otherwise, never resized on
// its own), a new association goes to the head of its bucket, and iteration
// walks buckets from 0 upward, newest first within a bucket.

#include "platform/mfc/CException.h"
#include "platform/mfc/ListBase.h"
#include "platform/mfc/WinTypes.h"

#include <utility>
#include <vector>

namespace mfc_detail {

// Traits: static UINT Hash(const Key&); static bool Equal(const K&, const Key&).
template <class K, class V, class Key, class Traits>
class MapBase {
public:
    static constexpr UINT kDefaultHashTableSize = 17;

    MapBase() = default;
    MapBase(const MapBase&) = delete;
    MapBase& operator=(const MapBase&) = delete;
    ~MapBase() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Sets the number of buckets (best a prime a little above the expected
    // count). Associations already present move to the new buckets.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE)
    {
        if (hashSize == 0)
            throw CInvalidArgException();
        std::vector<Assoc*> old;
        old.swap(m_table);
        m_nHashTableSize = hashSize;
        if (allocNow || !old.empty())
            m_table.assign(hashSize, nullptr);
        // Re-link oldest bucket order first so each bucket stays newest first.
        for (auto it = old.rbegin(); it != old.rend(); ++it) {
            std::vector<Assoc*> chain;
            for (Assoc* a = *it; a; a = a->next)
                chain.push_back(a);
            for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
                Assoc*& head = m_table[(*c)->hash % m_nHashTableSize];
                (*c)->next = head;
                head = *c;
            }
        }
    }

    bool Lookup(const Key& key, V& value) const
    {
        const Assoc* a = Find(key);
        if (a)
            value = a->value;
        return a != nullptr;
    }
    V& operator[](const Key& key)
    {
        const UINT hash = Traits::Hash(key);
        if (Assoc* a = Find(key))
            return a->value;
        if (m_table.empty())
            m_table.assign(m_nHashTableSize, nullptr);
        Assoc*& head = m_table[hash % m_nHashTableSize];
        head = new Assoc{head, hash, K(key), V()};
        ++m_nCount;
        return head->value;
    }
    void SetAt(const Key& key, const V& value) { (*this)[key] = value; }
    bool RemoveKey(const Key& key)
    {
        if (m_table.empty())
            return false;
        for (Assoc** link = &m_table[Traits::Hash(key) % m_nHashTableSize]; *link; link = &(*link)->next) {
            if (Traits::Equal((*link)->key, key)) {
                Assoc* gone = *link;
                *link = gone->next;
                delete gone;
                --m_nCount;
                return true;
            }
        }
        return false;
    }
    void RemoveAll()
    {
        for (Assoc* head : m_table) {
            while (head) {
                Assoc* next = head->next;
                delete head;
                head = next;
            }
        }
        m_table.clear();
        m_nCount = 0;
    }

    // Null when the map is empty, else BEFORE_START_POSITION.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    // Gives the association at pos and moves pos on (null after the last).
    void GetNextAssoc(POSITION& pos, K& key, V& value) const
    {
        if (!pos || m_table.empty())
            throw CInvalidArgException();
        const Assoc* a = reinterpret_cast<const Assoc*>(pos);
        if (pos == BEFORE_START_POSITION)
            a = FirstFrom(0);
        if (!a)
            throw CInvalidArgException();
        const Assoc* next = a->next ? a->next : FirstFrom(a->hash % m_nHashTableSize + 1);
        pos = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
        key = a->key;
        value = a->value;
    }

protected:
    struct Assoc {
        Assoc* next;
        UINT hash;
        K key;
        V value;
    };

    const Assoc* FirstFrom(UINT bucket) const
    {
        for (; bucket < m_nHashTableSize; ++bucket) {
            if (m_table[bucket])
                return m_table[bucket];
        }
        return nullptr;
    }
    Assoc* Find(const Key& key) const
    {
        if (m_table.empty())
            return nullptr;
        for (Assoc* a = m_table[Traits::Hash(key) % m_nHashTableSize]; a; a = a->next) {
            if (Traits::Equal(a->key, key))
                return a;
        }
        return nullptr;
    }
    // Buckets in order, for archive writers.
    template <class F>
    void ForEach(F f) const
    {
        for (const Assoc* head : m_table) {
            for (const Assoc* a = head; a; a = a->next)
                f(a->key, a->value);
        }
    }

    std::vector<Assoc*> m_table; // empty until the first association
    UINT m_nHashTableSize = kDefaultHashTableSize;
    INT_PTR m_nCount = 0;
};

} // namespace mfc_detail
