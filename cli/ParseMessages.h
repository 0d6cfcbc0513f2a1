#pragma once

// The parser's complaints in the program's own words: what is missing or
// too much, and the way to write it, named as the help names it.

#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace cartolux::cli {

// What went wrong in `command` (the named command, or the program when
// none is named), without the program's name; the parser's own text when
// it is of a kind the program does not know. `typed`: the arguments, so
// that the ones named stand in the order they were typed.
std::string parseFailureText(const CLI::App& command, const CLI::ParseError& error,
                             const std::vector<std::string>& typed);

}  // namespace cartolux::cli
