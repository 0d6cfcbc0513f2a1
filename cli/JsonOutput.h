#pragma once

// The JSON the commands write (info --json, grid --json, the atlas's
// quest.js): built as values whose members keep the order they are added in,
// and written by the library, which does the escaping.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace cartolux::cli {

using Json = nlohmann::ordered_json;

// Text from the export (names, labels), whose bytes are Latin-1, as UTF-8.
std::string latin1ToUtf8(std::string_view latin1);

// `value` as text, indented by `indent` spaces per level, or on one line for
// -1. Bytes that are not UTF-8 (a file name on a system that takes any bytes)
// are written as U+FFFD rather than failing the run.
std::string jsonText(const Json& value, int indent);

}  // namespace cartolux::cli
