// The main window's decisions that need no window, tested on every system.

#include <gtest/gtest.h>

#include "ui/ControlValues.h"
#include "ui/MainDialogLogic.h"

namespace cartolux {
namespace {

// Checks the pure functions that turn an open or render result into message boxes, and the state
// of the controls into the content of a picture. The message tests hand result values to
// openReports and renderReport and compare whole MessageSpec values, so title and icon count as
// much as the text. The ControlValues tests fill that struct by hand and look at what
// pictureContentOf derives from it. No window or global state is shared between the tests. Within
// a test one object is often changed step by step, so each check depends on the assignments before
// it.
TEST(MainDialogLogicTest, OpenReportsNameTheirBoxes) {
    const MessageSpec newer{kNewerText, "QSU File Warning", MessageIcon::Warning};
    OpenResult result;
    result.outcome = OpenOutcome::Accepted;
    EXPECT_TRUE(openReports(result).empty());
    result.outcome = OpenOutcome::AcceptedNewer;
    result.newerVersion = true;
    EXPECT_EQ(openReports(result), std::vector<MessageSpec>{newer});
    // newerVersion is still true from the step before, so this refusal gives two messages: the
    // version warning first, then the error.
    result.outcome = OpenOutcome::RefusedTooShort;
    result.fileName = "quest.qsu";
    result.fileSize = 1024;
    result.neededSize = 402112;
    EXPECT_EQ(openReports(result),
              (std::vector<MessageSpec>{
                  newer,
                  {"quest.qsu is too short: 1,024 bytes, its sections need 402,112.",
                   "QSU File Error", MessageIcon::Warning}}));
    // With the flag cleared, the refusals below give a single message again.
    result.newerVersion = false;
    result.outcome = OpenOutcome::RefusedTooOld;
    const std::vector<MessageSpec> tooOld{{kTooOldText, "QSU File Error", MessageIcon::Warning}};
    EXPECT_EQ(openReports(result), tooOld);
    result.outcome = OpenOutcome::Failed;
    result.error = {5, "Access denied."};
    const std::vector<MessageSpec> failed{
        {"Access denied.", "General Error", MessageIcon::Warning}};
    EXPECT_EQ(openReports(result), failed);
}

TEST(MainDialogLogicTest, RenderReportHoldsTheWholePath) {
    // The path has 3 + 250 + 4 = 257 characters, so a report cut to a short fixed buffer would
    // fail the comparison.
    const std::string longPath = "c:\\" + std::string(250, 'a') + ".bmp";
    EXPECT_EQ(renderReport(Outcome{}, longPath).text, longPath + " successfully written.");
    EXPECT_EQ(renderReport(Failure{FailureKind::MappingFailed, longPath, 8, "Not enough memory."},
                           longPath),
              (MessageSpec{"Not enough memory.", "General Error", MessageIcon::Warning}));
}

TEST(MainDialogLogicTest, ControlValuesBecomeCoreValues) {
    // Without a selection the item data is ignored, even a plausible 0. With a selection, -1 is a
    // real value and must not be taken for "none".
    EXPECT_EQ(currentItemData(kNoListSelection, 0), std::nullopt);
    EXPECT_EQ(currentItemData(0, -1), -1);
    EXPECT_EQ(spinPosition(0x0001'0007), 7);  // a high word reports an error
    EXPECT_EQ(gridChoiceOf(false, 3, 2).mode, SelectionMode::Map);
    // With neither button checked the caption is the one of map mode, but the DMap list and the
    // map number both stay disabled.
    const ModeControls neither = modeControls(false, false);
    EXPECT_STREQ(neither.firstPaletteCaption, "Use screen palette");
    EXPECT_FALSE(neither.dmapListEnabled);
    EXPECT_FALSE(neither.mapNumberEnabled);
}

// The radio buttons and lists become the picture's mode, DMap, map and
// palette; a checked grid box leaves its screen out.
TEST(ControlValuesTest, BecomeThePicturesContent) {
    ControlValues values;
    values.dmapChecked = false;
    values.mapChecked = true;
    values.currentDMap = 5;
    values.mapPosition = 3;
    values.doorsChecked = true;
    values.itemsChecked = true;
    values.layerChecked = {true, false, false, true, false, true};
    values.gridChecked.fill(true);
    // These two unchecked boxes, the first and the last, are the screens that remain; a slip at
    // either end of the grid changes the count of 2.
    values.gridChecked[0] = values.gridChecked[127] = false;
    const PictureContent content = pictureContentOf(values);
    EXPECT_EQ(content.mode, PictureMode::Map);
    EXPECT_EQ(content.dmap, 5);  // the door rule reads it in Map mode too
    EXPECT_EQ(content.map, 3);
    EXPECT_EQ(content.palette, PaletteSource::Own);
    EXPECT_TRUE(content.passes.doors);
    EXPECT_TRUE(content.passes.items);
    EXPECT_FALSE(content.passes.grid);
    EXPECT_EQ(content.passes.layers, values.layerChecked);
    EXPECT_EQ(content.screens.count(), 2u);
    EXPECT_TRUE(content.screens[0] && content.screens[127]);

    values.dmapChecked = true;
    values.mapChecked = false;
    // An empty list leaves the DMap without a value but does not change the mode.
    values.currentDMap.reset();
    EXPECT_EQ(pictureContentOf(values).mode, PictureMode::DMap);
    EXPECT_FALSE(pictureContentOf(values).dmap);
}

TEST(ControlValuesTest, PaletteRadioButtonsAndListNameTheSource) {
    // levelPalette is -1 unless the source is Level. The first three rows keep 7 as the current
    // entry to show that the list is ignored while the arbitrary button does not decide.
    const struct {
        const char* name;
        bool first, arbitrary;
        std::optional<int> current;
        PaletteSource source;
        int levelPalette;
    } cases[] = {
        {"DMap or screen palette", true, false, 7, PaletteSource::Own, -1},
        {"both checked: the first wins", true, true, 7, PaletteSource::Own, -1},
        {"neither checked", false, false, 7, PaletteSource::Own, -1},
        {"arbitrary, Main", false, true, -1, PaletteSource::Main, -1},
        {"arbitrary, a level palette", false, true, 9, PaletteSource::Level, 9},
        {"arbitrary without a current entry", false, true, std::nullopt, PaletteSource::Main, -1},
        {"arbitrary past the table", false, true, 256, PaletteSource::Main, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlValues values;
        values.firstPaletteChecked = c.first;
        values.arbitraryPaletteChecked = c.arbitrary;
        values.currentPalette = c.current;
        const PictureContent content = pictureContentOf(values);
        EXPECT_EQ(content.palette, c.source);
        EXPECT_EQ(content.levelPalette, c.levelPalette);
    }
}

// "Secret Combos" asks for nothing: the picture is the same either way.
TEST(ControlValuesTest, SecretCombosHaveNoEffect) {
    ControlValues values;
    values.currentDMap = 2;
    const PictureContent without = pictureContentOf(values);
    values.secretCombosChecked = true;
    // The whole content is compared, not single fields, so an effect on a field that takes part in
    // the equality is caught.
    EXPECT_TRUE(pictureContentOf(values) == without);
}

}  // namespace
}  // namespace cartolux
