#pragma once

// The names Windows keeps for its devices (CON, NUL, COM1, ...): a file or
// folder so named, with any extension and in any case, is the device, so a
// picture "written" there vanishes. Plain text logic, so that it is tested
// on every system; the Windows side refuses such outputs.

#include <optional>
#include <string>
#include <string_view>

namespace cartolux {

// The first part of `path` (split at '/' and '\') that is a device name, as
// written there ("aux.png"), or nothing. A path in the device namespace
// ("\\.\") or past the name rules ("\\?\") names what it says.
std::optional<std::string> deviceNameIn(std::string_view path);

// "the name NAME is a device name on Windows; give another name", for a
// path that holds one.
std::optional<std::string> deviceNameMessage(std::string_view path);

}  // namespace cartolux
