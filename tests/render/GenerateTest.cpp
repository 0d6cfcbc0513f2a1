/*
 * Runs whole renders and checks both the outcome and what is left on disk. Tests fill the
 * fixture's quest, choose screens in a PictureContent, render, and then decode the written picture
 * or read the files back. The successful cases cover image size, screen placement, palette choice
 * and a fixed hash of the output. The others cover runs that must leave existing files alone:
 * nothing to draw, the open export given as output, paths that cannot be created, and a failure
 * part-way through.
 */
#include <filesystem>

#include "RenderTestSupport.h"
#include "mapping/OutputFile.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

namespace cartolux::test {
namespace {

// Giving each screen a colour derived from its grid position lets a test tell from the pixels
// which screen landed where. Screen 37 is row 2, column 5, and shows cset 2, colour 5.
class GenerateTest : public RenderTest {
  protected:
    // Screen s of map 1 shows solid colour s mod 16 in cset s / 16 (row r,
    // column c: colour c in cset r).
    void paintScreensByPosition() {
        for (int s = 0; s < 128; ++s)
            quest.screen(0, s).valid().allCells(static_cast<std::uint16_t>(s % 16),
                                                static_cast<std::uint8_t>(s / 16));
    }
};

// The size is one byte per pixel, 256 * 176 = 45056, plus 1078 bytes of BMP headers and 256-entry
// colour table.
TEST_F(GenerateTest, OneScreenIsWrittenAndDecodes) {
    fillMap(0, 5, 3);
    PictureContent content = mapContent();
    selectOnly(content, {0});
    const Outcome outcome = render(content);
    ASSERT_EQ(kindOf(outcome), "Written") << textOf(outcome);
    EXPECT_EQ(codeOf(outcome), 0);
    EXPECT_EQ(outputBytes().size(), 46134u);
    EXPECT_TRUE(sameImage(decoded(), Image(256, 176, decoded8(tableColour(3, 5, -1)))));
}

// One selection with the image it must give. Image positions and grid positions are listed
// separately because the image starts at the first drawn row and column, not at the map's corner.
struct ImageCase {
    const char* name;
    bool mapMode;
    std::int8_t xOffset;
    std::vector<int> selected;
    int width, height;                        // in screens
    std::vector<std::array<int, 4>> screens;  // image column, image row, grid row, grid column
};

TEST_F(GenerateTest, SelectionRectanglesAndVisitingOrder) {
    paintScreensByPosition();
    const std::vector<int> allCells = [] {
        std::vector<int> cells(128);
        for (int i = 0; i < 128; ++i) cells[static_cast<std::size_t>(i)] = i;
        return cells;
    }();
    // Lists a full block of screens in row order. columnBase is the grid column that becomes image
    // column 0, so with base 10 grid column 12 lands in image column 2.
    const auto rows = [](int r0, int r1, int c0, int c1, int columnBase) {
        std::vector<std::array<int, 4>> screens;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) screens.push_back({c - columnBase, r - r0, r, c});
        return screens;
    };
    // A DMap covers eight grid columns from its xOffset, cut to the map's 0 to 15: offset -2
    // leaves columns 0 to 5, offset 10 leaves 10 to 15. With offset 3 the range is 3 to 10, so of
    // the selected columns 5, 2 and 11 only 5 is drawn, which is DMap column 2. The selection uses
    // grid positions of the map in both modes.
    const ImageCase cases[] = {
        {"a single cell", true, 0, {37}, 1, 1, {{0, 0, 2, 5}}},
        {"rows 1 and 3 only", true, 0, {16 + 5, 48 + 5}, 1, 3, {{0, 0, 1, 5}, {0, 2, 3, 5}}},
        {"Map mode, every cell", true, 0, allCells, 16, 8, rows(0, 7, 0, 15, 0)},
        {"xOffset -2, six columns", false, -2, allCells, 6, 8, rows(0, 7, 0, 5, 0)},
        {"xOffset 10", false, 10, allCells, 6, 8, rows(0, 7, 10, 15, 10)},
        {"xOffset 3, only DMap column 2",
         false,
         3,
         {16 * 6 + 5, 16 * 6 + 2, 16 * 6 + 11},
         1,
         1,
         {{0, 0, 6, 5}}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        exported.close();
        // The DMap changes with each case, which is why the export was closed first. Its colour 2
        // is the palette expected in DMap mode.
        quest.dmap(0).map(0).type(2).xOffset(c.xOffset).color(2);  // a cave
        PictureContent content = mapContent();
        if (!c.mapMode) {
            content.mode = PictureMode::DMap;
            content.dmap = 0;
            content.palette = PaletteSource::Own;
        }
        content.screens.reset();
        for (int s : c.selected) content.screens[static_cast<std::size_t>(s)] = true;
        ASSERT_EQ(kindOf(render(content)), "Written");
        const int palette = c.mapMode ? -1 : 2;
        // Starting from the background colour covers gaps in the selection: with rows 1 and 3
        // selected the image is three screens high, and row 2 must stay background.
        Image expected(256 * c.width, 176 * c.height, kBackground8);
        for (const auto& s : c.screens)
            expected.fillRect(256 * s[0], 176 * s[1], 256, 176,
                              decoded8(tableColour(s[2], s[3], palette)));
        EXPECT_TRUE(sameImage(decoded(), expected));
    }
}

TEST_F(GenerateTest, SixteenBitRunsColourEveryScreenWithItsOwnPalette) {
    // Screens 0 to 2 use level palettes 0, 1 and 4; each shows cset 2 colour 5,
    // an overlay cell in cset 9 from a screen of palette 5, a door in cset 3
    // and an item in cset 4. Everything takes the palette of the screen it is
    // drawn on.
    const int palettes[3] = {0, 1, 4};
    // Bottom door value 2 reads entry 1, whose four cells make the 32 by 32 block expected at
    // (112, 144).
    quest.doorComboSetCount(1);
    for (int cell = 0; cell < 4; ++cell)
        quest.doorComboSet(0).cell(MapScreen::kBottom, 1, cell, 7, 3);
    quest.item(3).tile(8).cset(4);
    // This screen's own palette 5 must never show, since its overlay cell takes the palette of the
    // screen below it. Its other cells must leave that screen visible.
    quest.screen(0, 100).valid().color(5).cell(0, 6, 9);
    for (int s = 0; s < 3; ++s) {
        quest.screen(0, s)
            .valid()
            .allCells(5, 2)
            .color(static_cast<std::uint8_t>(palettes[s]))
            .layer(1, 1, 100)
            .door(MapScreen::kBottom, 2)
            .item(3)
            .itemPosition(200, 20);
    }
    PictureContent content = mapContent();
    content.palette = PaletteSource::Own;
    content.dmap = 0;
    content.passes.doors = true;
    content.passes.items = true;
    content.passes.layers[0] = true;
    selectOnly(content, {0, 1, 2});
    ASSERT_EQ(kindOf(render(content)), "Written");
    Image expected(768, 176, {});
    // Later rectangles overwrite earlier ones, so the screen's fill has to come before the overlay
    // cell, door and item.
    for (int s = 0; s < 3; ++s) {
        const int p = palettes[s];
        expected.fillRect(256 * s, 0, 256, 176, decoded16(tableColour(2, 5, p)));
        expected.fillRect(256 * s, 0, 16, 16, decoded16(tableColour(9, 6, p)));
        expected.fillRect(256 * s + 112, 144, 32, 32, decoded16(tableColour(3, 7, p)));
        expected.fillRect(256 * s + 200, 20, 16, 16, decoded16(tableColour(4, 8, p)));
    }
    EXPECT_TRUE(sameImage(decoded(), expected));
}

TEST_F(GenerateTest, EightBitRunsUseOnePaletteForTheWholeImage) {
    // The screens ask for palettes 1 and 2 while the DMap asks for 4. The result must use 4 for
    // both, as an eight-bit image has one colour table.
    for (int s = 0; s < 2; ++s)
        quest.screen(0, s).valid().allCells(5, 9).color(static_cast<std::uint8_t>(s + 1));
    quest.dmap(3).map(0).type(1).color(4);
    PictureContent content;
    content.dmap = 3;
    selectOnly(content, {0, 1});
    ASSERT_EQ(kindOf(render(content)), "Written");
    const std::vector<std::uint8_t> bytes = outputBytes();
    // Offset 1078 is the first pixel after the colour table. Its index is cset * 16 + colour, here
    // 9 * 16 + 5 = 149.
    EXPECT_EQ(bytes[1078], 149);  // cset 9, colour 5
    EXPECT_TRUE(sameImage(decoded(), Image(512, 176, decoded8(tableColour(9, 5, 4)))));
}

TEST_F(GenerateTest, ALongPathIsWrittenAsTyped) {
    fillMap(0, 5, 3);
    // 259 characters, the most the window's box holds.
    const std::string path = folder + "/" + std::string(259 - folder.size() - 5, 'a') + ".bmp";
    ASSERT_EQ(path.size(), 259u);
    PictureContent content = mapContent();
    selectOnly(content, {0});
    ASSERT_EQ(kindOf(render(content, path)), "Written");
    EXPECT_EQ(readFile(path).size(), 46134u);
    // A file that does not decode becomes an empty image, so it fails the comparison instead of
    // ending the test with an exception.
    EXPECT_TRUE(sameImage(decodeBmp(path).value_or(Image{}),
                          Image(256, 176, decoded8(tableColour(3, 5, -1)))));
}

// Nothing to do is decided before the output file is created: a file of that
// name keeps its contents, and no file appears.
TEST_F(GenerateTest, NothingToDoTouchesNoFile) {
    fillMap(0, 5, 3);
    // Points DMap 4 at a map the quest lacks, for the third case below.
    quest.dmap(4).map(7);
    // The contents are built by captureless lambdas, which convert to plain function pointers, so
    // each call starts from a fresh PictureContent.
    const struct {
        const char* name;
        PictureContent (*content)();
    } cases[] = {
        {"no cell selected", [] { return mapContent(); }},
        {"DMap mode with an empty DMap list", [] { return withAllScreens(PictureContent{}); }},
        {"a DMap of a map the export does not hold",
         [] {
             PictureContent r;
             r.dmap = 4;
             return withAllScreens(r);
         }},
        {"a map position past the map count", [] { return withAllScreens(mapContent(3)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(outputPath, "keep me"));
        const Outcome outcome = render(c.content());
        EXPECT_EQ(kindOf(outcome), "NothingToDo");
        EXPECT_EQ(readText(outputPath), "keep me");
        // The second run starts without the file, to show that none is created; the first showed
        // that an existing one is kept.
        std::filesystem::remove(outputPath);
        EXPECT_EQ(kindOf(render(c.content())), "NothingToDo");
        EXPECT_FALSE(fileExists(outputPath));
    }
}

// On Windows, 32 is the system's own sharing violation. Elsewhere opening a mapped file for
// writing is not refused for that reason, so the expected text carries an added explanation after
// the EBUSY message.
SystemError expectedInUseError() {
#if defined(_WIN32)
    return {32, systemErrorText(32)};
#else
    return {EBUSY, systemErrorText(EBUSY) + ": the output file is the open quest export"};
#endif
}

// Writing over the open export would truncate it under the reader's view.
TEST_F(GenerateTest, TheOpenExportIsNeverAnOutput) {
    fillMap(0, 5, 3);
    openQuest();
    const std::vector<std::uint8_t> questBytes = readFile(questPath);
    // Links reach the same file under other names, so comparing path strings would not be enough
    // to recognise it. File systems may refuse either kind of link, and such a link is left out of
    // the list.
    std::vector<std::string> paths = {questPath};
    std::error_code error;
    const std::string hardLink = folder + "/hard.qsu";
    std::filesystem::create_hard_link(questPath, hardLink, error);
    if (!error) paths.push_back(hardLink);
#if !defined(_WIN32)
    const std::string symbolicLink = folder + "/symbolic.bmp";
    std::filesystem::create_symlink(questPath, symbolicLink, error);
    if (!error) paths.push_back(symbolicLink);
#endif
    // At least one link must have been made, or the test would check nothing beyond the plain
    // path.
    EXPECT_GE(paths.size(), 2u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        PictureContent content = mapContent();
        selectAll(content);
        const Outcome outcome = render(content, path);
        EXPECT_EQ(kindOf(outcome), "CreateFailed");
        EXPECT_EQ(codeOf(outcome), expectedInUseError().code);
        EXPECT_EQ(textOf(outcome), expectedInUseError().text);
        EXPECT_EQ(readFile(questPath), questBytes);
        // Reading through the open export once more shows that its view still holds the quest
        // after the refused run; 3 is the cset given to fillMap.
        EXPECT_EQ(exported.screen(0, 0)->cset(0), 3);
    }
}

TEST_F(GenerateTest, CreateFailuresGiveTheSystemsError) {
    fillMap(0, 5, 3);
    // An empty name, a folder that does not exist, and a name that is itself a folder. The codes
    // differ between systems, so the checks ask just for some error with a text.
    for (const std::string& path : {std::string(), folder + "/missing/quest.bmp", folder}) {
        SCOPED_TRACE(path);
        PictureContent content = mapContent();
        selectAll(content);
        openQuest();
        const Outcome outcome = generate(exported, content, path);
        EXPECT_EQ(kindOf(outcome), "CreateFailed");
        EXPECT_NE(codeOf(outcome), 0);
        EXPECT_FALSE(textOf(outcome).empty());
    }
    // The failed run must not have removed or replaced the folder whose name it was given.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

#if !defined(_WIN32)
// A run that fails once its new file exists removes that file and leaves the
// older picture as it was: here the file-size limit makes sizing fail.
TEST_F(GenerateTest, AFailureAfterCreatingTheFileKeepsTheOlderPictureAndLeavesNoFile) {
    fillMap(0, 5, 3);
    // The export is opened and the older picture written before the limit is lowered, so that the
    // limit cannot make this preparation fail.
    openQuest();
    ASSERT_TRUE(writeFile(outputPath, "an older picture"));
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the call fails with EFBIG instead.
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowering just the soft limit lets the test raise it again without privileges. One screen
    // already needs 46134 bytes, far more than 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    PictureContent content = mapContent();
    selectAll(content);
    const Outcome outcome = render(content);
    // The limit applies to the whole process, so it is restored before the checks, which may
    // themselves write output.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(kindOf(outcome), "CreateFailed");
    EXPECT_EQ(codeOf(outcome), EFBIG);
    EXPECT_EQ(textOf(outcome), systemErrorText(EFBIG));
    EXPECT_EQ(readText(outputPath), "an older picture");
    // A leftover temporary file would carry the mark in its name, whatever the rest of the name
    // is.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(kTemporaryOutputMark), std::string::npos)
            << entry.path();
}
#endif

// A fixed render with every pass, in both depths; the constants are the
// native build's, so the Windows build must give the very same bytes.
TEST_F(GenerateTest, FixedRendersGiveTheSameBytesEverywhere) {
    // The counts come first because the loops below fill entries right up to them. All content
    // comes from integer formulas, with no random source, so every platform builds the same quest.
    quest.mapCount(2).doorComboSetCount(1).tileCount(40).comboCount(60);
    for (int t = 17; t < 40; ++t)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                quest.tile(t).pixel(x, y, static_cast<std::uint8_t>((x * t + y * 7 + t) % 16));
    for (int c = 17; c < 60; ++c)
        quest.combo(c)
            .tile(static_cast<std::uint16_t>(c % 40))
            .flip(static_cast<std::uint8_t>(c % 4))
            .csetFlags(static_cast<std::uint8_t>((c * 37) & 0xFF));
    // The highest combo used is 17 + (3 * 9 + 8 + 5) = 57, so door cells stay within the 60
    // combos.
    for (int side = 0; side < 4; ++side) {
        for (int entry = 0; entry < 9; ++entry)
            for (int cell = 0; cell < 6; ++cell)
                quest.doorComboSet(0).cell(
                    side, entry, cell,
                    static_cast<std::uint16_t>(17 + (side * 9 + entry + cell) % 43),
                    static_cast<std::uint8_t>(entry + cell));
        for (int cell = 0; cell < 3; ++cell)
            quest.doorComboSet(0).extra(side, cell, static_cast<std::uint16_t>(20 + cell), 7);
        quest.doorComboSet(0).single(side, static_cast<std::uint16_t>(30 + side), 12);
    }
    quest.doorComboSet(0).singleFlag(1);
    for (int i = 1; i < 20; ++i)
        quest.item(i)
            .tile(static_cast<std::uint16_t>(17 + i))
            .flags(static_cast<std::uint8_t>(i * 4))
            .cset(static_cast<std::uint8_t>(i * 3));
    // Holds the seven values that draw a door, and 0 for none. Indexing by (s + side) % 8 brings
    // each value to each side.
    const std::uint8_t doorValues[] = {1, 2, 4, 6, 8, 10, 14, 0};
    for (int m = 0; m < 2; ++m) {
        for (int s = 0; s < 136; ++s) {
            auto screen =
                quest.screen(m, s).valid(s % 7 != 3).color(static_cast<std::uint8_t>(s % 6));
            // The combo runs up to 61 although there are 60, so references past the end are part
            // of the fixed result. The cset argument wraps as a byte: 175 + 135 = 310 becomes 54.
            for (int cell = 0; cell < 176; ++cell)
                screen.cell(cell, static_cast<std::uint16_t>((cell * 13 + s * 5 + m) % 62),
                            static_cast<std::uint8_t>(cell + s));
            for (int side = 0; side < 4; ++side) screen.door(side, doorValues[(s + side) % 8]);
            // Layer screens run from 0 to 136, one past the last of the 136 screens, and layer
            // maps from 0 to 2.
            for (int k = 1; k <= 6; ++k)
                screen.layer(k, static_cast<std::uint8_t>((s + k) % 3),
                             static_cast<std::uint8_t>((s * k + 128) % 137));
            // The positions wrap as bytes, and some items cross the screen's edges: screen 23 puts
            // its item at x = 253, y = 161.
            screen.item(static_cast<std::uint8_t>(s % 20))
                .itemPosition(static_cast<std::uint8_t>(s * 11), static_cast<std::uint8_t>(s * 7));
        }
    }
    quest.dmap(0).map(1).type(0).color(3).xOffset(5).allScreenBits(0xFF);
    PictureContent content;
    content.dmap = 0;
    content.passes.doors = true;
    content.passes.items = true;
    content.passes.layers.fill(true);
    content.screens.set();
    // Leaves out every fifth screen, so the hash also covers background gaps between drawn
    // screens.
    for (int s = 0; s < 128; s += 5) content.screens[static_cast<std::size_t>(s)] = false;
    ASSERT_EQ(kindOf(render(content)), "Written");
    const std::uint64_t eightBit = fnv1a(outputBytes());
    // With xOffset 5 the DMap covers columns 5 to 12, all inside the map, hence eight screens of
    // width.
    EXPECT_EQ(decoded().width, 8 * 256);
    expectDecodesAsItsBytes();

    // The passes and the selection carry over. Map position 2 counts from one, so it is the same
    // map the DMap refers to as 1, now drawn at its full sixteen columns.
    content.mode = PictureMode::Map;
    content.map = 2;
    ASSERT_EQ(kindOf(render(content)), "Written");
    const std::uint64_t sixteenBit = fnv1a(outputBytes());
    EXPECT_EQ(decoded().width, 16 * 256);
    expectDecodesAsItsBytes();

    // The hashes cover the entire file, so a change to the headers or to a single pixel fails
    // here. The actual value is printed in hexadecimal to match the constants.
    EXPECT_EQ(eightBit, 0x53dc36ce2384a409ull) << std::hex << eightBit;
    EXPECT_EQ(sixteenBit, 0x216cfc0764a3aa2eull) << std::hex << sixteenBit;
}

}  // namespace
}  // namespace cartolux::test
