#include <algorithm>
#include <array>
#include <memory>

#include "RenderTestSupport.h"
#include "render/CellPaint.h"
#include "render/GridOverlay.h"
#include "render/ScreenComposer.h"

namespace cartolux::test {
namespace {

class ScreenComposerTest : public RenderTest {
  protected:
    // Renders screen 0 of map 1 alone, 8-bit with "Main".
    Image renderScreen0(PictureContent content = mapContent()) {
        selectOnly(content, {0});
        const Outcome outcome = render(content);
        EXPECT_EQ(kindOf(outcome), "Written") << textOf(outcome);
        return decoded();
    }
    static Rgb8 colour(int e, int c) { return decoded8(tableColour(e, c, -1)); }
};

// Screen 0's cell 0 shows `combo` in `cset`; every other cell combo 1 in cset 0.
struct CellCase {
    const char* name;
    std::uint8_t flip, csetFlags, cellCset;
    // Expected cset and tile source position of drawn pixel (x, y).
    int (*expectedCset)(int x, int y);
    bool mirrorX, mirrorY;
};

TEST_F(ScreenComposerTest, FlipsAndTheQuarterCsetRule) {
    const CellCase cases[] = {
        {"plain", 0, 0, 7, [](int, int) { return 7; }, false, false},
        {"mirror left-right", 1, 0, 7, [](int, int) { return 7; }, true, false},
        {"mirror top-bottom", 2, 0, 7, [](int, int) { return 7; }, false, true},
        {"half turn", 3, 0, 7, [](int, int) { return 7; }, true, true},
        {"0xF8 on cset 3 gives cset 11 throughout", 0, 0xF8, 3, [](int, int) { return 11; }, false,
         false},
        {"0x17 on cset 9: top-left quarter cset 0", 0, 0x17, 9,
         [](int x, int y) { return x < 8 && y < 8 ? 0 : 9; }, false, false},
        {"flip 3 with 0x1F: the drawn top-left quarter shifts", 3, 0x1F, 6,
         [](int x, int y) { return x < 8 && y < 8 ? 5 : 6; }, true, true},
        {"0x2F on cset 0 gives cset 15 top-right", 0, 0x2F, 0,
         [](int x, int y) { return x >= 8 && y < 8 ? 15 : 0; }, false, false},
        {"0xC3: bottom quarters gain 3", 1, 0xC3, 4, [](int, int y) { return y >= 8 ? 7 : 4; },
         true, false},
        {"cell cset 18 draws as cset 2", 0, 0, 18, [](int, int) { return 2; }, false, false},
    };
    quest.screen(0, 0).valid().allCells(1, 0);
    openQuest();
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        exported.close();
        const int combo = addCombo(kPatternTile, c.flip, c.csetFlags);
        quest.screen(0, 0).cell(0, static_cast<std::uint16_t>(combo), c.cellCset);
        const Image image = renderScreen0();
        Image expected(256, 176, colour(0, 1));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                expected.at(x, y) =
                    colour(c.expectedCset(x, y),
                           patternColour(c.mirrorX ? 15 - x : x, c.mirrorY ? 15 - y : y));
        EXPECT_TRUE(sameImage(image, expected));
    }
}

TEST_F(ScreenComposerTest, LayerZeroPaintsColourZero) {
    quest.screen(0, 0).valid().allCells(0, 6);
    EXPECT_TRUE(sameImage(renderScreen0(), Image(256, 176, colour(6, 0))));
}

TEST_F(ScreenComposerTest, OutOfRangeCombosAndTilesDrawNothing) {
    // Layer 1 is drawn over layer 0; its cells whose combo or tile is out of
    // range leave layer 0 visible.
    const int badTile = addCombo(kFixtureTiles + 5);
    quest.screen(0, 0).valid().allCells(3, 2).layer(1, 2, 128);
    quest.screen(1, 128)
        .valid()
        .allCells(4, 1)
        .cell(0, static_cast<std::uint16_t>(quest.combos.size() / 24), 1)
        .cell(1, static_cast<std::uint16_t>(badTile), 1)
        .cell(2, 0xFFFF, 1);
    PictureContent content = mapContent();
    content.passes.layers[0] = true;
    Image expected(256, 176, colour(1, 4));
    expected.fillRect(0, 0, 48, 16, colour(2, 3));
    EXPECT_TRUE(sameImage(renderScreen0(content), expected));
}

TEST_F(ScreenComposerTest, PassOrder) {
    // Layer 0 colour 1; layers 1 and 2 cover the top door's cells; the door
    // lies over them; layers 3 to 6 each cover one of its four cells with a
    // tile whose left half is colour 0; the item lies on top of all.
    const int halfTile = kFixtureTiles;
    quest.tileCount(kFixtureTiles + 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) quest.tile(halfTile).pixel(x, y, 9);
    const int halfCombo = addCombo(halfTile);
    quest.doorComboSetCount(1);
    for (int cell = 0; cell < 4; ++cell) quest.doorComboSet(0).cell(MapScreen::kTop, 1, cell, 5, 5);
    quest.screen(0, 0).valid().allCells(1, 0).door(MapScreen::kTop, 2).item(1).itemPosition(116, 4);
    quest.item(1).tile(kPatternTile).cset(8);
    for (int k = 1; k <= 6; ++k) quest.screen(0, 0).layer(k, 2, static_cast<std::uint8_t>(127 + k));
    quest.screen(1, 128).valid().allCells(2, 1);
    quest.screen(1, 129).valid().allCells(3, 1);
    const int doorCells[4] = {7, 8, 16 + 7, 16 + 8};
    for (int k = 3; k <= 6; ++k)
        quest.screen(1, 127 + k)
            .valid()
            .cell(doorCells[k - 3], static_cast<std::uint16_t>(halfCombo),
                  static_cast<std::uint8_t>(k + 7));

    PictureContent content = mapContent();
    content.passes.layers.fill(true);
    content.passes.items = true;
    content.dmap = 0;  // DMap 0 is a dungeon (type 0): doors follow the box
    content.passes.doors = true;

    Image expected(256, 176, colour(1, 3));
    expected.fillRect(112, 0, 32, 32, colour(5, 5));
    for (int k = 3; k <= 6; ++k) {
        const int cell = doorCells[k - 3];
        expected.fillRect(16 * (cell % 16) + 8, 16 * (cell / 16), 8, 16, colour(k + 7, 9));
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (patternColour(x, y) != 0)
                expected.at(116 + x, 4 + y) = colour(8, patternColour(x, y));
    EXPECT_TRUE(sameImage(renderScreen0(content), expected));

    exported.close();
    content.passes.doors = false;
    content.passes.items = false;
    content.passes.layers = {true, false, false, false, false, false};
    expected = Image(256, 176, colour(1, 2));
    EXPECT_TRUE(sameImage(renderScreen0(content), expected));
}

struct OverlayCase {
    const char* name;
    std::uint8_t layerMap, layerScreen;
    bool drawn;
};

TEST_F(ScreenComposerTest, OverlayResolution) {
    quest.mapCount(3);
    quest.screen(0, 0).valid().allCells(1, 0);
    quest.screen(0, 5).valid().allCells(2, 1);
    quest.screen(0, 6).allCells(2, 1);  // not valid
    for (int s = 128; s < 136; ++s)
        quest.screen(2, s).valid().allCells(3, static_cast<std::uint8_t>(s - 126));
    openQuest();
    const OverlayCase cases[] = {
        {"map 0: no layer", 0, 5, false},
        {"first map", 1, 5, true},
        {"invalid screen", 1, 6, false},
        {"the map count names the last map", 3, 130, true},
        {"one more than the map count", 4, 5, false},
        {"map 255", 255, 5, false},
        {"screen 128", 3, 128, true},
        {"screen 135", 3, 135, true},
        {"screen 136", 3, 136, false},
        {"screen 255", 1, 255, false},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        exported.close();
        quest.screen(0, 0).layer(4, c.layerMap, c.layerScreen);
        openQuest();
        const MapScreen screen = *exported.screen(0, 0);
        const std::optional<MapScreen> overlay = resolveOverlay(exported, screen, 4);
        EXPECT_EQ(overlay.has_value(), c.drawn);
        if (overlay) {
            EXPECT_EQ(overlay->cset(0), exported.screen(c.layerMap - 1u, c.layerScreen)->cset(0));
        }
        // The other layers are drawn all the same.
        quest.screen(0, 0).layer(1, 1, 5);
        exported.close();
        PictureContent content = mapContent();
        content.passes.layers = {false, false, false, true, false, false};
        const Image image = renderScreen0(content);
        Rgb8 expected = colour(0, 1);
        if (c.drawn) expected = c.layerMap == 1 ? colour(1, 2) : colour(c.layerScreen - 126, 3);
        EXPECT_TRUE(sameImage(image, Image(256, 176, expected)));
        exported.close();
        content.passes.layers = {true, false, false, true, false, false};
        const Image both = renderScreen0(content);
        EXPECT_TRUE(sameImage(both, Image(256, 176, c.drawn ? expected : colour(1, 2))));
        quest.screen(0, 0).layer(1, 0, 0);
    }
}

TEST_F(ScreenComposerTest, OverlayOfTheScreenItselfChangesNothing) {
    quest.screen(0, 0).valid().allCells(kPatternTile, 4).layer(2, 1, 0);
    PictureContent content = mapContent();
    const Image without = renderScreen0(content);
    exported.close();
    content.passes.layers[1] = true;
    EXPECT_TRUE(sameImage(renderScreen0(content), without));
}

// One overlay layer's cell in the occlusion cases: its tile (none: the
// layer is not set) and mirroring, and whether its box is checked.
struct OverlayCell {
    int tile = -1;
    std::uint8_t flip = 0;
    bool checked = true;
};

struct OcclusionCase {
    const char* name;
    bool layer0Missing;  // every cell of layer 0 has a combo out of range
    std::array<OverlayCell, 6> layers;
};

// Tiles of the occlusion cases beyond the fixture's: no colour 0 anywhere;
// the same with one transparent pixel in a corner; the right half colour 9;
// colour 0 everywhere.
constexpr int kOpaqueTile = kFixtureTiles, kOneHoleTile = kFixtureTiles + 1,
              kHalfTile = kFixtureTiles + 2, kEmptyTile = kFixtureTiles + 3;
constexpr int kOcclusionTiles = kFixtureTiles + 4;

int occlusionTilePixel(int tile, int x, int y) {
    if (tile == kEmptyTile) return 0;
    if (tile == kHalfTile) return x >= 8 ? 9 : 0;
    if (tile == kOneHoleTile && x == 15 && y == 15) return 0;
    if (tile == kOpaqueTile || tile == kOneHoleTile) return (x + 3 * y) % 15 + 1;
    return patternColour(x, y);
}

// An upper cell that draws every pixel hides the layers beneath it; one that
// leaves a single pixel transparent, or whose layer is not drawn, hides
// nothing; one that draws no pixel changes nothing. Every cell of screen 1 shows the case; screen
// 0, drawn before it with the same screen buffer, is plain colour 5, which must not show through.
TEST_F(ScreenComposerTest, OpaqueUpperCellsHideTheLayersBeneath) {
    const OverlayCell none, opaque{kOpaqueTile}, oneHole{kOneHoleTile}, half{kHalfTile},
        empty{kEmptyTile};
    const OcclusionCase cases[] = {
        {"opaque layer 1 over layer 0", false, {opaque, none, none, none, none, none}},
        {"opaque layer 6 over five layers",
         false,
         {half, opaque, {kOneHoleTile, 3}, half, opaque, {kOpaqueTile, 3}}},
        {"one transparent pixel hides nothing", false, {opaque, oneHole, none, none, none, none}},
        {"one transparent pixel, mirrored left-right",
         false,
         {half, {kOneHoleTile, 1}, none, none, none, none}},
        {"one transparent pixel, turned, over layer 0",
         false,
         {none, none, {kOneHoleTile, 3}, none, none, none}},
        {"mirrored opaque layer under a half one",
         false,
         {oneHole, {kOpaqueTile, 2}, half, none, none, none}},
        {"opaque layer 3 under layers 4 and 5", false, {none, half, opaque, half, half, none}},
        {"an opaque layer not drawn hides nothing",
         false,
         {half, none, none, {kOpaqueTile, 0, false}, none, none}},
        {"opaque over a layer 0 that draws nothing", true, {none, opaque, half, none, none, none}},
        {"a hole over a layer 0 that draws nothing",
         true,
         {none, none, none, none, {kOneHoleTile, 1}, none}},
        {"empty layers over and under an opaque one",
         false,
         {empty, opaque, empty, empty, half, empty}},
        {"empty layers over a layer 0 that draws nothing",
         true,
         {empty, none, {kEmptyTile, 3}, none, none, empty}},
    };
    quest.tileCount(kOcclusionTiles);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int tile : {kOpaqueTile, kOneHoleTile, kHalfTile, kEmptyTile})
                quest.tile(tile).pixel(x, y,
                                       static_cast<std::uint8_t>(occlusionTilePixel(tile, x, y)));
    std::array<std::array<int, 4>, kOcclusionTiles> combos{};  // by tile and flip
    for (int tile : {kPatternTile, kOpaqueTile, kOneHoleTile, kHalfTile, kEmptyTile})
        for (int flip = 0; flip < 4; ++flip)
            combos[static_cast<std::size_t>(tile)][static_cast<std::size_t>(flip)] =
                addCombo(tile, static_cast<std::uint8_t>(flip));
    quest.mapCount(2);
    quest.screen(0, 0).valid().allCells(5, 2);

    for (const OcclusionCase& c : cases) {
        exported.close();
        quest.screen(0, 1).valid().allCells(
            c.layer0Missing ? 0xFFFF : static_cast<std::uint16_t>(combos[kPatternTile][0]), 3);
        PictureContent content = mapContent();
        selectOnly(content, {0, 1});
        for (int k = 1; k <= 6; ++k) {
            const OverlayCell& layer = c.layers[static_cast<std::size_t>(k - 1)];
            const auto screen = static_cast<std::uint8_t>(127 + k);
            quest.screen(0, 1).layer(k, layer.tile < 0 ? 0 : 2, screen);
            if (layer.tile >= 0)
                quest.screen(1, screen).valid().allCells(
                    static_cast<std::uint16_t>(
                        combos[static_cast<std::size_t>(layer.tile)][layer.flip]),
                    static_cast<std::uint8_t>(k + 6));
            content.passes.layers[static_cast<std::size_t>(k - 1)] = layer.checked;
        }
        for (bool sixteenBit : {false, true}) {
            content.palette = sixteenBit ? PaletteSource::Own : PaletteSource::Main;
            const auto colourOf = [&](int e, int colour) {
                return sixteenBit ? decoded16(tableColour(e, colour, 0))
                                  : decoded8(tableColour(e, colour, -1));
            };
            // Each pixel of the case's cell: layer 0, then each drawn layer over it.
            Image cell(16, 16, sixteenBit ? background16() : kBackground8);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    if (!c.layer0Missing) cell.at(x, y) = colourOf(3, patternColour(x, y));
                    for (int k = 1; k <= 6; ++k) {
                        const OverlayCell& layer = c.layers[static_cast<std::size_t>(k - 1)];
                        if (layer.tile < 0 || !layer.checked) continue;
                        const int colour = occlusionTilePixel(
                            layer.tile, layer.flip & 1 ? 15 - x : x, layer.flip & 2 ? 15 - y : y);
                        if (colour != 0) cell.at(x, y) = colourOf(k + 6, colour);
                    }
                }
            }
            Image expected(512, 176, colourOf(2, 5));
            for (int y = 0; y < 176; ++y)
                for (int x = 0; x < 256; ++x) expected.at(256 + x, y) = cell.at(x % 16, y % 16);
            for (PixelPath path : {PixelPath::Scalar, PixelPath::Ssse3, PixelPath::Avx2}) {
                if (!pixelPathAvailable(path)) continue;
                SCOPED_TRACE(testing::Message() << c.name << ", " << (sixteenBit ? 16 : 8)
                                                << "-bit, " << pixelPathName(path));
                const PixelPath previous = pixelPath();
                usePixelPath(path);
                exported.close();
                const Outcome outcome = render(content);
                usePixelPath(previous);
                ASSERT_EQ(kindOf(outcome), "Written") << textOf(outcome);
                EXPECT_TRUE(sameImage(decoded(), expected));
            }
        }
    }
}

// Each pass paints a colour of its own (layer 0 colour 1, layers 1 and 2
// colours 2 and 3, the doors 4, layers 3 to 6 colours 5 to 8, the item 9, the
// grid's light dash) over a probe pixel where the pass before it paints too
// and nothing after it does, so swapping any two neighbouring passes changes
// a probe: layer 2, the left door, layer 3 and the item overlap at x 0 to 31,
// y 64 to 111. Composed in the screen buffer and straight into the target.
TEST_F(ScreenComposerTest, PassesPaintInTheirOrder) {
    constexpr int kLayerScreen = 10;  // layer k is screen 10 + k of map 1
    auto screen = quest.screen(0, 0).valid().allCells(1, 0);
    const std::pair<int, int> drawnCells[6][2] = {
        {{1, 4}, {1, 6}},    // layer 1
        {{1, 6}, {5, 1}},    // layer 2: the second under the door
        {{6, 1}, {1, 8}},    // layer 3: the first over the door
        {{1, 8}, {1, 10}},   // layer 4
        {{1, 10}, {1, 12}},  // layer 5
        {{1, 12}, {4, 0}},   // layer 6: the second under the item
    };
    // The layers' tiles leave one pixel out, so that no layer hides the ones
    // beneath it from the composition.
    quest.tileCount(kFixtureTiles + 6);
    for (int k = 1; k <= 6; ++k) {
        const int tile = kFixtureTiles + k - 1;
        quest.tile(tile)
            .fillColour(static_cast<std::uint8_t>(k < 3 ? k + 1 : k + 2))
            .pixel(15, 15, 0);
        const auto combo = static_cast<std::uint16_t>(addCombo(tile));
        screen.layer(k, 1, static_cast<std::uint8_t>(kLayerScreen + k));
        auto layer = quest.screen(0, kLayerScreen + k).valid().allCells(0, 0);
        for (const auto& [row, column] : drawnCells[k - 1]) layer.cell(16 * row + column, combo, 0);
    }
    quest.doorComboSetCount(1);
    for (int cell = 0; cell < 6; ++cell)
        quest.doorComboSet(0).cell(MapScreen::kLeft, 2, cell, 4, 0);
    screen.doorComboSet(0).door(MapScreen::kLeft, 4);  // a plain door over cells (4..6, 0..1)
    quest.item(5).tile(9).cset(0);
    screen.item(5).itemPosition(0, 64);  // over cell (4, 0), under the grid's left line
    openQuest();

    const struct {
        const char* topmost;
        int x, y;
        std::uint8_t stored;  // 8-bit: cset x 16 + colour
    } probes[] = {
        {"layer 1 over layer 0", 72, 24, 2},
        {"layer 2 over layer 1", 104, 24, 3},
        {"doors over layer 2", 24, 88, 4},
        {"layer 3 over the doors", 24, 104, 5},
        {"layer 4 over layer 3", 136, 24, 6},
        {"layer 5 over layer 4", 168, 24, 7},
        {"layer 6 over layer 5", 200, 24, 8},
        {"the item over layer 6", 8, 72, 9},
        {"the grid over the item", 0, 72, kGridCset * 16 + kGridLight},
    };
    CSetTable csets;
    csets.reset(exported.palettes());
    const DrawSwitches switches{{true, true, true, true, true, true}, true, true, true};
    const auto buffer = std::make_unique<ScreenBuffer>();
    for (ScreenBuffer* composedIn : {buffer.get(), static_cast<ScreenBuffer*>(nullptr)}) {
        SCOPED_TRACE(composedIn ? "in the screen buffer" : "straight into the target");
        std::vector<std::uint8_t> pixels(256 * 176, 0);
        const DrawContext context{
            &exported, {pixels.data(), 256, 176, 1, &csets}, switches, composedIn};
        drawScreen(context, *exported.screen(0, 0), 175 * 256);
        for (const auto& probe : probes)
            EXPECT_EQ(pixels[static_cast<std::size_t>((175 - probe.y) * 256 + probe.x)],
                      probe.stored)
                << probe.topmost;
    }
}

// The composition draws into any pixel target: into memory it gives the very
// bytes of the mapped bitmap, and a 3-byte target holds the 6-bit colours.
TEST_F(ScreenComposerTest, InMemoryTargetsMatchTheBitmap) {
    for (int c = 0; c < 8; ++c)
        addCombo(kPatternTile, static_cast<std::uint8_t>(c % 4),
                 static_cast<std::uint8_t>(0x1F + 0x20 * c));
    quest.doorComboSetCount(1);
    for (int cell = 0; cell < 6; ++cell)
        quest.doorComboSet(0).cell(MapScreen::kLeft, 2, cell, 20, 7);
    quest.item(5).tile(kPatternTile).flags(12).cset(9);
    auto screen = quest.screen(0, 0)
                      .valid()
                      .color(2)
                      .layer(1, 1, 1)
                      .door(MapScreen::kLeft, 4)
                      .item(5)
                      .itemPosition(60, 70);
    for (int cell = 0; cell < 176; ++cell)
        screen.cell(cell, static_cast<std::uint16_t>(17 + cell % 8),
                    static_cast<std::uint8_t>(cell));
    quest.screen(0, 1).valid().allCells(0, 0).cell(40, 18, 3);
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        exported.close();
        PictureContent content = mapContent();
        content.palette = bits == 16 ? PaletteSource::Own : PaletteSource::Main;
        content.dmap = 0;
        content.passes.doors = content.passes.items = content.passes.layers[0] = true;
        selectOnly(content, {0});
        ASSERT_EQ(kindOf(render(content)), "Written");
        expectDecodesAsItsBytes();
        const std::vector<std::uint8_t> file = outputBytes();
        const std::size_t offset = bits == 16 ? 58 : 1078;

        CSetTable csets;
        csets.reset(exported.palettes());
        if (bits == 16) csets.useLevelPalette(2);
        const DrawSwitches switches{{true, false, false, false, false, false}, true, true};
        const std::ptrdiff_t origin = 175 * 256;
        std::vector<std::uint8_t> memory(file.size() - offset, 0);
        drawScreen({&exported, {memory.data(), 256, 176, bits / 8, &csets}, switches},
                   *exported.screen(0, 0), origin);
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(),
                               file.begin() + static_cast<std::ptrdiff_t>(offset)));

        std::vector<std::uint8_t> rgb(256 * 176 * 3, 0);
        drawScreen({&exported, {rgb.data(), 256, 176, 3, &csets}, switches}, *exported.screen(0, 0),
                   origin);
        for (std::size_t p = 0; p < 256 * 176; ++p) {
            const Rgb6 colour = {rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]};
            if (bits == 16) {
                const unsigned word =
                    ((colour.red >> 1) << 10) | ((colour.green >> 1) << 5) | (colour.blue >> 1);
                ASSERT_EQ(word, u16At(file, offset + 2 * p)) << p;
            } else {
                const std::uint8_t index = file[offset + p];
                const Rgb6 expected = csets.colour(index / 16, index % 16);
                ASSERT_EQ(colour.red, expected.red) << p;
                ASSERT_EQ(colour.green, expected.green) << p;
                ASSERT_EQ(colour.blue, expected.blue) << p;
            }
        }
    }
}

}  // namespace
}  // namespace cartolux::test
