// The causes of a differing screen as a reader is given them: numbers in the
// program's own bases, and long runs of one kind counted after the first few;
// and the picture of a version that alone holds a picture, marked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/ImageRender.h"
#include "render/ScreenDiff.h"
#include "tests/render/RenderTestSupport.h"

namespace cartolux {
namespace {

// Layer stays empty by default, since of the causes built below just the layer cells belong to
// one.
RecordCause cause(CauseKind kind, std::string text, std::optional<int> layer = std::nullopt) {
    RecordCause made;
    made.kind = kind;
    made.text = std::move(text);
    made.layer = layer;
    return made;
}

std::vector<std::string> textsOf(const std::vector<RecordCause>& causes) {
    std::vector<std::string> texts;
    for (const RecordCause& c : causes) texts.push_back(c.text);
    return texts;
}

// Screen, item, palette and dmap numbers are expected as two upper-case hexadecimal digits, combo,
// map and cset numbers in decimal. The number 38 shows the difference: as screen 0x26 it reads 26,
// as a combo 38. Palette -1 has a word, main, in place of a number.
TEST(ScreenDiffCauses, NumbersAreShownInTheProgramsBases) {
    struct Case {
        CauseField field;
        const char* shown;
    };
    const Case cases[] = {
        {{"screen", 0x26}, "26"},  {{"item", 10}, "0A"}, {{"palette", 12}, "0C"},
        {{"palette", -1}, "main"}, {{"dmap", 1}, "01"},  {{"combo", 38}, "38"},
        {{"map", 2}, "2"},         {{"cset", 11}, "11"}, {{"screen", 0x7F}, "7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.name);
        EXPECT_EQ(fieldText(c.field), c.shown);
    }
}

TEST(ScreenDiffCauses, LongRunsAreCountedAfterTheFirstFew) {
    std::vector<RecordCause> causes;
    for (int i = 0; i < 6; ++i)
        causes.push_back(cause(CauseKind::LayerCell, "layer 0 cell " + std::to_string(i), 0));
    // The same kind as the six before but another layer, so a run of its own. Grouped by kind
    // alone, the eight cells would give four lines and a count of 4, and no layer 1 line would
    // appear.
    for (int i = 0; i < 2; ++i)
        causes.push_back(cause(CauseKind::LayerCell, "layer 1 cell " + std::to_string(i), 1));
    causes.push_back(cause(CauseKind::Palette, "palette"));
    for (int i = 0; i < 5; ++i)
        causes.push_back(cause(CauseKind::Combo, "combo " + std::to_string(i) + " changed"));
    // Exactly four is the most that is listed in full, so no count line follows. The five combos
    // above are one past that and end in a count of 1.
    for (int i = 0; i < 4; ++i)
        causes.push_back(cause(CauseKind::Tile, "tile " + std::to_string(i) + " changed"));

    const std::vector<RecordCause> listed = listedCauses(causes);
    EXPECT_EQ(textsOf(listed),
              (std::vector<std::string>{
                  "layer 0 cell 0", "layer 0 cell 1", "layer 0 cell 2", "layer 0 cell 3",
                  "layer 0: 2 more cells changed", "layer 1 cell 0", "layer 1 cell 1", "palette",
                  "combo 0 changed", "combo 1 changed", "combo 2 changed", "combo 3 changed",
                  "1 more combos changed", "tile 0 changed", "tile 1 changed", "tile 2 changed",
                  "tile 3 changed"}));
    // Index 4 comes right after the four layer 0 cells, index 12 after those five entries, two
    // layer 1 cells, the palette and four combos. A count entry holds the number left out, 6 - 4 =
    // 2 and 5 - 4 = 1, and keeps the layer of its run.
    EXPECT_EQ(listed[4].more, 2u);
    EXPECT_EQ(listed[4].layer, 0);
    EXPECT_EQ(listed[12].more, 1u);
    EXPECT_TRUE(listedCauses({}).empty());
}

class MarkedOneVersion : public test::RenderTest {};

// The picture as it is, each listed screen outlined in its presence's colour.
TEST_F(MarkedOneVersion, ShowsThePictureWithItsScreensOutlined) {
    fillMap(1, 3, 2);
    openQuest();
    PictureContent content = test::mapContent(1);
    test::selectOnly(content, {0, 1});
    PictureVersion version{&exported, content, {}};
    ASSERT_TRUE(renderImage(exported, content, version.image));
    PictureComparison comparison;
    comparison.oldPlaces = screenPlaces(exported, content);
    // Of the two screens in the picture just screen 1 is listed, so screen 0 shows that an
    // unlisted screen gets no outline.
    ScreenDifference removed;
    removed.screen = 1;
    removed.presence = ScreenPresence::OnlyOld;
    comparison.screens.push_back(removed);

    const MapImage marked = markedOneVersion(version, comparison.oldPlaces, comparison);
    ASSERT_EQ(marked.widthPx, version.image.widthPx);
    const auto same = [](Rgb6 a, Rgb6 b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    const std::uint32_t second = kScreenWidthPx;  // screen 1's left edge
    EXPECT_TRUE(same(colourAt(marked, second, 0), kRemovedOutline));
    // Row 20 lies below the top edge, so this pixel can have the colour only from the outline's
    // right side.
    EXPECT_TRUE(same(colourAt(marked, second + kScreenWidthPx - 1, 20), kRemovedOutline));
    // The inside of screen 1, then the corner and the inside of screen 0: the outline must neither
    // fill its screen nor appear on the other.
    for (const auto& [x, y] : {std::pair{second + 20, 20u}, std::pair{0u, 0u}, std::pair{20u, 20u}})
        EXPECT_TRUE(same(colourAt(marked, x, y), colourAt(version.image, x, y))) << x << ", " << y;
    // A version whose image was not rendered has nothing to mark, and the result is empty too, not
    // outlines on a blank picture.
    EXPECT_TRUE(
        markedOneVersion(PictureVersion{&exported, content, {}}, comparison.oldPlaces, comparison)
            .pixels.empty());
}

}  // namespace
}  // namespace cartolux
