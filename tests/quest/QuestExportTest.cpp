#include "quest/QuestExport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux {
namespace {

TEST(QuestExport, AcceptsASmallExport) {
    builder::QuestBuilder quest;
    quest.mapCount(1).comboCount(2).tileCount(3).doorComboSetCount(1);
    const std::string path = testing::TempDir() + "small.qsu";
    ASSERT_TRUE(quest.writeTo(path));
    QuestExport q;
    const auto result = q.open(path);
    EXPECT_EQ(result.outcome, OpenOutcome::Accepted);
    EXPECT_EQ(q.mapCount(), 1u);
    EXPECT_EQ(q.comboCount(), 2u);
    EXPECT_EQ(q.tileCount(), 3u);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace cartolux
