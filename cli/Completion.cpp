/*
 * Turns the commands and options of a CLI11 app into a completion script for bash, zsh or fish.
 * completionScript has programModelOf copy the app into plain structs, then passes that model to
 * the writer of the wanted shell, so the writers never touch CLI11 types. What may follow an
 * option is decided once, from its type name, as a ValueKind; a ValueSyntax table per shell then
 * turns the kind into that shell's words. The type names given where the options are declared
 * therefore steer the completion as well as the help. Nothing is kept between calls.
 */
#include "cli/Completion.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <vector>

namespace cartolux::cli {

namespace {

// What a shell may offer as an option's value.
enum class ValueKind { None, Choice, File, Directory, Free };

// One option as the writers need it. Names keep their dashes, as bash and zsh want them; fish
// takes them bare and cuts them off again. `choices` is filled only where `kind` is Choice.
struct OptionModel {
    std::string shortName;  // "-o" or empty
    std::string longName;   // "--output" or empty
    std::string description;
    std::string typeName;
    ValueKind kind = ValueKind::None;
    std::vector<std::string> choices;
};

// A subcommand with its options in the app's order, which is also the order in the scripts. Only
// the extension in `fileArgument` limits the files that are offered.
struct CommandModel {
    std::string name;
    std::string description;
    std::vector<OptionModel> options;
    std::string fileArgument;  // the positional's type name, e.g. QUEST.qsu; empty if none
};

struct ProgramModel {
    std::string name;
    std::vector<OptionModel> options;
    std::vector<CommandModel> commands;
};

// The first clause of a help text, at most one line: enough for a menu.
std::string shortDescription(const std::string& text) {
    // The search for a cut starts at character 20, so an early colon or bracket can't leave a stub
    // of a word or two. "Draw each screen's item (default: on)" has " (" at index 23 and becomes
    // "Draw each screen's item".
    constexpr std::size_t kShortest = 20;
    constexpr std::size_t kLongest = 72;
    std::size_t end = text.find('\n');
    for (const char* cut : {"; ", " (", ": "}) {
        const std::size_t at = text.find(cut, kShortest);
        // A cut that isn't found gives npos, which is below no `end`, so the earliest match wins
        // and a text without any stays whole.
        if (at < end) end = at;
    }
    std::string clause = text.substr(0, end);
    // Cuts at the last space at or before index 72, so no word is split. A clause without such a
    // space gives npos and stays at full length.
    if (clause.size() > kLongest) clause = clause.substr(0, clause.rfind(' ', kLongest));
    while (!clause.empty() && (clause.back() == ' ' || clause.back() == ',')) clause.pop_back();
    return clause;
}

// Tells a literal choice from a placeholder: only a to z count, so "P" is refused, and so is the
// empty part that a doubled '|' leaves.
bool isLowerWord(const std::string& word) {
    if (word.empty()) return false;
    for (char c : word)
        if (c < 'a' || c > 'z') return false;
    return true;
}

// "own|main|P": the words own and main; P stands for a number.
std::vector<std::string> choicesOf(const std::string& typeName) {
    std::vector<std::string> choices;
    std::stringstream parts(typeName);
    for (std::string part; std::getline(parts, part, '|');)
        if (isLowerWord(part)) choices.push_back(part);
    return choices;
}

// The order matters: a flag takes no value whatever its type name says, and a '|' marks a list
// before the fixed names are compared. Any other type name, such as LIST, gives Free, for which
// the scripts expect a value but suggest none.
ValueKind valueKindOf(const CLI::Option& option, const std::string& typeName) {
    if (option.get_expected_max() == 0) return ValueKind::None;  // a flag
    if (typeName.find('|') != std::string::npos) return ValueKind::Choice;
    if (typeName == "DIR") return ValueKind::Directory;
    if (typeName == "PATH") return ValueKind::File;
    return ValueKind::Free;
}

// Takes only the first short and the first long name, so further aliases of an option are not
// offered. The type name must be read before the kind, and the kind before the choices, as each
// step uses the one before.
OptionModel optionModelOf(const CLI::Option& option) {
    OptionModel model;
    if (!option.get_snames().empty()) model.shortName = "-" + option.get_snames().front();
    if (!option.get_lnames().empty()) model.longName = "--" + option.get_lnames().front();
    model.description = shortDescription(option.get_description());
    model.typeName = option.get_type_name();
    model.kind = valueKindOf(option, model.typeName);
    if (model.kind == ValueKind::Choice) model.choices = choicesOf(model.typeName);
    return model;
}

// The visible named options of a command, and its positional's type.
void readOptions(const CLI::App& command, std::vector<OptionModel>& options,
                 std::string& fileArgument) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_group().empty()) continue;
        // nonpositional() holds for an option with a dashed name. Of several positionals the last
        // one's type name remains: after OLD.qsu and NEW.qsu it is NEW.qsu.
        if (!option->nonpositional()) {
            fileArgument = option->get_type_name();
            continue;
        }
        options.push_back(optionModelOf(*option));
    }
}

ProgramModel programModelOf(const CLI::App& app) {
    ProgramModel program;
    program.name = app.get_name();
    std::string unused;
    readOptions(app, program.options, unused);
    // The filter that accepts everything is needed: without an argument get_subcommands gives only
    // the subcommands met while parsing, not the declared ones.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        CommandModel command;
        command.name = sub->get_name();
        command.description = shortDescription(sub->get_description());
        readOptions(*sub, command.options, command.fileArgument);
        program.commands.push_back(std::move(command));
    }
    return program;
}

// The separator goes before each word once there is text, so none trails; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// Short name first, then long. A visible option has at least one of them, since readOptions has
// already taken out the pure positionals.
std::vector<std::string> namesOf(const OptionModel& option) {
    std::vector<std::string> names;
    if (!option.shortName.empty()) names.push_back(option.shortName);
    if (!option.longName.empty()) names.push_back(option.longName);
    return names;
}

// Text inside single quotes of a POSIX shell.
std::string singleQuoted(const std::string& text) {
    std::string quoted = "'";
    // A single-quoted string can't hold a quote, so each one closes the string, adds an escaped
    // quote and opens it again: screen's becomes 'screen'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// How a shell completes an option's value, kind by kind: the list of
// choices goes between `choicesBefore` and `choicesAfter`, quoted as the
// shell wants it.
struct ValueSyntax {
    const char* choicesBefore;
    const char* choicesAfter;
    // A function rather than a fixed quote, because zsh puts the list inside a specification that
    // is already quoted, while bash and fish need quotes of its own.
    std::string (*quoted)(const std::string&);
    const char* file;
    const char* directory;
    const char* free;
    const char* none;
};

std::string valueSyntax(const ValueSyntax& syntax, const OptionModel& option) {
    // There is no default case, so a compiler that checks switches can point here when a ValueKind
    // is added. Choices are joined by spaces without escaping, which works because isLowerWord let
    // only letters through.
    switch (option.kind) {
        case ValueKind::Choice:
            return syntax.choicesBefore + syntax.quoted(joined(option.choices, " ")) +
                   syntax.choicesAfter;
        case ValueKind::File:
            return syntax.file;
        case ValueKind::Directory:
            return syntax.directory;
        case ValueKind::Free:
            return syntax.free;
        case ValueKind::None:
            break;
    }
    return syntax.none;
}

// --- bash ---------------------------------------------------------------

// A value of its own has nothing to offer.
constexpr ValueSyntax kBashValues = {"COMPREPLY=($(compgen -W ",
                                     " -- \"$cur\"))",
                                     singleQuoted,
                                     "COMPREPLY=($(compgen -f -- \"$cur\"))",
                                     "COMPREPLY=($(compgen -d -- \"$cur\"))",
                                     "COMPREPLY=()",
                                     "COMPREPLY=()"};

// Completes the word after an option that takes a value, for example `-o|--output)
// COMPREPLY=(...); return ;;`. The return keeps the code that follows from replacing the reply
// with option names. Flags get no case, so the word after them is completed as usual.
void writeBashValueCases(std::ostream& out, const std::vector<OptionModel>& options) {
    out << "            case $prev in\n";
    for (const OptionModel& option : options) {
        if (option.kind == ValueKind::None) continue;
        out << "                " << joined(namesOf(option), "|") << ") "
            << valueSyntax(kBashValues, option);
        out << "; return ;;\n";
    }
    out << "            esac\n";
}

std::vector<std::string> optionWords(const std::vector<OptionModel>& options) {
    std::vector<std::string> words;
    for (const OptionModel& option : options)
        for (const std::string& name : namesOf(option)) words.push_back(name);
    return words;
}

void writeBashCommand(std::ostream& out, const std::string& label,
                      const std::vector<OptionModel>& options, const std::string& words,
                      const std::string& fileArgument) {
    out << "        " << label << ")\n";
    writeBashValueCases(out, options);
    // The file argument is written into the script as a literal, so the -z test is settled when
    // the script is made: with an empty one the words are always offered, otherwise only after a
    // dash.
    out << "            if [[ $cur == -* || -z " << singleQuoted(fileArgument) << " ]]; then\n"
        << "                COMPREPLY=($(compgen -W " << singleQuoted(words) << " -- \"$cur\"))\n"
        << "            else\n";
    const std::size_t dot = fileArgument.rfind('.');
    // compgen -X drops what matches its pattern and '!' reverses that, so QUEST.qsu gives '!*.qsu'
    // and keeps only such files. Directories would be dropped too, hence the separate compgen -d
    // that lets the user step into folders.
    const std::string filter =
        dot == std::string::npos ? "" : " -X " + singleQuoted("!*" + fileArgument.substr(dot));
    out << "                COMPREPLY=($(compgen -f" << filter << " -- \"$cur\")"
        << " $(compgen -d -- \"$cur\"))\n"
        << "            fi ;;\n";
}

std::string bashScript(const ProgramModel& program) {
    std::vector<std::string> commandNames;
    for (const CommandModel& command : program.commands) commandNames.push_back(command.name);
    const std::string function = "_cartolux_cli";
    std::ostringstream out;
    // The loop in the script stops before the word at the cursor, so a command name still being
    // typed doesn't count as chosen. Until one is found `command` stays empty and the '' case
    // written below applies.
    out << "# bash completion for " << program.name << " (written by " << program.name
        << " itself)\n"
        << function << "() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        << "    local command='' i\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        case ${COMP_WORDS[i]} in\n"
        << "            " << joined(commandNames, "|") << ") command=${COMP_WORDS[i]}; break ;;\n"
        << "        esac\n"
        << "    done\n"
        << "    case $command in\n";
    std::vector<std::string> topWords = commandNames;
    for (const std::string& word : optionWords(program.options)) topWords.push_back(word);
    writeBashCommand(out, "''", program.options, joined(topWords, " "), "");
    // Without a file argument the top level offers its commands, not files.
    for (const CommandModel& command : program.commands)
        writeBashCommand(out, command.name, command.options,
                         joined(optionWords(command.options), " "), command.fileArgument);
    out << "    esac\n"
        << "}\n"
        << "complete -o filenames -F " << function << " " << program.name << "\n";
    return out.str();
}

// --- zsh ----------------------------------------------------------------

std::string zshEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') escaped += '\\';
        escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return escaped;
}

std::string unquoted(const std::string& text) { return text; }

constexpr ValueSyntax kZshValues = {"(", ")", unquoted, "_files", "_files -/", " ", " "};

// With two names the result reads '(-o --output)'{-o,--output}'[text]:PATH:_files'. The braces
// stand outside the quotes so that zsh expands them to one specification per name, and the list in
// parentheses stops either name from being offered once one is used.
std::string zshSpec(const OptionModel& option) {
    const std::vector<std::string> names = namesOf(option);
    std::string value;
    if (option.kind != ValueKind::None)
        value = ":" + zshEscaped(option.typeName) + ":" + valueSyntax(kZshValues, option);
    const std::string rest = "[" + zshEscaped(option.description) + "]" + value;
    if (names.size() == 1) return "'" + names.front() + rest + "'";
    return "'(" + joined(names, " ") + ")'{" + joined(names, ",") + "}'" + rest + "'";
}

void writeZshArguments(std::ostream& out, const std::vector<OptionModel>& options,
                       const std::string& fileArgument, const std::string& indent) {
    out << indent << "_arguments -s";
    // The backslash that continues the line is written before each new entry, so the last entry
    // never ends in one.
    for (const OptionModel& option : options) out << " \\\n" << indent << "  " << zshSpec(option);
    if (!fileArgument.empty()) {
        const std::size_t dot = fileArgument.rfind('.');
        const std::string glob =
            dot == std::string::npos ? "" : " -g \"*" + fileArgument.substr(dot) + "\"";
        out << " \\\n" << indent << "  '1:" << zshEscaped(fileArgument) << ":_files" << glob << "'";
    }
    out << "\n";
}

std::string zshScript(const ProgramModel& program) {
    std::ostringstream out;
    // The #compdef line has to be the first of the script, since zsh's completion system reads it
    // there to learn which program the file serves.
    out << "#compdef " << program.name << "\n"
        << "# zsh completion for " << program.name << " (written by " << program.name
        << " itself)\n"
        << "_cartolux_cli_command() {\n"
        << "  local -a commands\n"
        << "  commands=(\n";
    for (const CommandModel& command : program.commands)
        out << "    " << singleQuoted(command.name + ":" + command.description) << "\n";
    out << "  )\n"
        << "  _describe -t commands command commands\n"
        << "}\n"
        << "_cartolux_cli() {\n"
        << "  local curcontext=$curcontext state line\n"
        << "  typeset -A opt_args\n"
        << "  _arguments -C";
    for (const OptionModel& option : program.options) out << " \\\n    " << zshSpec(option);
    // The two colons after the star narrow the words to those from the command on, so the '1:'
    // that writeZshArguments writes counts from the command and not from the program name.
    out << " \\\n    '1:command:_cartolux_cli_command' \\\n    '*::argument:->argument'\n"
        << "  [[ $state == argument ]] || return\n"
        << "  case $line[1] in\n";
    for (const CommandModel& command : program.commands) {
        out << "    " << command.name << ")\n";
        writeZshArguments(out, command.options, command.fileArgument, "      ");
        out << "      ;;\n";
    }
    out << "  esac\n"
        << "}\n"
        << "_cartolux_cli \"$@\"\n";
    return out.str();
}

// --- fish ---------------------------------------------------------------

constexpr ValueSyntax kFishValues = {
    " -x -a ", "", singleQuoted, " -r -F", " -x -a '(__fish_complete_directories)'", " -x", ""};

// The leading dashes are cut off because fish's -s and -l take bare names: "--output" is written
// as `-l output`.
void writeFishOption(std::ostream& out, const std::string& head, const OptionModel& option) {
    out << head;
    if (!option.shortName.empty()) out << " -s " << option.shortName.substr(1);
    if (!option.longName.empty()) out << " -l " << option.longName.substr(2);
    out << valueSyntax(kFishValues, option);
    out << " -d " << singleQuoted(option.description) << "\n";
}

std::string fishScript(const ProgramModel& program) {
    std::ostringstream out;
    const std::string complete = "complete -c " + program.name;
    // The `-f` line turns file names off for the whole program; options of kind File bring them
    // back with -F.
    out << "# fish completion for " << program.name << " (written by " << program.name
        << " itself)\n"
        << complete << " -f\n";
    const std::string top = complete + " -n __fish_use_subcommand";
    for (const OptionModel& option : program.options) writeFishOption(out, top, option);
    for (const CommandModel& command : program.commands)
        out << top << " -a " << command.name << " -d " << singleQuoted(command.description) << "\n";
    for (const CommandModel& command : program.commands) {
        const std::string head =
            complete + " -n " + singleQuoted("__fish_seen_subcommand_from " + command.name);
        for (const OptionModel& option : command.options) writeFishOption(out, head, option);
        if (command.fileArgument.empty()) continue;
        const std::size_t dot = command.fileArgument.rfind('.');
        const std::string files =
            dot == std::string::npos
                ? "(__fish_complete_path)"
                : "(__fish_complete_suffix " + command.fileArgument.substr(dot) + ")";
        // The substitution stands in single quotes so that fish runs it at each completion and not
        // while loading the script. -k keeps its order, in which files with the suffix come first.
        out << head << " -k -a " << singleQuoted(files) << "\n";
    }
    return out.str();
}

}  // namespace

// The shell's name is compared exactly, case included. Another shell needs a writer of its own and
// a ValueSyntax table, while the model can stay as it is.
std::string completionScript(const CLI::App& app, std::string_view shell) {
    const ProgramModel program = programModelOf(app);
    if (shell == "bash") return bashScript(program);
    if (shell == "zsh") return zshScript(program);
    if (shell == "fish") return fishScript(program);
    return "";
}

}  // namespace cartolux::cli
