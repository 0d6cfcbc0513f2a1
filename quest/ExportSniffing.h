#pragma once

// Telling a file that plainly is not a quest export from one whose version is
// merely old or new: the first bytes of a picture, an archive, a program or
// text, or a header whose version field no export has ever held. The window
// does not ask; the command line says so in place of the version texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cartolux {

// How many bytes from the start of a file the classification reads: the
// header of an export.
inline constexpr std::size_t kSniffedBytes = 602;

// What the first bytes of a file look like when they cannot be the start of
// an export, as words that follow "does not look like a quest export: ",
// such as "it looks like a PNG picture" or "its version field reads 0xA3F1,
// which no export holds"; none when they may be an export, however old, new
// or short.
std::optional<std::string> nonExportLook(std::span<const std::uint8_t> head);

// The first bytes of the file at `path` that the classification reads
// (fewer for a shorter file, none for one that does not open).
std::vector<std::uint8_t> fileHead(const std::string& path);

// "is a pipe", "is a device" or "is a socket": a path that names no file
// whose bytes can be mapped; empty for a file, a folder or a path that does
// not exist (the open reports those).
std::string unmappableKind(const std::string& path);

// A version field as exports hold it: the version in hexadecimal digits that
// read as a decimal version (1.92 stored as 0x0192), above 0 and below 10.0.
bool isPlausibleVersion(std::int16_t version);

}  // namespace cartolux
