/*
 * Builds the demo quest, writes it to a folder and opens it again through QuestExport, so the
 * tests judge what a reader gets back and not the builder's own state. Some tests look only at the
 * opened data: the lists, the numbers that records follow, and the boxes a grid proposes. The
 * picture tests turn a grid's proposal into a PictureContent, have generate write a bitmap, decode
 * that file and count pixels of known colours. Nothing passes from one test to the next, since
 * each gets its own fixture, folder and opened quest.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/PictureRuns.h"
#include "tools/demo/DemoPalettes.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux {
namespace {

using test::decodeBmp;
using test::Image;
using test::Rgb8;

class DemoQuestTest : public testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests may use quest_
    // without asking whether it is open. TearDown still runs in that case.
    void SetUp() override {
        const std::string path = folder_ / "demo.qsu";
        ASSERT_TRUE(demo::makeDemoQuest().writeTo(path));
        ASSERT_EQ(quest_.open(path).outcome, OpenOutcome::Accepted);
    }
    void TearDown() override { quest_.close(); }
    std::string output(const std::string& name) const { return folder_ / name; }

    // DMap `dmap` with the grid's proposal, its own palette and every pass.
    PictureContent dmapContent(int dmap) const {
        // The palette choice is left at its default; only the DMap, the passes and the screens are
        // set.
        PictureContent content;
        content.dmap = dmap;
        content.passes.layers.fill(true);
        content.passes.items = true;
        content.passes.doors = true;
        selectProposed(refreshGrid(quest_, {SelectionMode::DMap, dmap, 1}), content);
        return content;
    }

    // A checked box stands for a screen left out, so the selection is the inverse of the boxes.
    static void selectProposed(const GridState& grid, PictureContent& content) {
        for (std::size_t s = 0; s < kGridScreens; ++s) content.screens[s] = !grid.boxes[s].checked;
    }

    // Declared before quest_ and so destroyed after it: the folder outlives the export that was
    // opened from it.
    test::TestFolder folder_;
    QuestExport quest_;
};

// Keeps the order of the entries, so the comparisons below cover the order of a list as well as
// its texts.
std::vector<std::string> labels(const std::vector<ListEntry>& entries) {
    std::vector<std::string> out;
    for (const ListEntry& e : entries) out.push_back(e.label);
    return out;
}

TEST_F(DemoQuestTest, ListsItsDMapsAndNamedPalettes) {
    // DMaps 00 and 03 share level 00 but differ in colour, 00 against 03, so a label that took one
    // number for the other would show.
    EXPECT_EQ(
        labels(dmapList(quest_)),
        (std::vector<std::string>{"00 - Overworld - Greenvale - Level 00 - Color 00",
                                  "01 - Dungeon - Stone Keep - Level 01 - Color 01",
                                  "02 - Cave - Ember Grotto - Level 02 - Color 02",
                                  "03 - Overworld - Greenvale in autumn - Level 00 - Color 03"}));
    EXPECT_EQ(labels(paletteList(quest_)),
              (std::vector<std::string>{"Main", "00 - Overworld", "01 - Dungeon", "02 - Cave",
                                        "03 - Autumn"}));
}

// Out-of-range numbers would silently draw nothing, so a slip in the demo's
// numbering would only show as holes in its pictures.
TEST_F(DemoQuestTest, EveryNumberItFollowsLiesInsideItsTable) {
    // A combo number is followed in two steps, first into the combo table, then from the combo's
    // tile into the tile table. The && keeps the second step from reading an empty result.
    auto comboDrawable = [&](std::uint16_t number) {
        const auto combo = quest_.combo(number);
        return combo && quest_.tile(combo->tile()).has_value();
    };
    for (std::uint32_t m = 0; m < quest_.mapCount(); ++m)
        for (std::uint32_t s = 0; s < kScreensPerMap; ++s) {
            // Both indices stay below their counts, which is what allows the result to be
            // dereferenced unchecked.
            const MapScreen screen = *quest_.screen(m, s);
            if (!screen.isValid()) continue;
            SCOPED_TRACE("map " + std::to_string(m) + " screen " + std::to_string(s));
            for (int cell = 0; cell < kScreenCells; ++cell)
                ASSERT_TRUE(comboDrawable(screen.combo(cell))) << "cell " << cell;
            EXPECT_LT(screen.doorComboSet(), quest_.doorComboSetCount());
            // Item 0 means that the screen has none, so there is no tile to look for.
            if (screen.item() != 0) {
                EXPECT_TRUE(quest_.tile(quest_.item(screen.item()).tile()).has_value());
            }
            // A layer's map number counts from 1, with 0 for no layer: 1 means map index 0. That
            // is why the bound below is "at most mapCount()" and the lookup subtracts one. The
            // ASSERT has to come before that lookup.
            for (int entry = 0; entry < 6; ++entry) {
                if (screen.layerMap(entry) == 0) continue;
                ASSERT_LE(screen.layerMap(entry), quest_.mapCount());
                const auto overlay =
                    quest_.screen(screen.layerMap(entry) - 1u, screen.layerScreen(entry));
                // Only the overlay's existence is checked here. Its cells get their turn when the
                // outer loops reach it as a screen of its own map.
                ASSERT_TRUE(overlay && overlay->isValid()) << "layer " << entry + 1;
            }
        }
    // Goes through every set in the table, including any that no screen refers to.
    for (std::uint32_t d = 0; d < quest_.doorComboSetCount(); ++d) {
        const DoorComboSet set = *quest_.doorComboSet(d);
        for (int side = 0; side < 4; ++side) {
            for (int entry : {1, 2, 3, 5, 8})
                for (int cell = 0; cell < DoorComboSet::cellsOnSide(side); ++cell)
                    EXPECT_TRUE(comboDrawable(set.combo(side, entry, cell)));
            for (int cell = 0; cell < DoorComboSet::extraCells(side); ++cell)
                EXPECT_TRUE(comboDrawable(set.extraCombo(side, cell)));
            EXPECT_TRUE(comboDrawable(set.singleCombo(side)));
        }
    }
}

TEST_F(DemoQuestTest, DungeonRoomsShowEveryDoorValueAndBothSealRules) {
    const GridState grid = refreshGrid(quest_, {SelectionMode::DMap, demo::dmap::kDungeon, 1});
    std::set<int> values;
    std::set<bool> transparentSeals;
    for (int s = 0; s < kGridScreens; ++s) {
        // Only rooms the DMap proposes count, so a door value found solely on a left-out screen
        // does not satisfy the test.
        if (grid.boxes[static_cast<std::size_t>(s)].checked) continue;
        const MapScreen screen = *quest_.screen(demo::map::kDungeon, static_cast<std::uint32_t>(s));
        for (int side = 0; side < 4; ++side) {
            values.insert(screen.door(side));
            // The set's flag is looked up for door value 8 alone. Zero and nonzero flags land as
            // false and true, and the test needs both, so at least two such doors with different
            // sets must be among the rooms.
            if (screen.door(side) == 8) {
                transparentSeals.insert(quest_.doorComboSet(screen.doorComboSet())->singleFlag() !=
                                        0);
            }
        }
    }
    // Asks only that these values occur; others may be present too.
    for (int v : {1, 2, 4, 6, 8, 10, 14}) EXPECT_TRUE(values.count(v)) << "door value " << v;
    EXPECT_EQ(transparentSeals, (std::set<bool>{false, true}));
}

TEST_F(DemoQuestTest, DungeonGridProposesTheRoomsOfItsDMapOnly) {
    const GridState grid = refreshGrid(quest_, {SelectionMode::DMap, demo::dmap::kDungeon, 1});
    std::set<int> proposed, enabled;
    for (int s = 0; s < kGridScreens; ++s) {
        const GridBox box = grid.boxes[static_cast<std::size_t>(s)];
        if (box.enabled) enabled.insert(s);
        if (box.enabled && !box.checked) proposed.insert(s);
    }
    // With 16 screens to a row, these are column 7 of row 0, columns 6 to 8 of rows 1 and 2, and
    // column 7 of row 3 (55 = 3 * 16 + 7). The rendering test below expects the same shape.
    EXPECT_EQ(proposed, (std::set<int>{7, 22, 23, 24, 38, 39, 40, 55}));
    EXPECT_TRUE(enabled.count(53));   // in the window, left out by the DMap
    EXPECT_FALSE(enabled.count(61));  // outside the window
    EXPECT_TRUE(grid.doorsEnabled);
}

// The upper bounds are exclusive, so neighbouring areas can share a bound without counting a pixel
// twice. Only an exact match of the colour counts.
int countPixels(const Image& image, int fromX, int toX, int fromY, int toY, Rgb8 colour) {
    int n = 0;
    for (int y = fromY; y < toY; ++y)
        for (int x = fromX; x < toX; ++x) n += image.at(x, y) == colour;
    return n;
}

// The overworld's block of screens is complete, so nothing of the background
// shows; the dungeon's rectangle has four empty corners, which show it only.
TEST_F(DemoQuestTest, RendersItsOverworldWholeAndItsDungeonWithEmptyCorners) {
    const std::string overworld = output("overworld.bmp");
    ASSERT_EQ(kindOf(generate(quest_, dmapContent(demo::dmap::kOverworld), overworld)), "Written");
    const std::optional<Image> land = decodeBmp(overworld);
    ASSERT_TRUE(land);
    ASSERT_EQ(land->width, 256 * demo::kOverworldColumns);
    ASSERT_EQ(land->height, 176 * demo::kOverworldRows);
    EXPECT_EQ(countPixels(*land, 0, land->width, 0, land->height, test::kBackground8), 0);

    const std::string dungeon = output("dungeon.bmp");
    ASSERT_EQ(kindOf(generate(quest_, dmapContent(demo::dmap::kDungeon), dungeon)), "Written");
    const std::optional<Image> keep = decodeBmp(dungeon);
    ASSERT_TRUE(keep);
    // The sizes must stop the test when wrong, because the loops below read up to x 767 and y 703
    // whatever the image holds.
    ASSERT_EQ(keep->width, 3 * 256);
    ASSERT_EQ(keep->height, 4 * 176);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE("screen row " + std::to_string(row) + " column " + std::to_string(column));
            // Rows 0 and 3 have a room in the middle column only, rows 1 and 2 in all three, which
            // makes the eight proposed rooms.
            const bool empty = (row == 0 || row == 3) && column != 1;
            const int background = countPixels(*keep, 256 * column, 256 * (column + 1), 176 * row,
                                               176 * (row + 1), test::kBackground8);
            // An empty corner must be background in all 45056 pixels and a room in none, so a
            // single stray pixel fails either way.
            EXPECT_EQ(background, empty ? 256 * 176 : 0);
        }
}

// In Map mode each screen takes its own palette: only the easternmost column
// of the overworld is in autumn.
TEST_F(DemoQuestTest, MapModeColoursTheEasternScreensWithTheAutumnPalette) {
    PictureContent content;
    content.mode = PictureMode::Map;
    // The picture's map number counts from 1, while demo::map and quest_.screen count from 0.
    content.map = demo::map::kOverworld + 1;
    content.dmap = demo::dmap::kOverworld;
    selectProposed(refreshGrid(quest_, {SelectionMode::Map, std::nullopt, content.map}), content);
    const std::string path = output("map.bmp");
    ASSERT_EQ(kindOf(generate(quest_, content, path)), "Written");
    const std::optional<Image> image = decodeBmp(path);
    ASSERT_TRUE(image);
    const int autumnFrom = 256 * (demo::kOverworldColumns - 1);
    // The mid shade of grass in each palette (ground colour 2 of cset 2).
    const Rgb8 green = test::decoded16(quest_.palettes()
                                           .levelPalette(demo::palette::kOverworld)
                                           .levelCSet(0)
                                           .colour(demo::ground::kGrassMid));
    // Both shades are read from the opened quest, so recolouring the demo needs no change here as
    // long as the two stay different. If they were equal, the checks below would contradict each
    // other.
    const Rgb8 olive = test::decoded16(quest_.palettes()
                                           .levelPalette(demo::palette::kAutumn)
                                           .levelCSet(0)
                                           .colour(demo::ground::kGrassMid));
    // The checks for presence give the checks for absence their meaning: a picture without any
    // grass would pass the latter alone.
    EXPECT_GT(countPixels(*image, 0, autumnFrom, 0, image->height, green), 0);
    EXPECT_EQ(countPixels(*image, 0, autumnFrom, 0, image->height, olive), 0);
    EXPECT_GT(countPixels(*image, autumnFrom, image->width, 0, image->height, olive), 0);
    EXPECT_EQ(countPixels(*image, autumnFrom, image->width, 0, image->height, green), 0);
}

}  // namespace
}  // namespace cartolux
