// The output-file rule at the mapping layer: a new file beside the target,
// moved over it only once complete; failures at every finishing step keep
// the target and leave no file; left-overs of killed runs are cleared.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mapping/FileMapping.h"
#include "mapping/OutputFile.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

#ifdef _WIN32
#include "platform/WindowsHeaders.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cartolux {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

using Bytes = std::vector<std::uint8_t>;

std::uint64_t ownProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<std::uint64_t>(::getpid());
#endif
}

// A process id no process has: past the largest id either system gives out.
constexpr std::uint64_t kEndedProcessId = 2147483646;

class OutputFile : public ::testing::Test {
  protected:
    ~OutputFile() override { clearOutputFault(); }

    std::string pathOf(const std::string& name) const { return folder_.file(name); }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            found.insert(entry.path().filename().string());
        return found;
    }

    // Creates, sizes and fills an output for `path`, not yet closed.
    static void startOutput(WritableMapping& output, const std::string& path, const Bytes& bytes) {
        ASSERT_EQ(output.create(path), WritableMapping::Failure::None) << output.error().text;
        ASSERT_EQ(output.setSize(bytes.size()), WritableMapping::Failure::None);
        std::copy(bytes.begin(), bytes.end(), output.data());
    }

    test::TestFolder folder_;
};

const Bytes kOlder(3000, 0xEE);
const Bytes kNewer(70000, 0x5A);

TEST_F(OutputFile, TheTargetIsReplacedWholeOnlyWhenTheOutputCloses) {
    const std::string target = pathOf("map.bmp");
    ASSERT_TRUE(writeFile(target, kOlder));
    WritableMapping output;
    startOutput(output, target, kNewer);
    EXPECT_EQ(readFile(target), kOlder);
    EXPECT_EQ(names().size(), 2u);  // the target and the new file beside it
    EXPECT_EQ(output.close(), WritableMapping::Failure::None);
    EXPECT_EQ(readFile(target), kNewer);
    EXPECT_EQ(names(), std::set<std::string>{"map.bmp"});
}

TEST_F(OutputFile, AnOutputGivenUpKeepsTheTargetAndLeavesNoFile) {
    const std::string target = pathOf("map.bmp");
    ASSERT_TRUE(writeFile(target, kOlder));
    {
        WritableMapping discarded;
        startOutput(discarded, target, kNewer);
        discarded.discard();
        WritableMapping dropped;  // destroyed without close
        startOutput(dropped, target, kNewer);
    }
    EXPECT_EQ(readFile(target), kOlder);
    EXPECT_EQ(names(), std::set<std::string>{"map.bmp"});
}

// The system refusing any step of finishing: the run fails with its error,
// an older picture stays byte for byte, and no file is left where there was
// none.
TEST_F(OutputFile, AFailedFlushCloseOrMoveFailsTheRunAndKeepsTheTarget) {
    const struct {
        const char* name;
        OutputStep step;
    } kSteps[] = {{"flush", OutputStep::Flush},
                  {"close", OutputStep::Close},
                  {"move over the target", OutputStep::Replace}};
    for (const auto& [name, step] : kSteps) {
        for (const bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(name) + (targetExists ? ", over a picture" : ", new"));
            const std::string target = pathOf("map.bmp");
            fs::remove(target);
            if (targetExists) {
                ASSERT_TRUE(writeFile(target, kOlder));
            }
            WritableMapping output;
            startOutput(output, target, kNewer);
            injectOutputFault(step, {EIO, "the injected fault"});
            EXPECT_EQ(output.close(), WritableMapping::Failure::Finish);
            EXPECT_EQ(output.error().code, EIO);
            EXPECT_EQ(output.error().text, "the injected fault");
            EXPECT_FALSE(output.isCreated());
            if (targetExists) {
                EXPECT_EQ(readFile(target), kOlder);
                EXPECT_EQ(names(), std::set<std::string>{"map.bmp"});
            } else {
                EXPECT_TRUE(names().empty());
            }
        }
    }
}

// A temporary file whose process has ended is a killed run's: the next run
// to the same target removes it. A running process's file, another target's
// and a file merely named alike are kept.
TEST_F(OutputFile, AKilledRunsFileIsRemovedByTheNextRunToThatTarget) {
    const std::string mark = kTemporaryOutputMark;
    const std::string killed = ".map.bmp" + mark + std::to_string(kEndedProcessId) + "-00ff";
    const std::set<std::string> kept = {
        ".map.bmp" + mark + std::to_string(ownProcessId()) + "-00ff",
        ".other.bmp" + mark + std::to_string(kEndedProcessId) + "-00ff",
        ".map.bmp" + mark + "notanumber",
        "map.bmp.keep",
    };
    for (const std::string& name : kept)
        ASSERT_TRUE(writeFile(pathOf(name), std::span(kOlder).first(10)));
    ASSERT_TRUE(writeFile(pathOf(killed), kOlder));

    WritableMapping output;
    startOutput(output, pathOf("map.bmp"), kNewer);
    EXPECT_EQ(output.close(), WritableMapping::Failure::None);
    std::set<std::string> expected = kept;
    expected.insert("map.bmp");
    EXPECT_EQ(names(), expected);
}

TEST_F(OutputFile, DevicesAreRefusedBeforeAnythingIsCreated) {
#ifdef _WIN32
    const std::vector<std::string> devices = {"NUL", "\\\\.\\NUL"};
#else
    const std::string link = pathOf("link.bmp");
    fs::create_symlink("/dev/null", link);
    const std::vector<std::string> devices = {"/dev/null", link};
#endif
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        WritableMapping output;
        EXPECT_EQ(output.create(device), WritableMapping::Failure::Create);
        EXPECT_EQ(output.error().text.rfind(systemErrorText(output.error().code), 0), 0u);
        EXPECT_NE(output.error().text.find("a device or a pipe, not a file"), std::string::npos)
            << output.error().text;
        EXPECT_FALSE(output.isCreated());
    }
#ifndef _WIN32
    EXPECT_EQ(names(), std::set<std::string>{"link.bmp"});
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
#endif
}

#ifndef _WIN32
// A link to a picture: the picture it names is replaced, the link stays.
TEST_F(OutputFile, ALinkToAPictureKeepsTheLinkAndReplacesThePicture) {
    const std::string picture = pathOf("picture.bmp");
    const std::string link = pathOf("link.bmp");
    ASSERT_TRUE(writeFile(picture, kOlder));
    fs::create_symlink(picture, link);
    WritableMapping output;
    startOutput(output, link, kNewer);
    EXPECT_EQ(output.close(), WritableMapping::Failure::None);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(picture), kNewer);
    EXPECT_EQ(names(), (std::set<std::string>{"link.bmp", "picture.bmp"}));
}
#endif

// Only a refusal of the folder, while the picture itself could be written
// over, earns the word more; other failures keep the system's text alone.
TEST_F(OutputFile, AFolderThatRefusesANewFileSaysThePictureIsNotWrittenOver) {
    const std::string target = pathOf("map.bmp");
    ASSERT_TRUE(writeFile(target, kOlder));
    OutputTarget output;
    ASSERT_EQ(prepareOutput(target, output).code, 0);
#ifdef _WIN32
    const int refused = ERROR_ACCESS_DENIED, full = ERROR_DISK_FULL;
#else
    const int refused = EACCES, full = ENOSPC;
#endif
    const SystemError explained = explainCreateFailure(output, {refused, systemErrorText(refused)});
    EXPECT_EQ(explained.code, refused);
    EXPECT_EQ(explained.text.rfind(systemErrorText(refused), 0), 0u);
    EXPECT_NE(explained.text.find("the folder takes no new file"), std::string::npos);
    EXPECT_NE(explained.text.find(target), std::string::npos);
    EXPECT_EQ(explainCreateFailure(output, {full, systemErrorText(full)}).text,
              systemErrorText(full));
    fs::remove(target);
    EXPECT_EQ(explainCreateFailure(output, {refused, systemErrorText(refused)}).text,
              systemErrorText(refused));
}

}  // namespace
}  // namespace cartolux
