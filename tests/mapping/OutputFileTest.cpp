// The output routine at the mapping layer: a new file beside the target,
// written sequentially or through a mapping, moved over the target only once
// complete; a refusal at every step keeps the target and leaves no file; a
// link planted at the new file's name is never followed; left-overs of
// killed runs are cleared.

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

using test::kIoError;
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

// How a file's bytes reach it.
enum class Way { Mapped, Written };

class OutputFileTest : public ::testing::Test {
  protected:
    std::string pathOf(const std::string& name) const { return folder_.file(name); }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            found.insert(entry.path().filename().string());
        return found;
    }

    // Creates and fills an output for `path`, not yet finished.
    static void startOutput(OutputFile& output, const std::string& path, const Bytes& bytes,
                            Way way = Way::Mapped, const OutputContext& context = {}) {
        const Outcome created = output.create(path, context);
        ASSERT_TRUE(created) << created.failure().text;
        if (way == Way::Written) {
            // In two parts: the second past the first block of the buffer.
            ASSERT_TRUE(output.write(std::span(bytes).first(100)));
            ASSERT_TRUE(output.write(std::span(bytes).subspan(100)));
            return;
        }
        const Result<std::uint8_t*> mapped = output.map(bytes.size());
        ASSERT_TRUE(mapped.ok());
        std::copy(bytes.begin(), bytes.end(), *mapped);
    }

    test::TestFolder folder_;
};

const Bytes kOlder(3000, 0xEE);
const Bytes kNewer = [] {
    Bytes bytes(3'000'000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}();

TEST_F(OutputFileTest, TheTargetIsReplacedWholeOnlyWhenTheOutputFinishes) {
    for (const Way way : {Way::Mapped, Way::Written}) {
        SCOPED_TRACE(way == Way::Mapped ? "mapped" : "written");
        const std::string target = pathOf("map.bmp");
        ASSERT_TRUE(writeFile(target, kOlder));
        OutputFile output;
        startOutput(output, target, kNewer, way);
        EXPECT_EQ(readFile(target), kOlder);
        EXPECT_EQ(names().size(), 2u);  // the target and the new file beside it
        EXPECT_TRUE(output.finish());
        EXPECT_FALSE(output.isCreated());
        EXPECT_EQ(readFile(target), kNewer);
        EXPECT_EQ(names(), std::set<std::string>{"map.bmp"});
    }
}

// Parts of a mapped file written back early, in either kind of pages, a
// part reaching past the end and one wholly past it included, change none of
// its bytes; a part changed again after its write-back keeps the change.
TEST_F(OutputFileTest, PartsWrittenBackEarlyKeepTheFileWhole) {
    for (const MappedPages pages : {MappedPages::Large, MappedPages::Standard}) {
        const std::string target = pathOf("early.bmp");
        OutputFile output;
        ASSERT_TRUE(output.create(target));
        const Result<std::uint8_t*> mapped = output.map(kNewer.size(), pages);
        ASSERT_TRUE(mapped.ok());
        std::copy(kNewer.begin(), kNewer.end(), *mapped);
        (*mapped)[10] = 0;
        output.startWriteBack(0, 1'000'000);
        (*mapped)[10] = kNewer[10];
        output.startWriteBack(2'500'000, 1'000'000);
        output.startWriteBack(kNewer.size() + 4096, 10);
        ASSERT_TRUE(output.finish());
        EXPECT_EQ(readFile(target), kNewer);
    }
}

TEST_F(OutputFileTest, SizeZeroGivesAnEmptyFileWithoutAView) {
    const std::string target = pathOf("zero.bin");
    OutputFile output;
    ASSERT_TRUE(output.create(target));
    const Result<std::uint8_t*> mapped = output.map(0);
    ASSERT_TRUE(mapped.ok());
    EXPECT_EQ(*mapped, nullptr);
    EXPECT_TRUE(output.finish());
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(OutputFileTest, AnOutputGivenUpKeepsTheTargetAndLeavesNoFile) {
    const std::string target = pathOf("map.bmp");
    ASSERT_TRUE(writeFile(target, kOlder));
    for (const Way way : {Way::Mapped, Way::Written}) {
        OutputFile discarded;
        startOutput(discarded, target, kNewer, way);
        discarded.discard();
        EXPECT_FALSE(discarded.isCreated());
        discarded.discard();  // nothing left to release
        OutputFile dropped;   // destroyed without finishing
        startOutput(dropped, target, kNewer, way);
    }
    EXPECT_EQ(readFile(target), kOlder);
    EXPECT_EQ(names(), std::set<std::string>{"map.bmp"});
}

// The system refusing any step, injected through the context: the output
// fails with its error, an older file stays byte for byte, and no file is
// left where there was none.
TEST_F(OutputFileTest, ARefusalAtAnyStepFailsTheOutputAndKeepsTheTarget) {
    const struct {
        const char* name;
        OutputStep step;
        FailureKind kind;
    } kSteps[] = {{"create", OutputStep::Create, FailureKind::CreateFailed},
                  {"write", OutputStep::Write, FailureKind::WriteFailed},
                  {"flush", OutputStep::Flush, FailureKind::FinishFailed},
                  {"sync", OutputStep::Sync, FailureKind::FinishFailed},
                  {"close", OutputStep::Close, FailureKind::FinishFailed},
                  {"move over the target", OutputStep::Replace, FailureKind::FinishFailed}};
    for (const auto& [name, step, kind] : kSteps) {
        for (const Way way : {Way::Mapped, Way::Written}) {
            if (step == OutputStep::Write && way == Way::Mapped) continue;
            for (const bool targetExists : {true, false}) {
                SCOPED_TRACE(std::string(name) + (way == Way::Mapped ? ", mapped" : ", written") +
                             (targetExists ? ", over a file" : ", new"));
                const std::string target = pathOf("map.bmp");
                fs::remove(target);
                if (targetExists) {
                    ASSERT_TRUE(writeFile(target, kOlder));
                }
                const StepFault fault(step, {kIoError, "the injected fault"});
                OutputFile output;
                Outcome outcome = output.create(target, {&fault});
                if (outcome && way == Way::Written) outcome = output.write(kNewer);
                if (outcome && way == Way::Mapped) {
                    const Result<std::uint8_t*> mapped = output.map(kNewer.size());
                    ASSERT_TRUE(mapped.ok());
                }
                if (outcome) outcome = output.finish();
                ASSERT_FALSE(outcome);
                EXPECT_EQ(fault.hits(), 1);
                // A flushed written file's last bytes go out at the flush: a
                // write failure.
                const FailureKind expected = step == OutputStep::Flush && way == Way::Written
                                                 ? FailureKind::WriteFailed
                                                 : kind;
                EXPECT_EQ(outcome.failure().kind, expected);
                EXPECT_EQ(outcome.failure().path, target);
                EXPECT_EQ(outcome.failure().systemCode, kIoError);
                EXPECT_EQ(outcome.failure().text, "the injected fault");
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
}

// Only the file named in the fault meets it.
TEST_F(OutputFileTest, AFaultForOneFileNameLeavesTheOthers) {
    const StepFault fault(OutputStep::Replace, {kIoError, "the injected fault"}, "quest.js");
    for (const char* name : {"index.html", "quest.js"}) {
        OutputFile output;
        startOutput(output, pathOf(name), kOlder, Way::Written, {&fault});
        EXPECT_EQ(output.finish().ok(), std::string(name) != "quest.js") << name;
    }
    EXPECT_EQ(names(), std::set<std::string>{"index.html"});
}

#ifndef _WIN32
// Plants a symbolic link to `victim` at the new file's name the moment
// before it is created, as another program racing the run could.
class PlantedLink final : public OutputFaults {
  public:
    explicit PlantedLink(std::string victim) : victim_(std::move(victim)) {}
    std::optional<SystemError> faultAt(OutputStep step, const std::string&,
                                       const std::string& file) const override {
        if (step == OutputStep::Create) fs::create_symlink(victim_, file);
        return std::nullopt;
    }

  private:
    std::string victim_;
};

TEST_F(OutputFileTest, ALinkPlantedAtTheNewFilesNameIsNotFollowed) {
    const std::string victim = pathOf("elsewhere");
    ASSERT_TRUE(writeFile(victim, kOlder));
    const std::string target = pathOf("map.bmp");
    ASSERT_TRUE(writeFile(target, kOlder));
    const PlantedLink planted(victim);
    OutputFile output;
    const Outcome created = output.create(target, {&planted});
    ASSERT_FALSE(created);
    EXPECT_EQ(created.failure().kind, FailureKind::CreateFailed);
    EXPECT_EQ(created.failure().systemCode, EEXIST);
    EXPECT_EQ(created.failure().path, target);
    EXPECT_EQ(readFile(victim), kOlder);
    EXPECT_EQ(readFile(target), kOlder);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim)));
}
#endif

// A new file whose process has ended is a killed run's: the next run to the
// same target removes it. A running process's file, another target's and a
// file merely named alike are kept.
TEST_F(OutputFileTest, AKilledRunsFileIsRemovedByTheNextRunToThatTarget) {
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

    OutputFile output;
    startOutput(output, pathOf("map.bmp"), kNewer);
    EXPECT_TRUE(output.finish());
    std::set<std::string> expected = kept;
    expected.insert("map.bmp");
    EXPECT_EQ(names(), expected);
}

TEST_F(OutputFileTest, DevicesAreRefusedBeforeAnythingIsCreated) {
#ifdef _WIN32
    // NUL by its plain name is refused as a device's name (SystemNamesTest).
    const std::vector<std::string> devices = {"\\\\.\\NUL"};
#else
    const std::string link = pathOf("link.bmp");
    fs::create_symlink("/dev/null", link);
    const std::vector<std::string> devices = {"/dev/null", link};
#endif
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        OutputFile output;
        const Outcome created = output.create(device);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.failure().kind, FailureKind::CreateFailed);
        ASSERT_TRUE(created.failure().systemCode.has_value());
        EXPECT_EQ(created.failure().text.rfind(systemErrorText(*created.failure().systemCode), 0),
                  0u);
        EXPECT_NE(created.failure().text.find("a device or a pipe, not a file"), std::string::npos)
            << created.failure().text;
        EXPECT_FALSE(output.isCreated());
    }
#ifndef _WIN32
    EXPECT_EQ(names(), std::set<std::string>{"link.bmp"});
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
#endif
}

#ifndef _WIN32
// A link to a file: the file it names is replaced, the link stays.
TEST_F(OutputFileTest, ALinkToAPictureKeepsTheLinkAndReplacesThePicture) {
    const std::string picture = pathOf("picture.bmp");
    const std::string link = pathOf("link.bmp");
    ASSERT_TRUE(writeFile(picture, kOlder));
    fs::create_symlink(picture, link);
    OutputFile output;
    startOutput(output, link, kNewer);
    EXPECT_TRUE(output.finish());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(picture), kNewer);
    EXPECT_EQ(names(), (std::set<std::string>{"link.bmp", "picture.bmp"}));
}

// A written file that another program cuts before it is finished: the
// output changed, and the target is kept.
TEST_F(OutputFileTest, AWrittenFileCutByAnotherProgramFailsAsChanged) {
    const std::string target = pathOf("map.bmp");
    ASSERT_TRUE(writeFile(target, kOlder));
    OutputFile output;
    startOutput(output, target, kNewer, Way::Written);
    ASSERT_EQ(::truncate(output.temporaryPath().c_str(), 10), 0);
    const Outcome finished = output.finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.failure().kind, FailureKind::OutputChanged);
    EXPECT_FALSE(finished.failure().systemCode.has_value());
    EXPECT_EQ(readFile(target), kOlder);
    EXPECT_EQ(names(), std::set<std::string>{"map.bmp"});
}
#endif

// Only a refusal of the folder, while the file itself could be written
// over, earns the word more; other failures keep the system's text alone.
TEST_F(OutputFileTest, AFolderThatRefusesANewFileSaysTheFileIsNotWrittenOver) {
    const std::string target = pathOf("map.bmp");
    ASSERT_TRUE(writeFile(target, kOlder));
#ifdef _WIN32
    const int refused = ERROR_ACCESS_DENIED, full = ERROR_DISK_FULL;
#else
    const int refused = EACCES, full = ENOSPC;
#endif
    auto createdWith = [&](int code) {
        const StepFault fault(OutputStep::Create, {code, systemErrorText(code)});
        OutputFile output;
        const Outcome created = output.create(target, {&fault});
        EXPECT_FALSE(created);
        return created.ok() ? std::string() : created.failure().text;
    };
    const std::string explained = createdWith(refused);
    EXPECT_EQ(explained.rfind(systemErrorText(refused), 0), 0u);
    EXPECT_NE(explained.find("the folder takes no new file"), std::string::npos);
    EXPECT_NE(explained.find(target), std::string::npos);
    EXPECT_EQ(createdWith(full), systemErrorText(full));
    fs::remove(target);
    EXPECT_EQ(createdWith(refused), systemErrorText(refused));
}

}  // namespace
}  // namespace cartolux
