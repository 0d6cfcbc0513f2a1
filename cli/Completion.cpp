/*
 * Writes a completion script for bash, zsh or fish from the options declared on the CLI11 parser.
 * programModelOf first copies the parser's commands and options into plain structs, where each
 * option gets a kind that says what a shell may offer as its value. The three script writers read
 * only that model, so a new option reaches every shell through its declaration alone. The fixed
 * values are written into the script, while the DMaps, maps and palettes of an export are fetched
 * at completion time: the script calls the program back with --complete-values and the last export
 * on the line.
 */
#include "cli/Completion.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <utility>
#include <vector>

namespace cartolux::cli {

namespace {

// What a shell may offer as an option's value.
enum class ValueKind { None, Choice, File, Export, Directory, Free };

struct Choice {
    std::string value;
    std::string description;
};

// One option as the script writers see it. `choices` and `questValues` are filled only when `kind`
// is Choice; `None` means the option takes no value, so the next word on the line is not its
// argument. At least one of the two names is set, since readOptions sorts out the positionals
// first.
struct OptionModel {
    std::string shortName;  // "-o" or empty
    std::string longName;   // "--output" or empty
    std::string description;
    std::string typeName;
    ValueKind kind = ValueKind::None;
    std::vector<Choice> choices;
    std::string questValues;  // what of the export on the line it also offers: "dmap"
};

struct CommandModel {
    std::string name;
    std::string description;
    std::vector<OptionModel> options;
    // In the order of declaration, which zsh uses for its position numbers; bash and fish look at
    // the first alone.
    std::vector<std::string> files;  // the positionals' type names, e.g. QUEST.qsu
};

struct ProgramModel {
    std::string name;
    std::vector<OptionModel> options;
    std::vector<CommandModel> commands;
};

// A help text's first line, whole: a menu shows all that the help says first.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Tells a literal choice from a placeholder in a type name: "own" passes, "P" and "N" do not.
// Digits and hyphens fail as well, so a choice spelled with them would not be offered. The empty
// word, as between two bars, is refused.
bool isLowerWord(const std::string& word) {
    if (word.empty()) return false;
    for (char c : word)
        if (c < 'a' || c > 'z') return false;
    return true;
}

// What the help says of one choice: "png: a PNG ...; " gives "a PNG ...".
std::string choiceDescription(const std::string& help, const std::string& value) {
    std::size_t at = 0;
    while ((at = help.find(value + ": ", at)) != std::string::npos) {
        // The match has to begin a word: looking for "own: ", the end of "brown: " is passed over.
        if (at == 0 || help[at - 1] == ' ') {
            const std::size_t start = at + value.size() + 2;
            std::size_t end = help.find("; ", start);
            // npos is the largest value, so the smaller of the two is the first end mark present,
            // or npos when there is neither, and then the rest of the help is taken.
            end = std::min(end, help.find(" (default", start));
            return help.substr(start, end == std::string::npos ? end : end - start);
        }
        // Steps past the rejected match; without it the search would find the same place forever.
        ++at;
    }
    return {};
}

// "own|main|P": the words own and main, each with what the help says of it;
// P stands for a number.
std::vector<Choice> choicesOf(const std::string& typeName, const std::string& help) {
    std::vector<Choice> choices;
    std::stringstream parts(typeName);
    for (std::string part; std::getline(parts, part, '|');)
        if (isLowerWord(part)) choices.push_back({part, choiceDescription(help, part)});
    return choices;
}

// The values of the options that take numbers or lists of a known range.
struct KnownValues {
    // The option's long name, with its dashes. `questValues` is the kind passed to
    // --complete-values, and empty when an export has nothing to add.
    const char* option;
    const char* questValues;
    std::vector<Choice> choices;
};

// Adds values that a type name such as LIST or N cannot express. A row applies to every command
// with an option of that long name. The values are only suggestions for the menu: what is accepted
// is up to the command, and leaving a value out does not forbid it.
const std::vector<KnownValues>& knownValues() {
    static const std::vector<KnownValues> known = {
        {"--dmap", "dmap", {}},
        {"--map", "map", {}},
        {"--palette", "palette", {}},
        {"--layers",
         "",
         {{"all", "every overlay layer"},
          {"none", "no overlay layer"},
          {"1", "layer 1"},
          {"2", "layer 2"},
          {"3", "layer 3"},
          {"4", "layer 4"},
          {"5", "layer 5"},
          {"6", "layer 6"},
          {"1-6", "layers 1 to 6"}}},
        {"--scale",
         "",
         {{"1", "natural size"},
          {"2", "2 x 2"},
          {"3", "3 x 3"},
          {"4", "4 x 4"},
          {"5", "5 x 5"},
          {"6", "6 x 6"},
          {"7", "7 x 7"},
          {"8", "8 x 8"}}},
        {"--screens", "", {{"all", "every screen the grid can draw"}}},
        {"--exclude", "", {{"none", "no screen left out"}}},
    };
    return known;
}

// Reads the kind from the type name, so the names given in the declarations are part of this
// contract. Flags come first because they take no value, whatever their type name. "QUEST.qsu" and
// "OLD.qsu" both count as exports; the length test asks for something before the extension and
// keeps the subtraction from wrapping around. Other names, such as LIST, become Free.
ValueKind valueKindOf(const CLI::Option& option, const std::string& typeName) {
    if (option.get_expected_max() == 0) return ValueKind::None;  // a flag
    if (typeName.find('|') != std::string::npos) return ValueKind::Choice;
    if (typeName == "DIR") return ValueKind::Directory;
    if (typeName == "PATH") return ValueKind::File;
    if (typeName.size() > 4 && typeName.compare(typeName.size() - 4, 4, ".qsu") == 0)
        return ValueKind::Export;
    return ValueKind::Free;
}

OptionModel optionModelOf(const CLI::Option& option) {
    OptionModel model;
    // CLI11 keeps names without dashes, so they are put back here. Of several short or long names
    // only the first is offered.
    if (!option.get_snames().empty()) model.shortName = "-" + option.get_snames().front();
    if (!option.get_lnames().empty()) model.longName = "--" + option.get_lnames().front();
    model.description = firstLine(option.get_description());
    model.typeName = option.get_type_name();
    model.kind = valueKindOf(option, model.typeName);
    if (model.kind == ValueKind::Choice)
        model.choices = choicesOf(model.typeName, option.get_description());
    for (const KnownValues& known : knownValues()) {
        // A row turns a Free option into a Choice and adds to the choices already read. --palette
        // keeps own and main from its type name and gains the export's palettes; --screens goes
        // from Free to a Choice with all. A flag is left alone, as it has no value to complete.
        if (model.longName != known.option || model.kind == ValueKind::None) continue;
        model.kind = ValueKind::Choice;
        model.questValues = known.questValues;
        model.choices.insert(model.choices.end(), known.choices.begin(), known.choices.end());
    }
    return model;
}

// The visible named options of a command, and its positionals' types.
void readOptions(const CLI::App& command, std::vector<OptionModel>& options,
                 std::vector<std::string>& files) {
    for (const CLI::Option* option : command.get_options()) {
        // CLI11 hides an option with an empty group from the help, and the completion follows it.
        if (option->get_group().empty()) continue;
        if (!option->nonpositional()) {
            files.push_back(option->get_type_name());
            continue;
        }
        options.push_back(optionModelOf(*option));
    }
}

ProgramModel programModelOf(const CLI::App& app) {
    ProgramModel program;
    program.name = app.get_name();
    std::vector<std::string> unused;
    readOptions(app, program.options, unused);
    // The filter that accepts everything is needed: called without one, get_subcommands gives only
    // the commands found on the parsed command line.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        CommandModel command;
        command.name = sub->get_name();
        command.description = firstLine(sub->get_description());
        readOptions(*sub, command.options, command.files);
        program.commands.push_back(std::move(command));
    }
    return program;
}

// The separator goes before each word once there is text, so none trails at the end: {"-o",
// "--output"} with "|" gives "-o|--output". An empty list gives an empty text.
std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// Short name first, then long, without empty entries; the count tells zshSpec which of its two
// forms to write.
std::vector<std::string> namesOf(const OptionModel& option) {
    std::vector<std::string> names;
    if (!option.shortName.empty()) names.push_back(option.shortName);
    if (!option.longName.empty()) names.push_back(option.longName);
    return names;
}

std::vector<std::string> choiceValues(const OptionModel& option) {
    std::vector<std::string> values;
    for (const Choice& choice : option.choices) values.push_back(choice.value);
    return values;
}

// Text inside single quotes of a POSIX shell.
std::string singleQuoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the quoting reopened: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The extension a file argument names: ".qsu" of "QUEST.qsu"; empty for none.
std::string extensionOf(const std::string& typeName) {
    const std::size_t dot = typeName.rfind('.');
    return dot == std::string::npos ? "" : typeName.substr(dot);
}

// --- bash ---------------------------------------------------------------

std::string bashValues(const OptionModel& option) {
    switch (option.kind) {
        case ValueKind::Choice: {
            std::string words = singleQuoted(joined(choiceValues(option), " "));
            // The double-quoted part follows the closing single quote directly, so the shell sees
            // one word list. For --palette it is 'own main'" $(_cartolux_cli_values palette)"; the
            // space inside keeps main apart from the first palette.
            if (!option.questValues.empty())
                words += "\" $(_cartolux_cli_values " + option.questValues + ")\"";
            return "COMPREPLY=($(compgen -W " + words + " -- \"$cur\"))";
        }
        case ValueKind::File:
            return "COMPREPLY=($(compgen -f -- \"$cur\"))";
        case ValueKind::Export:
            return "_cartolux_cli_exports";
        case ValueKind::Directory:
            return "COMPREPLY=($(compgen -d -- \"$cur\"))";
        case ValueKind::Free:
        case ValueKind::None:
            break;
    }
    return "COMPREPLY=()";
}

// Handles the word after an option that takes a value. Each branch ends in return, so the option
// names and files written after this block are not offered there. Flags get no branch: the word
// after one is completed like any other.
void writeBashValueCases(std::ostream& out, const std::vector<OptionModel>& options) {
    out << "            case $prev in\n";
    for (const OptionModel& option : options) {
        if (option.kind == ValueKind::None) continue;
        out << "                " << joined(namesOf(option), "|") << ") " << bashValues(option)
            << "; return ;;\n";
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
                      const std::vector<std::string>& files) {
    out << "        " << label << ")\n";
    writeBashValueCases(out, options);
    const std::string file = files.empty() ? "" : files.front();
    // The test on the file name is fixed when the script is written. With a file, as in -z
    // 'QUEST.qsu', it is false, and options are offered only for a word that starts with a dash.
    // Without one, -z '' is true and the words are offered for whatever is typed.
    out << "            if [[ $cur == -* || -z " << singleQuoted(file) << " ]]; then\n"
        << "                COMPREPLY=($(compgen -W " << singleQuoted(words) << " -- \"$cur\"))\n"
        << "            else\n";
    if (extensionOf(file) == ".qsu")
        out << "                _cartolux_cli_exports\n";
    else
        out << "                COMPREPLY=($(compgen -f -- \"$cur\") $(compgen -d -- \"$cur\"))\n";
    out << "            fi ;;\n";
}

std::string bashScript(const ProgramModel& program) {
    std::vector<std::string> commandNames;
    for (const CommandModel& command : program.commands) commandNames.push_back(command.name);
    const std::string function = "_cartolux_cli";
    std::ostringstream out;
    // The main function looks for the first command name before the cursor, so a command still
    // being typed does not count yet. The values helper leaves out the program's name and the word
    // under the cursor and lets the last existing export win. It keeps the first column alone (cut
    // -f1), as the word list has no room for descriptions.
    out << "# bash completion for " << program.name << " (written by " << program.name
        << " itself)\n"
        << "# The exports (*.qsu) and folders that start with the word.\n"
        << "_cartolux_cli_exports() {\n"
        << "    COMPREPLY=($(compgen -f -X '!*.[qQ][sS][uU]' -- \"$cur\") $(compgen -d -- "
           "\"$cur\"))\n"
        << "}\n"
        << "# What the last export on the line holds of a kind (dmap, map, palette).\n"
        << "_cartolux_cli_values() {\n"
        << "    local word quest=''\n"
        << "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
        << "        [[ $word == *.[qQ][sS][uU] && -f $word ]] && quest=$word\n"
        << "    done\n"
        << "    [[ -n $quest ]] && " << program.name
        << " --complete-values \"$1\" \"$quest\" 2>/dev/null | cut -f1\n"
        << "}\n"
        << function << "() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        << "    local command='' i\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        case ${COMP_WORDS[i]} in\n"
        << "            " << joined(commandNames, "|") << ") command=${COMP_WORDS[i]}; break ;;\n"
        << "        esac\n"
        << "    done\n"
        << "    case $command in\n";
    // Before a command is chosen, the words are the commands and then the program's own options.
    std::vector<std::string> topWords = commandNames;
    for (const std::string& word : optionWords(program.options)) topWords.push_back(word);
    writeBashCommand(out, "''", program.options, joined(topWords, " "), {});
    // Without a file argument the top level offers its commands, not files.
    for (const CommandModel& command : program.commands)
        writeBashCommand(out, command.name, command.options,
                         joined(optionWords(command.options), " "), command.files);
    out << "    esac\n"
        << "}\n"
        << "complete -o filenames -F " << function << " " << program.name << "\n";
    return out.str();
}

// --- zsh ----------------------------------------------------------------

// Text inside an option's [description] or its message.
std::string zshEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // Two layers meet here: the backslash is for the syntax of _arguments, where brackets and
        // colons separate the parts, and the quote form is for the shell's single quotes around
        // the whole entry.
        if (c == '[' || c == ']' || c == ':' || c == '\\') escaped += '\\';
        escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return escaped;
}

// A word of the action, in double quotes, inside the single quotes of the
// option's _arguments entry; a colon would end the action.
std::string zshActionWord(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == ':') quoted += '\\';
        // Inside double quotes the shell still acts on these four characters. The quote form is
        // needed too, because the word also lies within the entry's single quotes.
        if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "\"";
}

std::string zshAction(const OptionModel& option) {
    switch (option.kind) {
        case ValueKind::Choice: {
            // In braces: evaluated as it is, without the options _arguments adds.
            std::string action = "{_cartolux_cli_values " + zshActionWord(option.questValues);
            for (const Choice& choice : option.choices)
                action += " " + zshActionWord(choice.value + ":" + choice.description);
            return action + "}";
        }
        case ValueKind::File:
            return "_files";
        case ValueKind::Export:
            return "_files -g \"*.(#i)qsu\"";
        case ValueKind::Directory:
            return "_files -/";
        case ValueKind::Free:
        case ValueKind::None:
            break;
    }
    // A lone space tells _arguments that a value is due but that there is nothing to offer, so zsh
    // shows the type name as a hint. An option of kind None does not come here from zshSpec.
    return " ";
}

std::string zshSpec(const OptionModel& option) {
    const std::vector<std::string> names = namesOf(option);
    std::string value;
    if (option.kind != ValueKind::None)
        value = ":" + zshEscaped(option.typeName) + ":" + zshAction(option);
    const std::string rest = "[" + zshEscaped(option.description) + "]" + value;
    if (names.size() == 1) return "'" + names.front() + rest + "'";
    // For -o and --output this gives '(-o --output)'{-o,--output}'[...]:PATH:_files'. The list in
    // parentheses stops both names from being offered again once one is used. The braces stay
    // outside the quotes so that zsh expands them into one entry per name.
    return "'(" + joined(names, " ") + ")'{" + joined(names, ",") + "}'" + rest + "'";
}

void writeZshArguments(std::ostream& out, const std::vector<OptionModel>& options,
                       const std::vector<std::string>& files, const std::string& indent) {
    out << indent << "_arguments -s";
    for (const OptionModel& option : options) out << " \\\n" << indent << "  " << zshSpec(option);
    // Positions count from 1, so a first file QUEST.qsu gives '1:QUEST.qsu:_files -g "*.(#i)qsu"',
    // where (#i) ignores case. The dot is cut off only after the test for an empty extension, as
    // substr(1) throws on an empty text.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string glob = extensionOf(files[i]).empty()
                                     ? ""
                                     : " -g \"*.(#i)" + extensionOf(files[i]).substr(1) + "\"";
        out << " \\\n"
            << indent << "  '" << i + 1 << ":" << zshEscaped(files[i]) << ":_files" << glob << "'";
    }
    out << "\n";
}

std::string zshScript(const ProgramModel& program) {
    std::ostringstream out;
    // The values helper gets lines of a value, a tab and a description, splits them at the
    // newlines and turns the first tab into the colon that _describe expects: 0A, tab, Grotto
    // becomes 0A:Grotto. Fixed and fetched values go in as two arrays, and an empty one is left
    // out of the call.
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
        << "# KIND VALUE:DESCRIPTION...: the fixed values, and what the last export\n"
        << "# on the line holds of KIND (dmap, map, palette).\n"
        << "_cartolux_cli_values() {\n"
        << "  local kind=$1 quest='' word\n"
        << "  shift\n"
        << "  local -a fixed offered\n"
        << "  fixed=(\"$@\")\n"
        << "  for word in $words; do\n"
        << "    [[ $word == *.[qQ][sS][uU] && -f $word ]] && quest=$word\n"
        << "  done\n"
        << "  if [[ -n $kind && -n $quest ]]; then\n"
        << "    offered=(${(f)\"$(" << program.name
        << " --complete-values $kind $quest 2>/dev/null)\"})\n"
        << "    offered=(${offered/$'\\t'/:})\n"
        << "  fi\n"
        << "  if (( $#fixed && $#offered )); then\n"
        << "    _describe -t values value fixed -- offered\n"
        << "  elif (( $#fixed )); then\n"
        << "    _describe -t values value fixed\n"
        << "  elif (( $#offered )); then\n"
        << "    _describe -t values value offered\n"
        << "  fi\n"
        << "}\n"
        << "_cartolux_cli() {\n"
        << "  local curcontext=$curcontext state line\n"
        << "  typeset -A opt_args\n"
        << "  _arguments -C";
    for (const OptionModel& option : program.options) out << " \\\n    " << zshSpec(option);
    // The first word completes as a command; all later ones set the state "argument". The double
    // colon in '*::argument' narrows the line to the words from the command on, so each command's
    // own _arguments counts its positions from there.
    out << " \\\n    '1:command:_cartolux_cli_command' \\\n    '*::argument:->argument'\n"
        << "  [[ $state == argument ]] || return\n"
        << "  case $line[1] in\n";
    for (const CommandModel& command : program.commands) {
        out << "    " << command.name << ")\n";
        writeZshArguments(out, command.options, command.files, "      ");
        out << "      ;;\n";
    }
    out << "  esac\n"
        << "}\n"
        << "_cartolux_cli \"$@\"\n";
    return out.str();
}

// --- fish ---------------------------------------------------------------

// Text inside single quotes of fish, where \ and ' are escaped.
std::string fishQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string fishNames(const OptionModel& option) {
    std::string names;
    // Fish wants the names bare, so the dashes added by optionModelOf come off: " -s o -l output".
    if (!option.shortName.empty()) names += " -s " + option.shortName.substr(1);
    if (!option.longName.empty()) names += " -l " + option.longName.substr(2);
    return names;
}

// A word inside the double quotes of a fish command substitution.
std::string fishDoubleQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '$') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The option's values each with its own description, then the option with
// its description: fish keeps the description of the option's last line.
void writeFishOption(std::ostream& out, const std::string& head, const OptionModel& option) {
    const std::string names = head + fishNames(option);
    std::string values;
    if (option.kind == ValueKind::Export) values = "(__cartolux_cli_exports)";
    if (option.kind == ValueKind::Directory) values = "(__fish_complete_directories)";
    if (option.kind == ValueKind::Choice) {
        values = "(__cartolux_cli_values " + fishDoubleQuoted(option.questValues);
        // The helper takes its arguments in pairs of value and description, so each choice has to
        // give exactly two. A choice without a text of its own shows the option's description.
        for (const Choice& choice : option.choices)
            values += " " + fishDoubleQuoted(choice.value) + " " +
                      fishDoubleQuoted(choice.description.empty() ? option.description
                                                                  : choice.description);
        values += ")";
    }
    // Quoted twice: the words in double quotes for when fish runs the substitution, and the whole
    // in single quotes for when it reads the script. File and Free options have no values and skip
    // this line.
    if (!values.empty()) out << names << " -x -a " << fishQuoted(values) << "\n";
    out << names;
    // The script turns file names off for the whole program with -f, so an option that takes a
    // file has to turn them on again with -F. -x asks for a value and offers no files; a flag gets
    // neither.
    if (option.kind == ValueKind::File)
        out << " -r -F";
    else if (option.kind != ValueKind::None)
        out << " -x";
    out << " -d " << fishQuoted(option.description) << "\n";
}

std::string fishScript(const ProgramModel& program) {
    std::ostringstream out;
    const std::string complete = "complete -c " + program.name;
    out << "# fish completion for " << program.name << " (written by " << program.name
        << " itself)\n"
        << "# The exports (*.qsu) and folders that start with the word.\n"
        << "function __cartolux_cli_exports\n"
        << "    set -l word (commandline -ct)\n"
        << "    for path in $word*\n"
        << "        if test -d $path\n"
        << "            echo $path/\n"
        << "        else if string match -qi -- '*.qsu' $path\n"
        << "            echo $path\n"
        << "        end\n"
        << "    end\n"
        << "end\n"
        << "# KIND VALUE DESCRIPTION...: the fixed values, and what the last export on\n"
        << "# the line holds of KIND (dmap, map, palette).\n"
        << "function __cartolux_cli_values\n"
        << "    set -l kind $argv[1]\n"
        << "    set -e argv[1]\n"
        << "    while set -q argv[2]\n"
        << "        printf '%s\\t%s\\n' $argv[1] $argv[2]\n"
        << "        set -e argv[1..2]\n"
        << "    end\n"
        << "    test -n \"$kind\"; or return\n"
        << "    set -l quest\n"
        << "    for word in (commandline -opc)\n"
        << "        if string match -qi -- '*.qsu' $word; and test -f $word\n"
        << "            set quest $word\n"
        << "        end\n"
        << "    end\n"
        << "    test -n \"$quest\"; and " << program.name
        << " --complete-values $kind $quest 2>/dev/null\n"
        << "end\n"
        << complete << " -f\n";
    // The program's options and the command names are offered only while no command is on the
    // line; after that, the condition on each command's name takes over.
    const std::string top = complete + " -n __fish_use_subcommand";
    for (const OptionModel& option : program.options) writeFishOption(out, top, option);
    for (const CommandModel& command : program.commands)
        out << top << " -a " << command.name << " -d " << fishQuoted(command.description) << "\n";
    for (const CommandModel& command : program.commands) {
        const std::string head =
            complete + " -n " + fishQuoted("__fish_seen_subcommand_from " + command.name);
        for (const OptionModel& option : command.options) writeFishOption(out, head, option);
        // A command without positionals gets no line. Otherwise the line carries no position, so
        // the type of the first positional decides for every one of them; -k keeps the values in
        // the order they are produced.
        if (command.files.empty()) continue;
        const bool exports = extensionOf(command.files.front()) == ".qsu";
        out << head << " -k -a "
            << fishQuoted(exports ? "(__cartolux_cli_exports)" : "(__fish_complete_path)") << "\n";
    }
    return out.str();
}

}  // namespace

// Reads the app as it is declared at the time of the call, so the commands and options have to be
// added before. The shell's name must match exactly; "Bash" or an unknown shell gives an empty
// text, which the caller has to tell from a script.
std::string completionScript(const CLI::App& app, std::string_view shell) {
    const ProgramModel program = programModelOf(app);
    if (shell == "bash") return bashScript(program);
    if (shell == "zsh") return zshScript(program);
    if (shell == "fish") return fishScript(program);
    return "";
}

}  // namespace cartolux::cli
