// The values the completion scripts offer from the export on the line.

#include <gtest/gtest.h>

#include "quest/OfferedValues.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;
using testing_support::QuestFile;

// Two maps; DMaps 0x0A (an overworld named "Ten", a tab in its name) and
// 0x10 (a dungeon on map 2); level palettes 0x0C and 0x12 named.
QuestBuilder offeringQuest() {
    QuestBuilder quest;
    quest.mapCount(2);
    quest.dmap(0x0A).type(1).map(0).color(0x0C).name("Te\tn");
    quest.dmap(0x10).type(0).map(1).color(0x12).name("Sixteen");
    quest.levelCSet(0x0C, 0).colour(1, 63, 0, 0);
    quest.levelCSet(0x12, 0).colour(1, 0, 63, 0);
    quest.levelPaletteName(0x0C, "Red");
    quest.levelPaletteName(0x12, "Green");
    return quest;
}

TEST(CompletionValues, OfferWhatTheExportHoldsAsTheOptionsTakeIt) {
    const QuestFile file("offering.qsu", offeringQuest());
    struct Case {
        const char* kind;
        std::string text;
    };
    const Case cases[] = {
        {"dmap", "0A\tOverworld - Te n, map 1\n10\tDungeon - Sixteen, map 2\n"},
        {"palette", "0C\tlevel palette Red\n12\tlevel palette Green\n"},
        {"map", "1\tmap 1\n2\tmap 2\n"},
        {"colour", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(offeredValuesText(offeredValues(c.kind, file.path())), c.text);
    }
}

TEST(CompletionValues, AnExportThatDoesNotOpenOffersNothing) {
    const QuestFile file("offering.qsu", offeringQuest());
    for (const std::string& path : {file.path() + ".missing", std::string("-"), std::string()})
        EXPECT_TRUE(offeredValues("dmap", path).empty()) << path;
}

}  // namespace
}  // namespace cartolux::cli
