// Renders of exports whose last byte lies right before an inaccessible page
// and whose records refer past every table: every mode, palette choice,
// layer, door and item switch completes without a fault and writes a whole
// bitmap, or has nothing to do.

#include <gtest/gtest.h>

#include <utility>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "render/Generate.h"
#include "tests/hardening/GuardedRegion.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/hardening/OutputFaults.h"
#include "tests/hardening/ScratchFolder.h"

namespace cartolux::hardening {
namespace {

struct Case {
    std::string what;
    RenderRequest request;
};

// The edges of the grid: rows 0 and 7 and column 15 selected, so that the
// first and last screens of each map are drawn at a fraction of the cost.
RenderRequest edges(const std::string& output) {
    RenderRequest request = mapRequest(output, {});
    for (int s = 0; s < kGridScreens; ++s)
        request.gridChecked[static_cast<std::size_t>(s)] = !(s < 16 || s >= 112 || s % 16 == 15);
    return request;
}

// With `everything`: every DMap listed, in DMap mode, with each palette
// choice; every map number the export holds and some it does not; no DMap at
// all. Otherwise the first DMap, map 1 and the doors of Map mode.
std::vector<Case> requests(const QuestExport& quest, const std::string& output, bool everything) {
    std::vector<Case> cases;
    const auto palettes = paletteList(quest);
    auto dmaps = dmapList(quest);
    if (!everything) dmaps.resize(1);
    for (const ListEntry& dmap : dmaps) {
        RenderRequest request = edges(output);
        request.dmapChecked = true;
        request.mapChecked = false;
        request.currentDMap = dmap.data;
        cases.push_back({"DMap " + dmap.label + ", its own palette", request});
        if (!everything) continue;
        request.firstPaletteChecked = false;
        request.arbitraryPaletteChecked = true;
        request.currentPalette = palettes.back().data;
        cases.push_back({"DMap " + dmap.label + ", palette " + palettes.back().label, request});
    }
    RenderRequest noDMap = edges(output);
    noDMap.dmapChecked = true;
    noDMap.mapChecked = false;
    noDMap.currentDMap.reset();
    cases.push_back({"DMap mode with no DMap", noDMap});
    const std::vector<int> maps =
        everything ? std::vector<int>{0, 1, 2, static_cast<int>(quest.mapCount()) + 1, 256}
                   : std::vector<int>{1};
    for (const int map : maps) {
        RenderRequest request = edges(output);
        request.mapPosition = map;
        cases.push_back({"map " + std::to_string(map) + ", screen palettes", request});
        if (!everything) continue;
        request.firstPaletteChecked = false;
        request.arbitraryPaletteChecked = true;
        request.currentPalette = -1;
        cases.push_back({"map " + std::to_string(map) + ", Main", request});
    }
    // Doors in Map mode come from the current DMap, a dungeon here.
    RenderRequest mapDoors = edges(output);
    mapDoors.currentDMap = 5;
    cases.push_back({"map 1, doors by the last map's dungeon", mapDoors});
    if (everything) cases.push_back({"map 1, every screen", mapRequest(output, everyScreen())});
    return cases;
}

std::uint32_t readU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

TEST(GuardPage, FullRendersOfWildExportsCompleteWithoutAFault) {
    // Each shape ends the file with another section, or has none of a kind.
    const WildShape kShapes[] = {
        {1, 1, 2, 2}, {1, 1, 2, 0}, {1, 1, 0, 0}, {2, 0, 5, 3}, {0, 1, 2, 2}};
    ScratchFolder folder("guard-page-render");
    const std::string output = folder / "map.bmp";
    bool everything = true;
    for (const WildShape& shape : kShapes) {
        const Bytes bytes = wildQuest(shape).bytes();
        GuardedRegion region(bytes.size());
        ASSERT_TRUE(region.isReady());
        QuestExport quest;
        ASSERT_TRUE(
            quest.openBytes(region.placeAtEnd(bytes.data(), bytes.size()), bytes.size(), "wild.qsu")
                .accepted());
        for (const Case& c : requests(quest, output, std::exchange(everything, false))) {
            SCOPED_TRACE("maps " + std::to_string(shape.maps) + ", combos " +
                         std::to_string(shape.combos) + ", tiles " + std::to_string(shape.tiles) +
                         ": " + c.what);
            const RenderOutcome outcome = generate(quest, c.request);
            if (outcome.status == RenderStatus::NothingToDo) {
                EXPECT_FALSE(std::filesystem::exists(output));
                continue;
            }
            ASSERT_EQ(outcome.status, RenderStatus::Written) << outcome.error.text;
            const std::string bitmap = readFile(output);
            ASSERT_GE(bitmap.size(), 54u);
            EXPECT_EQ(bitmap.substr(0, 2), "BM");
            EXPECT_EQ(readU32(bitmap, 2), bitmap.size());
            std::filesystem::remove(output);
        }
    }
}

}  // namespace
}  // namespace cartolux::hardening
