// Damaged exports rendered: through `generate` from bytes placed before an
// inaccessible page, and as files through `cartolux-cli info`, `grid` and
// `render`. Every run ends cleanly: an outcome, an exit code and a message.

#include <gtest/gtest.h>

#include <filesystem>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/hardening/OutputFaults.h"
#include "tests/support/Files.h"
#include "tests/support/GuardedRegion.h"
#include "tests/support/PictureRuns.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

using test::GuardedRegion;

// Both tests go through seeds 1 to this number. Each seed costs up to three renders in the first
// test and six command runs in the second, 720 in all, so raising it lengthens the second test
// most.
constexpr std::uint32_t kDamagedExports = 120;

// The window's state right after an open (DMap mode, the first listed DMap,
// the proposed screens), with every pass switched on.
PictureDescription windowAfterOpen(const QuestExport& quest, const std::string& output) {
    PictureDescription picture;
    picture.output.path = output;
    PictureContent& content = picture.content;
    const auto dmaps = dmapList(quest);
    // Damage can leave an accepted export without any DMap to list; the picture then keeps its
    // default DMap, and the grid is asked with that same value.
    if (!dmaps.empty()) content.dmap = dmaps.front().data;
    content.passes.doors = content.passes.items = true;
    content.passes.layers.fill(true);
    const GridState grid = refreshGrid(quest, {SelectionMode::DMap, content.dmap, 1});
    for (std::size_t s = 0; s < grid.boxes.size(); ++s) content.screens[s] = !grid.boxes[s].checked;
    return picture;
}

// Accepts two outcomes only, and the file must exist in exactly one of them. A written picture is
// removed at once, because the next call uses the same path and its check for "no file" would
// otherwise find this one.
void expectCleanRender(const QuestExport& quest, const PictureDescription& picture) {
    const Outcome outcome = generatePicture(quest, picture);
    if (kindOf(outcome) == "Written") {
        EXPECT_TRUE(std::filesystem::exists(picture.output.path));
        std::filesystem::remove(picture.output.path);
    } else {
        EXPECT_EQ(kindOf(outcome), "NothingToDo") << textOf(outcome);
        EXPECT_FALSE(std::filesystem::exists(picture.output.path));
    }
}

TEST(DamagedExports, EachRendersOrHasNothingToDo) {
    const Bytes sound = soundQuest().bytes();
    // One region serves all seeds. Each damaged export is placed so that its last byte touches the
    // inaccessible page, where reading even one byte too far faults instead of going unnoticed.
    GuardedRegion region(sound.size());
    ASSERT_TRUE(region.isReady());
    const test::TestFolder folder;
    const std::string output = folder / "map.bmp";
    for (std::uint32_t seed = 1; seed <= kDamagedExports; ++seed) {
        const Damage damage = damaged(sound, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + damage.what);
        // Made anew for each seed, so no export is still open on the region's bytes when the next
        // ones are placed there. A refused export is a valid result and ends this seed.
        QuestExport quest;
        if (!quest
                 .openBytes(region.placeAtEnd(damage.bytes.data(), damage.bytes.size()),
                            damage.bytes.size(), "damaged.qsu")
                 .accepted())
            continue;
        expectCleanRender(quest, windowAfterOpen(quest, output));
        // A few screens of map 1 in 16-bit output, and the same in 8-bit.
        PictureDescription picture = mapPicture(
            output, {static_cast<int>(seed % 128), static_cast<int>(seed * 7 % 128), 127});
        // The screens vary with the seed: seed 20 selects 20, 12 (140 % 128) and 127. The
        // remainder keeps each number inside the grid.
        expectCleanRender(quest, picture);
        picture.content.palette = PaletteSource::Main;
        expectCleanRender(quest, picture);
    }
}

TEST(DamagedExports, EachEndsTheCommandLineWithAnExitCodeAndAMessage) {
    const Bytes sound = soundQuest().bytes();
    const test::TestFolder folder;
    const std::string questPath = folder / "damaged.qsu";
    const std::string output = folder / "map.bmp";
    for (std::uint32_t seed = 1; seed <= kDamagedExports; ++seed) {
        const Damage damage = damaged(sound, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + damage.what);
        // The same path is overwritten for each seed. Exports that are refused on opening go
        // through all the commands too, so their failure messages are covered here.
        ASSERT_TRUE(test::writeFile(questPath, damage.bytes));
        // The first render leaves the choice of map and screens to the program; the second names
        // map 1 and excludes 6 to 7F, which leaves screens 0 to 5.
        const std::vector<std::vector<std::string>> commands = {
            {"info", questPath},
            {"info", questPath, "--json"},
            {"grid", questPath, "--map", "1"},
            {"grid", questPath, "--dmap", "0"},
            {"render", questPath, "-o", output, "--layers", "all", "--doors", "--items"},
            {"render", questPath, "--map", "1", "--exclude", "6-7F", "--palette", "main", "-o",
             output, "--layers", "1-6", "--items"},
        };
        for (const auto& command : commands) {
            const CliRun run = runCommandLine(command);
            SCOPED_TRACE(command[0] + " exit " + std::to_string(run.exitCode) + ": " + run.err);
            EXPECT_GE(run.exitCode, 0);
            EXPECT_LE(run.exitCode, 4);
            // Success must say something on standard output, and failure on standard error.
            if (run.exitCode == 0)
                EXPECT_FALSE(run.out.empty());
            else
                EXPECT_FALSE(run.err.empty());
            // The bitmap may exist only after a render that succeeded; a failed one must leave
            // nothing behind. Removing it afterwards, which does no harm when there is none, keeps
            // this check true for the next command.
            EXPECT_EQ(std::filesystem::exists(output), command[0] == "render" && run.exitCode == 0);
            std::filesystem::remove(output);
        }
    }
}

}  // namespace
}  // namespace cartolux::hardening
