// The command line as a whole: help, version, parse errors and the messages
// of opening an export, whichever command opens it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <sstream>

#include "CartoluxVersion.h"
#include "cli/CommandTable.h"
#include "quest/QuestExport.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;
using testing_support::QuestFile;
using testing_support::runWith;
using testing_support::TempFile;
using testing_support::TestFolder;
using testing_support::writeFile;

TEST(CliApp, VersionPrintsTheProjectVersion) {
    const auto run = runWith({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "cartolux-cli " CARTOLUX_VERSION_FULL "\n");
    EXPECT_EQ(run.err, "");
}

// An option's entry in a help text: its line and the wrapped lines after it,
// joined by spaces.
std::string helpEntry(const std::string& help, const std::string& option) {
    // Reads the help in one pass. An option that is not listed leaves the entry empty, so a caller
    // that searches the result for a word finds nothing and its check fails.
    std::istringstream lines(help);
    std::string line, entry;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        // Two spaces before the name and a space or the line's end after it keep a longer name
        // from matching: for --map, a line starting "  --map N" counts and one starting "  --maps"
        // would not. An option with a short form has to be passed as the help prints it, such as
        // -q,--quiet.
        if (line.rfind("  " + option + " ", 0) == 0 || line == "  " + option) {
            inEntry = true;
            entry = line;
        } else if (inEntry && line.rfind("      ", 0) == 0) {
            // The indentation goes and one space takes its place, so a phrase broken over two
            // lines reads as one: "(default:" at the end of a line and "none)" on the next become
            // "(default: none)".
            entry += " " + line.substr(line.find_first_not_of(' '));
        } else {
            // A blank line, a heading or the next option ends the entry, and indented lines after
            // that belong to something else.
            inEntry = false;
        }
    }
    return entry;
}

// Every option of every command is listed with its default.
TEST(CliApp, HelpListsEveryOptionWithItsDefault) {
    struct Case {
        std::string command;
        std::vector<std::string> options;
        std::string files;  // what the usage line names after the command
    };
    // The options are spelled as the help prints them, short form and comma included, because
    // helpEntry compares the whole spelling. An option missing from this table is not checked, so
    // a new one has to be added here.
    const Case cases[] = {
        {"info", {"--json", "-q,--quiet"}, "QUEST.qsu"},
        {"grid", {"--dmap", "--map", "--json", "-q,--quiet"}, "QUEST.qsu"},
        {"atlas",
         {"-o,--output-dir", "--layers", "--no-items", "--no-doors", "--scale", "-j,--jobs",
          "-q,--quiet"},
         "QUEST.qsu"},
        {"render",
         {"--dmap", "--map", "--palette", "--layers", "--doors", "--no-doors", "--items",
          "--no-items", "--screens", "--exclude", "-o,--output", "--format", "--background",
          "-q,--quiet"},
         "QUEST.qsu"},
        {"diff", {"--dmap", "--palette", "--layers", "--exit-code"}, "OLD.qsu NEW.qsu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto run = runWith({c.command, "--help"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Usage: cartolux-cli " + c.command + " " + c.files + " [OPTIONS]\n"),
                  std::string::npos)
            << run.out;
        for (const std::string& option : c.options) {
            SCOPED_TRACE(option);
            EXPECT_NE(helpEntry(run.out, option).find("(default: "), std::string::npos) << run.out;
        }
    }
    const auto top = runWith({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_NE(top.out.find("--version"), std::string::npos);
    // Every command of the table is listed, and its help shows its examples.
    for (const CommandRow& row : commandTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(top.out.find("\n  " + std::string(row.name) + " "), std::string::npos);
        const auto help = runWith({row.name, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        // Stops here when a command has no examples, since the loop below would then check nothing
        // and pass.
        ASSERT_FALSE(row.examples.empty());
        for (const HelpExample& example : row.examples)
            EXPECT_NE(help.out.find(example.meaning), std::string::npos) << example.meaning;
    }
}

TEST(CliApp, ParseErrorsAreUsageErrors) {
    const QuestFile file("cli-parse.qsu", QuestBuilder());
    struct Case {
        std::vector<std::string> arguments;
        std::string named;  // what the message must name
    };
    const Case cases[] = {
        {{}, "give a command: info, grid, render, atlas or diff\n"},
        {{"draw", file.path()}, "draw"},
        {{"info"}, "the export is missing"},
        {{"info", file.path(), "--colour"}, "--colour"},
        {{"info", file.path(), "extra.qsu"}, "extra.qsu"},
        {{"grid", file.path(), "--map"}, "--map"},
        {{"render", file.path(), "--layers"}, "--layers"},
        {{"render", file.path(), "--doors=maybe"}, "--doors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const auto run = runWith(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // A command's errors name it.
        const bool command = !c.arguments.empty() && c.arguments[0] != "draw";
        // The empty check in `command` comes before arguments[0] is read, which the first row
        // needs. A grid row is expected to start with "cartolux-cli grid: ", while no arguments
        // and the unknown draw give plain "cartolux-cli: ".
        const std::string start =
            command ? "cartolux-cli " + c.arguments[0] + ": " : std::string("cartolux-cli: ");
        // rfind with position 0 can match at the start alone, so 0 means that the text begins with
        // the prefix and any other text gives npos. The tests below use the same idiom.
        EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

// "-" is standard input, which no command can map.
TEST(CliApp, StandardInputIsNamedAsSuch) {
    // A readable export for the other side of diff, so that the dash is what fails in either
    // position.
    const QuestFile file("cli-stdin.qsu", QuestBuilder());
    const TestFolder folder;
    const std::vector<std::vector<std::string>> cases = {
        {"info", "-"},
        {"grid", "-"},
        {"render", "-", "-o", folder / "x.png"},
        {"atlas", "-", "--output-dir", folder / "atlas"},
        {"diff", "-", file.path()},
        {"diff", file.path(), "-"},
    };
    for (const auto& arguments : cases) {
        // The modulo keeps the index inside short rows: with two arguments 2 % 2 is 0 and the
        // command's name is repeated; with three or more it is the third argument, which tells the
        // two diff rows apart.
        SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments[2 % arguments.size()]);
        const auto run = runWith(arguments);
        // The dash gets through the parser as a file name and is refused on opening, hence the
        // code for an export that cannot be opened and not the usage code 2.
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "cartolux-cli " + arguments[0] +
                               ": cannot open -: that is standard input, and an export is read "
                               "in place from a file; give its path (./- for a file named -)\n");
    }
    // The refusal comes before any output is made: neither x.png nor the atlas folder may be left
    // behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The parser's complaints in the program's words, each naming the way to
// write what was meant.
TEST(CliApp, ParseErrorsAreInTheProgramsOwnWords) {
    const QuestFile file("cli-words.qsu", QuestBuilder());
    const std::string quest = file.path();
    using Case = testing_support::UsageCase;
    // The first row carries the hint about --help too; the others end after their first line,
    // which is enough because the comparison below looks at the start of the output.
    const Case cases[] = {
        {{"info"},
         "cartolux-cli info: the export is missing; usage: cartolux-cli info QUEST.qsu "
         "[OPTIONS]\nRun 'cartolux-cli info --help' for more information.\n"},
        {{"diff"},
         "cartolux-cli diff: the exports are missing; usage: cartolux-cli diff OLD.qsu NEW.qsu "
         "[OPTIONS]\n"},
        {{"diff", quest},
         "cartolux-cli diff: the second export, NEW.qsu, is missing; usage: cartolux-cli diff "
         "OLD.qsu NEW.qsu [OPTIONS]\n"},
        {{"info", quest, "a.qsu", "b.qsu"},
         "cartolux-cli info: unexpected arguments 'a.qsu' 'b.qsu'; usage: cartolux-cli info "
         "QUEST.qsu [OPTIONS]\n"},
        {{"diff", quest, quest, "c.qsu"},
         "cartolux-cli diff: unexpected argument 'c.qsu'; usage: cartolux-cli diff OLD.qsu "
         "NEW.qsu [OPTIONS]\n"},
        {{"render", quest, "--map"}, "cartolux-cli render: --map needs a value: --map N\n"},
        {{"render", quest, "--palette"},
         "cartolux-cli render: --palette needs a value: --palette own|main|P\n"},
        {{"render", quest, "--jobs", "2", "--jobs", "3"},
         "cartolux-cli render: --jobs is given 2 times; give it once\n"},
        {{"grid", quest, "--dmap", "1", "--map", "1"},
         "cartolux-cli grid: give --dmap or --map, not both\n"},
        {{"render", quest, "--doors=maybe"},
         "cartolux-cli render: --doors takes no value; give it alone\n"},
        {{"--completion", "tcsh"}, "cartolux-cli: 'tcsh' is none of bash, zsh, fish\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = runWith(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        // Nothing of the parser's own phrasing.
        for (const char* words : {"is required", "required", "not expected", "excludes"})
            EXPECT_EQ(run.err.find(words), std::string::npos) << words;
    }
}

TEST(CliApp, TooOldExportIsRefusedWithItsText) {
    for (const char* command : {"info", "grid", "render"}) {
        SCOPED_TRACE(command);
        const QuestFile file("cli-old.qsu", QuestBuilder().build(181));
        const auto run = runWith({command, file.path()});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "cartolux-cli " + std::string(command) + ": cannot open " + file.path() +
                               ": " + kTooOldText + "\n");
    }
}

TEST(CliApp, NewerExportIsWarnedAboutAndTheCommandGoesOn) {
    const QuestFile file("cli-newer.qsu", QuestBuilder().version(0x0193));
    const auto run = runWith({"info", file.path()});
    EXPECT_EQ(run.exitCode, 0);
    // Each line of the warning has the command's name and the word warning in front, while the
    // path stands in the first line alone.
    EXPECT_EQ(run.err, "cartolux-cli info: warning: " + file.path() +
                           ": QSU files after v1.92b183 may be incompatible.\ncartolux-cli info: "
                           "warning: If I crash soon, you'll know why.\n");
    // The warning goes to standard error, so the report on standard output still starts with its
    // first line.
    EXPECT_EQ(run.out.rfind("version: 0x0193\n", 0), 0u);
}

TEST(CliApp, ShortEmptyMissingAndFolderExportsAreExportErrors) {
    const TempFile shortFile("cli-short.qsu");
    auto bytes = QuestBuilder().bytes();
    // The first 1,000 bytes of a complete export: more than the 602 named in the message for an
    // empty file, and far fewer than the 227,698 its sections need.
    ASSERT_TRUE(writeFile(shortFile.path(), std::span(bytes.data(), 1000)));
    const TempFile emptyFile("cli-empty.qsu");
    ASSERT_TRUE(writeFile(emptyFile.path(), ""));
    const TempFile missing("cli-missing.qsu");
    const TestFolder parent;
    const std::string folder = parent / "cli-folder.qsu";
    std::filesystem::create_directory(folder);

    struct Case {
        std::string path;
        std::string text;  // what follows "cannot open PATH: "; empty for the system's own text
    };
    const Case cases[] = {
        {shortFile.path(), "cli-short.qsu is too short: 1,000 bytes, its sections need 227,698."},
        {emptyFile.path(), "cli-empty.qsu is empty: a quest export holds at least 602 bytes."},
        {missing.path(), ""},
        {folder, "cli-folder.qsu is a folder, not a quest export."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto run = runWith({"grid", c.path});
        EXPECT_EQ(run.exitCode, 3);
        const std::string start = "cartolux-cli grid: cannot open " + c.path + ": ";
        ASSERT_EQ(run.err.rfind(start, 0), 0u) << run.err;
        // An empty text stands for words that differ between systems. The output then has to be
        // longer than the prefix and its line break, so at least one character of explanation is
        // there.
        if (c.text.empty())
            EXPECT_GT(run.err.size(), start.size() + 1) << run.err;  // the system's text
        else
            EXPECT_EQ(run.err, start + c.text + "\n");
    }
    std::filesystem::remove(folder);
}

// COLUMNS for one test, as the shell would export it.
class Columns {
  public:
    // The old value is copied into a string before the variable is set, because the pointer from
    // getenv may not survive a change of the environment.
    explicit Columns(const char* value) {
        if (const char* old = std::getenv("COLUMNS")) old_ = old;
        set(value);
    }
    // Puts back what the constructor found: a former value is set again, and a variable that did
    // not exist is removed, so tests that run later in the same process see the environment
    // unchanged.
    ~Columns() { set(old_ ? old_->c_str() : nullptr); }
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;

  private:
    static void set(const char* value) {
#ifdef _WIN32
        // On Windows, setting an empty value removes the variable, so null and an empty text end
        // alike here.
        _putenv_s("COLUMNS", value ? value : "");
#else
        if (value)
            setenv("COLUMNS", value, 1);
        else
            unsetenv("COLUMNS");
#endif
    }
    std::optional<std::string> old_;
};

// Counts bytes without the line break, which equals columns as long as the text is ASCII. A text
// without lines gives 0.
std::size_t longestLine(const std::string& text) {
    std::istringstream lines(text);
    std::size_t longest = 0;
    for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
    return longest;
}

const std::vector<std::vector<std::string>> kHelps = {{"--help"},          {"info", "--help"},
                                                      {"grid", "--help"},  {"render", "--help"},
                                                      {"atlas", "--help"}, {"diff", "--help"}};

// Not a terminal: 80 columns, every command with its examples.
TEST(CliHelp, FitsEightyColumnsWithExamples) {
    // A width exported by the shell that runs the tests could change the wrapping, so the variable
    // is taken away for this test and put back at its end.
    const Columns unset(nullptr);
    for (const auto& arguments : kHelps) {
        SCOPED_TRACE(arguments[0]);
        const auto run = runWith(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_LE(longestLine(run.out), 80u) << run.out;
        EXPECT_GT(longestLine(run.out), 70u) << run.out;  // wrapped to the width, not far below
        const std::size_t examples = run.out.find("\nExamples:\n");
        ASSERT_NE(examples, std::string::npos) << run.out;
        std::size_t count = 0;
        // The two leading spaces are the indentation of an example. For grid the pattern is "
        // cartolux-cli grid ", for the top-level help it is "  cartolux-cli " with any command
        // after it.
        const std::string command =
            "  cartolux-cli " + (arguments.size() > 1 ? arguments[0] + " " : "");
        // Starting at the heading leaves the usage line out of the count, and searching on from at
        // + 1 keeps the same hit from being found again.
        for (std::size_t at = run.out.find(command, examples); at != std::string::npos;
             at = run.out.find(command, at + 1))
            ++count;
        EXPECT_GE(count, 2u) << run.out;
        EXPECT_LE(count, 3u) << run.out;
        // The command line's own words, not the window's.
        for (const char* word : {"generate!", "door rule", "mapCount", "Tick "})
            EXPECT_EQ(run.out.find(word), std::string::npos) << word;
    }
}

// The terminal's width, from 40 to 100 columns: wider lines are hard to read.
TEST(CliHelp, FillsTheTerminalUpToAHundredColumns) {
    struct Case {
        const char* columns;
        std::size_t longest;  // the longest line is at most this, and near it
    };
    // Widths inside the limits are used as given, 50 for 50; 150 and 300 are cut to 100, and 20 is
    // raised to 40, so lines may then be wider than the terminal.
    const Case cases[] = {{"50", 50},   {"95", 95},   {"100", 100},
                          {"150", 100}, {"300", 100}, {"20", 40}};
    for (const Case& c : cases) {
        const Columns columns(c.columns);
        for (const auto& arguments : kHelps) {
            SCOPED_TRACE(std::string(c.columns) + " " + arguments[0]);
            const auto run = runWith(arguments);
            EXPECT_LE(longestLine(run.out), c.longest) << run.out;
            EXPECT_GT(longestLine(run.out), c.longest - 10) << run.out;
        }
    }
}

TEST(CliHelp, GridHelpSaysWhatCheckedMeans) {
    const std::string help = runWith({"grid", "--help"}).out;
    // helpEntry undoes the wrapping, so the sentence is found wherever the width breaks it, and it
    // has to stand under --json.
    EXPECT_NE(helpEntry(help, "--json")
                  .find("\"checked\" and its synonym \"leftOut\" (left out by default"),
              std::string::npos)
        << help;
}

// A typo is met with the command it was typed for and the nearest name.
TEST(CliTypos, NameTheCommandAndSuggestTheNearestName) {
    const QuestFile file("cli-typos.qsu", QuestBuilder());
    using Case = testing_support::UsageCase;
    // A line break right after the quoted name means that no suggestion may follow, as for paint,
    // -x and the -o of grid. The letters -d and -s fit two names each and must bring both, in the
    // order given here.
    const Case cases[] = {
        {{"rendr", file.path()},
         "cartolux-cli: unknown command 'rendr'; did you mean `render`?\nRun 'cartolux-cli --help' "
         "for the commands.\n"},
        {{"inof", file.path()}, "cartolux-cli: unknown command 'inof'; did you mean `info`?\n"},
        {{"paint", file.path()}, "cartolux-cli: unknown command 'paint'\n"},
        {{"render", file.path(), "--bogus"},
         "cartolux-cli render: unknown option '--bogus'\nRun 'cartolux-cli render --help' for its "
         "options.\n"},
        {{"render", file.path(), "--palete", "3"},
         "cartolux-cli render: unknown option '--palete'; did you mean `--palette`?\n"},
        {{"render", file.path(), "--exclud=3"},
         "cartolux-cli render: unknown option '--exclud'; did you mean `--exclude`?\n"},
        {{"render", file.path(), "--all-dmap"},
         "cartolux-cli render: unknown option '--all-dmap'; did you mean `--all-dmaps`?\n"},
        {{"grid", file.path(), "--jsno"},
         "cartolux-cli grid: unknown option '--jsno'; did you mean `--json`?\n"},
        {{"atlas", file.path(), "--ouptut-dir", "x"},
         "cartolux-cli atlas: unknown option '--ouptut-dir'; did you mean `--output-dir`?\n"},
        {{"info", file.path(), "-x"}, "cartolux-cli info: unknown option '-x'\n"},
        // By meaning: the letter of a long name, and the names other programs use.
        {{"render", file.path(), "-d", "1"},
         "cartolux-cli render: unknown option '-d'; did you mean `--dmap` or `--doors`?\n"},
        {{"render", file.path(), "-s", "1"},
         "cartolux-cli render: unknown option '-s'; did you mean `--screens` or `--scale`?\n"},
        {{"render", file.path(), "--threads", "2"},
         "cartolux-cli render: unknown option '--threads'; did you mean `--jobs`?\n"},
        {{"atlas", file.path(), "--outdir", "x"},
         "cartolux-cli atlas: unknown option '--outdir'; did you mean `--output-dir`?\n"},
        {{"grid", file.path(), "-o", "x"},
         "cartolux-cli grid: unknown option '-o'\n"},  // it writes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        const auto run = runWith(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }
    // -j is --jobs wherever pictures are drawn on several threads.
    const TestFolder folder;
    const auto jobs = runWith({"render", file.path(), "--all-maps", "-q", "-j", "2", "--output-dir",
                               folder / "pictures"});
    EXPECT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_EQ(jobs.err.find("unknown option"), std::string::npos) << jobs.err;
    // A value that starts with '-' is no option.
    EXPECT_EQ(runWith({"render", file.path(), "--map", "1", "-o", "-", "--format", "bmp"})
                  .err.find("unknown option"),
              std::string::npos);
}

TEST(CliQuiet, EveryCommandTakesIt) {
    // A version that makes info warn when it is not told to be quiet, so silence on standard error
    // proves something.
    const QuestFile file("cli-quiet.qsu", QuestBuilder().version(0x0193));
    const TestFolder folder;
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"info", file.path(), "-q"},
             {"grid", file.path(), "--quiet"},
             {"atlas", file.path(), "--output-dir", folder / "atlas", "-q"}}) {
        SCOPED_TRACE(arguments[0]);
        const auto run = runWith(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");  // not even the newer-version warning
        if (arguments[0] == "atlas") {
            EXPECT_EQ(run.out, "");
        }
    }
}

}  // namespace
}  // namespace cartolux::cli
