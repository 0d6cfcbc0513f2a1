#pragma once

// The commands of cartolux-cli, one row each: its name, how its options are
// declared, how it runs, and the examples its help shows. The parser, the
// help, the completion scripts and the message of a run without a command
// all read this table.

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/AtlasCommand.h"
#include "cli/Commands.h"
#include "cli/DiffCommand.h"
#include "mapping/OutputFile.h"

namespace CLI {
class App;
}

namespace cartolux::cli {

// The exit codes that the program's help and render's help list.
inline constexpr const char* kProgramExitCodes =
    "Exit codes: 0 done, 1 nothing to do, 2 usage error, 3 the export cannot be opened, "
    "4 the output cannot be written (a batch: at least one picture failed; a batch in which "
    "nothing failed gives 0).";

// The options of every command, as the parser fills them.
struct CommandOptions {
    InfoOptions info;
    GridOptions grid;
    RenderOptions render;
    AtlasOptions atlas;
    DiffOptions diff;
};

struct HelpExample {
    const char* command;  // after "cartolux-cli "
    const char* meaning;
};

struct CommandRow {
    const char* name;
    // Declares the command and its options on `app`, read into `options`.
    CLI::App* (*declare)(CLI::App& app, CommandOptions& options);
    int (*run)(const CommandOptions& options, std::ostream& out, std::ostream& err,
               const OutputContext& context);
    std::vector<HelpExample> examples;  // two or three typical uses
    // Named in the message of a run without a command.
    bool named;
};

std::span<const CommandRow> commandTable();
// The row of `name`; none for a name that is no command.
const CommandRow* commandRow(std::string_view name);
// "info, grid, render, atlas or diff": the named commands, in the table's order.
std::string commandList();
// The examples of the program's own help.
const std::vector<HelpExample>& programExamples();

}  // namespace cartolux::cli
