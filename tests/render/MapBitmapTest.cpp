/*
 * Renders pictures of a small built quest as BMP files and checks them both as raw bytes at fixed
 * offsets and as decoded images. The map tests fill a map, pick a palette source and screens,
 * render, and only then read the output, since the byte checks depend on a written file. Pixel
 * data starts at 1078 in 8-bit files (54 header bytes plus 256 four-byte colours) and at 58 in
 * 16-bit ones. The remaining tests drive plot and CSetTable directly, opening an export from
 * memory and loading its palettes into the table before reading colours.
 */
#include <algorithm>

#include "RenderTestSupport.h"
#include "render/CSetTable.h"
#include "render/MapBitmap.h"

namespace cartolux::test {
namespace {

class MapBitmapTest : public RenderTest {};

// The expected numbers follow from the layout: one 8-bit screen is 1078 + 256 * 176 = 46134 bytes,
// one 16-bit screen 58 + 2 * 256 * 176 = 90170. The whole map is 16 by 8 screens, so 4096 x 1408
// pixels.
struct HeaderCase {
    const char* name;
    bool sixteenBit;
    bool wholeMap;
    std::uint32_t fileSize, dataOffset, width, height;
};

TEST_F(MapBitmapTest, HeadersAndFileSizes) {
    fillMap(0, 5, 3);
    const HeaderCase cases[] = {
        {"one screen, 8-bit", false, false, 46134, 1078, 256, 176},
        {"one screen, 16-bit", true, false, 90170, 58, 256, 176},
        {"whole map, 8-bit", false, true, 5768246, 1078, 4096, 1408},
        {"whole map, 16-bit", true, true, 11534394, 58, 4096, 1408},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContent content = mapContent();
        content.palette = c.sixteenBit ? PaletteSource::Own : PaletteSource::Main;
        if (c.wholeMap)
            selectAll(content);
        else
            selectOnly(content, {0});
        ASSERT_EQ(kindOf(render(content)), "Written");
        const std::vector<std::uint8_t> bytes = outputBytes();
        // The size must hold before anything is indexed; a failing ASSERT leaves the test here, so
        // the fixed offsets below stay inside the vector.
        ASSERT_EQ(bytes.size(), c.fileSize);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(u32At(bytes, 2), c.fileSize);
        EXPECT_EQ(u32At(bytes, 6), 0u);  // both reserved words
        EXPECT_EQ(u32At(bytes, 10), c.dataOffset);
        EXPECT_EQ(u32At(bytes, 14), 40u);
        EXPECT_EQ(u32At(bytes, 18), c.width);
        EXPECT_EQ(u32At(bytes, 22), c.height);
        EXPECT_EQ(u16At(bytes, 26), 1u);
        EXPECT_EQ(u16At(bytes, 28), c.sixteenBit ? 16u : 8u);
        // The six 32-bit header fields from 30 to 53 stay zero: compression, image size, two
        // resolutions and two colour counts. Zero is valid for an uncompressed BMP.
        for (std::size_t field = 30; field < 54; field += 4)
            EXPECT_EQ(u32At(bytes, field), 0u) << field;
        if (c.sixteenBit) {
            // Four zero bytes sit between the headers and the pixels, which is why 16-bit data
            // starts at 58 and not 54.
            EXPECT_EQ(u32At(bytes, 54), 0u);
        }
        // 16-bit screens take their own level palette, here palette 0.
        const Rgb8 colour =
            c.sixteenBit ? decoded16(tableColour(3, 5, 0)) : decoded8(tableColour(3, 5, -1));
        EXPECT_TRUE(sameImage(
            decoded(), Image(static_cast<int>(c.width), static_cast<int>(c.height), colour)));
    }
}

// Colour-table entry i as (red, green, blue).
Rgb8 tableEntry(const std::vector<std::uint8_t>& bytes, int i) {
    // Entries are stored blue, green, red, spare, hence the reversed reads. Entry 252 starts at 54
    // + 4 * 252 = 1062.
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(i);
    return {bytes[at + 2], bytes[at + 1], bytes[at]};
}

TEST_F(MapBitmapTest, ColourTableWithMainAndWithALevelPalette) {
    fillMap(0, 5, 3);
    // -1 stands for the main palette alone; 4 puts a level palette on top of it.
    for (int palette : {-1, 4}) {
        SCOPED_TRACE(palette);
        PictureContent content = mapContent();
        usePalette(content, palette);
        selectOnly(content, {0});
        ASSERT_EQ(kindOf(render(content)), "Written");
        const std::vector<std::uint8_t> bytes = outputBytes();
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE(i);
            // Index i packs cset and colour as 16 * cset + colour, so i = 53 is colour 5 of cset
            // 3.
            EXPECT_EQ(tableEntry(bytes, i), decoded8(tableColour(i / 16, i % 16, palette)));
            EXPECT_EQ(bytes[54 + 4 * static_cast<std::size_t>(i) + 3], 0);
        }
        // 252 is cset 15, colour 12, the background colour. Its components 63, 21, 21 are
        // multiplied by 4, and a level palette must not change them.
        EXPECT_EQ(tableEntry(bytes, 252), (Rgb8{252, 84, 84}));
        expectDecodesAsItsBytes();
    }
}

TEST_F(MapBitmapTest, ComponentsKeepTheirLowSixBits) {
    // 63 -> 252 in the table, 31 in a 16-bit pixel; 1 -> 4 and 0; 0xFF is taken as 63.
    quest.mainCSet(6).colour(7, 63, 1, 0xFF);
    fillMap(0, 7, 6);
    for (bool sixteenBit : {false, true}) {
        SCOPED_TRACE(sixteenBit);
        PictureContent content = mapContent();
        content.palette = sixteenBit ? PaletteSource::Own : PaletteSource::Main;
        selectOnly(content, {0});
        ASSERT_EQ(kindOf(render(content)), "Written");
        const std::vector<std::uint8_t> bytes = outputBytes();
        if (sixteenBit) {
            EXPECT_EQ(u16At(bytes, 58), 31u << 10 | 0u << 5 | 31u);
        } else {
            EXPECT_EQ(tableEntry(bytes, 6 * 16 + 7), (Rgb8{252, 4, 252}));
            // The map is one colour, so the first stored pixel already shows the index, 103.
            EXPECT_EQ(bytes[1078], 6 * 16 + 7);
        }
        expectDecodesAsItsBytes();
    }
}

TEST_F(MapBitmapTest, SixteenBitWords) {
    quest.mainCSet(1).colour(2, 63, 0, 0).colour(3, 63, 63, 63);
    // The screen is colour 2 of cset 1 throughout, except cell 1, the second cell of the top row,
    // which gets colour 3. One cell to the right is 16 pixels, or 32 bytes.
    quest.screen(0, 0).valid().allCells(2, 1).cell(1, 3, 1);
    PictureContent content = mapContent();
    content.palette = PaletteSource::Own;
    selectOnly(content, {0});
    ASSERT_EQ(kindOf(render(content)), "Written");
    const std::vector<std::uint8_t> bytes = outputBytes();
    // Screen pixel (0, 0) is the first pixel of the last stored row.
    const std::size_t topLeft = 58 + 2 * static_cast<std::size_t>(175 * 256);
    EXPECT_EQ(bytes[topLeft], 0x00);
    // Full red alone is 31 << 10 = 0x7C00, stored low byte first. A swapped byte order or swapped
    // red and blue would show here.
    EXPECT_EQ(bytes[topLeft + 1], 0x7C);
    EXPECT_EQ(u16At(bytes, topLeft + 2 * 16), 0x7FFF);
    // Each word holds three five-bit components, so the top bit of its high byte must stay clear.
    for (std::size_t at = 58; at < bytes.size(); at += 2) ASSERT_EQ(bytes[at + 1] & 0x80, 0) << at;
    Image expected(256, 176, decoded16({63, 0, 0}));
    expected.fillRect(16, 0, 16, 16, decoded16({63, 63, 63}));
    EXPECT_TRUE(sameImage(decoded(), expected));
}

TEST_F(MapBitmapTest, BackgroundFillsWhatNoScreenCovers) {
    fillMap(0, 5, 3);
    for (bool sixteenBit : {false, true}) {
        SCOPED_TRACE(sixteenBit);
        PictureContent content = mapContent();
        content.palette = sixteenBit ? PaletteSource::Own : PaletteSource::Main;
        // Screens are numbered 16 * row + column, so 0 is the top left of the picture and 17 the
        // bottom right; 1 and 16 are the holes.
        selectOnly(content, {0, 17});  // 2 x 2 screens, two of them holes
        ASSERT_EQ(kindOf(render(content)), "Written");
        const std::vector<std::uint8_t> bytes = outputBytes();
        // A single byte value describes the background at either depth. In 8 bits 0xFC is index
        // 252; in 16 bits both bytes are 0x7C, giving the word 0x7C7C.
        const std::uint8_t fill = sixteenBit ? 0x7C : 0xFC;
        const std::size_t offset = sixteenBit ? 58 : 1078;
        const std::size_t bytesPerPixel = sixteenBit ? 2 : 1;
        // Stored row 0 is the image's bottom row; its left half is screen 16's area.
        for (std::size_t x = 0; x < 256 * bytesPerPixel; ++x)
            ASSERT_EQ(bytes[offset + x], fill) << x;
        const Rgb8 background = sixteenBit ? background16() : kBackground8;
        const Rgb8 drawn =
            sixteenBit ? decoded16(tableColour(3, 5, 0)) : decoded8(tableColour(3, 5, -1));
        Image expected(512, 352, background);
        expected.fillRect(0, 0, 256, 176, drawn);
        expected.fillRect(256, 176, 256, 176, drawn);
        EXPECT_TRUE(sameImage(decoded(), expected));
    }
}

TEST(PlotTest, EncodesBothDepths) {
    builder::QuestBuilder quest;
    quest.mainCSet(9).colour(5, 10, 20, 30);
    const builder::Bytes bytes = quest.bytes();
    QuestExport exported;
    ASSERT_TRUE(exported.openBytes(bytes.data(), bytes.size(), "plot").accepted());
    CSetTable csets;
    csets.reset(exported.palettes());

    std::uint8_t pixels[4] = {};
    // The same pixel 1 is written at both depths: byte 1 with one byte per pixel, bytes 2 and 3
    // with two. The index is 16 * 9 + 5 = 149. Byte 0 belongs to pixel 0 and must stay zero after
    // both calls.
    plot(PixelTarget{pixels, 2, 1, 1, &csets}, 1, 9, 5);
    EXPECT_EQ(pixels[1], 149);
    plot(PixelTarget{pixels, 2, 1, 2, &csets}, 1, 9, 5);
    // (10, 20, 30) halves to (5, 10, 15): 5 << 10 | 10 << 5 | 15 = 0x154F, low byte first.
    EXPECT_EQ(pixels[2], 0x4F);
    EXPECT_EQ(pixels[3], 0x15);
    EXPECT_EQ(pixels[0], 0);
}

TEST(CSetTableTest, ResetAndLevelPaletteSwitches) {
    builder::QuestBuilder quest;
    // Each colour carries its origin: main csets have red = e and green = 0, level csets have red
    // = p, green = j and blue = 1. A wrong lookup can then be told from the values read back.
    for (int e = 0; e < 15; ++e) quest.mainCSet(e).colour(1, static_cast<std::uint8_t>(e), 0, 0);
    for (int p : {7, 8})
        for (int j = 0; j < 13; ++j)
            quest.levelCSet(p, j).colour(1, static_cast<std::uint8_t>(p),
                                         static_cast<std::uint8_t>(j), 1);
    const builder::Bytes bytes = quest.bytes();
    QuestExport exported;
    ASSERT_TRUE(exported.openBytes(bytes.data(), bytes.size(), "csets").accepted());

    CSetTable csets;
    csets.reset(exported.palettes());
    const auto green = [&](int e) { return csets.colour(e, 1).green; };
    const auto red = [&](int e) { return csets.colour(e, 1).red; };
    for (int e = 0; e < 15; ++e) EXPECT_EQ(red(e), e);
    EXPECT_EQ(csets.colour(15, 12).red, 63);
    EXPECT_EQ(csets.colour(15, 12).green, 21);
    // Two level palettes in turn on one table show that the second replaces the first and that the
    // main entries survive both switches.
    for (int p : {7, 8}) {
        SCOPED_TRACE(p);
        csets.useLevelPalette(p);
        // Level cset shown by each entry, -1 where the main cset stays: entries 2, 3, 4 and 9 take
        // level csets 0 to 3.
        const int levelCSet[16] = {-1, -1, 0, 1, 2, -1, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1};
        for (int e = 0; e < 15; ++e) {
            if (levelCSet[e] < 0) {
                EXPECT_EQ(red(e), e) << e;
                EXPECT_EQ(green(e), 0) << e;
            } else {
                EXPECT_EQ(red(e), p) << e;
                EXPECT_EQ(green(e), levelCSet[e]) << e;
            }
        }
        EXPECT_EQ(csets.colour(15, 1).red, builtInCSet().colour(1).red);
    }
}

// The table keeps the colours it was given: bytes of the export that change
// later (another program rewriting the file) do not reach a colour table
// written from it.
TEST(CSetTableTest, KeepsTheColoursOfTheExportAsTheyWereWhenSet) {
    builder::QuestBuilder quest;
    quest.mainCSet(5).colour(7, 11, 22, 33);
    quest.levelCSet(2, 1).colour(7, 44, 55, 1);
    builder::Bytes bytes = quest.bytes();
    QuestExport exported;
    ASSERT_TRUE(exported.openBytes(bytes.data(), bytes.size(), "csets").accepted());
    CSetTable csets;
    csets.reset(exported.palettes());
    csets.useLevelPalette(2);
    // The copy is made before the buffer is overwritten, so it must carry the colours itself, just
    // like the table it came from.
    const CSetTable copied = csets;
    // 0x3F would read back as 63 in every component, a value that none of the expected colours
    // below has.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0x3F});
    const CSetTable* const tables[] = {&csets, &copied};
    for (const CSetTable* table : tables) {
        EXPECT_EQ(table->tableColour(16 * 5 + 7).red, 11);
        EXPECT_EQ(table->tableColour(16 * 5 + 7).blue, 33);
        EXPECT_EQ(table->tableColour(16 * 3 + 7).green, 55);  // entry 3: level cset 1
        // csetBytes gives red, green, blue triples, so 3 * 7 + 1 is the green of colour 7.
        EXPECT_EQ(table->csetBytes(5)[3 * 7 + 1], 22);
    }
}

}  // namespace
}  // namespace cartolux::test
