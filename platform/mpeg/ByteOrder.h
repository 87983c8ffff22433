/*
 * Stores and reads integers and doubles lowest byte first, using shifts, so the bytes are the same
 * on any host. Doubles travel as their 64-bit pattern through the 64-bit helpers. Nothing checks
 * bounds: the caller must provide 4 or 8 bytes.
 */
#pragma once
// Little-endian put and get helpers for the side files the MPEG layers write.

#include <cstdint>
#include <cstring>

namespace tq::mpeg {

// 0x11223344 is stored as 44 33 22 11.
inline void PutLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutLe64(uint8_t* at, uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutLeDouble(uint8_t* at, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutLe64(at, bits);
}
inline uint32_t GetLe32(const uint8_t* at) {
    uint32_t value = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one.
    for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}
inline int32_t GetLeInt(const uint8_t* at) { return static_cast<int32_t>(GetLe32(at)); }
inline uint64_t GetLe64(const uint8_t* at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}
inline double GetLeDouble(const uint8_t* at) {
    const uint64_t bits = GetLe64(at);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace tq::mpeg
