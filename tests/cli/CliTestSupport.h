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

}  // namespace cartolux::cli::testing_support
