#pragma once
// The disc build's scratch map of one jump target: small integer keys to
// values as wide as a pointer, since some keys hold the disc structures the
// build made for the object. Never copied and never saved; the build fills it
// for the structures it creates for the object and reads it back while linking.

#include <cstdint>
#include <vector>

class CBuildMap {
public:
    CBuildMap() = default;
    virtual ~CBuildMap() = default;
    // A copied object starts with an empty map.
    CBuildMap(const CBuildMap&) = delete;
    CBuildMap& operator=(const CBuildMap&) = delete;

    /// True, with the value in value, when the key is present.
    virtual bool Lookup(int key, std::intptr_t& value) const;
    /// Inserts or replaces.
    virtual void SetAt(int key, std::intptr_t value);
    virtual void RemoveAll();

    int GetCount() const;

private:
    static constexpr int kBuckets = 17;
    struct Assoc {
        int key;
        std::intptr_t value;
    };
    static int Bucket(int key);

    std::vector<Assoc> m_buckets[kBuckets];
};
