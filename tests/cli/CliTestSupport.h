#pragma once

// Running cartolux-cli in process with captured streams, and quest files
// that remove themselves.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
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

// A file under the test's temporary folder, removed before and after use.
class TempFile {
  public:
    explicit TempFile(const std::string& name) : path_(::testing::TempDir() + name) {
        std::remove(path_.c_str());
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A quest export written by the builder to a temporary file.
class QuestFile : public TempFile {
  public:
    QuestFile(const std::string& name, const builder::QuestBuilder& quest) : TempFile(name) {
        EXPECT_TRUE(quest.writeTo(path())) << path();
    }
};

inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

inline std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace cartolux::cli::testing_support
