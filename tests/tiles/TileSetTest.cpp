// The tiles of a picture's layers held against the picture itself: the
// native tiles of the layers laid over each other give what `render` draws
// (with every pass, and with each pass left out), each level is the 2 x 2
// mean of the one above it, and a tile whose place shows nothing is absent.
// Every tile and every picture is read back by the independent decoder.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "render/ImageRender.h"
#include "render/PictureWriter.h"
#include "tests/support/DecodedImage.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"
#include "tiles/TileSet.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux {
namespace {

// RGBA pixels, top row first.
struct Canvas {
    // Both sizes are in pixels; a canvas of 0 x 0 is valid and stands for a picture that could not
    // be read.
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The buffer starts as zeros, so each pixel is transparent black until written. `levelCanvas`
    // relies on this for the places of missing tiles. The width is widened before multiplying, so
    // a large canvas does not overflow 32 bits.
    Canvas(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4) {}
    // Points at the four bytes of one pixel, with no bounds check: callers keep x and y inside the
    // canvas. In a canvas 512 wide, pixel (3, 2) starts at byte (2 * 512 + 3) * 4 = 4108.
    std::uint8_t* at(std::uint32_t x, std::uint32_t y) {
        return rgba.data() + (std::size_t{y} * width + x) * 4;
    }
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return rgba.data() + (std::size_t{y} * width + x) * 4;
    }
};

// A tile file decoded, RGBA.
std::optional<Canvas> decodeTile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::readFile(path);
    const std::optional<test::DecodedImage> image = test::decodeImage(bytes);
    // Colour and alpha are decoded apart from the same bytes and joined below; the tile counts as
    // read only if both succeed.
    const auto alpha = test::decodeAlpha(bytes);
    if (!image || !alpha) return std::nullopt;
    Canvas tile(static_cast<std::uint32_t>(image->width),
                static_cast<std::uint32_t>(image->height));
    for (std::uint32_t y = 0; y < tile.height; ++y)
        for (std::uint32_t x = 0; x < tile.width; ++x) {
            const std::uint8_t* rgb = image->at(x, y);
            std::uint8_t* out = tile.at(x, y);
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out[3] = (*alpha)[std::size_t{y} * tile.width + x];
        }
    return tile;
}

// PNG colour types of the tiles read: 2 RGB, 3 palette, 6 RGBA.
struct ColourTypes {
    // Flags are only ever raised, so one object can gather the types of many tiles over several
    // calls.
    bool rgb = false, palette = false, rgba = false;
};

// The whole of level z of one layer, every tile decoded in its place; a
// missing tile leaves its place transparent.
Canvas levelCanvas(const std::string& folder, const LayerTiles& layer, std::uint32_t tileSize,
                   int z, ColourTypes& types) {
    // Level 0 is the coarsest and the last entry is the native level, so z indexes the list
    // directly.
    const TileLevelIndex& level = layer.levels[static_cast<std::size_t>(z)];
    // The canvas covers whole tiles, so it can be wider and higher than the picture it holds.
    // Readers must use this canvas's own `at`, whose row length differs from the picture's.
    Canvas canvas(level.columns * tileSize, level.rows * tileSize);
    for (std::uint32_t ty = 0; ty < level.rows; ++ty)
        for (std::uint32_t tx = 0; tx < level.columns; ++tx) {
            const std::string path = tilePath(folder, layer.layer, z, tx, ty);
            SCOPED_TRACE(path);
            // Index and disk must agree both ways: a tile listed but not written fails, and so
            // does a file the index does not list.
            EXPECT_EQ(test::fileExists(path), level.has(tx, ty));
            if (!level.has(tx, ty)) continue;
            const std::vector<std::uint8_t> bytes = test::readFile(path);
            // In a PNG, 8 bytes of signature, 8 of chunk length and type, 8 of width and height
            // and 1 of bit depth come before the colour type, which puts it at byte 25. The
            // conditional picks the flag that is set; a type other than 2 or 3 counts as RGBA.
            if (bytes.size() > 25)
                (bytes[25] == 2 ? types.rgb : bytes[25] == 3 ? types.palette : types.rgba) = true;
            const std::optional<Canvas> tile = decodeTile(path);
            if (!tile) {
                // Reported without leaving, as the ASSERT macros cannot be used in a function that
                // returns a value; the remaining tiles are still looked at.
                ADD_FAILURE() << "the decoder refuses the tile";
                continue;
            }
            EXPECT_EQ(tile->width, tileSize);
            EXPECT_EQ(tile->height, tileSize);
            // Copied row by row, because a row of the canvas spans all tile columns and is longer
            // than a row of the tile.
            for (std::uint32_t y = 0; y < tileSize; ++y)
                std::copy_n(tile->at(0, y), tileSize * 4,
                            canvas.at(tx * tileSize, ty * tileSize + y));
        }
    return canvas;
}

// True if every pixel of the square has alpha 0. The square is cut off at the canvas's edges, so a
// part outside counts as transparent.
bool transparentIn(const Canvas& canvas, std::uint32_t x0, std::uint32_t y0, std::uint32_t size) {
    for (std::uint32_t y = y0; y < y0 + size && y < canvas.height; ++y)
        for (std::uint32_t x = x0; x < x0 + size && x < canvas.width; ++x)
            if (canvas.at(x, y)[3] != 0) return false;
    return true;
}

// The 2 x 2 mean of `below` with premultiplied alpha, at half its size
// (rounded up) inside a canvas of `width` x `height`.
Canvas meanOf(const Canvas& below, std::uint32_t width, std::uint32_t height) {
    Canvas mean(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Four pixels add at most 4 * 255 * 255 = 260100 to a colour sum, which fits easily.
            unsigned alpha = 0, sums[3] = {0, 0, 0};
            for (std::uint32_t dy = 0; dy < 2; ++dy)
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    const std::uint32_t bx = 2 * x + dx, by = 2 * y + dy;
                    // A pixel past the edge adds nothing, yet the alpha below is still divided by
                    // 4: it counts as a transparent one. This also fills the part of the canvas
                    // that lies beyond half the size of `below`.
                    if (bx >= below.width || by >= below.height) continue;
                    const std::uint8_t* p = below.at(bx, by);
                    alpha += p[3];
                    for (int k = 0; k < 3; ++k) sums[k] += unsigned{p[k]} * p[3];
                }
            std::uint8_t* out = mean.at(x, y);
            // Adding 2 rounds to nearest: two opaque and two clear pixels give (510 + 2) / 4 =
            // 128.
            out[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
            // Colours are divided by the alpha sum, not by 4, so clear pixels do not darken them.
            // One opaque pixel of red 200 beside three clear ones gives (51000 + 127) / 255 = 200,
            // at alpha 64. With no alpha at all the colour is zero, which also avoids dividing by
            // zero.
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(alpha == 0 ? 0u : (sums[k] + alpha / 2) / alpha);
        }
    return mean;
}

// A picture the tests tile: its content, and the name it is known by.
struct PictureCase {
    std::string name;
    PictureContent content;
    Background background = Background::Solid;
};

// Each test calls `open` first, since setting up jobs, rendering and tiling all read `quest_`. The
// helpers write into `folder_`, each picture or tile set under a path of its own.
class TileSetTest : public testing::Test {
  protected:
    // Writes the built quest to disk and opens it from there, so changes to the builder must be
    // made before this call.
    void open(const builder::QuestBuilder& builder) {
        const std::string path = folder_ / "quest.qsu";
        ASSERT_TRUE(builder.writeTo(path));
        ASSERT_EQ(quest_.open(path).outcome, OpenOutcome::Accepted);
    }
    // Runs before the fixture's members are destroyed, so the quest is closed while `folder_`
    // still exists.
    void TearDown() override { quest_.close(); }

    // The picture `render` draws for `content`, as its PNG decodes (RGBA).
    Canvas rendered(const PictureContent& content, Background background) {
        MapImage image;
        EXPECT_TRUE(renderImage(quest_, content, image));
        // The running number keeps the pictures of one test apart: picture-0.png, picture-1.png
        // and so on.
        const std::string path = folder_ / ("picture-" + std::to_string(pictures_++) + ".png");
        EXPECT_TRUE(writePng(image, 1, path, background));
        std::optional<Canvas> decoded = decodeTile(path);
        EXPECT_TRUE(decoded.has_value());
        // After a failure the empty canvas lets the caller go on to its own size check, which
        // stops it before any pixel is read.
        return decoded.value_or(Canvas(0, 0));
    }

    // Runs a single job through the writer that takes many and hands back its one result. Failures
    // are returned, not asserted, because some tests expect them.
    Result<PictureTiles> tile(const RenderJob& job, const std::string& folder,
                              std::uint32_t tileSize = kDefaultTileSizePx,
                              const OutputFaults* faults = nullptr,
                              Background background = Background::Solid) {
        // The request only points at the job, and the span covers this one local object; both must
        // live until the writer returns.
        const TileRequest request{&job, folder};
        TileOptions options;
        options.tileSizePx = tileSize;
        options.background = background;
        // Several threads even for one picture, so the comparisons of pixels also cover tiles made
        // side by side.
        options.jobs = 4;
        options.output.faults = faults;
        std::vector<Result<PictureTiles>> results =
            writePictureTiles(quest_, std::span(&request, 1), options);
        return std::move(results.front());
    }

    // Every variant of the picture: the native tiles of its layers, laid over
    // each other in order, equal the picture drawn with those passes.
    void expectLayersStackToPictures(const PictureCase& picture, std::uint32_t tileSize);

    test::TestFolder folder_;
    QuestExport quest_;
    int pictures_ = 0;
    ColourTypes types_;  // of every tile read
};

// The passes of `content` less those of one layer (none: every pass).
PictureContent without(PictureContent content, std::optional<PictureLayer> layer) {
    // `content` is a copy, so the caller's passes stay as they are.
    if (!layer) return content;
    PicturePasses& passes = content.passes;
    switch (*layer) {
        case PictureLayer::Doors:
            passes.doors = false;
            break;
        case PictureLayer::Items:
            passes.items = false;
            break;
        case PictureLayer::Grid:
            passes.grid = false;
            break;
        default:
            // The numbered layers are found by name: "layer3" matches k = 3 and clears index 2. A
            // layer whose name matches none of the six leaves the content unchanged.
            for (int k = 1; k <= 6; ++k)
                if (pictureLayerName(*layer) == "layer" + std::to_string(k))
                    passes.layers[static_cast<std::size_t>(k - 1)] = false;
            break;
    }
    return content;
}

void TileSetTest::expectLayersStackToPictures(const PictureCase& picture, std::uint32_t tileSize) {
    SCOPED_TRACE(picture.name);
    const std::optional<RenderJob> job = RenderJob::setUp(quest_, picture.content);
    ASSERT_TRUE(job.has_value());
    // The case's name becomes its folder, so two cases in one test need different names or their
    // tiles would mix.
    const std::string folder = folder_ / picture.name;
    const Result<PictureTiles> tiles = tile(*job, folder, tileSize, nullptr, picture.background);
    ASSERT_TRUE(tiles) << tiles.failure().path << ": " << tiles.failure().text;
    const TileGrid& grid = tiles->grid;
    const int native = grid.nativeLevel();
    // Every layer of the job must come back, in a list that the steps below index from the base
    // upwards.
    ASSERT_EQ(tiles->layers.size(), layersOf(*job).size());

    ColourTypes types;
    // Runs parallel to `tiles->layers`: the same index means the same layer. The tiles are read
    // once here and serve every variant below.
    std::vector<Canvas> natives;
    for (const LayerTiles& layer : tiles->layers)
        natives.push_back(levelCanvas(folder, layer, tileSize, native, types));

    // Variants: every pass, then each layer but the base left out, then each
    // overlay layer alone, then every overlay layer left out at once.
    std::vector<std::pair<std::string, PictureContent>> variants{{"every pass", picture.content}};
    // One row for each variant and one entry for each layer, 1 where the layer takes part.
    // `variants` and `shown` must grow together, as the comparison reads both with the same index.
    std::vector<std::vector<char>> shown{std::vector<char>(tiles->layers.size(), 1)};
    for (std::size_t l = 1; l < tiles->layers.size(); ++l) {
        const PictureLayer left = tiles->layers[l].layer;
        variants.emplace_back("without " + std::string(pictureLayerName(left)),
                              without(picture.content, left));
        shown.emplace_back(tiles->layers.size(), 1);
        shown.back()[l] = 0;
    }
    for (std::size_t l = 0; l < tiles->layers.size(); ++l) {
        const std::string name(pictureLayerName(tiles->layers[l].layer));
        if (!name.starts_with("layer")) continue;
        // Only the overlay passes are narrowed here; doors, items and grid stay as the picture has
        // them, and so do their entries in `shown`.
        PictureContent only = picture.content;
        only.passes.layers = {};
        // The last character gives the pass: "layer4" yields '4' - '1' = 3.
        only.passes.layers[static_cast<std::size_t>(name.back() - '1')] = true;
        variants.emplace_back("only " + name, only);
        shown.emplace_back(tiles->layers.size(), 1);
        for (std::size_t other = 0; other < tiles->layers.size(); ++other)
            if (other != l && pictureLayerName(tiles->layers[other].layer).starts_with("layer"))
                shown.back()[other] = 0;
    }
    PictureContent noOverlays = picture.content;
    noOverlays.passes.layers = {};
    variants.emplace_back("without overlays", noOverlays);
    shown.emplace_back(tiles->layers.size(), 1);
    for (std::size_t l = 0; l < tiles->layers.size(); ++l)
        if (pictureLayerName(tiles->layers[l].layer).starts_with("layer")) shown.back()[l] = 0;

    for (std::size_t v = 0; v < variants.size(); ++v) {
        SCOPED_TRACE(variants[v].first);
        // The variant is drawn afresh by the renderer, while the stacked side reuses the tiles
        // made once with every pass. Leaving out a layer's tiles must therefore equal leaving out
        // its pass.
        const Canvas expected = rendered(variants[v].second, picture.background);
        // These checks must come before the loops, which read `expected` over the whole size of
        // the grid.
        ASSERT_EQ(expected.width, grid.widthPx);
        ASSERT_EQ(expected.height, grid.heightPx);
        // Five differences end both loops, so a wrong layer does not print a line for each of its
        // pixels.
        int differences = 0;
        for (std::uint32_t y = 0; y < grid.heightPx && differences < 5; ++y)
            for (std::uint32_t x = 0; x < grid.widthPx && differences < 5; ++x) {
                std::uint8_t stacked[4] = {0, 0, 0, 0};
                // Goes from the bottom layer to the top, so the last shown pixel that is not clear
                // wins.
                for (std::size_t l = 0; l < natives.size(); ++l) {
                    const std::uint8_t* p = natives[l].at(x, y);
                    if (!shown[v][l] || p[3] == 0) continue;
                    // Stacking here is a plain copy without blending, which is right only while
                    // native pixels have alpha 0 or 255.
                    ASSERT_EQ(p[3], 255) << "a native pixel is opaque or transparent";
                    std::copy_n(p, 4, stacked);
                }
                const std::uint8_t* want = expected.at(x, y);
                // Two clear pixels match whatever colour bytes they carry, as neither shows.
                if (want[3] == 0 && stacked[3] == 0) continue;  // both clear
                if (stacked[3] == want[3] && std::equal(want, want + 3, stacked)) continue;
                ++differences;
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): stacked " << int{stacked[0]}
                              << "," << int{stacked[1]} << "," << int{stacked[2]} << " alpha "
                              << int{stacked[3]} << ", picture " << int{want[0]} << ","
                              << int{want[1]} << "," << int{want[2]};
            }
    }

    // Each level is the mean of the one above; its tiles exist exactly where
    // that mean shows anything; level 0 is one tile.
    for (const LayerTiles& layer : tiles->layers) {
        SCOPED_TRACE(std::string(pictureLayerName(layer.layer)));
        // Levels run from 0 to `native`, so a native level of 3 means 4 entries.
        ASSERT_EQ(layer.levels.size(), static_cast<std::size_t>(native + 1));
        EXPECT_EQ(layer.levels[0].columns, 1u);
        EXPECT_EQ(layer.levels[0].rows, 1u);
        // Finds this layer's place in the list, to fetch its canvas from `natives`. The loop ends
        // because the layer comes from that same list.
        std::size_t l = 0;
        while (tiles->layers[l].layer != layer.layer) ++l;
        // Holds the next finer level throughout the walk down, starting with the native one.
        Canvas below = natives[l];
        for (std::uint32_t ty = 0; ty < layer.levels.back().rows; ++ty)
            for (std::uint32_t tx = 0; tx < layer.levels.back().columns; ++tx) {
                if (!layer.levels.back().has(tx, ty)) {
                    EXPECT_TRUE(transparentIn(below, tx * tileSize, ty * tileSize, tileSize));
                }
            }
        // Runs from fine to coarse, since each level is checked against the one just read.
        for (int z = native - 1; z >= 0; --z) {
            SCOPED_TRACE("level " + std::to_string(z));
            const Canvas level = levelCanvas(folder, layer, tileSize, z, types);
            // The mean is made as large as the level's whole canvas. If the level below is 3 tiles
            // of 256 wide and this one 2, the picture's half takes up to 384 of the 512 columns
            // and the rest must come out clear.
            const Canvas mean = meanOf(below, level.width, level.height);
            const TileLevelIndex& index = layer.levels[static_cast<std::size_t>(z)];
            for (std::uint32_t ty = 0; ty < index.rows; ++ty)
                for (std::uint32_t tx = 0; tx < index.columns; ++tx)
                    EXPECT_EQ(index.has(tx, ty),
                              !transparentIn(mean, tx * tileSize, ty * tileSize, tileSize))
                        << "tile " << tx << ", " << ty;
            // Every byte is compared, clear pixels included, so those must be stored with zero
            // colour, as `meanOf` and an untouched canvas have them.
            EXPECT_TRUE(level.rgba == mean.rgba);
            // The next level is held against the tiles as read, not against the computed mean, so
            // each level is judged by its direct source.
            below = level;
        }
    }
    // Added to the fixture's flags, so a test can ask about colour types after several pictures.
    types_.rgb = types_.rgb || types.rgb;
    types_.palette = types_.palette || types.palette;
    types_.rgba = types_.rgba || types.rgba;
}

// Turns on the six overlays, doors and items. The grid keeps its value, so a case that wants it
// sets it itself.
PictureContent everyPass(PictureContent content) {
    content.passes.layers.fill(true);
    content.passes.doors = true;
    content.passes.items = true;
    return content;
}

// The content for one DMap with the screens its selection grid starts with. It reads the quest, so
// the quest must be open.
PictureContent dmapPicture(const QuestExport& quest, int dmap) {
    PictureContent content;
    content.dmap = dmap;
    const GridState grid = refreshGrid(quest, {SelectionMode::DMap, dmap, 1});
    // A checked box leaves its screen out, hence the negation.
    for (std::size_t s = 0; s < kGridScreens; ++s) content.screens[s] = !grid.boxes[s].checked;
    return everyPass(content);
}

TEST_F(TileSetTest, DemoQuestLayersStackToItsPictures) {
    open(demo::makeDemoQuest());
    expectLayersStackToPictures({"overworld", dmapPicture(quest_, demo::dmap::kOverworld)}, 256);
    expectLayersStackToPictures({"dungeon", dmapPicture(quest_, demo::dmap::kDungeon)}, 256);
    PictureContent map = everyPass({});
    map.mode = PictureMode::Map;
    // The demo's map constants are one lower than the number `PictureContent` takes.
    map.map = demo::map::kOverworld + 1;
    map.dmap = demo::dmap::kDungeon;  // the door rule: doors drawn
    map.passes.grid = true;
    // Screens are numbered 16 to a row whatever the picture's width: row 1, column 5 is screen 21.
    // These loops choose 24 screens.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
            map.screens[static_cast<std::size_t>(16 * row + column)] = true;
    // Twice the tile size of the other cases, so the grid and its levels are worked out for
    // another size too.
    expectLayersStackToPictures({"map in 16 bits, 512", map}, 512);
    // Few colours a tile: TilePngTest holds the tiles of many.
    EXPECT_TRUE(types_.palette);
}

// The demo quest with items that reach past their screens: into a drawn
// neighbour (beneath whose layer 0 they vanish) and into areas where no
// screen is drawn (where they stay); and overlays on a few screens only.
builder::QuestBuilder generatedQuest() {
    builder::QuestBuilder quest = demo::makeDemoQuest();
    const int last = demo::kOverworldColumns - 1;
    // A screen is 256 x 176 pixels, so an item at x = 250 runs over the right edge into screen 1,
    // which is drawn.
    quest.screen(demo::map::kOverworld, 0).item(2).itemPosition(250, 100);
    // Near the bottom right corner of the last column's screen in row 2, this one reaches to the
    // right, below and across the corner, where the test draws no screens.
    quest.screen(demo::map::kOverworld, 16 * 2 + last).item(3).itemPosition(250, 170);
    // y = 255 lies 255 - 176 = 79 rows down in the screen below, which is in row 2 and drawn.
    quest.screen(demo::map::kOverworld, 16 + last).item(4).itemPosition(240, 255);
    // Also 79 rows into the screen below, but that one, screen 48, is left out of the picture.
    quest.screen(demo::map::kOverworld, 16 * 2).item(5).itemPosition(10, 255);
    // Overlay 6 is given to the screens of row 2 alone, so its layer has large empty areas and
    // tiles that must be absent.
    for (int s = 0; s < demo::kOverworldColumns; ++s)
        quest.screen(demo::map::kOverworld, 16 * 2 + s)
            .layer(6, demo::map::kDungeon + 1, static_cast<std::uint8_t>(16 + s));
    return quest;
}

TEST_F(TileSetTest, GeneratedQuestLayersStackToItsPictures) {
    open(generatedQuest());
    PictureContent map = everyPass({});
    map.mode = PictureMode::Map;
    map.map = demo::map::kOverworld + 1;
    map.palette = PaletteSource::Level;
    map.levelPalette = 3;
    // Every screen of rows 0 to 3 and columns 0 to 5 but four, which the
    // items of the screens above and left of them reach.
    const int rows = demo::kOverworldRows + 1, columns = demo::kOverworldColumns + 1;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            map.screens[static_cast<std::size_t>(16 * row + column)] = true;
    // With 6 columns these are screens 37, 48, 52 and 53: the right neighbour of screen 36, the
    // one below screen 32, and the ones below and diagonally below screen 36. Moving an item in
    // `generatedQuest` means changing this list too.
    for (const int left :
         {16 * 2 + columns - 1, 16 * 3, 16 * 3 + columns - 2, 16 * 3 + columns - 1})
        map.screens[static_cast<std::size_t>(left)] = false;
    expectLayersStackToPictures({"generated", map}, 256);
    // The same content on a clear background; its own name gives it its own folder.
    expectLayersStackToPictures({"generated, clear background", map, Background::Transparent}, 256);
}

// Two DMaps of one map in one palette, with the same screens, draw the same
// picture: here the autumn overworld given the overworld's palette.
TEST_F(TileSetTest, SameDrawingSameKey) {
    builder::QuestBuilder builder = demo::makeDemoQuest();
    // Set before `open`, which writes the builder's state to the file that is read.
    builder.dmap(demo::dmap::kAutumnOverworld).color(0);
    open(builder);
    // A job that cannot be set up gives an empty key. Two such keys would be equal, so the length
    // check below must hold for the comparisons to mean anything.
    const auto keyOf = [&](const PictureContent& content) {
        const std::optional<RenderJob> job = RenderJob::setUp(quest_, content);
        return job ? pictureKey(quest_, *job) : std::string();
    };
    const PictureContent overworld = dmapPicture(quest_, demo::dmap::kOverworld);
    // The overworld's own screens and passes with another palette: the key must change with the
    // palette alone.
    PictureContent autumn = overworld;
    autumn.palette = PaletteSource::Level;
    autumn.levelPalette = 3;
    PictureContent noItems = overworld;
    noItems.passes.items = false;
    EXPECT_EQ(keyOf(overworld).size(), 16u);
    // The two contents name different DMaps, so the key must follow what is drawn and not the
    // DMap's number.
    EXPECT_EQ(keyOf(overworld), keyOf(dmapPicture(quest_, demo::dmap::kAutumnOverworld)));
    EXPECT_NE(keyOf(overworld), keyOf(autumn));
    EXPECT_NE(keyOf(overworld), keyOf(noItems));
}

// Several pictures tiled on one thread or on many give the same files and
// indexes, and each tile and each picture is told once as it is done.
TEST_F(TileSetTest, OneThreadOrManyGiveTheSameTilesEachToldOnce) {
    open(demo::makeDemoQuest());
    std::vector<RenderJob> jobs;
    for (const int dmap : {demo::dmap::kOverworld, demo::dmap::kDungeon, demo::dmap::kCave}) {
        std::optional<RenderJob> job = RenderJob::setUp(quest_, dmapPicture(quest_, dmap));
        ASSERT_TRUE(job.has_value());
        jobs.push_back(std::move(*job));
    }
    // The atomic counter makes this type impossible to copy or move, so runs are filled in place
    // through a reference.
    struct Run {
        std::map<std::string, std::vector<std::uint8_t>> files;
        std::vector<Result<PictureTiles>> results;
        std::atomic<int> tilesTold{0};
        std::vector<int> picturesTold;
    };
    const auto run = [&](unsigned threads, Run& into) {
        // Each thread count writes to its own folder, so neither run can pass on files left by the
        // other.
        const std::filesystem::path folder = folder_ / ("threads-" + std::to_string(threads));
        std::vector<TileRequest> requests;
        // Requests point into `jobs`, which must not grow from here on: growing could move its
        // elements.
        for (std::size_t j = 0; j < jobs.size(); ++j)
            requests.push_back({&jobs[j], (folder / std::to_string(j)).string()});
        // Sized before the writer starts, as `pictureDone` counts into it with `at`, which throws
        // for an index out of range.
        into.picturesTold.assign(jobs.size(), 0);
        // Guards `picturesTold`, which worker threads may reach together; `tilesTold` is atomic
        // and needs no lock.
        std::mutex told;
        TileOptions options;
        options.jobs = threads;
        options.tileWritten = [&] { ++into.tilesTold; };
        options.pictureDone = [&](std::size_t request) {
            const std::lock_guard lock(told);
            ++into.picturesTold.at(request);
        };
        into.results = writePictureTiles(quest_, requests, options);
        // Paths are stored relative to the run's folder and with forward slashes, so both runs
        // have the same keys. The map sorts them, so the order in which the directory is listed
        // does not matter.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                into.files[entry.path().lexically_relative(folder).generic_string()] =
                    test::readFile(entry.path().string());
    };
    Run one, many;
    run(1, one);
    run(8, many);
    // Two runs that wrote nothing would compare equal, so this comes first.
    ASSERT_FALSE(one.files.empty());
    EXPECT_TRUE(one.files == many.files);
    for (Run* each : {&one, &many}) {
        // Counts against all files found, so a stray file beside the tiles fails as surely as a
        // tile told twice.
        EXPECT_EQ(each->tilesTold, static_cast<int>(each->files.size()));
        EXPECT_EQ(each->picturesTold, std::vector<int>(jobs.size(), 1));
    }
    ASSERT_EQ(one.results.size(), jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        // Both results must hold a value before the lines below look into them.
        ASSERT_TRUE(one.results[j] && many.results[j]);
        ASSERT_EQ(one.results[j]->layers.size(), many.results[j]->layers.size());
        for (std::size_t l = 0; l < one.results[j]->layers.size(); ++l) {
            const LayerTiles& a = one.results[j]->layers[l];
            const LayerTiles& b = many.results[j]->layers[l];
            EXPECT_EQ(a.layer, b.layer);
            EXPECT_EQ(a.bytes, b.bytes);
            ASSERT_EQ(a.levels.size(), b.levels.size());
            for (std::size_t z = 0; z < a.levels.size(); ++z)
                EXPECT_TRUE(a.levels[z].bits == b.levels[z].bits);
        }
    }
}

TEST_F(TileSetTest, FailuresNameTheirPath) {
    open(demo::makeDemoQuest());
    const std::optional<RenderJob> job =
        RenderJob::setUp(quest_, dmapPicture(quest_, demo::dmap::kCave));
    ASSERT_TRUE(job.has_value());
    // A plain file in the place of a parent folder: no folder can be made beneath it.
    const std::string file = folder_ / "a-file";
    test::writeFile(file, "abc");
    const Result<PictureTiles> onFile = tile(*job, file + "/tiles");
    ASSERT_FALSE(onFile);
    EXPECT_EQ(onFile.failure().kind, FailureKind::CreateFailed);
    EXPECT_EQ(onFile.failure().path, file + "/tiles");

    // A size of 300 is refused as a usage error, unlike the 256 and 512 used above.
    const Result<PictureTiles> oddSize = tile(*job, folder_ / "odd", 300);
    ASSERT_FALSE(oddSize);
    EXPECT_EQ(oddSize.failure().kind, FailureKind::Usage);

    // A tile that cannot be written: its level's folder is taken by a file.
    const std::string taken = folder_ / "taken";
    // Tiles lie under the layer's name and then the level's number, so a file named "0" inside
    // "base" blocks the folder of level 0. The folder "base" itself already exists and must not be
    // an obstacle.
    std::filesystem::create_directories(std::filesystem::path(taken) / "base");
    test::writeFile(taken + "/base/0", "a");
    const Result<PictureTiles> blocked = tile(*job, taken);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.failure().kind, FailureKind::CreateFailed);
    EXPECT_EQ(blocked.failure().path, taken + "/base/0");

    // A tile the system refuses to write: the run fails with the tile's
    // path and the system's error, and leaves no new file behind.
    const StepFault full(OutputStep::Write, {28, "No space left on device"});
    const std::string refused = folder_ / "refused";
    const Result<PictureTiles> noSpace = tile(*job, refused, kDefaultTileSizePx, &full);
    ASSERT_FALSE(noSpace);
    EXPECT_EQ(noSpace.failure().kind, FailureKind::WriteFailed);
    EXPECT_EQ(noSpace.failure().systemCode, 28);
    // With four threads, which tile fails first is not fixed, so only the path's beginning and end
    // are checked.
    EXPECT_TRUE(noSpace.failure().path.starts_with(refused + "/"));
    EXPECT_TRUE(noSpace.failure().path.ends_with(".png"));
    // Folders may remain after the failure, but no file may, not even a partly written one.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(refused))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST(TileBits, Base64OfTheBitsRowByRow) {
    // Tile (x, y) is bit y * columns + x, counted from the lowest bit, with no padding between
    // rows. With 3 columns the tiles are bits 0, 2 and 1 * 3 + 2 = 5, which make 0x25.
    TileLevelIndex level{3, 2, {0b00100101}};  // tiles (0,0), (2,0), (2,1)
    EXPECT_TRUE(level.has(0, 0));
    EXPECT_FALSE(level.has(1, 0));
    EXPECT_TRUE(level.has(2, 1));
    // Column 3 lies outside the 3 columns and reads as absent.
    EXPECT_FALSE(level.has(3, 0));
    EXPECT_EQ(level.tileCount(), 3u);
    // 0x25 splits into the six-bit groups 001001 and 010000, "J" and "Q"; a single byte needs two
    // padding signs.
    EXPECT_EQ(tileBitsBase64(level), "JQ==");
    // 24 columns fill exactly three bytes, so there is no padding, and the zero byte in the middle
    // must be kept.
    EXPECT_EQ(tileBitsBase64({24, 1, {0xFF, 0x00, 0x81}}), "/wCB");
}

}  // namespace
}  // namespace cartolux
