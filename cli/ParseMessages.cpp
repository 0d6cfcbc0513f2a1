/*
 * Rewords the command line parser's complaints in terms of what the user typed and should type
 * instead. parseFailureText passes the parser's message to ownText, which recognises its kind by
 * regular expressions and looks the named option up again in the command to describe it. An empty
 * string means "no wording of our own" throughout, and the parser's message is then shown
 * unchanged. The patterns depend on CLI11's exact wording, so a changed message there silently
 * falls back to that text.
 */
#include "cli/ParseMessages.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <regex>
#include <sstream>
#include <vector>

namespace cartolux::cli {

namespace {

// missingExport relies on the order of this list, which is the order in which the options were
// declared.
std::vector<const CLI::Option*> positionals(const CLI::App& command) {
    return command.get_options([](const CLI::Option* o) { return o->get_positional(); });
}

// "cartolux-cli diff OLD.qsu NEW.qsu [OPTIONS]", as the help's usage line.
std::string usage(const CLI::App& command) {
    std::string line = "cartolux-cli";
    if (command.get_parent()) line += " " + command.get_name();
    for (const CLI::Option* option : positionals(command)) line += " " + option->get_type_name();
    return line + " [OPTIONS]";
}

// The option the parser names, by any of its names; none for another text.
const CLI::Option* optionNamed(const CLI::App& command, const std::string& name) {
    for (const CLI::Option* option : command.get_options()) {
        // Both forms are tried because a positional is known by its positional name and an option
        // by its dashed one.
        if (option->get_name(false, false) == name || option->get_name(true, false) == name)
            return option;
        // CLI11 keeps long and short names without their dashes, so these are put back for the
        // comparison.
        for (const std::string& long_name : option->get_lnames())
            if ("--" + long_name == name) return option;
        for (const std::string& short_name : option->get_snames())
            if ("-" + short_name == name) return option;
    }
    return nullptr;
}

// The name a user types: the long one, as the help lists it first.
std::string typedName(const CLI::Option& option) {
    if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
    if (!option.get_snames().empty()) return "-" + option.get_snames().front();
    return option.get_name();
}

std::string missingExport(const CLI::App& command, const CLI::Option& missing) {
    const auto files = positionals(command);
    // Compared by address, so `missing` must be the command's own option, not a copy. Files fill
    // the positionals in order: if the first of two is missing, both are, while a missing second
    // one can be named alone.
    const bool first = !files.empty() && files.front() == &missing;
    std::string what = files.size() > 1 && first ? "the exports are missing"
                       : files.size() > 1
                           ? "the second export, " + missing.get_type_name() + ", is missing"
                           : "the export is missing";
    return what + "; usage: " + usage(command);
}

std::string requiredText(const CLI::App& command, const std::string& name) {
    const CLI::Option* option = optionNamed(command, name);
    // Empty sends parseFailureText back to the parser's own message.
    if (!option) return {};
    if (option->get_positional()) return missingExport(command, *option);
    std::string what = option->get_description();
    // The description continues a sentence after the colon, so its capital is lowered.
    if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z')
        what[0] = static_cast<char>(what[0] - 'A' + 'a');
    // The default is of no use to someone who must give a value: "Pixels per tile (default 4)"
    // ends as "pixels per tile". Without that suffix, find gives npos and the text stays whole.
    return "give " + typedName(*option) + " " + option->get_type_name() +
           (what.empty() ? "" : ": " + what.substr(0, what.find(" (default")));
}

// The parser's list of extra arguments, quoted, in the order they were typed.
std::string quotedWords(const std::string& words, const std::vector<std::string>& typed) {
    // The parser joins the extra arguments with spaces, so one that contains a space comes apart
    // here and matches nothing in `typed`.
    std::vector<std::string> extras;
    std::istringstream in(words);
    for (std::string word; in >> word;) extras.push_back(word);
    std::string out;
    for (const std::string& argument : typed) {
        const auto at = std::find(extras.begin(), extras.end(), argument);
        if (at == extras.end()) continue;
        out += (out.empty() ? "'" : " '") + argument + "'";
        // Each match uses up one entry, so an argument reported once but typed twice is quoted
        // once.
        extras.erase(at);
    }
    // Whatever could not be matched to a typed argument, such as the pieces of one with a space,
    // still gets shown, at the end.
    for (const std::string& rest : extras) out += (out.empty() ? "'" : " '") + rest + "'";
    return out;
}

// One text per kind of complaint; empty for a kind not known here.
std::string ownText(const CLI::App& command, const std::string& text,
                    const std::vector<std::string>& typed) {
    // The groups point into `text`, which must live until they are copied into strings.
    // regex_match needs the whole message to fit, so a pattern found inside a longer message does
    // not count.
    std::smatch match;
    if (std::regex_match(text, match, std::regex("(.+) is required")))
        return requiredText(command, match[1]);
    // "--size: 1 required INT missing" becomes "--size needs a value: --size INT". A name that
    // belongs to no option is repeated as the parser gave it.
    if (std::regex_match(text, match, std::regex("(.+): 1 required (.*) missing"))) {
        const CLI::Option* option = optionNamed(command, match[1]);
        const std::string name = option ? typedName(*option) : std::string(match[1]);
        return name + " needs a value: " + name + " " + std::string(match[2]);
    }
    if (std::regex_match(text, match, std::regex("(.+): At Most 1 required but received (\\d+)")))
        return std::string(match[1]) + " is given " + std::string(match[2]) +
               " times; give it once";
    // The verb, "was" or "were", decides between "argument" and "arguments".
    if (std::regex_match(text, match,
                         std::regex("The following arguments? (was|were) not expected: (.*)")))
        return "unexpected " + std::string(match[1] == "was" ? "argument " : "arguments ") +
               quotedWords(match[2], typed) + "; usage: " + usage(command);
    if (std::regex_match(text, match, std::regex("(.+) excludes (.+)")))
        return "give " + std::string(match[1]) + " or " + std::string(match[2]) + ", not both";
    // Each of the three patterns puts the name in group 1 and the offending text in group 2. The
    // || stops at the first that fits, so `match` holds that one's groups.
    if (std::regex_match(text, match, std::regex("Could not convert: (.+) = (.*)")) ||
        std::regex_match(text, match, std::regex("(.+): (too many inputs for a flag)")) ||
        std::regex_match(text, match, std::regex("(.+): (Should be true/false or a number)"))) {
        const CLI::Option* option = optionNamed(command, match[1]);
        // An expected maximum of 0 marks a flag, for which any value is wrong, so the value itself
        // is not discussed.
        if (option && option->get_expected_max() == 0)
            return typedName(*option) + " takes no value; give it alone";
        return "'" + std::string(match[2]) + "' is no value of " + std::string(match[1]);
    }
    if (std::regex_match(text, match, std::regex("(.*): (.+) not in \\{(.*)\\}"))) {
        std::string choices;
        // The parser lists the choices without spaces: "{a,b}" is shown as "a, b".
        for (const char c : std::string(match[3]))
            choices += c == ',' ? std::string(", ") : std::string(1, c);
        // The name may be empty in this message; the text then starts at the quoted value.
        const std::string name = match[1].length() ? std::string(match[1]) + " " : "";
        return name + "'" + std::string(match[2]) + "' is none of " + choices;
    }
    return {};
}

}  // namespace

std::string parseFailureText(const CLI::App& command, const CLI::ParseError& error,
                             const std::vector<std::string>& typed) {
    const std::string own = ownText(command, error.what(), typed);
    return own.empty() ? error.what() : own;
}

}  // namespace cartolux::cli
