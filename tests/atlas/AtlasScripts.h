#pragma once

// The values the atlas's scripts hand the page, read back by the JSON
// library: each script ends "... = VALUE;\n".

#include <filesystem>
#include <string>

#include "quest/JsonOutput.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::test {

// The value after `start` in `script`; null where the script does not hold
// one that parses.
inline Json scriptValue(const std::string& script, const std::string& start) {
    const std::size_t at = script.find(start);
    if (at == std::string::npos || script.size() < 2 || script.substr(script.size() - 2) != ";\n")
        return nullptr;
    const std::size_t from = at + start.size();
    if (from > script.size() - 2) return nullptr;
    return Json::parse(script.substr(from, script.size() - 2 - from), nullptr, false);
}

// The object quest.js in `folder` gives window.cartoluxAtlas, as written:
// each DMap's and map's picture named by its place in "pictures".
inline Json writtenAtlasDescription(const std::filesystem::path& folder) {
    return scriptValue(cli::testing_support::readText((folder / "quest.js").string()),
                       "\nwindow.cartoluxAtlas = ");
}

// The description as the page reads it: each picture put in its place.
inline Json atlasDescription(const std::filesystem::path& folder) {
    Json description = writtenAtlasDescription(folder);
    if (!description.is_object() || !description.contains("pictures")) return description;
    for (const char* group : {"dmaps", "maps"})
        for (Json& entry : description[group])
            if (entry["picture"].is_number())
                entry["picture"] = description["pictures"].at(entry["picture"].get<std::size_t>());
    return description;
}

}  // namespace cartolux::test
