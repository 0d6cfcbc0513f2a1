// The causes of a differing screen as a reader is given them: numbers in the
// program's own bases, and long runs of one kind counted after the first few.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/ScreenDiff.h"

namespace cartolux {
namespace {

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
    for (int i = 0; i < 2; ++i)
        causes.push_back(cause(CauseKind::LayerCell, "layer 1 cell " + std::to_string(i), 1));
    causes.push_back(cause(CauseKind::Palette, "palette"));
    for (int i = 0; i < 5; ++i)
        causes.push_back(cause(CauseKind::Combo, "combo " + std::to_string(i) + " changed"));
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
    EXPECT_EQ(listed[4].more, 2u);
    EXPECT_EQ(listed[4].layer, 0);
    EXPECT_EQ(listed[12].more, 1u);
    EXPECT_TRUE(listedCauses({}).empty());
}

}  // namespace
}  // namespace cartolux
