#pragma once

#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace cartolux::cli {

// The shell completion script of the program `app` describes, for "bash",
// "zsh" or "fish" (empty for any other name). Written from the app's own
// commands and options, so the scripts follow every change of the options.
// Options in no group (the hidden ones) are left out.
std::string completionScript(const CLI::App& app, std::string_view shell);

}  // namespace cartolux::cli
