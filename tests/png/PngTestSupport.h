#pragma once

// Shared by the PNG tests: independent readers for what the tests write (PNG
// pixels through stb_image, PNG chunks and bitmap bytes read by hand), and a
// quest fixture whose colours have odd 6-bit components, so that a PNG that
// kept only the bitmap's five bits would show it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "png/PngStream.h"
#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "tests/support/DecodedImage.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::test {

// A stored picture, a PNG or an 8-bit bitmap, decoded by stb_image to three
// bytes a pixel, top row first.
using DecodedPicture = DecodedImage;
std::optional<DecodedPicture> decodePicture(const std::string& path);
// The same for the bytes of a picture held in memory.
std::optional<DecodedPicture> decodePictureBytes(const std::vector<std::uint8_t>& bytes);
// The whole PNG file the stream makes of these rows, written with so many
// threads.
std::vector<std::uint8_t> encode(const PngImageHeader& header,
                                 const std::vector<std::uint8_t>& rows, unsigned threads);
// The alpha of every pixel as stb_image decodes it (255: opaque), top row first.
std::optional<std::vector<std::uint8_t>> decodePictureAlpha(const std::string& path);

// The IHDR colour type and the PLTE chunk's bytes, read by hand.
struct PngChunks {
    int colourType = -1;
    std::vector<std::uint8_t> palette;
};
PngChunks readPngChunks(const std::string& path);

// A bitmap read straight from its bytes as the renderer lays them out.
struct RawBmp {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::size_t dataOffset = 0;
    std::vector<std::uint8_t> bytes;
    // The colour-table index (8-bit) or the 5-5-5 word (16-bit) at column x,
    // row y from the top.
    unsigned pixel(int x, int y) const;
    // Colour-table entry i as red, green, blue.
    std::array<std::uint8_t, 3> tableColour(unsigned i) const;
};
std::optional<RawBmp> readBmp(const std::string& path);

// The PNG at `pngPath` shows bitmap pixel (x / scale, y / scale) at (x, y):
// 8-bit, the colour-table colour of its index; 16-bit, components that are
// a 6-bit value times 4 whose top five bits are the bitmap's.
testing::AssertionResult pngShowsBmp(const std::string& pngPath, const RawBmp& bmp, int scale);
// `scaled` is `bmp` with every pixel repeated scale x scale times, with the
// same colour table.
testing::AssertionResult bmpEnlarges(const RawBmp& scaled, const RawBmp& bmp, int scale);

// The fixture: two maps; map 0 with every screen but 5 and 21 valid, its cells
// showing a mix of solid and patterned tiles in every cset (cset 15 and the
// level csets included), one cell of screen 1 showing a combo the export does
// not hold; map 1 with screens 0 and 1. Level palettes 0 to 3 and the main
// csets have odd components. DMaps: 0 overworld on map 0, 10 (0A) a dungeon
// "Grotto" with screens 0, 1, 16 and 17 of its window, 3 a cave whose name
// holds characters a file name cannot, 7 on map 1, 11 (0B) a dungeon
// "  Empty  " that proposes no screen.
builder::QuestBuilder fixtureQuest();

// A test with a folder of its own that holds the fixture quest at questPath_.
class FixtureQuestTest : public testing::Test {
  protected:
    void SetUp() override {
        questPath_ = pathOf("fixture.qsu");
        ASSERT_TRUE(fixtureQuest().writeTo(questPath_));
    }

    std::string pathOf(const std::string& name) const { return folder_ / name; }

    TestFolder folder_;
    std::string questPath_;
};

// DMap `number` as the window draws it right after choosing it: DMap mode,
// its proposed screens, its own palette, no optional pass; a bitmap.
PictureDescription dmapPicture(const QuestExport& quest, int number, const std::string& outputPath);
// Map mode on map `map` (1-based), every valid screen; each screen's own
// palette when `screenPalette` (a 16-bit run), otherwise the main palette.
PictureDescription mapPicture(const QuestExport& quest, int map, bool screenPalette,
                              const std::string& outputPath);

}  // namespace cartolux::test
