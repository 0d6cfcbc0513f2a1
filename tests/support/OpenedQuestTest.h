#pragma once

// A fixture that holds an export built in memory and opened from its bytes,
// which must stay alive while the export is read.

#include <gtest/gtest.h>

#include "quest/QuestExport.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::test {

class OpenedQuestTest : public ::testing::Test {
  protected:
    void openQuest(const builder::QuestBuilder& quest, const char* name) {
        bytes_ = quest.bytes();
        ASSERT_TRUE(quest_.openBytes(bytes_.data(), bytes_.size(), name).accepted());
    }

    builder::Bytes bytes_;
    QuestExport quest_;
};

}  // namespace cartolux::test
