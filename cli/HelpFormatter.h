#pragma once

// The help of cartolux-cli laid out for a terminal: every line within the
// width, descriptions wrapped beside their options, and each command's
// examples after its options.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandTable.h"

namespace cartolux::cli {

// The width help is wrapped to: COLUMNS when it is set, else the width of
// the terminal that standard output shows when `toTerminal`, else 80; never
// below 40 nor above 100 columns.
int helpWidth(bool toTerminal);

// `text` wrapped to `width` columns, the first line after `indent` spaces of
// its own and the others after `hangingIndent`; "\n" in it starts a new
// paragraph. Words longer than a line stand alone.
std::string wrapped(std::string_view text, int width, int indent, int hangingIndent);

// The examples of a command's row in the command table, or the program's
// own for "".
const std::vector<HelpExample>& helpExamples(std::string_view command);

class HelpFormatter : public CLI::FormatterBase {
  public:
    explicit HelpFormatter(int width) : width_(width) {}
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;

  private:
    std::string options(const CLI::App& app) const;
    std::string commands(const CLI::App& app) const;
    std::string examples(const CLI::App& app) const;
    std::string entry(const std::string& name, const std::string& description) const;
    int width_;
};

}  // namespace cartolux::cli
