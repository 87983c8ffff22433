/*
 * Computes MD5 digests over data fed in pieces of any size. The Add functions turn values into
 * bytes of a fixed order and pass them to update, which gathers 64-byte blocks and mixes each into
 * the state through Transform. finalize must come before hex_digest and closes the object to
 * further data; GetHexDigest does both. Nothing separates the pieces, so adding "ab" and then "c"
 * gives the same digest as adding "abc". GetFileDigest uses the same path for a file's name and
 * status, without reading its contents.
 */
#include "core/md5/MD5.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>

#include <sys/stat.h>

namespace {

constexpr std::uint32_t kInit[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

// Per-round shift amounts and the sine-derived constants of the algorithm.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Building the word from shifts gives the same value whatever the byte order of the machine.
std::uint32_t LoadLE(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void StoreLE(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

} // namespace

MD5::MD5(std::uint32_t seed)
{
    // Seed 0 leaves the standard starting words. Seed 1 clears the lowest bit, so the first word
    // becomes 0x67452300, while the last two, already even, stay as they are.
    for (int i = 0; i < 4; ++i)
        m_state[i] = kInit[i] & ~seed;
}

void MD5::Transform(const std::uint8_t block[64])
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE(block + 4 * i);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        // Each group of 16 steps has its own mixing function and reads every block word once, in
        // its own order: step 16 takes word 1, step 17 word 6, step 32 word 5 and step 49 word 7.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The sums rely on unsigned arithmetic wrapping at 32 bits, as the algorithm requires.
        const std::uint32_t rotated = std::rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The result is added to the state from before the block, which chains the blocks together.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5::update(const void* bytes, std::size_t count)
{
    if (m_finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    // Returning here also keeps a null pointer with a zero count away from memcpy.
    if (count == 0)
        return;
    const auto* input = static_cast<const std::uint8_t*>(bytes);
    // The count is in bits; dividing by 8 and keeping the low six bits gives the number of bytes
    // waiting in the buffer, 0 to 63.
    std::size_t index = (m_count[0] >> 3) & 0x3F;
    // Adding in 64 bits carries from the low word into the high one.
    const std::uint64_t bits = (std::uint64_t(m_count[1]) << 32 | m_count[0]) + (std::uint64_t(count) << 3);
    m_count[0] = std::uint32_t(bits);
    m_count[1] = std::uint32_t(bits >> 32);

    std::size_t done = 0;
    const std::size_t room = 64 - index;
    // With 60 bytes waiting and 70 arriving, 4 complete the buffered block, 64 are transformed
    // straight from the input and 2 are left for the buffer.
    if (count >= room) {
        std::memcpy(m_buffer + index, input, room);
        Transform(m_buffer);
        for (done = room; done + 64 <= count; done += 64)
            Transform(input + done);
        index = 0;
    }
    // At most 63 bytes remain buffered, so the next call has room for at least one.
    std::memcpy(m_buffer + index, input + done, count - done);
}

void MD5::finalize()
{
    if (m_finalized) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    std::uint8_t length[8];
    // The length is saved before padding, because the updates below advance m_count too.
    StoreLE(length, m_count[0]);
    StoreLE(length + 4, m_count[1]);
    const std::size_t index = (m_count[0] >> 3) & 0x3F;
    // Padding ends 8 bytes short of a block boundary, leaving room for the length. Index 3 needs
    // 53 bytes; index 60 needs 60, running into a second block. The range is 1 to 64, so the 0x80
    // marker is always written.
    const std::size_t padding = index < 56 ? 56 - index : 120 - index;
    static constexpr std::uint8_t kPadding[64] = {0x80};
    update(kPadding, padding);
    update(length, 8);
    for (int i = 0; i < 4; ++i)
        StoreLE(m_digest + 4 * i, m_state[i]);
    std::memset(m_buffer, 0, sizeof m_buffer);
    // Set last, since update would refuse the padding and the length once the flag is on.
    m_finalized = true;
}

std::string MD5::hex_digest() const
{
    if (!m_finalized) {
        std::cerr << "MD5::hex_digest:  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
        return std::string();
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t byte : m_digest) {
        // The high half goes first, so the byte 0x0A becomes "0a".
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

void MD5::AddInt(std::int32_t value)
{
    std::uint8_t bytes[4];
    StoreLE(bytes, static_cast<std::uint32_t>(value));
    update(bytes, 4);
}

void MD5::AddBool(bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    update(&byte, 1);
}

void MD5::AddDouble(double value)
{
    // The exact bit pattern is hashed, so 0.0 and -0.0 give different digests although they
    // compare equal.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint8_t bytes[8];
    StoreLE(bytes, std::uint32_t(bits));
    StoreLE(bytes + 4, std::uint32_t(bits >> 32));
    update(bytes, 8);
}

void MD5::AddString(const CString& text)
{
    if (text.IsEmpty())
        return;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.GetLength()) * 2);
    for (char16_t unit : text.View()) {
        // "A" is fed as the bytes 0x41, 0x00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    update(bytes.data(), bytes.size());
}

CString MD5::GetHexDigest()
{
    // A repeated call returns the same text, since finalize leaves the stored digest alone.
    finalize();
    return AnsiToCString(hex_digest());
}

bool GetFileDigest(LPCTSTR path, CString& digest, std::uint32_t seed, LPCTSTR extra)
{
    const CString name(path);
    if (name.IsEmpty())
        return false;
    struct stat st {};
    if (::stat(CStringToAnsi(name).c_str(), &st) != 0)
        return false;
    // The whole times the file system keeps (a file rewritten within one second keeps its second)
    // and the whole size. Seconds since the epoch rather than a local time: a clock set back an
    // hour at the end of summer would otherwise repeat an hour of identities. The device and the
    // inode stay out: some file systems number their files afresh at each mount.
    const std::uintmax_t size = S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : 0;
    char stamp[96];
    // Nanoseconds are padded to nine digits, so 5 is written as 000000005. Anything but a regular
    // file counts as size 0.
    std::snprintf(stamp, sizeof stamp, "%lld.%09ld %ju %lld.%09ld", static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec), size, static_cast<long long>(st.st_ctim.tv_sec),
                  static_cast<long>(st.st_ctim.tv_nsec));

    MD5 md5(seed);
    md5.AddString(name);
    md5.AddString(AnsiToCString(stamp));
    // A null and an empty extra text give the same digest, because AddString feeds nothing for an
    // empty one.
    if (extra != nullptr)
        md5.AddString(CString(extra));
    digest = md5.GetHexDigest();
    return true;
}
