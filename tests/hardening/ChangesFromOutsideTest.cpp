// Files changed from outside during a run (POSIX): the export truncated and
// written again while it is read, the output's new file truncated while it
// is written (through its mapping, or by the PNG encoder).
// Each run ends with the program's message and exit code, leaves the
// picture that was there as it was, and no other file behind. The change is made by another thread
// at the moment the run's output appears, which usually falls inside the run; an attempt where it
// fell outside is made again, a bounded number of times.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quest/SelectionModel.h"
#include "render/PictureWriter.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/hardening/OutputFaults.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::writeFile;

constexpr int kExitExport = 3;
constexpr int kExitOutput = 4;
constexpr int kMaxAttempts = 100;
constexpr auto kMaxTime = std::chrono::seconds(60);  // a bound, not a measure

// Runs `change` on another thread when `due` says so (it is asked again
// and again), or gives up when stopped first.
class ChangeDuringRun {
  public:
    ChangeDuringRun(std::function<bool()> due, std::function<void()> change)
        : thread_([this, due, change] {
              while (!stop_.load()) {
                  if (!due()) continue;
                  change();
                  changed_.store(true);
                  return;
              }
          }) {}
    ~ChangeDuringRun() { stopAndWait(); }

    // True when the change was made.
    bool stopAndWait() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        return changed_.load();
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> changed_{false};
    std::thread thread_;
};

// The older picture each run is made over.
const std::string kOldPicture(500, 'o');

// The first file in `folder` of at least `minimumSize` bytes but the older
// picture: the run's own new file.
std::optional<fs::path> newFileIn(const fs::path& folder, std::uintmax_t minimumSize) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::uintmax_t size = entry.file_size(error);
        if (!error && size >= minimumSize && size != kOldPicture.size()) return entry.path();
    }
    return std::nullopt;
}

struct OutputForm {
    const char* name;
    const char* fileName;
    std::vector<std::string> options;
};

const std::vector<OutputForm>& everyForm() {
    static const std::vector<OutputForm> forms = {
        {"in-place bitmap", "picture.bmp", {}},
        {"enlarged bitmap", "picture.bmp", {"--scale", "2"}},
        {"PNG", "picture.png", {}},
    };
    return forms;
}

class ChangesFromOutside : public ::testing::Test {
  protected:
    ChangesFromOutside()
        : questBytes_(asText(soundQuest().bytes())), outFolder_(folder_.path() / "out") {
        fs::create_directories(outFolder_);
    }

    // Every screen of map 1 in 16-bit: a long run over much of the export.
    CliRun render(const std::string& quest, const OutputForm& form) {
        std::vector<std::string> arguments = {
            "render",    quest,     "--map",    "1",
            "--palette", "own",     "--layers", "1-6",
            "--doors",   "--items", "-o",       (outFolder_ / form.fileName).string()};
        arguments.insert(arguments.end(), form.options.begin(), form.options.end());
        return runCommandLine(arguments);
    }

    struct Change {
        // When to make it: given the attempt's export, whether now is the time.
        std::function<std::function<bool()>(int attempt)> when;
        std::function<void(const std::string& quest)> make;
    };

    // Repeats the run with `change` made during it until the run fails; it
    // must fail with `exitCode` and `message` and leave the out folder with
    // the older picture alone, as it was.
    void expectCaught(const OutputForm& form, const Change& change, int exitCode,
                      const std::string& message) {
        fs::remove_all(outFolder_);
        fs::create_directories(outFolder_);
        const auto start = std::chrono::steady_clock::now();
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            if (std::chrono::steady_clock::now() - start > kMaxTime) break;
            const std::string quest = folder_ / ("quest-" + std::to_string(attempt) + ".qsu");
            ASSERT_TRUE(writeFile(quest, questBytes_));
            const std::string output = (outFolder_ / form.fileName).string();
            ASSERT_TRUE(writeFile(output, kOldPicture));
            CliRun run;
            bool changed = false;
            {
                ChangeDuringRun changer(change.when(attempt), [&] { change.make(quest); });
                run = render(quest, form);
                changed = changer.stopAndWait();
            }
            fs::remove(quest);
            // The change fell after the run, or before it opened the export: again.
            const bool tooEarly = run.err.find(": cannot open ") != std::string::npos;
            if (run.exitCode == 0 || !changed || tooEarly) {
                fs::remove_all(outFolder_);
                fs::create_directories(outFolder_);
                continue;
            }
            EXPECT_EQ(run.exitCode, exitCode) << run.err;
            EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(test::readText(output), kOldPicture);
            EXPECT_EQ(contentsOf(outFolder_), std::set<std::string>{form.fileName});
            return;
        }
        FAIL() << "the change never fell inside a run";
    }

    // How long one undisturbed run of `form` takes here, to spread the
    // moments of the changes over it.
    std::chrono::steady_clock::duration soloRunTime(const OutputForm& form) {
        const std::string quest = folder_ / "solo.qsu";
        EXPECT_TRUE(writeFile(quest, questBytes_));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(render(quest, form).exitCode, 0);
        const auto took = std::chrono::steady_clock::now() - start;
        fs::remove_all(outFolder_);
        fs::create_directories(outFolder_);
        return took;
    }

    test::TestFolder folder_;
    std::string questBytes_;
    fs::path outFolder_;
};

TEST_F(ChangesFromOutside, TheExportTruncatedAndWrittenAgainDuringARunIsReported) {
    for (const OutputForm& form : everyForm()) {
        SCOPED_TRACE(form.name);
        const auto solo = soloRunTime(form);
        Change change;
        // Attempt k waits for a moment that walks through the run.
        change.when = [solo](int attempt) -> std::function<bool()> {
            const auto due = std::chrono::steady_clock::now() + solo * (attempt % 10 + 1) / 11;
            return [due] { return std::chrono::steady_clock::now() >= due; };
        };
        // What an editor that saves the quest again does.
        change.make = [this](const std::string& quest) {
            ASSERT_EQ(::truncate(quest.c_str(), 0), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(writeFile(quest, questBytes_));
        };
        expectCaught(form, change, kExitExport, ": the quest export changed while it was read");
    }
}

TEST_F(ChangesFromOutside, TheOutputTruncatedDuringARunIsReported) {
    Change change;
    // As soon as the run's file has been given its size.
    change.when = [this](int) -> std::function<bool()> {
        return [this] { return newFileIn(outFolder_, 1).has_value(); };
    };
    change.make = [this](const std::string&) {
        if (const auto output = newFileIn(outFolder_, 1)) ::truncate(output->c_str(), 0);
    };
    // This export's pictures compress so well that an unscaled PNG goes out in
    // one write at its end; enlarged four times, it goes out in many, so a
    // slow machine too sees the file between two of them.
    std::vector<OutputForm> forms = everyForm();
    forms.back().options = {"--scale", "4"};
    for (const OutputForm& form : forms) {
        SCOPED_TRACE(form.name);
        expectCaught(form, change, kExitOutput, ": the output changed while it was written");
    }
}

// A change that falls after the open but before the job is set up makes
// every screen read as zeros: that is the change, not a map with nothing
// to draw.
TEST(ChangesFromOutsideBeforeTheJob, AreReportedAsTheChange) {
    test::TestFolder folder;
    const std::string quest = (folder.path() / "quest.qsu").string();
    ASSERT_TRUE(writeFile(quest, asText(soundQuest().bytes())));
    QuestExport opened;
    ASSERT_TRUE(opened.open(quest).accepted());
    ASSERT_EQ(::truncate(quest.c_str(), 0), 0);
    // The screens the grid proposes, as the command line picks them: the
    // screens now read as zeros, so none.
    GridChoice choice;
    choice.mode = SelectionMode::Map;
    const GridState grid = refreshGrid(opened, choice);
    PictureDescription picture;
    picture.content.mode = PictureMode::Map;
    for (std::size_t s = 0; s < grid.boxes.size(); ++s)
        picture.content.screens[s] = grid.boxes[s].enabled && !grid.boxes[s].checked;
    picture.output.path = (folder.path() / "picture.bmp").string();
    const Outcome outcome = writePicture(opened, picture);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.failure().kind, FailureKind::ExportChanged);
    EXPECT_EQ(contentsOf(folder.path()), std::set<std::string>{"quest.qsu"});
}

}  // namespace
}  // namespace cartolux::hardening
