#pragma once

// Little-endian field readers over mapped bytes. Fields may lie at any byte
// offset; they are assembled byte by byte, so neither alignment nor the host's
// byte order matters.

#include <cstdint>

namespace cartolux {

inline std::uint8_t readU8(const std::uint8_t* p) { return p[0]; }

inline std::int8_t readI8(const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); }

inline std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::int16_t readI16(const std::uint8_t* p) { return static_cast<std::int16_t>(readU16(p)); }

}  // namespace cartolux
