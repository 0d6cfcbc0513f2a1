#pragma once

// Little-endian field readers over mapped bytes. Fields may lie at any byte
// offset; they are assembled byte by byte, so neither alignment nor the host's
// byte order matters. And the two hex digits by which a byte is shown.

#include <cstdint>
#include <string>

namespace cartolux {

inline std::uint8_t readU8(const std::uint8_t* p) { return p[0]; }

inline std::int8_t readI8(const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); }

inline std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::int16_t readI16(const std::uint8_t* p) { return static_cast<std::int16_t>(readU16(p)); }

// The low byte of `value` as two upper-case hex digits: "0A" for 10.
inline std::string hexByte(unsigned value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

}  // namespace cartolux
