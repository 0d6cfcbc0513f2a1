// Renders of exports whose last byte lies right before an inaccessible page
// and whose records refer past every table: every mode, palette choice,
// layer, door and item switch completes without a fault and writes a whole
// bitmap, or has nothing to do.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

struct GuardedRequest {
    std::string what;
    PictureDescription picture;
};

// Every cell of the grid selected, valid screens or not.
PictureDescription everyCell(const std::string& output) {
    return mapPicture(output, everyScreen());
}

// Every DMap listed, in DMap mode, the first with several palette choices;
// every map number the export holds and some it does not; no DMap at all.
std::vector<GuardedRequest> requests(const QuestExport& quest, const std::string& output) {
    std::vector<GuardedRequest> cases;
    const auto palettes = paletteList(quest);
    const auto dmaps = dmapList(quest);
    for (const ListEntry& dmap : dmaps) {
        PictureDescription picture = everyCell(output);
        picture.content.mode = PictureMode::DMap;
        picture.content.dmap = dmap.data;
        cases.push_back({"DMap " + dmap.label + ", its own palette", picture});
        if (dmap.data != dmaps.front().data) continue;
        // The first DMap with every listed palette and one that is not listed.
        for (const int palette : {palettes.front().data, palettes.back().data, 200}) {
            picture.content.palette = palette < 0 ? PaletteSource::Main : PaletteSource::Level;
            picture.content.levelPalette = palette;
            cases.push_back(
                {"DMap " + dmap.label + ", palette " + std::to_string(palette), picture});
        }
    }
    PictureDescription noDMap = everyCell(output);
    noDMap.content.mode = PictureMode::DMap;
    noDMap.content.dmap.reset();
    cases.push_back({"DMap mode with no DMap", noDMap});
    for (const int map : {0, 1, 2, static_cast<int>(quest.mapCount()) + 1, 256}) {
        PictureDescription picture = everyCell(output);
        picture.content.map = map;
        cases.push_back({"map " + std::to_string(map) + ", screen palettes", picture});
        picture.content.palette = PaletteSource::Main;
        cases.push_back({"map " + std::to_string(map) + ", Main", picture});
    }
    // Doors in Map mode come from the current DMap, a dungeon here.
    PictureDescription mapDoors = everyCell(output);
    mapDoors.content.dmap = 5;
    cases.push_back({"map 1, doors by the last map's dungeon", mapDoors});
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
    const test::TestFolder folder;
    const std::string output = folder / "map.bmp";
    for (const WildShape& shape : kShapes) {
        const Bytes bytes = wildQuest(shape).bytes();
        GuardedRegion region(bytes.size());
        ASSERT_TRUE(region.isReady());
        QuestExport quest;
        ASSERT_TRUE(openAtGuardedEnd(quest, region, bytes));
        for (const GuardedRequest& c : requests(quest, output)) {
            SCOPED_TRACE("maps " + std::to_string(shape.maps) + ", combos " +
                         std::to_string(shape.combos) + ", tiles " + std::to_string(shape.tiles) +
                         ": " + c.what);
            const Outcome outcome = generatePicture(quest, c.picture);
            if (kindOf(outcome) == "NothingToDo") {
                EXPECT_FALSE(std::filesystem::exists(output));
                continue;
            }
            ASSERT_EQ(kindOf(outcome), "Written") << textOf(outcome);
            // A whole bitmap: its header gives the file's size.
            std::string header(6, '\0');
            std::ifstream(output, std::ios::binary).read(header.data(), 6);
            EXPECT_EQ(header.substr(0, 2), "BM");
            EXPECT_EQ(readU32(header, 2), std::filesystem::file_size(output));
            std::filesystem::remove(output);
        }
    }
}

}  // namespace
}  // namespace cartolux::hardening
