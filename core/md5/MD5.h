#pragma once
// MD5 message digests for change detection and for names; never for security. A non-zero seed
// clears its bits in the four initial state words, which gives a different, repeatable family
// of digests per seed.

#include "platform/mfc/CString.h"

#include <cstdint>
#include <string>

class MD5 {
public:
    explicit MD5(std::uint32_t seed = 0);

    // Feeds bytes; on a finalized digest writes a diagnostic to stderr and changes nothing.
    void update(const void* bytes, std::size_t count);
    // Pads, appends the length and stores the digest; a second call only writes a diagnostic.
    void finalize();
    // The 32 lower-case hexadecimal characters, or an empty text (and a diagnostic) before
    // finalize.
    std::string hex_digest() const;

    void AddBytes(const void* bytes, std::size_t count) { update(bytes, count); }
    // 4 bytes, least significant first.
    void AddInt(std::int32_t value);
    // One byte: 1 for true, 0 for false.
    void AddBool(bool value);
    // The 8 bytes of the IEEE 754 double, least significant first.
    void AddDouble(double value);
    // The UTF-16 code units, 2 bytes each, low byte first, no terminator.
    void AddString(const CString& text);
    // finalize (with its diagnostic when already finalized), then the hexadecimal text.
    CString GetHexDigest();

    const std::uint8_t* GetDigest() const { return m_digest; }

private:
    void Transform(const std::uint8_t block[64]);

    std::uint32_t m_state[4];
    std::uint32_t m_count[2] = {0, 0}; // bits fed so far, low word first
    std::uint8_t m_buffer[64] = {};
    std::uint8_t m_digest[16] = {};
    bool m_finalized = false;
};

// Digest of a file's identity: the path exactly as given, its modification and change times
// (seconds since the epoch and nanoseconds, as the file system keeps them), its whole size and the
// extra text when there is one. False when the file's status cannot be read; `digest` is then
// unchanged. The change time is the one no program can set back: a file replaced by another of
// the same size whose modification time was restored (a copy keeping times, an archive unpacked)
// has a new identity, while an untouched file keeps its identity from one run to the next.
bool GetFileDigest(LPCTSTR path, CString& digest, std::uint32_t seed, LPCTSTR extra = nullptr);
