// The main window's decisions that need no window, tested on every system.

#include <gtest/gtest.h>

#include "ui/MainDialogLogic.h"

namespace cartolux {
namespace {

TEST(MainDialogLogicTest, OpenReportsNameTheirBoxes) {
    const MessageSpec newer{kNewerText, "QSU File Warning", MessageIcon::Warning};
    OpenResult result;
    result.outcome = OpenOutcome::Accepted;
    EXPECT_TRUE(openReports(result).empty());
    result.outcome = OpenOutcome::AcceptedNewer;
    result.newerVersion = true;
    EXPECT_EQ(openReports(result), std::vector<MessageSpec>{newer});
    result.outcome = OpenOutcome::RefusedTooShort;
    result.fileName = "quest.qsu";
    result.fileSize = 1024;
    result.neededSize = 402112;
    EXPECT_EQ(openReports(result),
              (std::vector<MessageSpec>{
                  newer,
                  {"quest.qsu is too short: 1,024 bytes, its sections need 402,112.",
                   "QSU File Error", MessageIcon::Warning}}));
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
    const std::string longPath = "c:\\" + std::string(250, 'a') + ".bmp";
    EXPECT_EQ(renderReport(Outcome{}, longPath).text, longPath + " successfully written.");
    EXPECT_EQ(renderReport(Failure{FailureKind::MappingFailed, longPath, 8, "Not enough memory."},
                           longPath),
              (MessageSpec{"Not enough memory.", "General Error", MessageIcon::Warning}));
}

TEST(MainDialogLogicTest, ControlValuesBecomeCoreValues) {
    EXPECT_EQ(currentItemData(kNoListSelection, 0), std::nullopt);
    EXPECT_EQ(currentItemData(0, -1), -1);
    EXPECT_EQ(spinPosition(0x0001'0007), 7);  // a high word reports an error
    EXPECT_EQ(gridChoiceOf(false, 3, 2).mode, SelectionMode::Map);
    const ModeControls neither = modeControls(false, false);
    EXPECT_STREQ(neither.firstPaletteCaption, "Use screen palette");
    EXPECT_FALSE(neither.dmapListEnabled);
    EXPECT_FALSE(neither.mapNumberEnabled);
}

}  // namespace
}  // namespace cartolux
