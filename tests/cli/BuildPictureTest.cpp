// The render options read into the picture they describe, with no file and
// no render run.

#include <gtest/gtest.h>

#include <cctype>

#include "cli/Commands.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/OpenedQuestTest.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;

// Map 1: every screen valid but 17; map 2: screens 0 and 1 valid. DMap 2, a
// dungeon on map 1 proposing screens 0 and 1; DMap 4 a cave on map 2; level
// palettes 3 and 5 listed.
QuestBuilder pictureQuest() {
    // The expected screen lists, counts and error texts below rest on these exact records. Maps
    // are numbered from 0 here, while the picture and --map count them from 1: map(0) comes out as
    // map 1.
    QuestBuilder quest = testing_support::twoMapQuest();
    quest.screen(1, 1).valid();
    // The highest bit of a row's byte stands for its leftmost screen: 0xC0 is 1100 0000, which
    // proposes screens 0 and 1, and 0x80 on the next line proposes screen 0 alone.
    quest.dmap(2).type(0).map(0).screenBits(0, 0xC0);
    quest.dmap(4).type(2).map(1).screenBits(0, 0x80);
    // A colour set in a level palette makes it a listed one, whichever cset holds it; the palette
    // error texts below name exactly 03 and 05.
    quest.levelCSet(3, 0).colour(0, 1, 2, 3);
    quest.levelCSet(5, 1).colour(2, 4, 5, 6);
    return quest;
}

// The fixture opens the quest before each test. Its helpers take options through both stages,
// reading them and building the picture, and narrow the outcome to what a test compares: the
// picture, its content or the error.
class BuildPictureTest : public test::OpenedQuestTest {
  protected:
    void SetUp() override { openQuest(pictureQuest(), "picture.qsu"); }

    // Both stages can refuse: readRenderOptions sees only the typed options, buildPicture the
    // quest as well. An error of either comes back in the same field, so a caller cannot tell
    // which stage gave it. The early return keeps an empty value from being dereferenced.
    Checked<PictureDescription> pictureFor(const RenderOptions& options) const {
        const auto choices = readRenderOptions(options);
        if (!choices.value) return {std::nullopt, choices.error};
        return buildPicture(quest_, *choices.value);
    }

    // A googletest ASSERT cannot be used in a function that returns a value, so a failure is
    // recorded with EXPECT and an empty description is handed back; the test then runs on, and its
    // later comparisons may fail too.
    PictureDescription validPicture(const RenderOptions& options) const {
        auto picture = pictureFor(options);
        EXPECT_TRUE(picture.value) << picture.error;
        return picture.value.value_or(PictureDescription{});
    }

    PictureContent validContent(const RenderOptions& options) const {
        return validPicture(options).content;
    }

    // A picture that should have been refused fails here already, not only through an error text
    // that differs.
    std::string errorFor(const RenderOptions& options) const {
        const auto picture = pictureFor(options);
        EXPECT_FALSE(picture.value);
        return picture.error;
    }

    // The screens to draw.
    static std::vector<int> drawn(const PictureContent& content) {
        // Going through the numbers upwards gives a sorted list whatever order --screens was typed
        // in: "7,3" comes out as 3, 7.
        std::vector<int> screens;
        for (int s = 0; s < kGridScreens; ++s)
            if (content.screens[static_cast<std::size_t>(s)]) screens.push_back(s);
        return screens;
    }
};

// The first listed DMap as the window shows it after an open, but drawn as
// the map is played: every overlay layer, the items, and the doors where the
// grid enables them; a bitmap named after the export.
TEST_F(BuildPictureTest, DefaultsAreTheFirstDMapWithEveryPass) {
    const PictureDescription picture = validPicture({});
    const PictureContent& content = picture.content;
    EXPECT_EQ(content.mode, PictureMode::DMap);
    EXPECT_EQ(content.dmap, 2);  // the first listed DMap
    EXPECT_EQ(content.map, 1);
    EXPECT_EQ(content.palette, PaletteSource::Own);
    EXPECT_TRUE(content.passes.doors);  // the first listed DMap is a dungeon
    EXPECT_TRUE(content.passes.items);
    EXPECT_FALSE(content.passes.grid);
    EXPECT_EQ(content.passes.layers, (std::array<bool, 6>{true, true, true, true, true, true}));
    // Map 1 has 127 valid screens, but DMap mode starts from the DMap's own screen bits and so
    // proposes two.
    EXPECT_EQ(drawn(content), (std::vector<int>{0, 1}));
    EXPECT_EQ(picture.output.path, defaultOutputName(quest_.path()));
    EXPECT_EQ(picture.output.form, PictureForm::Bmp);
    EXPECT_EQ(picture.output.scale, 1);
    EXPECT_EQ(picture.output.background, Background::Solid);
    EXPECT_FALSE(picture.output.toStandardOutput);
}

TEST_F(BuildPictureTest, ModeOptionsSetTheModeDMapAndMap) {
    RenderOptions cave;
    cave.dmap = "0x4";
    PictureContent content = validContent(cave);
    EXPECT_EQ(content.mode, PictureMode::DMap);
    EXPECT_EQ(content.dmap, 4);
    EXPECT_EQ(drawn(content), (std::vector<int>{0}));

    RenderOptions map;
    map.map = "2";
    content = validContent(map);
    EXPECT_EQ(content.mode, PictureMode::Map);
    EXPECT_EQ(content.map, 2);
    EXPECT_EQ(content.dmap, 2);  // the first listed DMap; the door rule reads it
    EXPECT_EQ(drawn(content), (std::vector<int>{0, 1}));

    // With both options given, --map decides the mode; --dmap then only chooses which entry the
    // content records for the door rule.
    map.dmap = "4";
    content = validContent(map);
    EXPECT_EQ(content.mode, PictureMode::Map);
    EXPECT_EQ(content.dmap, 4);
    EXPECT_EQ(content.map, 2);

    RenderOptions first;
    first.map = "1";
    EXPECT_EQ(drawn(validContent(first)).size(), 127u);  // all but the invalid screen 17
}

TEST_F(BuildPictureTest, PaletteOptionsNameThePaletteSource) {
    struct Case {
        const char* palette;
        PaletteSource source;
        int levelPalette;
    };
    // Numbers are read as hexadecimal, so the prefix and the leading zero of 0x05 change nothing.
    // A level palette of -1 means that the source is not a level palette.
    const Case cases[] = {
        {"own", PaletteSource::Own, -1},
        {"main", PaletteSource::Main, -1},
        {"3", PaletteSource::Level, 3},
        {"0x05", PaletteSource::Level, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette);
        RenderOptions options;
        options.palette = c.palette;
        const PictureContent content = validContent(options);
        EXPECT_EQ(content.palette, c.source);
        EXPECT_EQ(content.levelPalette, c.levelPalette);
    }
}

TEST_F(BuildPictureTest, LayersDoorsAndItemsAreTheirPasses) {
    struct Case {
        const char* layers;
        // Index 0 is layer 1, so "1,3-4" sets indexes 0, 2 and 3, and 0x6 sets index 5. The empty
        // braces for "none" leave all six false.
        std::array<bool, 6> expected;
    };
    const Case cases[] = {
        {"none", {}},
        {"all", {true, true, true, true, true, true}},
        {"1,3-4", {true, false, true, true, false, false}},
        {"0x6", {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        RenderOptions options;
        options.layers = c.layers;
        EXPECT_EQ(validContent(options).passes.layers, c.expected);
    }
    RenderOptions options;
    options.doors = true;
    options.items = true;
    options.grid = true;
    const PictureContent content = validContent(options);
    EXPECT_TRUE(content.passes.doors);
    EXPECT_TRUE(content.passes.items);
    EXPECT_TRUE(content.passes.grid);
}

// Doors where the grid enables them unless told; --doors where the run draws
// none (a cave, or Map mode on a cave's entry) gives the warning.
TEST_F(BuildPictureTest, DoorsFollowTheGridUnlessToldAndWarnWhereNotDrawn) {
    struct Case {
        const char* name;
        const char* dmap;
        const char* map;
        bool doors, noDoors;
        // asked is the door pass in the content; warned is whether doorsWarning must give a text.
        // They differ where doors are asked for and also drawn: "a dungeon, --doors" is asked but
        // not warned about.
        bool asked, warned;
    };
    // In Map mode the doors are not on by default, even on a dungeon's entry, but --doors turns
    // them on there. On a cave's entry the same option sets the pass although no door is drawn,
    // hence the warning.
    const Case cases[] = {
        {"a dungeon", "2", nullptr, false, false, true, false},
        {"a cave", "4", nullptr, false, false, false, false},
        {"a dungeon, --no-doors", "2", nullptr, false, true, false, false},
        {"a cave, --doors", "4", nullptr, true, false, true, true},
        {"a dungeon, --doors", "2", nullptr, true, false, true, false},
        {"Map mode on a dungeon's entry", "2", "1", false, false, false, false},
        {"Map mode on a dungeon's entry, --doors", "2", "1", true, false, true, false},
        {"Map mode on a cave's entry, --doors", "4", "1", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderOptions options;
        options.dmap = c.dmap;
        if (c.map) options.map = c.map;
        options.doors = c.doors;
        options.noDoors = c.noDoors;
        // The two stages are called directly instead of through pictureFor, because doorsWarning
        // needs the choices as well as the content. The ASSERT lines stop the test before an empty
        // value is dereferenced.
        const auto choices = readRenderOptions(options);
        ASSERT_TRUE(choices.value) << choices.error;
        const auto picture = buildPicture(quest_, *choices.value);
        ASSERT_TRUE(picture.value) << picture.error;
        const PictureContent& content = picture.value->content;
        EXPECT_EQ(content.passes.doors, c.asked);
        const std::optional<RenderJob> job = RenderJob::setUp(quest_, content);
        ASSERT_TRUE(job);
        const std::string warning = doorsWarning(*choices.value, content, *job);
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
        if (c.warned) {
            EXPECT_NE(warning.find("not drawn"), std::string::npos) << warning;
        }
    }
}

TEST_F(BuildPictureTest, EachPassCanBeTurnedOff) {
    // Without options all three passes are on for DMap 2, a dungeon, so each one found off below
    // was turned off by its option.
    RenderOptions options;
    options.layers = "none";
    options.noItems = true;
    options.noDoors = true;
    const PictureContent content = validContent(options);
    EXPECT_EQ(content.passes.layers, (std::array<bool, 6>{}));
    EXPECT_FALSE(content.passes.items);
    EXPECT_FALSE(content.passes.doors);
}

// --screens all: every enabled box of the grid, not every number; --exclude
// still leaves screens out.
TEST_F(BuildPictureTest, ScreensAllDrawsEveryEnabledBox) {
    RenderOptions dungeon;  // DMap 2's window: columns 0 to 7 of map 1, where 17 is invalid
    dungeon.screens = "all";
    std::vector<int> expected;
    // A grid row has sixteen boxes, of which the window covers the left eight: 64 boxes less
    // screen 17, at row 1 and column 1, leave 63. The proposal holds just two of them, so "all"
    // reaches well past it.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (16 * row + column != 17) expected.push_back(16 * row + column);
    EXPECT_EQ(drawn(validContent(dungeon)), expected);

    dungeon.exclude = "0-3";
    // The list was filled in ascending order, so its first four entries are the excluded screens 0
    // to 3.
    expected.erase(expected.begin(), expected.begin() + 4);
    EXPECT_EQ(drawn(validContent(dungeon)), expected);

    RenderOptions map;
    map.map = "2";  // only screens 0 and 1 valid
    map.screens = "all";
    EXPECT_EQ(drawn(validContent(map)), (std::vector<int>{0, 1}));
}

TEST_F(BuildPictureTest, ScreensReplaceTheProposalAndExcludeLeavesOut) {
    RenderOptions map;
    map.map = "1";
    // Read as hexadecimal, 10-12 covers screens 16 to 18, and 17 is invalid. One disabled box
    // inside a range refuses the whole option instead of being skipped.
    map.screens = "5,10-12";  // screen 0x11 is invalid
    EXPECT_EQ(errorFor(map),
              "--screens: screen 11 is not an enabled box of the grid; the enabled "
              "boxes are 00-10, 12-7F (screen numbers are hexadecimal, as the "
              "grid shows them)");

    map.screens = "5,0x10,12-13";
    EXPECT_EQ(drawn(validContent(map)), (std::vector<int>{5, 16, 18, 19}));

    // 12 takes screen 18 out. 64 is screen 100, an enabled box that --screens did not choose;
    // excluding it is no error and changes nothing.
    map.exclude = "12,64";
    EXPECT_EQ(drawn(validContent(map)), (std::vector<int>{5, 16, 19}));

    // With --screens gone, the list starts again from Map mode's 127 valid screens; 0-F removes 16
    // of them, which leaves 111, beginning at screen 16.
    map.screens.reset();
    map.exclude = "0-F";
    const auto screens = drawn(validContent(map));
    EXPECT_EQ(screens.size(), 111u);
    EXPECT_EQ(screens.front(), 16);
    // A disabled box named in --exclude is no screen of the picture: most
    // likely a number typed in decimal, so it is refused.
    map.exclude = "0-F,11";
    EXPECT_EQ(errorFor(map),
              "--exclude: screen 11 is not an enabled box of the grid; the enabled "
              "boxes are 00-10, 12-7F (screen numbers are hexadecimal, as the "
              "grid shows them)");

    RenderOptions dungeon;  // DMap 2's window: columns 0 to 7; screen 8 lies outside it
    dungeon.screens = "3,8";
    // A range ends at each row's eighth column because the box after it is disabled, and row 1 is
    // split in two around the invalid screen 11.
    EXPECT_EQ(errorFor(dungeon),
              "--screens: screen 08 is not an enabled box of the grid; the enabled boxes are "
              "00-07, 10, 12-17, 20-27, 30-37, 40-47, 50-57, 60-67, 70-77 (screen numbers are "
              "hexadecimal, as the grid shows them)");
    dungeon.screens = "7,3";  // enabled though not proposed
    EXPECT_EQ(drawn(validContent(dungeon)), (std::vector<int>{3, 7}));
}

TEST_F(BuildPictureTest, OutputIsTakenAsTyped) {
    RenderOptions options;
    options.output = "Some Folder/Map.BMP";
    EXPECT_EQ(validPicture(options).output.path, "Some Folder/Map.BMP");
}

TEST_F(BuildPictureTest, OutputOptionsGiveTheForm) {
    RenderOptions png;
    png.scale = "3";
    png.background = "transparent";
    // Needed beside the background: without it the default form is a bitmap, for which a
    // transparent background is refused.
    png.format = "png";
    PictureOutput output = validPicture(png).output;
    EXPECT_EQ(output.form, PictureForm::Png);
    EXPECT_EQ(output.scale, 3);
    EXPECT_EQ(output.background, Background::Transparent);
    std::string named =
        defaultOutputName(quest_.path());  // the export's, with the form's extension
    // This cuts the last four characters, so it relies on the default name ending in a dot and
    // three letters.
    named.replace(named.size() - 4, 4, ".png");
    EXPECT_EQ(output.path, named);

    RenderOptions toStandardOutput;
    // Standard output has no name to read a form from. Without --format it gets a PNG, whereas the
    // default named file is a bitmap.
    toStandardOutput.output = "-";
    output = validPicture(toStandardOutput).output;
    EXPECT_TRUE(output.toStandardOutput);
    EXPECT_EQ(output.form, PictureForm::Png);
}

TEST_F(BuildPictureTest, UsageErrorsNameWhatIsWrong) {
    struct Case {
        RenderOptions options;
        const char* error;
    };
    // Builds a row's options from a fresh default, so a row sets just the options it is about and
    // nothing carries over from another.
    auto with = [](auto set) {
        RenderOptions options;
        set(options);
        return options;
    };
    // Several values sit right at the limits: maps 0 and 3 around 1 to 2, layer 0 below 1, and
    // screen 80, which is 128, one past 7F. Palette 0n256 is decimal, and its message shows the
    // same number in hexadecimal, 100.
    const Case cases[] = {
        {with([](RenderOptions& o) { o.dmap = "3"; }),
         "--dmap: DMap 03 is not listed; the listed DMaps are 02, 04"},
        {with([](RenderOptions& o) { o.dmap = "-1"; }),
         "--dmap '-1': not a number (give hexadecimal digits as the program shows them, with or "
         "without 0x, or 0n and decimal digits)"},
        {with([](RenderOptions& o) { o.map = "3"; }), "--map: map 3 is outside 1 to 2"},
        {with([](RenderOptions& o) { o.map = "0"; }), "--map: map 0 is outside 1 to 2"},
        {with([](RenderOptions& o) {
             o.map = "1";
             o.dmap = "5";
         }),
         "--dmap: DMap 05 is not listed; the listed DMaps are 02, 04"},
        {with([](RenderOptions& o) { o.palette = "4"; }),
         "--palette: level palette 04 is not listed; the listed level palettes are 03, 05"},
        {with([](RenderOptions& o) { o.palette = "0n256"; }),
         "--palette: level palette 100 is not listed; the listed level palettes are 03, 05"},
        {with([](RenderOptions& o) { o.palette = "Main"; }),
         "--palette 'Main': give own, main or a level palette's number in hexadecimal, as info "
         "shows it (0n and decimal digits for decimal)"},
        {with([](RenderOptions& o) { o.layers = "0-6"; }), "--layers '0-6': 0 is outside 1 to 6"},
        {with([](RenderOptions& o) { o.layers = "1;2"; }), "--layers '1;2': '1;2' is not a number"},
        {with([](RenderOptions& o) { o.screens = "80"; }),
         "--screens '80': 80 is outside 0 to 7F (hexadecimal)"},
        {with([](RenderOptions& o) { o.screens = "0n128"; }),
         "--screens '0n128': 0n128 is outside 0 to 7F (hexadecimal)"},
        {with([](RenderOptions& o) { o.screens = ""; }), "--screens '': an empty item"},
        {with([](RenderOptions& o) { o.exclude = "9-3"; }),
         "--exclude '9-3': the range '9-3' runs backwards"},
        {with([](RenderOptions& o) { o.doors = o.noDoors = true; }),
         "--doors and --no-doors: give one"},
        {with([](RenderOptions& o) { o.items = o.noItems = true; }),
         "--items and --no-items: give one"},
        {with([](RenderOptions& o) { o.output = ""; }),
         "-o: give a file name, or - for standard output"},
        {with([](RenderOptions& o) { o.output = "map.jpg"; }),
         "-o 'map.jpg': give a name ending in .bmp or .png, or say the format with --format bmp "
         "or --format png"},
        {with([](RenderOptions& o) { o.output = "map"; }),
         "-o 'map': give a name ending in .bmp or .png, or say the format with --format bmp or "
         "--format png"},
        {with([](RenderOptions& o) {
             // The name's extension and --format must agree; neither overrides the other.
             o.output = "map.bmp";
             o.format = "png";
         }),
         "--format png contradicts -o 'map.bmp', a name for a bmp file: give a name ending in "
         ".png or leave --format out"},
        {with([](RenderOptions& o) {
             o.output = "map.PNG";
             o.format = "bmp";
         }),
         "--format bmp contradicts -o 'map.PNG', a name for a png file: give a name ending in "
         ".bmp or leave --format out"},
        {with([](RenderOptions& o) { o.background = "transparent"; }),
         "--background transparent: only a PNG has a transparent background; give --format png "
         "or a name ending in .png"},
        {with([](RenderOptions& o) {
             // Standard output is a PNG by default, which could be transparent, so --format bmp is
             // what makes this row an error.
             o.output = "-";
             o.format = "bmp";
             o.background = "transparent";
         }),
         "--background transparent: only a PNG has a transparent background; give --format png "
         "or a name ending in .png"},
        {with([](RenderOptions& o) { o.optimize = true; }),
         "--optimize: only a PNG is compressed; give --format png or a name ending in .png"},
        {with([](RenderOptions& o) {
             o.output = "-";
             o.format = "bmp";
             o.optimize = true;
         }),
         "--optimize: only a PNG is compressed; give --format png or a name ending in .png"},
        {with([](RenderOptions& o) { o.background = "clear"; }),
         "--background 'clear': give transparent or solid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(errorFor(c.options), c.error);
    }
}

// Stands outside the fixture, whose quest lists two DMaps. The export is opened from bytes in
// memory, and "bare.qsu" is only the name passed along with them.
TEST(BuildPicture, NoListedDMapGivesNoDMapAndNoScreen) {
    QuestBuilder builder;
    builder.mapCount(1);
    builder.screen(0, 0).valid();
    const auto bytes = builder.bytes();
    QuestExport quest;
    ASSERT_TRUE(quest.openBytes(bytes.data(), bytes.size(), "bare.qsu").accepted());
    const auto choices = readRenderOptions({});
    ASSERT_TRUE(choices.value);
    const auto picture = buildPicture(quest, *choices.value);
    ASSERT_TRUE(picture.value);
    EXPECT_FALSE(picture.value->content.dmap);
    // Screen 0 is valid, but without --map the run is in DMap mode, and with no DMap there is
    // nothing to propose. The picture is still built: such a quest is no error at this stage.
    EXPECT_TRUE(picture.value->content.screens.none());
}

}  // namespace
}  // namespace cartolux::cli

namespace cartolux {
namespace {

// The form table gives --format's names and the extensions, in any case,
// and says which form can be transparent.
TEST(PictureForms, NamesAndExtensionsComeFromTheTable) {
    // Checked first, since the loop would pass without testing anything if the table were empty.
    ASSERT_EQ(pictureForms().size(), 2u);
    for (const PictureFormEntry& entry : pictureForms()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(pictureFormNamed(entry.name), entry.form);
        EXPECT_EQ(pictureFormOfPath(std::string("map") + entry.extension), entry.form);
        std::string upper = std::string("MAP") + entry.extension;
        // toupper is undefined for negative values other than EOF, and char may be signed, hence
        // the cast to unsigned char first.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(pictureFormOfPath(upper), entry.form);
        // Addresses are compared, so the lookup has to return a reference into the same table that
        // pictureForms gives, not to a copy.
        EXPECT_EQ(&pictureFormEntry(entry.form), &entry);
    }
    EXPECT_FALSE(pictureFormEntry(PictureForm::Bmp).canBeTransparent);
    EXPECT_TRUE(pictureFormEntry(PictureForm::Png).canBeTransparent);
    EXPECT_EQ(pictureFormNamed("gif"), std::nullopt);
    EXPECT_EQ(pictureFormOfPath("map.gif"), std::nullopt);
    EXPECT_EQ(pictureFormOfPath("map"), std::nullopt);
}

}  // namespace
}  // namespace cartolux
