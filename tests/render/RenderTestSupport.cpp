/*
 * Supplies both sides of the picture comparisons. Actual pictures come from bitmap files, read
 * once by stb_image and once straight from the bytes, and both readings give an Image with its
 * rows top to bottom. Expected colours come from small formulas that the fixture also uses to fill
 * the quest's palettes and tiles, so a test can work out a pixel without asking the renderer. A
 * test changes the quest first, then renders, which writes and opens the export on first use, and
 * then decodes the output.
 */
#include "RenderTestSupport.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <sstream>

namespace cartolux::test {

// GoogleTest finds this by its name and argument type when a comparison fails. int{} is needed
// because a stream prints a uint8_t as a character.
void PrintTo(const Rgb8& rgb, std::ostream* os) {
    *os << "(" << int{rgb.red} << ", " << int{rgb.green} << ", " << int{rgb.blue} << ")";
}

// Nothing is clipped and at() does not check its index, so the rectangle must lie inside the
// image. A width or height of 0 draws nothing.
void Image::fillRect(int x, int y, int w, int h, Rgb8 colour) {
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column) at(column, row) = colour;
}

std::optional<Image> decodeBmp(const std::string& path) {
    std::vector<std::uint8_t> bytes = readFile(path);
    // This stb_image wants 16-bit pixel data right after the information
    // header; ours starts four zero bytes later, at 58. Hand it the same file
    // without those four bytes.
    if (bytes.size() >= 58 && u16At(bytes, 28) == 16 && u32At(bytes, 10) == 58) {
        // The two headers take 14 + 40 = 54 bytes, so the gap is bytes 54 to 57. Changing the
        // lowest byte of the offset is enough, since the old value 58 fits in it.
        bytes.erase(bytes.begin() + 54, bytes.begin() + 58);
        bytes[10] = 54;
    }
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for red, green and blue whatever the file's depth, which the copy below
    // relies on.
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &width, &height, &channels, 3);
    if (!data) return std::nullopt;
    Image image(width, height, {});
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    // The buffer belongs to stb_image and is released only after its pixels are copied.
    stbi_image_free(data);
    return image;
}

// Different sizes end the comparison at once, because at() would otherwise read outside the
// smaller image.
testing::AssertionResult sameImage(const Image& actual, const Image& expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return testing::AssertionFailure()
               << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
               << "x" << expected.height;
    std::ostringstream differences;
    int count = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            if (actual.at(x, y) == expected.at(x, y)) continue;
            // Only the first eight differences are spelled out, but the count goes on so that the
            // message gives the true total.
            if (count < 8) {
                differences << "\n  (" << x << ", " << y << "): ";
                PrintTo(actual.at(x, y), &differences);
                differences << ", expected ";
                PrintTo(expected.at(x, y), &differences);
            }
            ++count;
        }
    }
    if (count == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << count << " pixels differ:" << differences.str();
}

// Handles what the renderer writes: a positive height, and rows without padding. Rows in a bitmap
// are padded to 4 bytes, which screens 256 pixels wide never need.
Image pictureOfBytes(const std::vector<std::uint8_t>& bytes) {
    const int width = static_cast<int>(u32At(bytes, 18));
    const int height = static_cast<int>(u32At(bytes, 22));
    const bool sixteenBit = u16At(bytes, 28) == 16;
    const std::size_t offset = u32At(bytes, 10);
    Image image(width, height, {});
    for (int y = 0; y < height; ++y) {
        // The top row of the picture is stored last, so y = 0 reads stored row height - 1.
        const std::size_t row =
            static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::size_t p = row + static_cast<std::size_t>(x);
            if (sixteenBit) {
                // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. Each field is
                // doubled to make a 6-bit value, which decoded16 halves again: 31 becomes 62, then
                // 31, then 255.
                const unsigned word = u16At(bytes, offset + 2 * p);
                image.at(x, y) = decoded16({static_cast<std::uint8_t>((word >> 10 & 31) << 1),
                                            static_cast<std::uint8_t>((word >> 5 & 31) << 1),
                                            static_cast<std::uint8_t>((word & 31) << 1)});
            } else {
                // The colour table starts at 54 with four bytes per entry, stored blue, green, red
                // and a spare byte, hence the reversed order in the next line.
                const std::size_t entry = 54 + 4 * std::size_t{bytes.at(offset + p)};
                image.at(x, y) = {bytes[entry + 2], bytes[entry + 1], bytes[entry]};
            }
        }
    }
    return image;
}

// Lowest byte first. at() throws when the file is too short, so a cut-off file fails the test
// instead of giving stray values.
std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // The upper half is widened to unsigned 32 bits before the shift, so a set top bit does not
    // land in the sign of an int.
    return u16At(bytes, offset) | std::uint32_t{u16At(bytes, offset + 2)} << 16;
}

// 64-bit FNV-1a: xor first, then multiply, wrapping at 64 bits. No bytes at all give the starting
// value.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// The largest values, for cset 14 and colour 15, are 58 and 62 and still fit 6 bits. Blue is 2
// here and at least 6 in levelColour, so the two kinds never give the same colour.
Rgb6 mainColour(int e, int c) {
    return {static_cast<std::uint8_t>(4 * e + 2), static_cast<std::uint8_t>(4 * c + 2), 2};
}

Rgb6 levelColour(int p, int j, int c) {
    return {static_cast<std::uint8_t>(4 * j + 2), static_cast<std::uint8_t>(4 * c + 2),
            static_cast<std::uint8_t>(8 * p + 6)};
}

namespace {
// The colours expected for cset 15, whatever the palettes hold. Some components are odd, so 16-bit
// output drops their lowest bit, unlike the fixture's own colours.
constexpr Rgb6 kBuiltIn[16] = {{63, 31, 0},  {63, 48, 0},  {63, 63, 0},  {33, 0, 0},
                               {0, 23, 5},   {0, 32, 9},   {42, 42, 42}, {21, 21, 21},
                               {0, 0, 42},   {21, 21, 63}, {35, 63, 26}, {21, 63, 63},
                               {63, 21, 21}, {0, 0, 0},    {63, 63, 63}, {63, 63, 0}};
}  // namespace

Rgb6 tableColour(int e, int c, int p) {
    e &= 15;
    c &= 15;
    if (e == 15) return kBuiltIn[c];
    if (p >= 0) {
        // A level palette replaces csets 2, 3, 4 and 9 with its entries 0 to 3; -1 leaves the main
        // colour. Cset 9, colour 1 with palette 0 gives levelColour(0, 3, 1), which is (14, 6, 6).
        const int levelEntry[16] = {-1, -1, 0, 1, 2, -1, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1};
        if (levelEntry[e] >= 0) return levelColour(p, levelEntry[e], c);
    }
    return mainColour(e, c);
}

// 6-bit values are scaled by 4, so the brightest is 252 and not 255.
Rgb8 decoded8(Rgb6 rgb) {
    return {static_cast<std::uint8_t>(rgb.red << 2), static_cast<std::uint8_t>(rgb.green << 2),
            static_cast<std::uint8_t>(rgb.blue << 2)};
}

namespace {
// stb_image widens a 5-bit field v to 8 bits as (v x 33) / 4.
std::uint8_t widen5(unsigned v) { return static_cast<std::uint8_t>((v * 33) >> 2); }
}  // namespace

// Halving to 5 bits loses nothing for even values: 58 becomes 29, which widens to 239.
Rgb8 decoded16(Rgb6 rgb) {
    return {widen5((rgb.red & 63u) >> 1), widen5((rgb.green & 63u) >> 1),
            widen5((rgb.blue & 63u) >> 1)};
}

// Gives (255, 24, 231). This is a colour of its own and not the 8-bit background converted.
Rgb8 background16() { return {widen5(31), widen5(3), widen5(28)}; }

// One step right adds 1 and one step down adds 3, so a flipped or transposed tile differs from the
// right one.
int patternColour(int x, int y) { return (x + 3 * y) % 16; }

PictureContent mapContent(int map) {
    PictureContent content;
    content.mode = PictureMode::Map;
    content.map = map;
    content.palette = PaletteSource::Main;
    return content;
}

void selectOnly(PictureContent& content, std::initializer_list<int> screens) {
    content.screens.reset();
    for (int screen : screens) content.screens.set(static_cast<std::size_t>(screen));
}

void selectAll(PictureContent& content) { content.screens.set(); }

PictureContent withAllScreens(PictureContent content) {
    selectAll(content);
    return content;
}

// Any negative number selects the main palette. A number past the table, such as 256, is passed on
// as Level and left for the job to resolve.
void usePalette(PictureContent& content, int levelPalette) {
    content.palette = levelPalette < 0 ? PaletteSource::Main : PaletteSource::Level;
    content.levelPalette = levelPalette;
}

// The paths are built from testFolder, which must stay declared before them in the class because
// members are initialised in that order.
RenderTest::RenderTest()
    : folder(testFolder.string()),
      questPath(testFolder / "quest.qsu"),
      outputPath(testFolder / "quest.bmp") {
    // The counts come first, since they give the tables the room that the loops below write into.
    quest.mapCount(2).tileCount(kFixtureTiles).comboCount(kFixtureCombos);
    // Cset 15 is left out because tableColour expects fixed colours there.
    for (int e = 0; e < 15; ++e) {
        auto cset = quest.mainCSet(e);
        for (int c = 0; c < 16; ++c) {
            const Rgb6 rgb = mainColour(e, c);
            cset.colour(c, rgb.red, rgb.green, rgb.blue);
        }
    }
    // Only level palettes 0 to 5 are filled, so levelColour does not describe the higher ones.
    for (int p = 0; p < 6; ++p) {
        for (int j = 0; j < 4; ++j) {
            auto cset = quest.levelCSet(p, j);
            for (int c = 0; c < 16; ++c) {
                const Rgb6 rgb = levelColour(p, j, c);
                cset.colour(c, rgb.red, rgb.green, rgb.blue);
            }
        }
    }
    for (int t = 0; t < 16; ++t) quest.tile(t).fillColour(static_cast<std::uint8_t>(t));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            quest.tile(kPatternTile).pixel(x, y, static_cast<std::uint8_t>(patternColour(x, y)));
    for (int c = 0; c < kFixtureCombos; ++c) quest.combo(c).tile(static_cast<std::uint16_t>(c));
}

// Closes the export while the folder that holds its file still exists.
RenderTest::~RenderTest() { exported.close(); }

void RenderTest::openQuest() {
    // Once the export is open, changes to `quest` no longer reach the file; a test that needs a
    // second quest has to close `exported` first.
    if (exported.isOpen()) return;
    EXPECT_TRUE(quest.writeTo(questPath));
    const OpenResult opened = exported.open(questPath);
    EXPECT_TRUE(opened.accepted()) << openFailureText(opened);
}

Outcome RenderTest::render(const PictureContent& content, const std::string& path) {
    openQuest();
    return generate(exported, content, path.empty() ? outputPath : path);
}

Image RenderTest::decoded() {
    std::optional<Image> image = decodeBmp(outputPath);
    EXPECT_TRUE(image.has_value())
        << "stb_image refused " << outputPath << ": " << stbi_failure_reason();
    // After a refusal the test has failed but goes on with an empty 0 x 0 image, so a later
    // sameImage reports a size difference.
    return image.value_or(Image{});
}

// ASSERT leaves only this function, so the calling test carries on after a refused file.
void RenderTest::expectDecodesAsItsBytes(const std::string& path) {
    const std::string file = path.empty() ? outputPath : path;
    const std::optional<Image> image = decodeBmp(file);
    ASSERT_TRUE(image.has_value()) << "stb_image refused " << file << ": " << stbi_failure_reason();
    EXPECT_TRUE(sameImage(*image, pictureOfBytes(readFile(file))));
}

// A map has 136 screens, eight more than the 128 cells of the grid.
void RenderTest::fillMap(int map, int combo, std::uint8_t cset) {
    for (int s = 0; s < 136; ++s)
        quest.screen(map, s).valid().allCells(static_cast<std::uint16_t>(combo), cset);
}

int RenderTest::addCombo(int tile, std::uint8_t flip, std::uint8_t csetFlags) {
    // A combo takes 24 bytes, so the size of the table gives the next free number: the first call
    // returns 17. Call this before the quest is opened.
    const int number = static_cast<int>(quest.combos.size() / 24);
    quest.comboCount(static_cast<std::uint16_t>(number + 1));
    quest.combo(number).tile(static_cast<std::uint16_t>(tile)).flip(flip).csetFlags(csetFlags);
    return number;
}

}  // namespace cartolux::test
