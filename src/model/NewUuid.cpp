/*
 * Builds version-4 UUIDs from a 64-bit Mersenne Twister kept per thread and seeded once from the
 * system's random source. Each id draws two 64-bit values.
 */
#include "model/NewUuid.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <random>

namespace rendivo {

QUuid newUuid() {
    // The lambda runs once per thread. It feeds 256 bits of system randomness through a seed_seq
    // into that thread's generator.
    thread_local std::mt19937_64 generator = [] {
        std::array<std::uint32_t, 8> seed{};
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    const std::uint64_t high = generator();
    const std::uint64_t low = generator();
    const auto byte = [low](int i) { return uchar(low >> (8 * (7 - i))); };
    // high supplies bits 63–32, bits 31–16, and its low 12 bits under the forced version nibble 4.
    // low supplies the last eight bytes, most significant first. Byte 0 has its top two bits set
    // to 10, so a top byte of 0xFF becomes 0xBF.
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000),  // version 4
                 uchar((byte(0) & 0x3F) | 0x80), byte(1), byte(2), byte(3), byte(4), byte(5), byte(6),
                 byte(7));  // the variant of RFC 4122
}

}  // namespace rendivo
