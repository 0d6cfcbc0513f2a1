#pragma once

// The two versions that atlas --compare is checked with: the diff's base
// quest, and the same with five known changes.

#include "quest/QuestRecords.h"
#include "tests/cli/DiffQuests.h"

namespace cartolux::test {

// DMap 00's screen 00 gets combo 3 in cell 17, screen 01 item 2, screen 04
// a colour of its palette changed, screen 06 is added; DMap 01 is removed.
inline builder::QuestBuilder compareNewQuest() {
    builder::QuestBuilder quest = diffBaseQuest();
    quest.screen(0, 0).combo(17, 3);
    quest.levelCSet(3, 1).colour(1, 63, 63, 63);
    quest.screen(0, 1).item(2);
    quest.screen(0, 6).valid().allCells(1, 2);
    quest.dmap(1).fill(0, 0, kDMapRecordSize);
    return quest;
}

}  // namespace cartolux::test
