#pragma once

// Typed names checked before the parser sees them, so that a typo is met
// with the name of the command it was typed for and the nearest valid name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace cartolux::cli {

// The edit distance of two names: insertions, deletions, substitutions and
// swaps of two neighbouring letters, each counting one.
int editDistance(std::string_view a, std::string_view b);

// The candidate nearest to `typed` when it is near enough to be what was
// meant (or `typed` is the start of it); none otherwise.
std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& candidates);

// The subcommand the arguments name (the first one that is no option), or
// none when they name none that `app` has.
const CLI::App* namedSubcommand(const CLI::App& app, int argc, const char* const* argv);

// The message for an unknown subcommand or an unknown option of the named
// subcommand, with its suggestion and where to find help; empty when every
// name is known, and the parser goes on.
std::string unknownNameMessage(const CLI::App& app, int argc, const char* const* argv);

}  // namespace cartolux::cli
