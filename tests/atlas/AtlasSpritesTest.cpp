// The atlas's item sprite sheet held against the pictures: each cell a
// screen's item names shows the very pixels the picture draws for the item
// there, and the pixels the cell leaves transparent are those the picture
// shows as it would without items.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "quest/JsonOutput.h"
#include "tests/atlas/AtlasScripts.h"
#include "tests/atlas/ManyItemsQuest.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/png/PngTestSupport.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::readText;
using testing_support::runWith;

struct Rgba {
    test::DecodedPng rgb;
    std::vector<std::uint8_t> alpha;
};

class AtlasSpritesTest : public testing::Test {
  protected:
    // The atlas of `builder`'s quest, and the same without items.
    void write(const builder::QuestBuilder& builder) {
        const std::string path = (folder_.path() / "quest.qsu").string();
        ASSERT_TRUE(builder.writeTo(path));
        for (const bool items : {true, false}) {
            const fs::path out = folder_.path() / (items ? "atlas" : "atlas-no-items");
            std::vector<std::string> arguments{"atlas", path, "--output-dir", out.string(),
                                               "--quiet"};
            if (!items) arguments.push_back("--no-items");
            const auto run = runWith(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
        description_ = test::atlasDescription(folder_.path() / "atlas");
        ASSERT_TRUE(description_.is_object());
    }

    static Rgba decoded(const fs::path& path) {
        auto rgb = test::decodePng(path.string());
        auto alpha = test::decodePngAlpha(path.string());
        EXPECT_TRUE(rgb && alpha) << path;
        if (!rgb || !alpha) return {};
        return {std::move(*rgb), std::move(*alpha)};
    }

    // Every screen with an item, on every picture: the picture's pixels at
    // the item's place inside the screen show the cell's opaque pixels, and
    // elsewhere what the picture without items shows. Returns the cells used.
    std::map<int, std::set<int>> checkPictures(const Rgba& sheet, const Json& sprites) {
        std::map<int, std::set<int>> cells;
        for (const char* group : {"dmaps", "maps"}) {
            for (const Json& entry : description_[group]) {
                const Json& picture = entry["picture"];
                if (picture.is_null()) continue;
                EXPECT_TRUE(picture["itemsDrawn"].get<bool>());
                const Rgba with =
                    decoded(folder_.path() / "atlas" / picture["file"].get<std::string>());
                const Rgba without =
                    decoded(folder_.path() / "atlas-no-items" / picture["file"].get<std::string>());
                for (const Json& s : picture["screens"]) {
                    if (s["item"].is_null()) continue;
                    SCOPED_TRACE(entry["id"].get<std::string>() + " screen " +
                                 s["hex"].get<std::string>());
                    const Json& cell = s["item"]["cell"];
                    if (!cell.is_null()) cells[s["item"]["number"]].insert(cell.get<int>());
                    checkItem(with, without, picture, s, sheet, sprites, cell);
                }
            }
        }
        return cells;
    }

    void checkItem(const Rgba& with, const Rgba& without, const Json& picture, const Json& s,
                   const Rgba& sheet, const Json& sprites, const Json& cell) {
        const int left = (s["column"].get<int>() - picture["firstColumn"].get<int>()) * 256;
        const int top = (s["row"].get<int>() - picture["firstRow"].get<int>()) * 176;
        const int itemX = s["item"]["x"], itemY = s["item"]["y"];
        int cellX = 0, cellY = 0;
        if (!cell.is_null()) {
            const int columns = sprites["columns"];
            cellX = cell.get<int>() % columns * 16;
            cellY = cell.get<int>() / columns * 16;
        }
        int drawn = 0;
        for (int y = 0; y < 16 && itemY + y < 176; ++y) {
            for (int x = 0; x < 16 && itemX + x < 256; ++x) {
                const int px = left + itemX + x, py = top + itemY + y;
                const std::uint8_t* shown = with.rgb.at(px, py);
                const std::size_t at =
                    std::size_t(cellY + y) * std::size_t(sheet.rgb.width) + std::size_t(cellX + x);
                const bool opaque = !cell.is_null() && sheet.alpha[at] == 255;
                const std::uint8_t* expected =
                    opaque ? sheet.rgb.at(cellX + x, cellY + y) : without.rgb.at(px, py);
                drawn += opaque;
                ASSERT_TRUE(std::equal(shown, shown + 3, expected))
                    << "pixel " << x << ", " << y << (opaque ? " of the item" : " beneath it");
                if (!cell.is_null()) {
                    ASSERT_TRUE(sheet.alpha[at] == 0 || opaque);
                }
            }
        }
        if (!cell.is_null()) {
            EXPECT_GT(drawn, 0) << "a cell whose pixels all lie off the screen";
        }
    }

    // The sheet: its size as described, and each item the legend lists with
    // a cell its screens use.
    void checkAll() {
        const Json& sprites = description_["itemSprites"];
        ASSERT_TRUE(sprites.is_object());
        EXPECT_EQ(sprites["file"], "pictures/items.png");
        EXPECT_EQ(sprites["cellSize"], 16);
        const Rgba sheet = decoded(folder_.path() / "atlas" / "pictures" / "items.png");
        ASSERT_EQ(sheet.rgb.width, sprites["width"]);
        ASSERT_EQ(sheet.rgb.height, sprites["height"]);
        cells_ = checkPictures(sheet, sprites);
        std::set<int> used;
        for (const auto& [item, itemCells] : cells_)
            used.insert(itemCells.begin(), itemCells.end());
        const int columns = sprites["columns"];
        EXPECT_EQ(static_cast<int>(used.size()), static_cast<int>(*used.rbegin()) + 1)
            << "every cell used, none left over";
        EXPECT_EQ((static_cast<int>(used.size()) + columns - 1) / columns * 16,
                  sprites["height"].get<int>());
        std::map<int, int> legend;
        for (const Json& item : sprites["items"]) legend[item["number"]] = item["cell"];
        EXPECT_EQ(legend.size(), cells_.size());
        for (const auto& [item, cell] : legend)
            EXPECT_EQ(cells_[item].count(cell), 1u) << "item " << item;
    }

    test::TestFolder folder_;
    Json description_;
    std::map<int, std::set<int>> cells_;
};

TEST_F(AtlasSpritesTest, DemoQuestsCellsAreThePixelsThePicturesDraw) {
    write(demo::makeDemoQuest());
    checkAll();
    EXPECT_FALSE(cells_.empty());
}

TEST_F(AtlasSpritesTest, ManyItemsEveryMirroringAndCsetAndEachPalettesColours) {
    write(test::manyItemsQuest());
    checkAll();
    // Items 1 to 60 have pictures; 61 (its tile past the count) and 62 (a
    // blank tile) have none, and their screens show nothing for them.
    std::set<int> withCells;
    for (const auto& [item, cells] : cells_) withCells.insert(item);
    std::set<int> expected;
    for (int n = 1; n <= test::kManyItems; ++n) expected.insert(n);
    EXPECT_EQ(withCells, expected);
    // Cset 2 is one a level palette switches: the DMaps' palettes and the
    // map's screens' own each give item 12 colours of their own. Cset 5 is
    // not: item 5 keeps one cell.
    EXPECT_EQ(cells_[12].size(), 3u);
    EXPECT_EQ(cells_[5].size(), 1u);
}

}  // namespace
}  // namespace cartolux::cli
