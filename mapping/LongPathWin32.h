#pragma once

// Windows only: a path in the form that the wide system calls take beyond
// MAX_PATH. A temporary output file is named longer than its target, so a
// target just inside the limit still has one.

#include <string>

namespace cartolux {

// `path` (UTF-8) as a full path with the "\\?\" prefix.
std::wstring longPathOf(const std::string& path);

}  // namespace cartolux
