#include "RenderTestSupport.h"
#include "render/ScreenItem.h"

namespace cartolux::test {
namespace {

class ScreenItemTest : public RenderTest {
  protected:
    ScreenItemTest() {
        fillMap(0, 1, 0);
        quest.item(9).tile(kPatternTile).cset(0x35);
    }
    static Rgb8 colour(int e, int c) { return decoded8(tableColour(e, c, -1)); }
    Image renderScreens(std::initializer_list<int> screens, bool items = true) {
        exported.close();
        PictureContent content = mapContent();
        content.passes.items = items;
        selectOnly(content, screens);
        const Outcome outcome = render(content);
        EXPECT_EQ(kindOf(outcome), "Written") << textOf(outcome);
        return decoded();
    }
    // Paints the item's expected pixels at image position (x0, y0), clipped
    // to `clip` (x, y, w, h) of the image.
    static void paintItem(Image& image, int x0, int y0, std::uint8_t flags, int cset,
                          std::array<int, 4> clip = {0, 0, 1 << 20, 1 << 20}) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int c = patternColour(flags & 4 ? 15 - x : x, flags & 8 ? 15 - y : y);
                const int ix = x0 + x, iy = y0 + y;
                if (c == 0 || ix >= image.width || iy >= image.height) continue;
                if (ix < clip[0] || iy < clip[1] || ix >= clip[0] + clip[2] ||
                    iy >= clip[1] + clip[3])
                    continue;
                image.at(ix, iy) = colour(cset, c);
            }
        }
    }
};

TEST_F(ScreenItemTest, EveryFlipAndTheLowCsetBits) {
    for (int flagValue : {0, 1, 2, 3, 4, 8, 12, 0xF3, 0xFF}) {
        SCOPED_TRACE(flagValue);
        const auto flags = static_cast<std::uint8_t>(flagValue);
        quest.item(9).flags(flags);
        quest.screen(0, 0).item(9).itemPosition(40, 30);
        Image expected(256, 176, colour(0, 1));
        paintItem(expected, 40, 30, flags, 5);
        EXPECT_TRUE(sameImage(renderScreens({0}), expected));
    }
}

TEST_F(ScreenItemTest, NoItemWithItem0OrTheSwitchOffOrAMissingTile) {
    quest.screen(0, 0).item(9).itemPosition(0, 0);
    EXPECT_TRUE(sameImage(renderScreens({0}, false), Image(256, 176, colour(0, 1))));
    quest.screen(0, 0).item(0);
    quest.item(0).tile(kPatternTile);
    EXPECT_TRUE(sameImage(renderScreens({0}), Image(256, 176, colour(0, 1))));
    quest.screen(0, 0).item(9);
    quest.item(9).tile(kFixtureTiles);
    EXPECT_TRUE(sameImage(renderScreens({0}), Image(256, 176, colour(0, 1))));
}

TEST_F(ScreenItemTest, PastTheScreensEdgeOntoNeighbours) {
    // Screens 0 and 17 are drawn, 1 and 16 are holes. Screen 0's item reaches
    // into all three: it stays on the holes' background, and screen 17, drawn
    // later, paints over it.
    quest.screen(0, 0).item(9).itemPosition(250, 170);
    Image expected(512, 352, kBackground8);
    expected.fillRect(0, 0, 256, 176, colour(0, 1));
    expected.fillRect(256, 176, 256, 176, colour(0, 1));
    paintItem(expected, 250, 170, 0, 5, {0, 0, 512, 352});
    expected.fillRect(256, 176, 256, 176, colour(0, 1));
    EXPECT_TRUE(sameImage(renderScreens({0, 17}), expected));
}

TEST_F(ScreenItemTest, PastTheScreensEdgeShowsThroughANeighboursEmptyCell) {
    // The neighbour drawn later paints over the item except in its one cell
    // whose combo is missing, where the item stays over the background.
    const struct {
        const char* name;
        int neighbour, cell;
        std::uint8_t x, y;
        int width, height;
        std::array<int, 4> hole;  // the empty cell in the image: x, y, w, h
    } cases[] = {
        {"right", 1, 6 * 16 + 0, 250, 100, 512, 176, {256, 96, 16, 16}},
        {"below", 16, 0 * 16 + 6, 100, 170, 256, 352, {96, 176, 16, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillMap(0, 1, 0);
        quest.screen(0, 0).item(9).itemPosition(c.x, c.y);
        quest.screen(0, c.neighbour).combo(c.cell, 60000);
        Image expected(c.width, c.height, colour(0, 1));
        expected.fillRect(c.hole[0], c.hole[1], c.hole[2], c.hole[3], kBackground8);
        paintItem(expected, c.x, c.y, 0, 5, {0, 0, 256, 176});
        paintItem(expected, c.x, c.y, 0, 5, c.hole);
        EXPECT_TRUE(sameImage(renderScreens({0, c.neighbour}), expected));
    }
}

TEST_F(ScreenItemTest, PastTheImagesEdgeIsNotWritten) {
    const struct {
        std::uint8_t x, y;
    } positions[] = {{250, 20}, {20, 170}, {255, 175}, {241, 161}, {255, 0}};
    for (const auto& p : positions) {
        SCOPED_TRACE(testing::Message() << int{p.x} << ", " << int{p.y});
        quest.screen(0, 0).item(9).itemPosition(p.x, p.y);
        Image expected(256, 176, colour(0, 1));
        paintItem(expected, p.x, p.y, 0, 5);
        EXPECT_TRUE(sameImage(renderScreens({0}), expected));
        EXPECT_EQ(outputBytes().size(), 46134u);
    }
    // Bottom-right screen of a larger image, whose pixel data ends right there.
    quest.screen(0, 0).item(0);
    quest.screen(0, 17).item(9).itemPosition(250, 170);
    Image expected(512, 352, kBackground8);
    expected.fillRect(256, 176, 256, 176, colour(0, 1));
    expected.fillRect(0, 0, 256, 176, colour(0, 1));
    paintItem(expected, 256 + 250, 176 + 170, 0, 5);
    EXPECT_TRUE(sameImage(renderScreens({0, 17}), expected));
}

}  // namespace
}  // namespace cartolux::test
