/*
 * Runs the command line from the typed arguments to an exit code. The commands of commandTable are
 * declared on one parser, the arguments are parsed into one shared set of options, and the row
 * whose command was parsed is run with them. Requests for help, the version, a completion script
 * or completion values are answered before any command runs. Failures of parsing end as usage
 * errors, and runCli turns exceptions that escape into an exit code.
 */
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "CartoluxVersion.h"
#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/Completion.h"
#include "cli/HelpFormatter.h"
#include "cli/ParseMessages.h"
#include "cli/Suggestions.h"
#include "mapping/OutputFile.h"
#include "quest/OfferedValues.h"

namespace cartolux::cli {

namespace {

// A parse error after the command it was typed for, with that command's help.
std::string failureMessage(const CLI::App& app, int argc, const char* const* argv,
                           const CLI::ParseError& error) {
    const CLI::App* command = namedSubcommand(app, argc, argv);
    const std::string name = command ? "cartolux-cli " + command->get_name() : "cartolux-cli";
    // Leaves out the program's name; the min keeps the range valid when argc is 0.
    const std::vector<std::string> typed(argv + std::min(argc, 1), argv + argc);
    return name + ": " + parseFailureText(command ? *command : app, error, typed) + "\nRun '" +
           name + " --help' for more information.\n";
}

int parseAndRun(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const OutputContext& context) {
    CLI::App app("Turns the maps of a quest export into pictures (PNG or BMP) and atlases.",
                 "cartolux-cli");
    // Set before the commands are added: each takes its parent's formatter.
    app.formatter(std::make_shared<HelpFormatter>(
        helpWidth(&out == &std::cout && standardOutputIsTerminal())));
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("cartolux-cli ") + CARTOLUX_VERSION_FULL,
                         "Print the version and exit");
    app.footer(kProgramExitCodes);
    // Options begin with '-' on every system: an export's path may begin with '/'.
    app.allow_windows_style_options(false);
    // Hidden: the build writes the packages' completion scripts with it.
    std::string completionShell;
    app.add_option("--completion", completionShell, "Print the completion script of a shell")
        ->check(CLI::IsMember({"bash", "zsh", "fish"}))
        ->group("");
    // Hidden: the completion scripts ask it for what the export on the line holds.
    std::vector<std::string> completeValues;
    app.add_option("--complete-values", completeValues,
                   "Print the values of a kind (dmap, map, palette) that an export holds")
        ->expected(2)
        ->group("");

    // Each row's declare receives these options and the chosen row's run reads them after parsing,
    // so they must live through both.
    CommandOptions options;
    // Kept in the order of the table, since the index into this list also picks the row to run
    // below.
    std::vector<const CLI::App*> commands;
    for (const CommandRow& row : commandTable()) commands.push_back(row.declare(app, options));

    // The filter accepts everything because get_subcommands without one lists only the commands
    // already parsed, and none is yet. This must follow the declarations above.
    for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        command->set_help_flag("-h,--help", "Print this help and exit");
    // Asked before parsing, so that an unknown name gets its own message and not the parser's
    // general one.
    if (const std::string typo = unknownNameMessage(app, argc, argv); !typo.empty()) {
        err << typo;
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version are successes; every other parse error is a usage error.
        const bool asked = dynamic_cast<const CLI::CallForHelp*>(&error) ||
                           dynamic_cast<const CLI::CallForAllHelp*>(&error) ||
                           dynamic_cast<const CLI::CallForVersion*>(&error);
        if (!asked) {
            err << failureMessage(app, argc, argv, error);
            return kExitUsage;
        }
        // CLI11 prints the help or version text to `out` here and gives 0 for it.
        return app.exit(error, out, err) == 0 ? kExitDone : kExitUsage;
    }
    if (!completionShell.empty()) {
        out << completionScript(app, completionShell);
        return kExitDone;
    }
    // Empty unless the option was given, and then expected(2) has made the parser insist on both
    // values.
    if (completeValues.size() == 2) {
        out << offeredValuesText(offeredValues(completeValues[0], completeValues[1]));
        return kExitDone;
    }
    // If several commands were parsed, the first in the table's order runs and the others do not.
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i]->parsed()) return commandTable()[i].run(options, out, err, context);
    // Reached when the arguments parsed but asked for nothing, as when the program is started
    // without any.
    err << "cartolux-cli: give a command: " << commandList()
        << "\nRun 'cartolux-cli --help' for more information.\n";
    return kExitUsage;
}

}  // namespace

// The last stop for exceptions: whatever a command throws becomes one line on `err` and
// kExitOutput, so the caller gets an exit code in each case.
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const OutputContext& context) {
    try {
        return parseAndRun(argc, argv, out, err, context);
    } catch (const std::exception& exception) {
        err << "General Error: " << exception.what() << '\n';
    } catch (...) {
        err << "General Error: an unexpected failure\n";
    }
    return kExitOutput;
}

}  // namespace cartolux::cli
