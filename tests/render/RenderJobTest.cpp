/*
 * Checks how a request is turned into the measurements of a picture, without drawing a pixel. The
 * first test feeds grids straight to the bounding box search; the others build a RenderJob from an
 * opened export and compare its map, palette, depth, window, switches and pixel offsets, or expect
 * no job at all. They share a fixture with five DMaps that differ in type, map and offset. Most
 * tests walk a table of cases and open the export only once, so the quest has to be complete
 * before the first job is set up.
 */
#include <bitset>

#include "RenderTestSupport.h"
#include "render/RenderJob.h"

namespace cartolux::test {
namespace {

// Cell s stands for row s / 16 and column s % 16, so 37 is row 2, column 5. A number outside the
// grid makes set() throw.
std::bitset<kGridScreens> gridWith(std::initializer_list<int> selected) {
    std::bitset<kGridScreens> screens;
    for (int s : selected) screens.set(static_cast<std::size_t>(s));
    return screens;
}

// The expected values are first row, last row, first column and last column, with columns counted
// inside the DMap's window: grid column minus xOffset. With xOffset -2, cells 0, 1 and 5 become
// columns 2, 3 and 7, while cells 6 to 9 become 8 to 11 and drop out of the 8-column window, which
// leaves 2 to 7. When no cell counts, the first row is 8, the first column is the window's width
// and both last values are 0.
TEST(SelectionRectangleTest, BoundingBoxOfTheSelectedCells) {
    const struct {
        const char* name;
        std::initializer_list<int> selected;
        int gridColumns, xOffset;
        SelectionRectangle expected;
    } cases[] = {
        {"one cell", {37}, 16, 0, {2, 2, 5, 5}},
        {"rows 1 and 3", {16, 48}, 16, 0, {1, 3, 0, 0}},
        {"ragged", {3, 20, 127}, 16, 0, {0, 7, 3, 15}},
        {"xOffset -2: DMap columns 0 and 1 ignored", {0, 1, 5, 6, 7, 8, 9}, 8, -2, {0, 0, 2, 7}},
        {"xOffset 10: DMap columns 6 and 7 ignored", {10, 15, 16 * 7 + 15}, 8, 10, {0, 7, 0, 5}},
        {"xOffset 3, only DMap column 2", {16 * 4 + 5}, 8, 3, {4, 4, 2, 2}},
        {"8 columns, cells outside the window", {0, 1, 2}, 8, 3, {8, 0, 8, 0}},
        {"nothing", {}, 16, 0, {8, 0, 16, 0}},
        {"xOffset far out", {0, 127}, 8, -100, {8, 0, 8, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionRectangle r =
            findSelectionRectangle(gridWith(c.selected), c.gridColumns, c.xOffset);
        EXPECT_EQ(r.firstRow, c.expected.firstRow);
        EXPECT_EQ(r.lastRow, c.expected.lastRow);
        EXPECT_EQ(r.firstColumn, c.expected.firstColumn);
        EXPECT_EQ(r.lastColumn, c.expected.lastColumn);
        // Emptiness shows in the rows alone: 8 > 0 when nothing was found, first <= last
        // otherwise.
        EXPECT_EQ(r.isEmpty(), c.expected.firstRow > c.expected.lastRow);
    }
}

// The DMaps count maps from 0 while a request's `map` counts from 1. With the two maps of the base
// fixture, map(2) on DMap 4 is therefore the first number that is out of range.
class RenderJobTest : public RenderTest {
  protected:
    RenderJobTest() {
        quest.dmap(0).map(1).type(0).color(3).xOffset(2);   // dungeon
        quest.dmap(1).map(0).type(1).color(4);              // overworld
        quest.dmap(2).map(0).type(2).color(5).xOffset(-1);  // cave
        quest.dmap(3).map(0).type(0x80 | 3).color(200);     // BS-overworld, high bits ignored
        quest.dmap(4).map(2);                               // a map the export does not hold
    }
    // The quest is written out on the first call only. Later calls in the same test reuse the open
    // export, so a change made to `quest` between them has no effect.
    std::optional<RenderJob> setUp(const PictureContent& content) {
        openQuest();
        return RenderJob::setUp(exported, content);
    }
    // Mode and palette stay at their defaults, which the next test expects to mean DMap mode with
    // the DMap's own palette.
    static PictureContent dmapContent(int dmap) {
        PictureContent content;
        content.dmap = dmap;
        content.screens.set();
        return content;
    }
};

// Unlike SelectionRectangle, the job counts columns on the map's grid. DMap 0 has offset 2, so its
// 8 columns are 2 to 9. DMap 2 has offset -1, so its window would be -1 to 6 and is cut to 0 to 6,
// seven screens or 1792 pixels wide.
TEST_F(RenderJobTest, DMapModeTakesTheDMapsMapPaletteAndWindow) {
    const struct {
        int dmap;
        int mapIndex, paletteChoice, gridColumns, firstColumn, lastColumn;
    } cases[] = {
        {0, 1, 3, 8, 2, 9},
        {1, 0, 4, 16, 0, 15},
        {2, 0, 5, 8, 0, 6},
        {3, 0, 200, 8, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dmap);
        const std::optional<RenderJob> job = setUp(dmapContent(c.dmap));
        ASSERT_TRUE(job);
        EXPECT_EQ(job->bitsPerPixel, 8);
        EXPECT_EQ(job->mapIndex, c.mapIndex);
        EXPECT_EQ(job->paletteChoice, c.paletteChoice);
        EXPECT_EQ(job->gridColumns, c.gridColumns);
        EXPECT_EQ(job->firstColumn, c.firstColumn);
        EXPECT_EQ(job->lastColumn, c.lastColumn);
        EXPECT_EQ(job->widthPx,
                  static_cast<std::uint32_t>(256 * (c.lastColumn - c.firstColumn + 1)));
        // 8 rows of 176 pixels.
        EXPECT_EQ(job->heightPx, 1408u);
    }
}

// A palette choice of -1 stands for the main palette, also when the level number falls outside 0
// to 255. Only Own in Map mode gives 16 bits, and its palette choice is then 3, the colour of DMap
// 0. The level numbers 7 and 9 differ from 3, so taking the wrong source shows.
TEST_F(RenderJobTest, PaletteChoiceAndDepth) {
    const struct {
        const char* name;
        bool mapMode;
        PaletteSource palette;
        int levelPalette;
        int bits, paletteChoice;
    } cases[] = {
        {"DMap palette", false, PaletteSource::Own, 7, 8, 3},
        {"main palette", false, PaletteSource::Main, 7, 8, -1},
        {"level palette", false, PaletteSource::Level, 9, 8, 9},
        {"level palette below the table", false, PaletteSource::Level, -1, 8, -1},
        {"level palette past the table", false, PaletteSource::Level, 256, 8, -1},
        {"screen palette", true, PaletteSource::Own, 9, 16, 3},
        {"Map mode, level palette", true, PaletteSource::Level, 9, 8, 9},
        {"Map mode, main palette", true, PaletteSource::Main, 9, 8, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContent content = dmapContent(0);
        content.mode = c.mapMode ? PictureMode::Map : PictureMode::DMap;
        content.palette = c.palette;
        content.levelPalette = c.levelPalette;
        const std::optional<RenderJob> job = setUp(content);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->bitsPerPixel, c.bits);
        EXPECT_EQ(job->paletteChoice, c.paletteChoice);
    }
}

// Doors are drawn only when they are asked for and the current DMap is a dungeon. In Map mode the
// DMap decides just the same, but the grid stays 16 columns wide.
TEST_F(RenderJobTest, TheDoorRuleReadsTheCurrentDMapInMapModeToo) {
    const struct {
        const char* name;
        bool mapMode;
        std::optional<int> dmap;
        bool doorsAsked, drawDoors;
        int gridColumns;
    } cases[] = {
        {"DMap mode, dungeon", false, 0, true, true, 8},
        {"DMap mode, dungeon, box off", false, 0, false, false, 8},
        {"DMap mode, cave", false, 2, true, false, 8},
        {"Map mode, current DMap a dungeon", true, 0, true, true, 16},
        {"Map mode, current DMap an overworld", true, 1, true, false, 16},
        {"Map mode, no current DMap", true, std::nullopt, true, false, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContent content = dmapContent(0);
        content.dmap = c.dmap;
        content.mode = c.mapMode ? PictureMode::Map : PictureMode::DMap;
        content.passes.doors = c.doorsAsked;
        content.passes.items = true;
        // The pattern reads differently backwards and when shifted, so mixed-up layers would fail
        // the comparison.
        content.passes.layers = {true, false, true, false, false, true};
        const std::optional<RenderJob> job = setUp(content);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->switches.drawDoors, c.drawDoors);
        EXPECT_EQ(job->gridColumns, c.gridColumns);
        EXPECT_TRUE(job->switches.drawItems);
        EXPECT_EQ(job->switches.drawLayer, content.passes.layers);
        // The request may name a DMap in Map mode, but the job does not carry it.
        if (c.mapMode) {
            EXPECT_FALSE(job->dmap);
        }
    }
}

// Each case spoils one thing in a request that would otherwise give a job. Position 65537 is there
// because cut to 16 bits it would be 1, a map that exists.
TEST_F(RenderJobTest, NothingToDo) {
    const struct {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing; each builds its
        // request when the loop reaches it.
        PictureContent (*content)();
    } cases[] = {
        {"no cell selected",
         [] {
             PictureContent r = dmapContent(1);
             r.screens.reset();
             return r;
         }},
        {"DMap mode without a current DMap",
         [] {
             PictureContent r = dmapContent(0);
             r.dmap.reset();
             return r;
         }},
        {"DMap number past the table", [] { return dmapContent(256); }},
        {"DMap of a map the export does not hold", [] { return dmapContent(4); }},
        {"map position 0", [] { return withAllScreens(mapContent(0)); }},
        {"map position past the map count", [] { return withAllScreens(mapContent(3)); }},
        {"map position 65537", [] { return withAllScreens(mapContent(65537)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(setUp(c.content()));
    }
    // The counterpart of the failing cases: position 2 of 2 must still work. Without it, a setUp
    // that refused everything would pass the loop.
    PictureContent last = mapContent(2);
    selectAll(last);
    EXPECT_TRUE(setUp(last));
}

// The origin is the index of a screen's top left pixel in the stored order, where the bottom row
// comes first. The selection spans 3 x 3 screens, so the image is 768 x 528 and its top row is
// stored row 527.
TEST_F(RenderJobTest, ScreenOrigins) {
    PictureContent content = mapContent();
    selectOnly(content, {16 + 2, 48 + 4});  // rows 1 to 3, columns 2 to 4
    const std::optional<RenderJob> job = setUp(content);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->widthPx, 768u);
    ASSERT_EQ(job->heightPx, 528u);
    // Top-left of the image: stored row 527.
    EXPECT_EQ(job->screenOrigin(1, 2), 527 * 768);
    EXPECT_EQ(job->screenOrigin(1, 4), 527 * 768 + 512);
    // Two screens down is 352 pixel rows, and 527 - 352 = 175.
    EXPECT_EQ(job->screenOrigin(3, 2), 175 * 768);
    // One screen down is stored row 527 - 176 = 351, and one screen to the right adds 256.
    EXPECT_EQ(job->screenOrigin(2, 3), (176 + 175) * 768 + 256);
}

}  // namespace
}  // namespace cartolux::test
