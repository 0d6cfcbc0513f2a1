// What the commands print on standard output is checked to its end, as a
// picture written there is: a full disk or a pipe whose reader has gone
// fails the command with exit 4 and the cause, never a cut text and 0.
// The program as a child process (POSIX).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/hardening/HardeningQuests.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

constexpr int kExitOutput = 4;

int exitCodeOf(const test::ChildRun& run) {
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

class StandardOutputRuns : public testing::Test {
  protected:
    void SetUp() override {
        QuestBuilder quest;
        quest.mapCount(1);
        quest.screen(0, 0).valid();
        quest.dmap(0).type(1).map(0).name("North");
        ASSERT_TRUE(test::writeFile(questPath_, asText(quest.bytes())));
    }
    std::vector<std::vector<std::string>> commands() const {
        return {
            {"info", questPath_},           {"info", "--json", questPath_},   {"grid", questPath_},
            {"grid", "--json", questPath_}, {"diff", questPath_, questPath_}, {"render", "--help"}};
    }
    test::ChildRun run(const std::vector<std::string>& arguments, const test::ChildSetUp& setUp) {
        return test::waitForChild(test::startChild(CARTOLUX_CLI_PATH, arguments, errPath_, setUp),
                                  errPath_);
    }

    test::TestFolder folder_;
    std::string questPath_ = folder_ / "quest.qsu";
    std::string errPath_ = folder_ / "err.txt";
};

TEST_F(StandardOutputRuns, AFullDiskFailsEveryCommandThatPrints) {
    for (const std::vector<std::string>& arguments : commands()) {
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        test::ChildSetUp setUp;
        setUp.outputPath = "/dev/full";
        const test::ChildRun full = run(arguments, setUp);
        EXPECT_EQ(exitCodeOf(full), kExitOutput) << full.err;
        EXPECT_EQ(full.err,
                  "cartolux-cli: cannot write standard output: no space left on device\n");
        // The same into a file is done.
        setUp.outputPath = folder_ / "out.txt";
        const test::ChildRun done = run(arguments, setUp);
        EXPECT_EQ(exitCodeOf(done), 0) << done.err;
        EXPECT_FALSE(test::readText(setUp.outputPath).empty());
    }
}

TEST_F(StandardOutputRuns, APipeWhoseReaderHasGoneFailsTheCommand) {
    for (const std::vector<std::string>& arguments : commands()) {
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        test::ChildSetUp setUp;
        setUp.standardOutput = ends[1];
        const test::ChildRun closed = run(arguments, setUp);
        ::close(ends[1]);
        EXPECT_EQ(exitCodeOf(closed), kExitOutput) << closed.err;
        EXPECT_EQ(closed.err, "cartolux-cli: cannot write standard output: broken pipe\n");
    }
}

}  // namespace
}  // namespace cartolux::hardening
