#pragma once

// Shared by the renderer's tests: a quest fixture with distinct colours in
// every cset, a render helper, and an independent decoder (stb_image) that
// every written bitmap goes through before its pixels are compared.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "tests/support/Files.h"
#include "tests/support/PictureRuns.h"
#include "tests/support/TestFolder.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::test {

struct Rgb8 {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb8&) const = default;
};

void PrintTo(const Rgb8& rgb, std::ostream* os);

// A decoded image, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> pixels;

    Image() = default;
    Image(int w, int h, Rgb8 fill)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}
    Rgb8& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const Rgb8& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    void fillRect(int x, int y, int w, int h, Rgb8 colour);
};

// Decodes with stb_image; none when it refuses the file.
std::optional<Image> decodeBmp(const std::string& path);
// Pixel by pixel, reporting the first few differences.
testing::AssertionResult sameImage(const Image& actual, const Image& expected);

// The picture that a bitmap's bytes describe, read by the format's rules
// (colour table or 5-5-5 words, rows bottom-up), as the decoder should see it.
Image pictureOfBytes(const std::vector<std::uint8_t>& bytes);

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes);

// The fixture's colours, 6-bit: main cset e (0 to 14) colour c is
// (4e + 2, 4c + 2, 2); level palette p (0 to 5) cset j (0 to 3) colour c is
// (4j + 2, 4c + 2, 8p + 6). All even, so 16-bit output keeps them exactly.
Rgb6 mainColour(int e, int c);
Rgb6 levelColour(int p, int j, int c);
// Colour of (cset e, colour c) with level palette p (-1: main alone).
Rgb6 tableColour(int e, int c, int p);
// What the decoder gives for a 6-bit colour in 8-bit and in 16-bit output.
Rgb8 decoded8(Rgb6 rgb);
Rgb8 decoded16(Rgb6 rgb);
inline constexpr Rgb8 kBackground8{252, 84, 84};
Rgb8 background16();

// Tile numbers of the fixture: tile t (0 to 15) is solid colour t; the
// pattern tile has colour (x + 3y) mod 16 at (x, y).
inline constexpr int kPatternTile = 16;
inline constexpr int kFixtureTiles = 17;
int patternColour(int x, int y);
// Combo c (0 to 16) shows tile c, unflipped, no cset shift.
inline constexpr int kFixtureCombos = 17;

// The content of Map mode on map `map` (1-based), 8-bit with the main
// palette, nothing selected and no optional pass.
PictureContent mapContent(int map = 1);
// Selects exactly the given screens.
void selectOnly(PictureContent& content, std::initializer_list<int> screens);
void selectAll(PictureContent& content);
// The content with every screen selected.
PictureContent withAllScreens(PictureContent content);
// Level palette `levelPalette` for the whole picture; -1: the main palette.
void usePalette(PictureContent& content, int levelPalette);

class RenderTest : public testing::Test {
  protected:
    RenderTest();
    ~RenderTest() override;

    // Writes the quest and opens it, once per test.
    void openQuest();
    // Opens the quest if needed and renders; an empty path gives outputPath.
    Outcome render(const PictureContent& content, const std::string& path = {});
    // Decodes the output; fails the test when the decoder refuses it.
    Image decoded();
    std::vector<std::uint8_t> outputBytes() { return readFile(outputPath); }
    // For tests that check bytes: the decoder reads the output as its bytes say.
    void expectDecodesAsItsBytes(const std::string& path = {});

    // Every screen of map m valid, layer 0 all combo `combo` in cset `cset`.
    void fillMap(int map, int combo, std::uint8_t cset);
    // Adds a combo showing `tile` with `flip` and `csetFlags`; gives its number.
    int addCombo(int tile, std::uint8_t flip = 0, std::uint8_t csetFlags = 0);

    TestFolder testFolder;
    builder::QuestBuilder quest;
    QuestExport exported;
    std::string folder;
    std::string questPath;
    std::string outputPath;
};

}  // namespace cartolux::test
