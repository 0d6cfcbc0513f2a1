/*
 * Checks a path part by part: each part is cut to its base name, compared without regard to case,
 * and the first match is returned as written or put into a message. It works on text alone and
 * keeps no state.
 */
#include "mapping/DeviceNames.h"

#include <array>
#include <cctype>

namespace cartolux {

namespace {

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& letter : result)
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return result;
}

// The part before the first dot, without the spaces Windows drops from its end.
std::string_view baseOf(std::string_view part) {
    // Without a dot, find gives npos and the whole part is kept. "aux.tar.gz" gives "aux", and
    // "NUL .txt" gives "NUL" once the space is dropped.
    std::string_view base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    return base;
}

bool isDeviceBase(std::string_view base) {
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
    const std::string name = upper(base);
    for (std::string_view plain : kPlain)
        if (name == plain) return true;
    // The length test comes first, so name[3] exists. "COM1" matches; "COM", "COM0" and "COM10" do
    // not.
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

}  // namespace

std::optional<std::string> deviceNameIn(std::string_view path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\", 0) == 0) return std::nullopt;
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("/\\");
        const std::string_view part = path.substr(0, end);
        if (isDeviceBase(baseOf(part))) return std::string(part);
        if (end == std::string_view::npos) break;
        // Dropping the separator as well means "a//nul" yields an empty part, which matches
        // nothing, before "nul".
        path.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::optional<std::string> deviceNameMessage(std::string_view path) {
    const std::optional<std::string> name = deviceNameIn(path);
    if (!name) return std::nullopt;
    return "the name " + *name + " is a device name on Windows; give another name";
}

}  // namespace cartolux
