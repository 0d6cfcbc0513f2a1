// Generated exports and requests, valid and wild, rendered by the renderer
// and by the plain reference reading: the files must agree byte for byte, on
// every pixel path the processor can run (the plain one and the SIMD ones).

#include <algorithm>
#include <cstdio>

#include "ReferenceRender.h"
#include "RenderTestSupport.h"
#include "render/CellPaint.h"
#include "render/ImageRender.h"

namespace cartolux::test {
namespace {

// A small generator of our own, so that every build draws the same cases.
class Random {
  public:
    // A state of zero would yield zeros for ever; the + 1 keeps seed 0 away from it.
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Three xor-shift steps, whose order and distances fix the sequence. The result is taken from
    // bits 16 to 47 of the state.
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 16);
    }
    // Gives 0 to n - 1; n must be above zero.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
    void fill(builder::Bytes& bytes) {
        for (std::uint8_t& b : bytes) b = byte();
    }

  private:
    std::uint64_t state_;
};

// Fills the tables with random bytes, then, unless the quest is wild, replaces the numbers that
// refer to other tables. The counts are set first because fill() writes over the bytes a section
// has and does not lengthen it.
void buildQuest(Random& random, builder::QuestBuilder& quest) {
    const int maps = 1 + random.below(3);
    const int combos = random.below(5) == 0 ? 0 : 1 + random.below(40);
    const int tiles = random.below(6) == 0 ? 0 : 1 + random.below(40);
    const int doorSets = random.below(4);
    quest.mapCount(static_cast<std::uint8_t>(maps))
        .comboCount(static_cast<std::uint16_t>(combos))
        .tileCount(static_cast<std::uint16_t>(tiles))
        .doorComboSetCount(static_cast<std::uint16_t>(doorSets))
        .leadRecordCount(static_cast<std::uint16_t>(random.below(3)));
    for (builder::Bytes* section : {&quest.maps, &quest.combos, &quest.tiles, &quest.palettes,
                                    &quest.doorComboSets, &quest.dmaps, &quest.items})
        random.fill(*section);
    // Every third tile has no pixel of colour 0, so overlay cells that hide
    // all the layers beneath them are common, and every fifth draws no pixel
    // at all. No random number is drawn for it, so the quests and requests
    // stay the ones they were.
    for (std::size_t at = 0; at < quest.tiles.size(); ++at) {
        // 0x11 sets the lowest bit of both pixels in the byte, so neither can be 0. A tile in both
        // groups, such as 6, ends up blank because the second line runs last.
        if (at / kTileSize % 3 == 0) quest.tiles[at] |= 0x11;
        if (at / kTileSize % 5 == 1) quest.tiles[at] = 0;
    }
    // One quest in four keeps its raw bytes, so that most references may point outside their
    // tables.
    const bool wild = random.chance(25);
    if (!wild) {
        // Mostly numbers inside their tables, so that most cells draw.
        for (int c = 0; c < combos; ++c)
            if (tiles > 0) quest.combo(c).tile(static_cast<std::uint16_t>(random.below(tiles + 1)));
        for (int i = 0; i < 256; ++i)
            if (tiles > 0) quest.item(i).tile(static_cast<std::uint16_t>(random.below(tiles + 1)));
        const std::uint8_t doorValues[] = {0, 1, 2, 4, 6, 8, 10, 14, 3, 200};
        // Steps through all words from 22 to 605, so the cset tables lying between the combo
        // tables are overwritten too. The values reach combos + 1, and so go past the combo table
        // now and then.
        for (int d = 0; d < doorSets; ++d)
            for (std::size_t at = 22; at < 606; at += 2)
                builder::putU16(quest.doorComboSets, 638 * static_cast<std::size_t>(d) + at,
                                static_cast<std::uint16_t>(random.below(combos + 2)));
        for (int m = 0; m < maps; ++m) {
            for (int s = 0; s < 136; ++s) {
                auto screen = quest.screen(m, s);
                screen.flags(static_cast<std::uint8_t>(random.chance(85) ? 1 : 0));
                screen.doorComboSet(static_cast<std::uint16_t>(random.below(doorSets + 1)));
                for (int side = 0; side < 4; ++side)
                    screen.door(side, doorValues[random.below(10)]);
                // Map numbers run from 0, no layer, to maps + 1, one too many; screens run to 139,
                // where 135 is the last.
                for (int k = 1; k <= 6; ++k)
                    screen.layer(k, static_cast<std::uint8_t>(random.below(maps + 2)),
                                 static_cast<std::uint8_t>(random.below(140)));
                if (random.chance(50)) screen.item(0);
                for (int cell = 0; cell < 176; ++cell)
                    screen.combo(cell, static_cast<std::uint16_t>(random.below(combos + 1)));
            }
        }
        // A map number equal to maps is one past the last and leaves DMap mode nothing to draw.
        // Offsets run from -4 to 12, so the eight columns can hang over either edge of the grid.
        for (int d = 0; d < 256; ++d)
            quest.dmap(d)
                .map(static_cast<std::uint8_t>(random.below(maps + 1)))
                .xOffset(static_cast<std::int8_t>(random.below(17) - 4));
    }
}

// Uses up numbers of the quest's own generator, so a draw added or moved here changes the requests
// after it.
PictureContent randomContent(Random& random, int maps) {
    PictureContent content;
    content.mode = random.chance(50) ? PictureMode::DMap : PictureMode::Map;
    const int dmapPick = random.below(20);
    if (dmapPick == 0)
        content.dmap.reset();
    else if (dmapPick == 1)
        content.dmap = 256 + random.below(50);
    else
        content.dmap = random.below(256);
    // One time in five the map may be out of range, from -1 to maps + 1.
    content.map = random.chance(80) ? 1 + random.below(maps) : random.below(maps + 3) - 1;
    // Level palettes outside the table among them: the main palette then.
    const int palettePick = random.below(10);
    if (random.chance(50))
        content.palette = PaletteSource::Own;
    else if (palettePick == 0)
        content.palette = PaletteSource::Main;
    else
        usePalette(content, palettePick == 1 ? 256 : random.below(257) - 1);
    content.passes.doors = random.chance(70);
    content.passes.items = random.chance(70);
    for (bool& layer : content.passes.layers) layer = random.chance(60);
    // Mostly a few cells near each other; now and then a scatter or the lot.
    const int pattern = random.below(100);
    // 3% of the requests take the whole grid, 12% a scatter of about four screens, 5% none and 80%
    // a cluster.
    if (pattern < 3) {
        content.screens.set();
    } else if (pattern < 15) {
        for (std::size_t s = 0; s < kGridScreens; ++s) content.screens[s] = random.chance(3);
    } else if (pattern < 20) {
        // nothing selected
    } else {
        const int row = random.below(8), column = random.below(16);
        // The start value is drawn once, giving one to four picks within three rows and columns.
        // Picks may coincide, so the cluster can be smaller.
        for (int i = random.below(4); i >= 0; --i) {
            const int r = std::min(7, row + random.below(3)),
                      c = std::min(15, column + random.below(3));
            content.screens.set(static_cast<std::size_t>(16 * r + c));
        }
    }
    return content;
}

// Runs each test once per pixel path. The path is a setting outside the fixture, so it is put back
// after the test.
class ReferenceRenderTest : public RenderTest, public testing::WithParamInterface<PixelPath> {
  protected:
    void SetUp() override {
        if (!usePixelPath(GetParam()))
            GTEST_SKIP() << "this processor has no " << pixelPathName(GetParam());
    }
    void TearDown() override { usePixelPath(previous_); }

    // The picture of `content` drawn in memory, stored as a bitmap at scale 1.
    std::vector<std::uint8_t> imagePathBytes(const PictureContent& content) {
        MapImage image;
        const Outcome drawn = renderImage(exported, content, image);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(kindOf(drawn), "Written") << textOf(drawn);
        const std::string path = folder + "/image.bmp";
        const Outcome written = writeBmp(image, 1, path);
        EXPECT_EQ(kindOf(written), "Written") << textOf(written);
        return readFile(path);
    }

    // The picture drawn in memory on `path`: a 16-bit picture's 6-bit
    // components whole, the bit the bitmap drops included.
    std::vector<std::uint8_t> imagePixels(const PictureContent& content, PixelPath path) {
        usePixelPath(path);
        MapImage image;
        const Outcome drawn = renderImage(exported, content, image);
        // Back to the test's own path before anything else is drawn.
        usePixelPath(GetParam());
        EXPECT_EQ(kindOf(drawn), "Written") << textOf(drawn);
        return image.pixels;
    }

  private:
    // Initialised when the fixture is built, before SetUp() switches the path.
    PixelPath previous_ = pixelPath();
};

testing::AssertionResult sameBytes(const std::vector<std::uint8_t>& actual,
                                   const std::vector<std::uint8_t>& expected) {
    // The sizes must agree before std::mismatch runs, as it reads as many expected bytes as there
    // are actual ones.
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
               << actual.size() << " bytes where " << expected.size() << " were expected";
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (mismatch.first == actual.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "first difference at byte " << (mismatch.first - actual.begin()) << " of "
           << actual.size();
}

TEST_P(ReferenceRenderTest, GeneratedExportsAndRequestsAgreeByteForByte) {
    constexpr int kQuests = 50;
    constexpr int kRequestsPerQuest = 6;
    int written = 0, nothing = 0, sixteenBit = 0;
    for (int q = 0; q < kQuests; ++q) {
        // Each quest has its own seed, 1 to 50, so a failing one can be repeated without running
        // those before it.
        Random random(static_cast<std::uint64_t>(q) + 1);
        quest = builder::QuestBuilder();
        buildQuest(random, quest);
        exported.close();
        openQuest();
        const builder::Bytes file = quest.bytes();
        for (int r = 0; r < kRequestsPerQuest; ++r) {
            SCOPED_TRACE(testing::Message() << "quest " << q << " request " << r);
            const PictureContent content =
                randomContent(random, static_cast<int>(exported.mapCount()));
            const std::optional<std::vector<std::uint8_t>> expected =
                referenceRender(file, content);
            const Outcome outcome = render(content);
            // No reference picture means the renderer has to report the same, and there is no
            // output to compare.
            if (!expected) {
                EXPECT_EQ(kindOf(outcome), "NothingToDo");
                ++nothing;
                continue;
            }
            ASSERT_EQ(kindOf(outcome), "Written") << textOf(outcome);
            const std::vector<std::uint8_t> actual = outputBytes();
            ASSERT_TRUE(sameBytes(actual, *expected));
            // Limits the extra checks to smaller pictures: at 8 bits a box of 44 screens takes
            // 1,983,542 bytes and still passes, 45 do not.
            if (actual.size() < 2'000'000) {
                expectDecodesAsItsBytes();
                ASSERT_TRUE(sameBytes(imagePathBytes(content), *expected)) << "drawn in memory";
                // On the scalar path this would compare the painter with itself.
                if (GetParam() != PixelPath::Scalar) {
                    ASSERT_TRUE(sameBytes(imagePixels(content, GetParam()),
                                          imagePixels(content, PixelPath::Scalar)))
                        << "drawn in memory, against the plain painter";
                }
            }
            ++written;
            // Byte 28 of a bitmap holds its bits per pixel.
            if (u16At(actual, 28) == 16) ++sixteenBit;
        }
    }
    // The cases reach both outcomes and both depths.
    EXPECT_GT(written, kQuests * kRequestsPerQuest / 2);
    // Without these floors, a change to the generator could leave one kind of case out and the
    // test would still pass.
    EXPECT_GT(nothing, 10);
    EXPECT_GT(sixteenBit, 10);
    std::printf("%s: %d written (%d of them 16-bit), %d with nothing to do\n",
                pixelPathName(GetParam()), written, sixteenBit, nothing);
}

TEST_P(ReferenceRenderTest, ItemsReachingIntoScreensWithEmptyCellsAgreeByteForByte) {
    // Screen 0's item reaches into screens 1, 16 and 17. In each of them the
    // cells it reaches draw nothing, as does all of layer 0 of screen 18, so
    // there what lies beneath shows: the item or the background. Screen 2 is
    // not valid and leaves a hole in the picture.
    fillMap(0, 1, 0);
    // The reference uses only the low four bits of this cset, so 0x35 draws with cset 5.
    quest.item(9).tile(kPatternTile).cset(0x35);
    // The item covers x 250 to 265 and y 170 to 185. Its last ten columns and rows cross the
    // edges, into cell 160 of screen 1, cell 15 of screen 16 and cell 0 of screen 17.
    quest.screen(0, 0).item(9).itemPosition(250, 170);
    for (const auto& [screen, cell] : {std::pair{1, 160}, {16, 15}, {17, 0}})
        quest.screen(0, screen).combo(cell, 60000);
    for (int cell = 0; cell < 176; ++cell) quest.screen(0, 18).combo(cell, 60000);
    // One column of this item stays in screen 17 and fifteen fall on screen 18, which is drawn
    // afterwards but has nothing to cover them with.
    quest.screen(0, 17).item(9).itemPosition(255, 100);
    quest.screen(0, 2).flags(0);
    // Type 1 gives DMap mode all 16 columns, so the same screen numbers lie in the same places in
    // every mode.
    quest.dmap(3).map(0).type(1);

    // In the last selection the item's screen still lies inside the picture's box, but neither it
    // nor its item is drawn.
    const struct {
        const char* name;
        std::initializer_list<int> screens;
    } selections[] = {
        {"every neighbour drawn", {0, 1, 16, 17, 18}},
        {"only the corner drawn", {0, 17, 18}},
        {"a hole where a screen is not valid", {0, 1, 2, 16, 17, 18}},
        {"the item's screen not drawn", {1, 16, 17}},
    };
    // DMap mode has no 16-bit case, as the reference uses that depth in Map mode alone.
    const struct {
        const char* name;
        bool dmap, sixteen;
    } modes[] = {{"Map mode, 8-bit", false, false},
                 {"Map mode, 16-bit", false, true},
                 {"DMap mode, 8-bit", true, false}};
    // Taken after the last change to the quest, so the reference sees the items and empty cells
    // set above.
    const builder::Bytes file = quest.bytes();
    for (const auto& mode : modes) {
        for (const auto& selection : selections) {
            SCOPED_TRACE(testing::Message() << mode.name << ", " << selection.name);
            PictureContent content = mapContent();
            content.mode = mode.dmap ? PictureMode::DMap : PictureMode::Map;
            content.dmap = 3;
            content.palette = mode.sixteen ? PaletteSource::Own : PaletteSource::Main;
            content.passes.items = true;
            selectOnly(content, selection.screens);
            const std::optional<std::vector<std::uint8_t>> expected =
                referenceRender(file, content);
            // Has to stop the test here, because expected is dereferenced below.
            ASSERT_TRUE(expected);
            const Outcome outcome = render(content);
            ASSERT_EQ(kindOf(outcome), "Written") << textOf(outcome);
            EXPECT_TRUE(sameBytes(outputBytes(), *expected));
            EXPECT_TRUE(sameBytes(imagePathBytes(content), *expected)) << "drawn in memory";
            expectDecodesAsItsBytes();
        }
    }
}

// All three paths are listed whatever the processor; SetUp() skips those it cannot run.
INSTANTIATE_TEST_SUITE_P(PixelPaths, ReferenceRenderTest,
                         testing::Values(PixelPath::Scalar, PixelPath::Ssse3, PixelPath::Avx2),
                         [](const testing::TestParamInfo<PixelPath>& path) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores.
                             return std::string(pixelPathName(path.param));
                         });

}  // namespace
}  // namespace cartolux::test
