#include <gtest/gtest.h>

#include "cli/Commands.h"
#include "quest/JsonOutput.h"
#include "quest/QuestReport.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/OpenedQuestTest.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;
using testing_support::QuestFile;
using testing_support::runWith;

// Two DMaps (one named with a Latin-1 byte, a quote, a backslash and a tab,
// one with DEL and a C1 control byte) and one level palette with a Latin-1
// byte in its name.
QuestBuilder labelledQuest() {
    QuestBuilder quest;
    quest.mapCount(2).comboCount(3).tileCount(4).doorComboSetCount(1);
    quest.dmap(0).type(0).level(1).color(5).name("Caf\xE9 \"Q\" \\\t");
    quest.dmap(10).type(2).map(1).level(3).color(12).name("Grotto\x7F\x85");
    quest.levelCSet(5, 0).colour(1, 63, 0, 0);
    quest.levelPaletteName(5, "Sea\xE9");
    return quest;
}

class InfoTest : public test::OpenedQuestTest {
  protected:
    void SetUp() override { openQuest(labelledQuest(), "labels.qsu"); }
};

// Numbers in hexadecimal as the window lists them, so that they can be typed
// as shown; each DMap's palette and map; names in UTF-8 with the control
// bytes shown.
TEST_F(InfoTest, TextGivesCountsNumbersAsShownAndNamesInUtf8) {
    EXPECT_EQ(infoText(quest_),
              "version: 0x0192\n"
              "build: 183\n"
              "mapCount: 2\n"
              "comboCount: 3\n"
              "tileCount: 4\n"
              "doorComboSetCount: 1\n"
              "dmaps: 2\n"
              "  00 - Dungeon - Caf\xC3\xA9 \"Q\" \\\\x09 - level 01, palette 05, map 1\n"
              "  0A - Cave - Grotto\\x7F\\x85 - level 03, palette 0C, map 2\n"
              "palettes: 2\n"
              "  Main\n"
              "  05 - Sea\xC3\xA9\n");
}

// Read back by the JSON library: the same keys in the same order, names and
// labels decoded from Latin-1, quotes, backslashes and control bytes escaped.
TEST_F(InfoTest, JsonDecodesLatin1AndEscapes) {
    const Json expected = {
        {"version", 402},
        {"build", 183},
        {"mapCount", 2},
        {"comboCount", 3},
        {"tileCount", 4},
        {"doorComboSetCount", 1},
        {"dmaps",
         {{{"number", 0},
           {"label", "00 - Dungeon - Caf\xC3\xA9 \"Q\" \\\t - Level 01 - Color 05"},
           {"name", "Caf\xC3\xA9 \"Q\" \\\t"},
           {"type", "Dungeon"},
           {"map", 1},
           {"level", 1},
           {"palette", 5}},
          {{"number", 10},
           {"label", "0A - Cave - Grotto\x7F\xC2\x85 - Level 03 - Color 0C"},
           {"name", "Grotto\x7F\xC2\x85"},
           {"type", "Cave"},
           {"map", 2},
           {"level", 3},
           {"palette", 12}}}},
        {"palettes",
         {{{"data", -1}, {"label", "Main"}}, {{"data", 5}, {"label", "05 - Sea\xC3\xA9"}}}}};
    const std::string text = infoJson(quest_);
    EXPECT_EQ(Json::parse(text), expected) << text;
    EXPECT_NE(text.find("\"Caf\xC3\xA9 \\\"Q\\\" \\\\\\t\""), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST(InfoJson, EmptyListsAreEmptyArrays) {
    const auto bytes = QuestBuilder().build(182).bytes();
    QuestExport quest;
    ASSERT_TRUE(quest.openBytes(bytes.data(), bytes.size(), "empty.qsu").accepted());
    const Json info = Json::parse(infoJson(quest));
    EXPECT_EQ(info["build"], 182);
    EXPECT_EQ(info["dmaps"], Json::array());
    EXPECT_EQ(info["palettes"], Json::parse(R"([{"data": -1, "label": "Main"}])"));
}

TEST(InfoCommand, PrintsTheExportFromAFile) {
    const QuestFile file("info-labels.qsu", labelledQuest());
    const auto text = runWith({"info", file.path()});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out.rfind("version: 0x0192\nbuild: 183\n", 0), 0u);
    const auto json = runWith({"info", file.path(), "--json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(Json::parse(json.out)["version"], 402);
}

}  // namespace
}  // namespace cartolux::cli
