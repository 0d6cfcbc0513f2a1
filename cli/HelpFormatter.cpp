/*
 * Lays out the help text of the program and of its commands within a fixed width. make_help
 * assembles the sections in order; options and commands send their rows through entry, which sets
 * a name beside its description, and wrapped breaks the lines for all of them. The width is given
 * once, at construction, normally from helpWidth, and is shared by the sections. Each section ends
 * its own lines, so make_help adds just the blank lines between them.
 */
#include "cli/HelpFormatter.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "mapping/OutputFile.h"

namespace cartolux::cli {

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kNarrowest = 40;
constexpr int kWidest = 100;     // longer lines are hard to read, however wide the terminal
constexpr int kNameColumn = 24;  // where the descriptions start beside the options

// Splitting on whitespace collapses runs of spaces, so alignment inside a description does not
// survive wrapping.
std::vector<std::string> wordsOf(std::string_view paragraph) {
    std::vector<std::string> words;
    std::istringstream in{std::string(paragraph)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string optionName(const CLI::Option& option) {
    // A positional is shown by its type name, the same text that positionalNames puts into the
    // usage line.
    if (option.get_positional()) return option.get_type_name();
    std::string name = option.get_name(false, true);
    // A flag has type size 0 and takes no value, so no value name follows it.
    if (option.get_type_size() != 0 && !option.get_type_name().empty())
        name += " " + option.get_type_name();
    return name;
}

// The command's files as its usage line names them, in their order.
std::string positionalNames(const CLI::App& app) {
    std::string names;
    for (const CLI::Option* option : app.get_options())
        if (option->get_positional()) names += ' ' + option->get_type_name();
    return names;
}

}  // namespace

int helpWidth(bool toTerminal) {
    int width = 0;
    // atoi gives 0 for text that is no number, which falls through to the next source just as an
    // unset COLUMNS does.
    if (const char* columns = std::getenv("COLUMNS")) width = std::atoi(columns);
    if (width <= 0 && toTerminal) width = terminalColumns(false);
    if (width <= 0) width = kDefaultWidth;
    // The limits hold for each source: COLUMNS=200 gives 100, and COLUMNS=20 gives 40.
    return std::clamp(width, kNarrowest, kWidest);
}

std::string wrapped(std::string_view text, int width, int indent, int hangingIndent) {
    std::string out;
    std::size_t start = 0;
    bool firstLine = true;
    // `<=` lets empty text still produce one line, and text ending in "\n" a last blank one. At
    // the last paragraph `end` is the size, so `start` becomes size + 1 and the loop stops.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line(static_cast<std::size_t>(firstLine ? indent : hangingIndent), ' ');
        bool lineHasWord = false;
        for (const std::string& word : wordsOf(text.substr(start, end - start))) {
            // The 1 is the space before the word. At width 40, a line of 35 characters still takes
            // a word of 4 but not one of 5. Without the lineHasWord test, a word longer than the
            // line would first push out a line holding nothing but its indent.
            if (lineHasWord && static_cast<int>(line.size() + 1 + word.size()) > width) {
                out += line + '\n';
                line.assign(static_cast<std::size_t>(hangingIndent), ' ');
                lineHasWord = false;
            }
            line += (lineHasWord ? " " : "") + word;
            lineHasWord = true;
        }
        out += line + '\n';
        // `indent` belongs to the first line of the whole text; later paragraphs start at
        // `hangingIndent` too.
        firstLine = false;
        start = end + 1;
    }
    return out;
}

const std::vector<HelpExample>& helpExamples(std::string_view command) {
    // Static because the function returns a reference, which must outlive the call for a command
    // that has no row.
    static const std::vector<HelpExample> none;
    if (command.empty()) return programExamples();
    const CommandRow* row = commandRow(command);
    return row ? row->examples : none;
}

std::string HelpFormatter::entry(const std::string& name, const std::string& description) const {
    // On a narrow terminal column 24 would leave too little for the text: at width 50 that is 26
    // characters, against 44 from column 6.
    const int column = width_ < 60 ? 6 : kNameColumn;
    std::string line = "  " + name;
    // At least two spaces must separate name and description. With column 24, a name of 20
    // characters fits beside its text (2 + 20 + 2), while one of 21 gets a line of its own.
    if (static_cast<int>(line.size()) + 2 > column)
        return line + '\n' + wrapped(description, width_, column, column);
    line.resize(static_cast<std::size_t>(column), ' ');
    std::string rest = wrapped(description, width_, column, column);
    // The wrapped text begins with `column` spaces, whose place the padded name takes, so they are
    // cut off here.
    return line + rest.substr(static_cast<std::size_t>(column));
}

std::string HelpFormatter::options(const CLI::App& app) const {
    std::string out = "Options:\n";
    for (const CLI::Option* option :
         app.get_options([](const CLI::Option* o) { return o->get_positional(); }))
        out += entry(optionName(*option), option->get_description());
    // Options without a group are hidden (the build's own).
    for (const CLI::Option* option : app.get_options(
             [](const CLI::Option* o) { return !o->get_positional() && !o->get_group().empty(); }))
        out += entry(optionName(*option), option->get_description());
    return out;
}

std::string HelpFormatter::commands(const CLI::App& app) const {
    std::string out = "Commands:\n";
    // The filter that accepts everything matters: without one, CLI11 returns the subcommands that
    // were parsed, not those that exist.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        const std::string& description = command->get_description();
        // The first line is the summary; without a "\n", find gives npos and substr keeps the
        // whole description.
        out += entry(command->get_name(), description.substr(0, description.find('\n')));
    }
    return out;
}

std::string HelpFormatter::examples(const CLI::App& app) const {
    std::string out = "Examples:\n";
    const bool top = app.get_parent() == nullptr;
    // The empty name selects the program's own examples in helpExamples.
    for (const HelpExample& example : helpExamples(top ? "" : app.get_name())) {
        out += wrapped(std::string("cartolux-cli ") + example.command, width_, 2, 6);
        out += wrapped(example.meaning, width_, 6, 6);
    }
    return out;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode) const {
    const bool top = app->get_parent() == nullptr;
    // The summary first, as the manual pages take it.
    const std::string& description = app->get_description();
    const std::size_t detail = description.find('\n');
    std::string out = wrapped(description.substr(0, detail), width_, 0, 0);
    // What follows the first "\n" is the longer description, set off by a blank line; a
    // description of one line has none.
    if (detail != std::string::npos)
        out += '\n' + wrapped(std::string_view(description).substr(detail + 1), width_, 0, 0);
    out += '\n' + wrapped("Usage: " + name + (top ? " COMMAND QUEST.qsu" : positionalNames(*app)) +
                              " [OPTIONS]",
                          width_, 0, 4);
    if (top) out += '\n' + commands(*app);
    out += '\n' + options(*app);
    out += '\n' + examples(*app);
    if (top)
        out += '\n' +
               wrapped("Run 'cartolux-cli COMMAND --help' for a command's options and examples.",
                       width_, 0, 0);
    if (!app->get_footer().empty()) out += '\n' + wrapped(app->get_footer(), width_, 0, 0);
    return out;
}

}  // namespace cartolux::cli
