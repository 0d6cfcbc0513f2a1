#include "cli/Suggestions.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace cartolux::cli {

namespace {

constexpr std::string_view kProgram = "cartolux-cli";

// A lone "-" is too short to count, so it passes as an ordinary argument.
bool isOptionLike(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

std::vector<std::string> subcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The filter that accepts everything makes CLI11 return the declared subcommands; without a
    // filter it returns the parsed ones, and before parsing there are none.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

// "--dmap" and "-o": every name an option of `command` answers to.
std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        // CLI11 stores these names without their dashes, so they are put back to match what is
        // typed. A positional has neither kind of name and so never becomes a candidate.
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

const CLI::Option* optionNamed(const CLI::App& command, std::string_view name) {
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& lname : option->get_lnames())
            if (name == "--" + lname) return option;
        for (const std::string& sname : option->get_snames())
            if (name == "-" + sname) return option;
    }
    return nullptr;
}

std::string suggestion(std::string_view typed, const std::vector<std::string>& candidates) {
    const auto nearest = nearestName(typed, candidates);
    return nearest ? "; did you mean `" + *nearest + "`?" : "";
}

// Names other programs give to what an option of ours does.
struct OtherName {
    std::string_view typed;
    std::string_view meant;
};
constexpr OtherName kOtherNames[] = {
    {"-o", "--output-dir"},  // where a command writes a folder and no file
    {"--outdir", "--output-dir"}, {"--out-dir", "--output-dir"},   {"--dir", "--output-dir"},
    {"--folder", "--output-dir"}, {"--directory", "--output-dir"}, {"--threads", "--jobs"},
    {"--parallel", "--jobs"},     {"--zoom", "--scale"},           {"--silent", "--quiet"},
    {"--type", "--format"},       {"--colours", "--palette"},      {"--colors", "--palette"},
    {"--all", "--all-dmaps"},
};

// The long names of `command` that a single letter stands for: "-j" for
// "--jobs", "-d" for "--dmap" and "--doors".
std::vector<std::string> namesForLetter(const CLI::App& command, char letter) {
    std::vector<std::string> names;
    for (const std::string& name : optionNames(command))
        if (name.size() > 3 && name[1] == '-' && name[2] == letter) names.push_back(name);
    return names;
}

// What the user meant, by meaning first and by spelling second.
std::string meantName(const CLI::App& command, std::string_view typed) {
    const std::vector<std::string> names = optionNames(command);
    for (const OtherName& other : kOtherNames)
        if (typed == other.typed &&
            std::find(names.begin(), names.end(), other.meant) != names.end())
            return "; did you mean `" + std::string(other.meant) + "`?";
    // A short name that is not ours: the long names it is the initial of; a
    // single letter is one slip from every other, so no spelling is guessed.
    if (typed.size() == 2 && typed[0] == '-') {
        const std::vector<std::string> meant = namesForLetter(command, typed[1]);
        if (meant.empty()) return {};
        std::string text = "; did you mean `" + meant.front() + "`";
        for (std::size_t i = 1; i < meant.size(); ++i)
            text += (i + 1 == meant.size() ? " or `" : ", `") + meant[i] + "`";
        return text + "?";
    }
    return suggestion(typed, names);
}

std::string unknownOption(const CLI::App& command, std::string_view name) {
    const std::string commandName = command.get_name();
    return std::string(kProgram) + " " + commandName + ": unknown option '" + std::string(name) +
           "'" + meantName(command, name) + "\nRun '" + std::string(kProgram) + " " + commandName +
           " --help' for its options.\n";
}

}  // namespace

int editDistance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i letters of a and the first j letters of b. Row 0
    // and column 0 stand for an empty prefix, where only insertions or deletions are left.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of neighbours costs one step from the prefixes before the pair: "dmpa"
            // against "dmap" has 2 at d[4][4] from substitutions, and d[2][2] + 1 lowers it to 1.
            // The tests on i and j keep the indexes from going below 0.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    int bestDistance = 0;
    for (const std::string& candidate : candidates) {
        // The first candidate that starts with the typed text wins at once, even if another has a
        // smaller distance. Dashes count towards the three characters, so "--l" already qualifies.
        if (typed.size() >= 3 && candidate.rfind(typed, 0) == 0) return candidate;
        const int distance = editDistance(typed, candidate);
        // The strict comparison keeps the earlier candidate on a tie.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Near enough: one slip in a short name, about one in three letters in a long one.
    const int allowed = std::max(1, static_cast<int>(typed.size()) / 3);
    // For "--dmpa" the 6 characters, dashes included, allow a distance of 2; for "-x" the limit is
    // 1.
    if (!best || bestDistance > allowed) return std::nullopt;
    return best;
}

namespace {

// The first argument that is neither an option of the program itself nor
// the value of one: the command's name; argc when there is none.
int commandIndex(const CLI::App& app, int argc, const char* const* argv) {
    int i = 1;
    for (; i < argc && isOptionLike(argv[i]); ++i) {
        const std::string_view argument = argv[i];
        const CLI::Option* option = optionNamed(app, argument.substr(0, argument.find('=')));
        if (option && option->get_expected_min() > 0 && argument.find('=') == std::string::npos)
            i += option->get_expected_min();
    }
    return i;
}

}  // namespace

const CLI::App* namedSubcommand(const CLI::App& app, int argc, const char* const* argv) {
    const int i = commandIndex(app, argc, argv);
    if (i >= argc) return nullptr;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        if (command->get_name() == argv[i]) return command;
    return nullptr;
}

std::string unknownNameMessage(const CLI::App& app, int argc, const char* const* argv) {
    // Options of the program itself (--help, --version) come before the command.
    int i = commandIndex(app, argc, argv);
    if (i >= argc) return {};
    const std::string_view name = argv[i];
    const CLI::App* command = namedSubcommand(app, argc, argv);
    if (!command) {
        return std::string(kProgram) + ": unknown command '" + std::string(name) + "'" +
               suggestion(name, subcommandNames(app)) + "\nRun '" + std::string(kProgram) +
               " --help' for the commands.\n";
    }
    for (++i; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" the parser takes everything as positional, so there are no option names left
        // to check.
        if (argument == "--") break;
        if (!isOptionLike(argument)) continue;
        // Without an '=' find gives npos and substr keeps the whole argument; equal sizes below
        // therefore mean that no value is attached.
        const std::string_view optionName = argument.substr(0, argument.find('='));
        // "-q" alone; a cluster of short flags such as "-qx" is left to the parser.
        if (optionName.size() > 2 && optionName[1] != '-') continue;
        const CLI::Option* option = optionNamed(*command, optionName);
        if (!option) return unknownOption(*command, optionName);
        // The value of an option may itself start with '-' ("-o -").
        if (option->get_expected_min() > 0 && optionName.size() == argument.size()) ++i;
    }
    return {};
}

}  // namespace cartolux::cli
