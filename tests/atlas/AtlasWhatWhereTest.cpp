// What the atlas says is where, held against the export as the reader gives
// it: each drawn screen's item, doors (kind, whether drawn, the screen they
// open onto) and overlay layer sources, the maps' and DMaps' links, and the
// combos of the cell files.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "atlas/Atlas.h"
#include "quest/JsonOutput.h"
#include "quest/QuestRecords.h"
#include "quest/SelectionModel.h"
#include "tests/atlas/AtlasScripts.h"
#include "tests/atlas/WhatWhereQuest.h"
#include "tests/cli/CliTestSupport.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::readText;
using testing_support::runWith;

// The door value table, restated: the kind each drawn value has.
const std::map<int, std::string> kDoorKinds = {{1, "Plain"},    {2, "Plain"},  {4, "Plain"},
                                               {6, "Extended"}, {8, "Single"}, {10, "Plain"},
                                               {14, "Plain"}};
// Indexed by the same side number that screen.door() takes, and in the order of the targets in
// checkScreen; the three have to stay in step.
const char* const kSides[4] = {"top", "bottom", "left", "right"};

// write() makes one quest file and reads it twice, through the reader into quest_ and through the
// atlas command into description_. The checks then work out from quest_ what the description and
// cell files should hold, so a quest has to be written before checkAll() runs.
class AtlasWhatWhereTest : public testing::Test {
  protected:
    void write(const builder::QuestBuilder& builder) {
        const std::string path = (folder_.path() / "quest.qsu").string();
        ASSERT_TRUE(builder.writeTo(path));
        ASSERT_TRUE(quest_.open(path).accepted());
        out_ = folder_.path() / "atlas";
        const auto run = runWith({"atlas", path, "--output-dir", out_.string(), "--quiet"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        description_ = test::atlasDescription(out_);
        ASSERT_TRUE(description_.is_object());
    }

    // Maps count from 1 here, as in the atlas, while the reader's index counts from 0. The result
    // is dereferenced unchecked, so the map and screen have to exist: source() tests both before
    // it calls this.
    MapScreen screenOf(int map, int number) const {
        return *quest_.screen(static_cast<std::uint32_t>(map - 1),
                              static_cast<std::uint32_t>(number));
    }

    // The cell file is a script that assigns its data, so the JSON is taken by way of the "] = "
    // of the assignment.
    Json cellsOf(int map) const {
        const std::string file = (out_ / atlasCellFileName(map)).string();
        return test::scriptValue(readText(file), "] = ");
    }

    // The overlay layer k of `screen` when it resolves: its map and screen.
    std::optional<std::pair<int, int>> source(const MapScreen& screen, int k) const {
        // Layers are numbered 1 to 6 here and 0 to 5 in the reader. Map 0 means no layer, and it
        // has to be ruled out before screenOf(), where map - 1 would wrap to a huge index. The
        // limit is 136 and not the grid's 128, since a screen below the grid's rows, such as 130,
        // can be a source.
        const int map = screen.layerMap(k - 1);
        const int number = screen.layerScreen(k - 1);
        if (map == 0 || map > static_cast<int>(quest_.mapCount()) || number >= 136) return {};
        if (!screenOf(map, number).isValid()) return {};
        return std::pair{map, number};
    }

    void checkScreen(const Json& picture, const Json& s) {
        const MapScreen screen = screenOf(s["map"], s["screen"]);
        SCOPED_TRACE("screen " + s["hex"].get<std::string>());
        // Item number 0 stands for no item, which the description gives as null rather than as an
        // object with number 0.
        if (screen.item() == 0)
            EXPECT_TRUE(s["item"].is_null());
        else
            EXPECT_EQ(s["item"],
                      Json({{"number", screen.item()},
                            {"x", screen.itemX()},
                            {"y", screen.itemY()},
                            {"cell", s["item"]["cell"]}}));  // the cell: AtlasSpritesTest
        Json doors = Json::array();
        const int row = s["row"], column = s["column"];
        // The grid has 8 rows of 16 screens, so a step up or down is 16 and a step sideways is 1.
        // Screen 18 (row 1, column 2) opens onto 2, 34, 17 and 19; screen 0 has null at the top
        // and left, as no screen lies beyond the edge.
        const Json targets[4] = {row > 0 ? Json(s["screen"].get<int>() - 16) : Json(nullptr),
                                 row < 7 ? Json(s["screen"].get<int>() + 16) : Json(nullptr),
                                 column > 0 ? Json(s["screen"].get<int>() - 1) : Json(nullptr),
                                 column < 15 ? Json(s["screen"].get<int>() + 1) : Json(nullptr)};
        for (int side = 0; side < 4; ++side) {
            // A door value missing from the table is expected to be left out of the description
            // altogether, not listed with an empty kind.
            const auto kind = kDoorKinds.find(screen.door(side));
            if (kind == kDoorKinds.end()) continue;
            // Whether a door is drawn is a setting of the whole picture, so the doors of one
            // picture share the same value.
            doors.push_back({{"side", kSides[side]},
                             {"value", screen.door(side)},
                             {"kind", kind->second},
                             {"drawn", picture["doorsDrawn"]},
                             {"target", targets[side]}});
        }
        EXPECT_EQ(s["doors"], doors);
        Json sources = Json::array();
        // Layers that don't resolve are skipped, so each entry carries its own layer number:
        // sources on layers 1 and 3 give two entries, with no gap for layer 2.
        for (int k = 1; k <= 6; ++k)
            if (const auto from = source(screen, k))
                sources.push_back({{"layer", k}, {"map", from->first}, {"screen", from->second}});
        EXPECT_EQ(s["sources"], sources);
    }

    // Every cell of every valid grid screen, on every layer.
    void checkCells(int map) {
        const Json cells = cellsOf(map);
        ASSERT_TRUE(cells.is_object());
        EXPECT_EQ(cells["map"], map);
        std::set<std::string> expected;
        // The cell files are expected to hold just the 128 screens of the grid; a source such as
        // screen 130 appears through the layers of the screens that use it.
        for (int number = 0; number < 128; ++number) {
            const MapScreen screen = screenOf(map, number);
            if (!screen.isValid()) continue;
            const std::string key = std::to_string(number);
            expected.insert(key);
            const Json& layers = cells["screens"][key];
            ASSERT_EQ(layers.size(), 7u) << key;
            for (int k = 0; k <= 6; ++k) {
                // Layer 0 is the screen's own cells; the others go through the same resolving as
                // the sources in checkScreen.
                const auto from =
                    k == 0 ? std::optional{std::pair{map, number}} : source(screen, k);
                // Unlike the sources list, the cell file keeps the place of an unresolved layer
                // with null, so that the index stays the layer number.
                if (!from) {
                    EXPECT_TRUE(layers[k].is_null()) << key << " layer " << k;
                    continue;
                }
                const MapScreen cellsFrom = screenOf(from->first, from->second);
                // A screen is 16 cells wide and 11 high, 176 in all.
                for (int cell = 0; cell < 176; ++cell)
                    ASSERT_EQ(layers[k][cell], cellsFrom.combo(cell)) << key << " layer " << k;
            }
        }
        // Comparing the key sets finds what the loop above can't: screens written though they are
        // invalid or off the grid.
        std::set<std::string> written;
        for (const auto& [key, value] : cells["screens"].items()) written.insert(key);
        EXPECT_EQ(written, expected);
    }

    void checkAll() {
        for (const char* group : {"dmaps", "maps"})
            for (const Json& entry : description_[group])
                if (!entry["picture"].is_null())
                    for (const Json& s : entry["picture"]["screens"])
                        checkScreen(entry["picture"], s);
        // Each map lists the DMaps that show it; each DMap names its map.
        for (const Json& m : description_["maps"]) {
            Json dmaps = Json::array();
            // The reader counts a DMap's map from 0 and the description from 1. Arrays compare in
            // order, so the DMaps have to be listed in the order dmapList gives them.
            for (const ListEntry& listed : dmapList(quest_))
                if (quest_.dmap(static_cast<std::uint8_t>(listed.data)).map() + 1 == m["number"])
                    dmaps.push_back(listed.data);
            EXPECT_EQ(m["dmaps"], dmaps);
            EXPECT_EQ(m["cells"], atlasCellFileName(m["number"]));
            checkCells(m["number"]);
        }
        for (const Json& d : description_["dmaps"])
            EXPECT_EQ(d["map"],
                      quest_.dmap(static_cast<std::uint8_t>(d["number"].get<int>())).map() + 1);
    }

    test::TestFolder folder_;
    QuestExport quest_;
    fs::path out_;
    Json description_;
};

TEST_F(AtlasWhatWhereTest, DemoQuestsItemsDoorsSourcesLinksAndCellsAreTheExports) {
    write(demo::makeDemoQuest());
    checkAll();
}

TEST_F(AtlasWhatWhereTest, EveryDoorKindManyItemsAndEachLayerSourceAreTheExports) {
    write(test::whatWhereQuest());
    checkAll();
    // What the quest was made with, so that the checks above had it to see.
    std::map<std::string, int> kinds;
    // Sets of screens by item number, so the order in which the picture lists its screens doesn't
    // matter.
    std::map<int, std::set<int>> itemScreens;
    const Json& dungeon = description_["dmaps"][0];
    ASSERT_TRUE(dungeon["picture"]["doorsDrawn"].get<bool>());
    for (const Json& s : dungeon["picture"]["screens"]) {
        for (const Json& door : s["doors"]) ++kinds[door["kind"]];
        if (!s["item"].is_null()) itemScreens[s["item"]["number"]].insert(s["screen"].get<int>());
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Plain", 29}, {"Extended", 8}, {"Single", 7}}));
    // Each item sits in one column of the first three rows: item 7 on 0, 16 and 32, 16 apart.
    EXPECT_EQ(itemScreens, (std::map<int, std::set<int>>{
                               {7, {0, 16, 32}}, {12, {1, 17, 33}}, {200, {2, 18, 34}}}));
    const Json& screen1 = dungeon["picture"]["screens"][1];
    // Screen 130 lies off the grid and layer 3 comes from another map, so both less common kinds
    // of source are covered.
    EXPECT_EQ(screen1["sources"], Json::parse(R"([{"layer":1,"map":1,"screen":130},
                                                  {"layer":3,"map":2,"screen":5}])"));
    // The second DMap gives checkScreen a picture with its doors not drawn.
    EXPECT_FALSE(description_["dmaps"][1]["picture"]["doorsDrawn"].get<bool>());
    EXPECT_EQ(description_["maps"][0]["dmaps"], Json::array({0, 1}));
    // A map without DMaps has an empty array, not null.
    EXPECT_EQ(description_["maps"][1]["dmaps"], Json::array());
}

}  // namespace
}  // namespace cartolux::cli
