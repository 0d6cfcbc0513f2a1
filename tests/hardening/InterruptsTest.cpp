// The cartolux-cli program as a child process (POSIX) that is interrupted,
// runs beside another, or writes into a full disk:
// - SIGINT and SIGTERM at random moments of a render, a batch, an atlas and
//   a picture on standard output: exit 130 or 143 with one line, no file of
//   the run left anywhere, the old pictures and the old atlas byte for byte.
// - The atlas replaced as one whole: two runs at once leave the atlas of one
//   of them; a full disk leaves the old one; links planted at its names are
//   never written through; a folder of the user's is refused unless --force.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mapping/OutputFile.h"
#include "render/PictureWriter.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/hardening/TestMount.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

namespace fs = std::filesystem;
using test::ChildRun;
using test::readText;
using test::writeFile;

// A map of 4 x 4 screens of noise: its enlarged pictures take a while to
// write and do not compress to nothing.
std::string noisyMapsQuest() {
    std::mt19937 random(29);
    QuestBuilder quest = noiseQuest(2, random);
    for (int map = 0; map < 2; ++map)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                fillWithNoise(quest.screen(map, row * 16 + column), random);
    return asText(quest.bytes());
}

// Starts the program with its standard output into `outPath` (or nowhere)
// and its temporary folder `tmp`.
pid_t start(const std::vector<std::string>& arguments, const std::string& errPath,
            const std::string& outPath, const std::string& tmp) {
    test::ChildSetUp setUp;
    setUp.outputPath = outPath;
    setUp.environment = {{"TMPDIR", tmp}};
    return test::startChild(CARTOLUX_CLI_PATH, arguments, errPath, setUp);
}

// Every file below `folder` with its bytes; folders as "(folder)".
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        files[name] = entry.is_symlink()        ? "(link)"
                      : entry.is_regular_file() ? readText(entry.path().string())
                                                : "(folder)";
    }
    return files;
}

// The names in `folder` itself.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The first name below `folder` that a run made for itself, or empty.
std::string temporaryIn(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(kTemporaryOutputMark) != std::string::npos)
            return entry.path().string();
    return {};
}

class Interrupts : public ::testing::Test {
  protected:
    Interrupts()
        : questPath_(folder_ / "quest.qsu"),
          errPath_(folder_ / "err.txt"),
          tmp_(folder_ / "tmp"),
          out_(folder_ / "out") {
        EXPECT_TRUE(writeFile(questPath_, noisyMapsQuest()));
        fs::create_directories(tmp_);
        fs::create_directories(out_);
    }

    ChildRun run(const std::vector<std::string>& arguments, const std::string& outPath = {}) {
        return test::waitForChild(start(arguments, errPath_, outPath, tmp_), errPath_);
    }

    // Runs `arguments` again and again, each run interrupted by SIGINT or
    // SIGTERM after a random part of the time one whole run takes, within
    // a bounded count and time. After every run `kept` must hold: the files
    // as they were before, or as a whole run leaves them.
    void interruptRepeatedly(const std::vector<std::string>& arguments,
                             const std::function<void(bool interrupted)>& kept,
                             const std::string& outPath = {}) {
        const auto begun = std::chrono::steady_clock::now();
        ASSERT_TRUE(run(arguments, outPath).exited(0)) << readText(errPath_);
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - begun);
        std::mt19937 random(std::random_device{}());
        int interrupted = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        for (int round = 0; round < 12 && std::chrono::steady_clock::now() < deadline; ++round) {
            SCOPED_TRACE(round);
            const int signal = round % 2 == 0 ? SIGINT : SIGTERM;
            const pid_t child = start(arguments, errPath_, outPath, tmp_);
            ::usleep(static_cast<useconds_t>(random() % (whole.count() + 1)));
            ::kill(child, signal);
            const ChildRun ended = test::waitForChild(child, errPath_);
            const bool stopped = !ended.exited(0);
            // A signal before the program is under way ends it as the
            // signal's default would: it has made nothing yet.
            const bool beforeStart = WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == signal;
            if (stopped && !beforeStart) {
                ++interrupted;
                EXPECT_TRUE(ended.exited(128 + signal)) << ended.status << " " << ended.err;
                EXPECT_EQ(ended.err, "cartolux-cli: interrupted\n");
            }
            EXPECT_EQ(temporaryIn(folder_.path()), "");
            kept(stopped);
        }
        // Not a failure when the machine is so slow or fast that none was
        // caught in the act; said, so that a run that never tests is seen.
        if (interrupted == 0) std::fprintf(stderr, "no run was interrupted mid-way\n");
    }

    test::TestFolder folder_;
    std::string questPath_, errPath_, tmp_, out_;
};

TEST_F(Interrupts, ASingleEnlargedRenderLeavesTheOldPicture) {
    const std::string output = out_ + "/map.bmp";
    const std::vector<std::string> arguments = {"render",  questPath_, "--map", "1",
                                                "--scale", "8",        "-o",    output};
    ASSERT_TRUE(run(arguments).exited(0));
    const std::string whole = readText(output);
    const std::string old = "an older picture";
    ASSERT_TRUE(writeFile(output, old));
    interruptRepeatedly(arguments, [&](bool interrupted) {
        const std::string left = readText(output);
        EXPECT_TRUE(left == old || (!interrupted && left == whole) || left == whole);
        ASSERT_TRUE(writeFile(output, old));
    });
}

TEST_F(Interrupts, ABatchWithJobsLeavesEveryOldPicture) {
    const std::vector<std::string> arguments = {"render", questPath_,     "--all-maps", "--scale",
                                                "4",      "--format",     "png",        "--jobs",
                                                "2",      "--output-dir", out_};
    ASSERT_TRUE(run(arguments).exited(0));
    const auto whole = snapshot(out_);
    interruptRepeatedly(arguments, [&](bool) {
        // Each picture is either the old one or the new one, whole: here both
        // are the same bytes, so the folder is as the whole run leaves it.
        EXPECT_TRUE(snapshot(out_) == whole);
    });
}

TEST_F(Interrupts, AnAtlasLeavesTheOldAtlasFileForFile) {
    const std::string atlas = out_ + "/atlas";
    ASSERT_TRUE(run({"atlas", questPath_, "--output-dir", atlas}).exited(0));
    const auto old = snapshot(atlas);
    // Another atlas of the same quest: without the items, three layers.
    const std::vector<std::string> another = {
        "atlas", questPath_, "--output-dir", atlas, "--jobs", "2", "--no-items", "--layers", "1-3"};
    ASSERT_TRUE(run(another).exited(0));
    const auto whole = snapshot(atlas);
    ASSERT_TRUE(run({"atlas", questPath_, "--output-dir", atlas}).exited(0));
    interruptRepeatedly(another, [&](bool interrupted) {
        const auto left = snapshot(atlas);
        // Interrupted after the swap, while the old atlas was being removed,
        // the new one is whole in its place.
        EXPECT_TRUE(left == old || left == whole) << interrupted;
        EXPECT_EQ(namesIn(out_), std::set<std::string>{"atlas"});
        // Back to the old atlas for the next round.
        ASSERT_TRUE(run({"atlas", questPath_, "--output-dir", atlas}).exited(0));
    });
}

TEST_F(Interrupts, APictureOnStandardOutputLeavesNoFile) {
    const std::string picture = folder_ / "picture.png";
    interruptRepeatedly(
        {"render", questPath_, "--map", "1", "--scale", "8", "-o", "-"},
        [&](bool) { EXPECT_EQ(namesIn(tmp_), std::set<std::string>{}); }, picture);
}

class AtlasFolder : public Interrupts {};

// Two runs at once, of two different atlases, round after round: both
// finish and the folder is one of the two atlases, file for file.
TEST_F(AtlasFolder, TwoRunsAtOnceLeaveOneWholeAtlas) {
    const std::vector<std::string> small = {"--layers", "none"}, large = {};
    auto atlasInto = [&](const std::string& folder, const std::vector<std::string>& extra) {
        std::vector<std::string> arguments = {"atlas", questPath_, "--output-dir", folder};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    ASSERT_TRUE(run(atlasInto(out_ + "/small", small)).exited(0));
    ASSERT_TRUE(run(atlasInto(out_ + "/large", large)).exited(0));
    const auto first = snapshot(out_ + "/small"), second = snapshot(out_ + "/large");
    const std::string shared = out_ + "/shared";
    const std::string errA = folder_ / "err-a", errB = folder_ / "err-b";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (int round = 0; round < 30 && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE(round);
        const pid_t a = start(atlasInto(shared, small), errA, {}, tmp_);
        const pid_t b = start(atlasInto(shared, large), errB, {}, tmp_);
        const ChildRun runA = test::waitForChild(a, errA), runB = test::waitForChild(b, errB);
        EXPECT_TRUE(runA.exited(0)) << runA.err;
        EXPECT_TRUE(runB.exited(0)) << runB.err;
        const auto left = snapshot(shared);
        EXPECT_TRUE(left == first || left == second);
        EXPECT_EQ(temporaryIn(folder_.path()), "");
    }
}

TEST_F(AtlasFolder, AFullDiskLeavesTheOldAtlas) {
    // A disk that holds the atlas once and a half: a second one, built
    // beside the first, cannot be finished.
    ASSERT_TRUE(run({"atlas", questPath_, "--output-dir", out_ + "/measured"}).exited(0));
    std::uintmax_t atlasBytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out_ + "/measured"))
        if (entry.is_regular_file()) atlasBytes += entry.file_size();
    const std::string disk = folder_ / "disk";
    fs::create_directories(disk);
    std::string whyNot;
    const auto mount = TestMount::mountTmpfs(disk, atlasBytes * 3 / 2 + 100 * 1024, whyNot);
    if (!mount) GTEST_SKIP() << whyNot;
    const std::string atlas = disk + "/atlas";
    ASSERT_TRUE(run({"atlas", questPath_, "--output-dir", atlas}).exited(0)) << readText(errPath_);
    const auto old = snapshot(atlas);
    for (const char* items : {"--items", "--no-items"}) {
        SCOPED_TRACE(items);
        std::vector<std::string> arguments = {"atlas", questPath_, "--output-dir", atlas};
        if (std::string(items) == "--no-items") arguments.push_back(items);
        const ChildRun full = run(arguments, folder_ / "out.txt");
        EXPECT_TRUE(full.exited(4)) << full.err;
        EXPECT_NE(full.err.find(systemErrorText(ENOSPC).substr(1)), std::string::npos) << full.err;
        EXPECT_EQ(full.err.find(kTemporaryOutputMark), std::string::npos) << full.err;
        EXPECT_EQ(readText(folder_ / "out.txt").find("written"), std::string::npos);
        EXPECT_TRUE(snapshot(atlas) == old);
        EXPECT_EQ(namesIn(disk), std::set<std::string>{"atlas"});
    }
}

// A picture on standard output into a file on a full disk: exit 4 with the
// system's cause, not a picture cut short and a success.
TEST_F(AtlasFolder, StandardOutputIntoAFullDiskIsAnOutputError) {
    const std::string disk = folder_ / "disk";
    fs::create_directories(disk);
    std::string whyNot;
    const auto mount = TestMount::mountTmpfs(disk, 64 * 1024, whyNot);
    if (!mount) GTEST_SKIP() << whyNot;
    // Filled but for a few bytes: the picture, however well it compresses,
    // is cut short.
    {
        std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
        fs::resize_file(disk + "/filler", fs::file_size(disk + "/filler") - 100);
    }
    for (const PictureFormEntry& form : pictureForms()) {
        SCOPED_TRACE(form.name);
        const ChildRun full = run(
            {"render", questPath_, "--map", "1", "--scale", "4", "--format", form.name, "-o", "-"},
            disk + "/picture");
        EXPECT_TRUE(full.exited(4)) << full.err;
        EXPECT_EQ(
            full.err, "cartolux-cli render: cannot write standard output: " + [] {
                std::string text = systemErrorText(ENOSPC);
                text[0] = static_cast<char>(std::tolower(text[0]));
                return text;
            }() + "\n");
    }
}

// Links planted at every name an atlas writes, pointing out of the folder:
// the folder is refused as not the atlas's own; with --force it is replaced,
// and every file the links name stays as it was.
TEST_F(AtlasFolder, LinksPlantedAtItsNamesAreNeverWrittenThrough) {
    const std::string atlas = out_ + "/atlas";
    ASSERT_TRUE(run({"atlas", questPath_, "--output-dir", atlas}).exited(0));
    const auto names = snapshot(atlas);
    const std::string victim = folder_ / "victim";
    ASSERT_TRUE(writeFile(victim, "kept"));
    for (const auto& [name, bytes] : names) {
        if (bytes == "(folder)" || name == ".cartolux-atlas") continue;
        const fs::path at = fs::path(atlas) / name;
        fs::remove(at);
        fs::create_symlink(victim, at);
    }
    const ChildRun refused = run({"atlas", questPath_, "--output-dir", atlas});
    EXPECT_TRUE(refused.exited(4)) << refused.err;
    EXPECT_NE(refused.err.find(" holds files the atlas did not write, such as " + atlas + "/"),
              std::string::npos)
        << refused.err;
    const ChildRun forced = run({"atlas", questPath_, "--output-dir", atlas, "--force"});
    EXPECT_TRUE(forced.exited(0)) << forced.err;
    EXPECT_EQ(readText(victim), "kept");
    EXPECT_TRUE(snapshot(atlas) == names);
}

// A folder with the user's own files is refused, naming one, and left as
// it was; with --force it becomes the atlas alone. Pictures an earlier
// atlas had that the new one does not describe go with it.
TEST_F(AtlasFolder, AFolderOfTheUsersIsRefusedUnlessForced) {
    const std::string atlas = out_ + "/atlas";
    ASSERT_TRUE(run({"atlas", questPath_, "--output-dir", out_ + "/alone"}).exited(0));
    const auto alone = snapshot(out_ + "/alone");
    fs::create_directories(atlas + "/pictures");
    ASSERT_TRUE(writeFile(atlas + "/index.html", "the user's page"));
    ASSERT_TRUE(writeFile(atlas + "/pictures/map-009.png", "the user's picture"));
    const auto users = snapshot(atlas);
    const ChildRun refused = run({"atlas", questPath_, "--output-dir", atlas});
    EXPECT_TRUE(refused.exited(4));
    EXPECT_NE(refused.err.find("cartolux-cli atlas: " + atlas +
                               " holds files the atlas did not write, such as " + atlas + "/"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_TRUE(snapshot(atlas) == users);
    const ChildRun forced = run({"atlas", questPath_, "--output-dir", atlas, "--force"});
    EXPECT_TRUE(forced.exited(0)) << forced.err;
    EXPECT_TRUE(snapshot(atlas) == alone);
    // Its own atlas is recognised: no --force needed to write it again.
    EXPECT_TRUE(run({"atlas", questPath_, "--output-dir", atlas}).exited(0));
    EXPECT_EQ(temporaryIn(folder_.path()), "");
}

// A batch under a low open-file limit, at the default number of jobs:
// every picture written.
TEST_F(Interrupts, ABatchUnderALowOpenFileLimitWritesEveryPicture) {
    const std::string command = std::string("ulimit -n 16; exec '") + CARTOLUX_CLI_PATH +
                                "' render '" + questPath_ + "' --all-maps --scale 2 --format png " +
                                "--output-dir '" + out_ + "' > '" + (folder_ / "out.txt") +
                                "' 2> '" + errPath_ + "'";
    const ChildRun limited{std::system(("bash -c \"" + command + "\"").c_str()),
                           readText(errPath_)};
    EXPECT_TRUE(limited.exited(0)) << limited.err;
    EXPECT_EQ(namesIn(out_), (std::set<std::string>{"map-001.png", "map-002.png"}));
}

}  // namespace
}  // namespace cartolux::hardening
