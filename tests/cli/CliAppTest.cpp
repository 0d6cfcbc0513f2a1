// The command line as a whole: help, version, parse errors and the messages
// of opening an export, whichever command opens it.

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <sstream>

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
    EXPECT_EQ(run.out, "cartolux-cli " CARTOLUX_TEST_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

// Every option of every command is listed with its default.
TEST(CliApp, HelpListsEveryOptionWithItsDefault) {
    struct Case {
        std::string command;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"info", {"--json"}},
        {"grid", {"--dmap", "--map", "--json"}},
        {"render",
         {"--dmap", "--map", "--palette", "--layers", "--doors", "--no-doors", "--items",
          "--no-items", "--screens", "--exclude", "-o,--output", "--format", "--background",
          "-q,--quiet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto run = runWith({c.command, "--help"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("QUEST.qsu"), std::string::npos);
        for (const std::string& option : c.options) {
            SCOPED_TRACE(option);
            std::istringstream lines(run.out);
            std::string line, found;
            while (std::getline(lines, line))
                if (line.rfind("  " + option + " ", 0) == 0) found = line;
            EXPECT_NE(found.find("(default: "), std::string::npos) << run.out;
        }
    }
    const auto top = runWith({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    for (const char* command : {"info", "grid", "render", "--version"})
        EXPECT_NE(top.out.find(command), std::string::npos) << command;
}

TEST(CliApp, ParseErrorsAreUsageErrors) {
    const QuestFile file("cli-parse.qsu", QuestBuilder());
    struct Case {
        std::vector<std::string> arguments;
        std::string named;  // what the message must name
    };
    const Case cases[] = {
        {{}, "info, grid, render or atlas"},
        {{"draw", file.path()}, "draw"},
        {{"info"}, "quest is required"},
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
        EXPECT_EQ(run.err.rfind("cartolux-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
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
    EXPECT_EQ(run.err, "cartolux-cli info: warning: " + file.path() +
                           ": QSU files after v1.92b183 may be incompatible.\ncartolux-cli info: "
                           "warning: If I crash soon, you'll know why.\n");
    EXPECT_EQ(run.out.rfind("version: 0x0193\n", 0), 0u);
}

TEST(CliApp, ShortEmptyMissingAndFolderExportsAreExportErrors) {
    const TempFile shortFile("cli-short.qsu");
    auto bytes = QuestBuilder().bytes();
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
        if (c.text.empty())
            EXPECT_GT(run.err.size(), start.size() + 1) << run.err;  // the system's text
        else
            EXPECT_EQ(run.err, start + c.text + "\n");
    }
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace cartolux::cli
