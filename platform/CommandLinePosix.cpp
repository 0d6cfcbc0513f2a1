/*
 * Passes argv through as it came and leaves the console alone.
 */
#include "platform/CommandLine.h"

namespace cartolux {

std::vector<std::string> utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void showUtf8OnConsole() {}

}  // namespace cartolux
