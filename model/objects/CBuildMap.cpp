/*
 * Spreads integer keys over a fixed array of buckets searched linearly; SetAt keeps each key
 * unique, so Lookup can stop at its first match.
 */
#include "model/objects/CBuildMap.h"

// The unsigned cast keeps the index in range for negative keys; keys 32 to 47 all land in bucket
// 2.
int CBuildMap::Bucket(int key)
{
    // The build's keys are small, so the low four bits carry no spread.
    return static_cast<int>((static_cast<unsigned>(key) >> 4) % kBuckets);
}

bool CBuildMap::Lookup(int key, std::intptr_t& value) const
{
    for (const Assoc& a : m_buckets[Bucket(key)]) {
        if (a.key == key) {
            value = a.value;
            return true;
        }
    }
    // On a miss, value keeps what the caller had in it.
    return false;
}

void CBuildMap::SetAt(int key, std::intptr_t value)
{
    auto& bucket = m_buckets[Bucket(key)];
    for (Assoc& a : bucket) {
        if (a.key == key) {
            a.value = value;
            return;
        }
    }
    bucket.push_back({key, value});
}

void CBuildMap::RemoveAll()
{
    // Pointers held as values are only forgotten here, not deleted.
    for (auto& bucket : m_buckets)
        bucket.clear();
}

int CBuildMap::GetCount() const
{
    int n = 0;
    for (const auto& bucket : m_buckets)
        n += static_cast<int>(bucket.size());
    return n;
}
