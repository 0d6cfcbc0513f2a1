// The file names of a batch, from DMap numbers and names the fuzzer makes:
// each must be a file name in any folder on any system: not empty, UTF-8, no
// separator, control character or other character a file system reserves,
// no space at either end, starting with the DMap's number in two hex digits;
// distinct DMap numbers give distinct names. Map names likewise.
//
// Input: byte 0 and 1 two DMap numbers; the rest a DMap name field (up to
// 188 bytes, cut at its first NUL as the export's field is read).

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "quest/QuestListing.h"

namespace {

using cartolux::fuzzing::finding;

bool isAllowedByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7F &&
           std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos;
}

// Latin-1 in UTF-8: ASCII, or a lead byte C2 or C3 and one continuation byte;
// C2 80 to C2 9F are the control characters, never kept.
bool isLatin1Utf8(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x80) continue;
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= name.size()) return false;
        const auto next = static_cast<unsigned char>(name[++i]);
        if (next < 0x80 || next > 0xBF || (byte == 0xC2 && next < 0xA0)) return false;
    }
    return true;
}

void checkPlainName(const std::string& name) {
    if (name.empty()) finding("an empty file name");
    if (name.front() == ' ' || name.back() == ' ') finding("a space at an end of a file name");
    for (const char c : name)
        if (!isAllowedByte(c)) finding("a character a file name must not hold");
    if (!isLatin1Utf8(name)) finding("a file name that is not the name's letters in UTF-8");
}

std::string hexOf(int number) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(number));
    return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cartolux;
    if (size < 2) return 0;
    const int first = data[0];
    const int second = data[1];
    std::string_view field(reinterpret_cast<const char*>(data + 2),
                           std::min<std::size_t>(size - 2, 188));
    field = field.substr(0, field.find('\0'));

    const std::string name = dmapPictureName(first, field);
    checkPlainName(name);
    if (name.rfind(hexOf(first), 0) != 0) finding("a DMap file name without its number");
    if (name.size() > 2 && name[2] != '-') finding("a DMap file name without '-' after its number");
    if (first != second && dmapPictureName(second, field) == name)
        finding("two DMaps give the same file name");

    const std::string safe = safeFileNamePart(field);
    std::size_t kept = field.size();
    for (const char c : field) kept += static_cast<unsigned char>(c) >= 0xA0 ? 1 : 0;
    if (safe.size() != kept) finding("a made-safe name of another length");
    for (const char c : safe)
        if (!isAllowedByte(c)) finding("a made-safe name with a character it must not hold");
    if (!isLatin1Utf8(safe)) finding("a made-safe name that is not UTF-8");

    const int map = 1 + (first << 8 | second) % 255;
    const std::string mapName = mapPictureName(map);
    checkPlainName(mapName);
    if (map != 255 && mapPictureName(map + 1) == mapName) finding("two maps give the same name");
    return 0;
}
