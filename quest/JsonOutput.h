#pragma once

// The JSON the program writes (info --json, grid --json, the atlas's
// quest.js): built as values whose members keep the order they are added in,
// and written by the library, which does the escaping.

#include <nlohmann/json.hpp>
#include <string>

#include "quest/QuestListing.h"

namespace cartolux {

using Json = nlohmann::ordered_json;

// `value` as text, indented by `indent` spaces per level, or on one line for
// -1. Bytes that are not UTF-8 (a file name on a system that takes any bytes)
// are written as U+FFFD rather than failing the run.
std::string jsonText(const Json& value, int indent);

}  // namespace cartolux
