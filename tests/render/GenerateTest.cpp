#include <filesystem>

#include "RenderTestSupport.h"

namespace cartolux::test {
namespace {

class GenerateTest : public RenderTest {};

TEST_F(GenerateTest, OneScreenIsWrittenAndDecodes) {
    fillMap(0, 5, 3);
    RenderRequest request = mapRequest();
    selectOnly(request, {0});
    const RenderOutcome outcome = render(request);
    ASSERT_EQ(outcome.status, RenderStatus::Written) << outcome.error.text;
    EXPECT_EQ(outputBytes().size(), 46134u);
    EXPECT_TRUE(sameImage(decoded(), Image(256, 176, decoded8(tableColour(3, 5, -1)))));
}

}  // namespace
}  // namespace cartolux::test
