#include "RenderTestSupport.h"
#include "render/RenderJob.h"

namespace cartolux::test {
namespace {

std::array<bool, kGridScreens> gridWith(std::initializer_list<int> selected) {
    std::array<bool, kGridScreens> checked{};
    checked.fill(true);
    for (int s : selected) checked[static_cast<std::size_t>(s)] = false;
    return checked;
}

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
        EXPECT_EQ(r.isEmpty(), c.expected.firstRow > c.expected.lastRow);
    }
}

class RenderJobTest : public RenderTest {
  protected:
    RenderJobTest() {
        quest.dmap(0).map(1).type(0).color(3).xOffset(2);   // dungeon
        quest.dmap(1).map(0).type(1).color(4);              // overworld
        quest.dmap(2).map(0).type(2).color(5).xOffset(-1);  // cave
        quest.dmap(3).map(0).type(0x80 | 3).color(200);     // BS-overworld, high bits ignored
        quest.dmap(4).map(2);                               // a map the export does not hold
    }
    std::optional<RenderJob> setUp(const RenderRequest& request) {
        openQuest();
        return RenderJob::setUp(exported, request);
    }
    static RenderRequest dmapRequest(int dmap) {
        RenderRequest request;
        request.currentDMap = dmap;
        request.gridChecked.fill(false);
        return request;
    }
};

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
        const std::optional<RenderJob> job = setUp(dmapRequest(c.dmap));
        ASSERT_TRUE(job);
        EXPECT_EQ(job->bitsPerPixel, 8);
        EXPECT_EQ(job->mapIndex, c.mapIndex);
        EXPECT_EQ(job->paletteChoice, c.paletteChoice);
        EXPECT_EQ(job->gridColumns, c.gridColumns);
        EXPECT_EQ(job->firstColumn, c.firstColumn);
        EXPECT_EQ(job->lastColumn, c.lastColumn);
        EXPECT_EQ(job->widthPx,
                  static_cast<std::uint32_t>(256 * (c.lastColumn - c.firstColumn + 1)));
        EXPECT_EQ(job->heightPx, 1408u);
    }
}

TEST_F(RenderJobTest, PaletteChoiceAndDepth) {
    const struct {
        const char* name;
        bool mapMode, first, arbitrary;
        std::optional<int> palette;
        int bits, paletteChoice;
    } cases[] = {
        {"DMap palette", false, true, false, 7, 8, 3},
        {"arbitrary Main", false, false, true, -1, 8, -1},
        {"arbitrary level palette", false, false, true, 9, 8, 9},
        {"arbitrary without a current entry", false, false, true, std::nullopt, 8, -1},
        {"arbitrary past the table", false, false, true, 256, 8, -1},
        {"screen palette", true, true, false, 9, 16, 3},
        {"Map mode, arbitrary", true, false, true, 9, 8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderRequest request = dmapRequest(0);
        request.dmapChecked = !c.mapMode;
        request.mapChecked = c.mapMode;
        request.firstPaletteChecked = c.first;
        request.arbitraryPaletteChecked = c.arbitrary;
        request.currentPalette = c.palette;
        const std::optional<RenderJob> job = setUp(request);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->bitsPerPixel, c.bits);
        EXPECT_EQ(job->paletteChoice, c.paletteChoice);
    }
}

TEST_F(RenderJobTest, TheDoorRuleReadsTheCurrentDMapInMapModeToo) {
    const struct {
        const char* name;
        bool mapMode;
        std::optional<int> dmap;
        bool doorsChecked, drawDoors;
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
        RenderRequest request = dmapRequest(0);
        request.currentDMap = c.dmap;
        request.dmapChecked = !c.mapMode;
        request.mapChecked = c.mapMode;
        request.doorsChecked = c.doorsChecked;
        request.itemsChecked = true;
        request.layerChecked = {true, false, true, false, false, true};
        const std::optional<RenderJob> job = setUp(request);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->switches.drawDoors, c.drawDoors);
        EXPECT_EQ(job->gridColumns, c.gridColumns);
        EXPECT_TRUE(job->switches.drawItems);
        EXPECT_EQ(job->switches.drawLayer, request.layerChecked);
        if (c.mapMode) {
            EXPECT_FALSE(job->dmap);
        }
    }
}

TEST_F(RenderJobTest, NothingToDo) {
    const struct {
        const char* name;
        RenderRequest request;
    } cases[] = {
        {"no cell selected",
         [] {
             RenderRequest r = dmapRequest(1);
             r.gridChecked.fill(true);
             return r;
         }()},
        {"DMap mode without a current DMap",
         [] {
             RenderRequest r = dmapRequest(0);
             r.currentDMap.reset();
             return r;
         }()},
        {"DMap number past the table", dmapRequest(256)},
        {"DMap of a map the export does not hold", dmapRequest(4)},
        {"map position 0",
         [] {
             RenderRequest r = mapRequest(0);
             selectAll(r);
             return r;
         }()},
        {"map position past the map count",
         [] {
             RenderRequest r = mapRequest(3);
             selectAll(r);
             return r;
         }()},
        {"map position 65537",
         [] {
             RenderRequest r = mapRequest(65537);
             selectAll(r);
             return r;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(setUp(c.request));
    }
    RenderRequest last = mapRequest(2);
    selectAll(last);
    EXPECT_TRUE(setUp(last));
}

TEST_F(RenderJobTest, ScreenOrigins) {
    RenderRequest request = mapRequest();
    selectOnly(request, {16 + 2, 48 + 4});  // rows 1 to 3, columns 2 to 4
    const std::optional<RenderJob> job = setUp(request);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->widthPx, 768u);
    ASSERT_EQ(job->heightPx, 528u);
    // Top-left of the image: stored row 527.
    EXPECT_EQ(job->screenOrigin(1, 2), 527 * 768);
    EXPECT_EQ(job->screenOrigin(1, 4), 527 * 768 + 512);
    EXPECT_EQ(job->screenOrigin(3, 2), 175 * 768);
    EXPECT_EQ(job->screenOrigin(2, 3), (176 + 175) * 768 + 256);
}

}  // namespace
}  // namespace cartolux::test
