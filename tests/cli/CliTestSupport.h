#pragma once

// Running cartolux-cli in process with captured streams, and quest files
// that remove themselves (with the shared test support's files and folders).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::cli::testing_support {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the command line with these arguments after the program name.
inline CliRun runWith(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"cartolux-cli"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    CliRun run;
    run.exitCode = runCli(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

using test::fileExists;
using test::readText;
using test::TempFile;
using test::TestFolder;
using test::writeFile;

// A quest export written by the builder to a temporary file.
class QuestFile : public TempFile {
  public:
    QuestFile(const std::string& name, const builder::QuestBuilder& quest) : TempFile(name) {
        EXPECT_TRUE(quest.writeTo(path())) << path();
    }
};

// A row of a usage-error table: the arguments typed and the whole message.
struct UsageCase {
    std::vector<std::string> arguments;
    std::string message;
};

// Two maps: on map 1 (index 0) every screen valid but 17 (row 1, column 1),
// on map 2 screen 0 valid.
inline builder::QuestBuilder twoMapQuest() {
    builder::QuestBuilder quest;
    quest.mapCount(2);
    for (int s = 0; s < 136; ++s) quest.screen(0, s).valid(s != 17);
    quest.screen(1, 0).valid();
    return quest;
}

}  // namespace cartolux::cli::testing_support
