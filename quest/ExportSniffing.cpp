#include "quest/ExportSniffing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "mapping/NativePath.h"
#include "quest/Bytes.h"

namespace cartolux {

namespace {

struct Signature {
    std::string_view bytes;
    const char* looksLike;
};

// The starts of files that users most often give by mistake.
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1A\n", "a PNG picture"},
    {"BM", "a bitmap picture"},
    {"GIF8", "a GIF picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"PK\x03\x04", "a ZIP archive"},
    {"PK\x05\x06", "an empty ZIP archive"},
    {"\x1F\x8B", "gzip-compressed data"},
    {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {"Rar!", "a RAR archive"},
    {"%PDF", "a PDF document"},
    {"\x7F"
     "ELF",
     "a program"},
    {"MZ", "a Windows program"},
};

bool startsWith(std::span<const std::uint8_t> head, std::string_view bytes) {
    if (head.size() < bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (head[i] != static_cast<std::uint8_t>(bytes[i])) return false;
    return true;
}

// Length of the UTF-8 sequence starting with `lead`, 0 when it cannot lead one.
std::size_t utf8Length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Printable ASCII, tabs and line ends, and UTF-8 letters; a sequence cut
// off at the end of `head` still counts as text. An export's header holds
// its version as binary bytes (0x92 0x01), so no export reads as text.
bool isText(std::span<const std::uint8_t> head) {
    if (head.empty()) return false;
    for (std::size_t i = 0; i < head.size();) {
        const std::uint8_t byte = head[i];
        if (byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte < 0x7F)) {
            ++i;
            continue;
        }
        const std::size_t length = utf8Length(byte);
        if (length == 0) return false;
        for (std::size_t k = 1; k < length && i + k < head.size(); ++k)
            if ((head[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> fileHead(const std::string& path) {
    std::vector<std::uint8_t> head(kSniffedBytes);
    std::ifstream file(nativePath(path), std::ios::binary);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(file ? head.size()
                     : static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return head;
}

std::string unmappableKind(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(nativePath(path), error);
    if (error) return {};
    switch (status.type()) {
        case fs::file_type::fifo:
            return "is a pipe";
        case fs::file_type::character:
        case fs::file_type::block:
            return "is a device";
        case fs::file_type::socket:
            return "is a socket";
        default:
            return {};
    }
}

bool isPlausibleVersion(std::int16_t version) {
    if (version <= 0 || version >= 0x1000) return false;
    for (int shift = 0; shift < 12; shift += 4)
        if (((version >> shift) & 0xF) > 9) return false;
    return true;
}

std::optional<std::string> nonExportLook(std::span<const std::uint8_t> head) {
    constexpr std::size_t kVersionOffset = 32;
    const bool hasVersion = head.size() >= kVersionOffset + 2;
    const bool plausible = hasVersion && isPlausibleVersion(readI16(head.data() + kVersionOffset));
    // Signatures of two or three bytes could start a header by chance; they
    // count only where the version field says no export either.
    for (const Signature& signature : kSignatures)
        if (startsWith(head, signature.bytes) && (signature.bytes.size() >= 4 || !plausible))
            return std::string("it looks like ") + signature.looksLike;
    if (isText(head)) return std::string("it looks like text");
    if (!hasVersion || plausible) return std::nullopt;
    const std::int16_t version = readI16(head.data() + kVersionOffset);
    char text[96];
    std::snprintf(text, sizeof text, "its version field reads 0x%04X, which no export holds",
                  static_cast<unsigned>(static_cast<std::uint16_t>(version)));
    return std::string(text);
}

}  // namespace cartolux
