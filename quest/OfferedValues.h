#pragma once

// What can be offered for a value that names something of an export: its
// DMaps, its level palettes and its maps, each with what it is. The shells'
// completion scripts ask for them once the export is on the line, so what
// they offer is what the export holds.

#include <string>
#include <string_view>
#include <vector>

namespace cartolux {

struct OfferedValue {
    std::string value;        // as the option takes it: "0A"
    std::string description;  // what it is: "Overworld - Grotto, map 1"
};

// The kinds the scripts ask for, with the option each serves.
inline constexpr const char* kValueKinds[] = {"dmap", "palette", "map"};

// The values of `kind` in the export at `questPath`; none for an unknown
// kind or an export that does not open (a shell offers nothing then).
std::vector<OfferedValue> offeredValues(std::string_view kind, const std::string& questPath);

// The values a line each, "value<TAB>description", as the shells read them.
std::string offeredValuesText(const std::vector<OfferedValue>& values);

}  // namespace cartolux
