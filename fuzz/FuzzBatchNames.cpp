// The file names of a batch, from DMap numbers and names the fuzzer makes:
// each must be a plain file name in any folder on any system: not empty, no
// separator or other character outside letters, digits, space, '-' and '_',
// no space at either end, starting with the DMap's number in two hex digits;
// distinct DMap numbers give distinct names. Map names likewise.
//
// Input: byte 0 and 1 two DMap numbers; the rest a DMap name field (up to
// 188 bytes, cut at its first NUL as the export's field is read).

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/BatchCommand.h"
#include "fuzz/FuzzSupport.h"

namespace {

using cartolux::fuzzing::finding;

bool isPlainCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == ' ' || c == '-' || c == '_';
}

void checkPlainName(const std::string& name) {
    if (name.empty()) finding("an empty file name");
    if (name.front() == ' ' || name.back() == ' ') finding("a space at an end of a file name");
    for (const char c : name)
        if (!isPlainCharacter(c)) finding("a character a file name must not hold");
}

std::string hexOf(int number) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(number));
    return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cartolux::cli;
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
    if (safe.size() != field.size()) finding("a made-safe name of another length");
    for (const char c : safe)
        if (!isPlainCharacter(c)) finding("a made-safe name with a character it must not hold");

    const int map = 1 + (first << 8 | second) % 255;
    const std::string mapName = mapPictureName(map);
    checkPlainName(mapName);
    if (map != 255 && mapPictureName(map + 1) == mapName) finding("two maps give the same name");
    return 0;
}
