/*
 * Helpers shared by the picture tests: they encode rows to a PNG in memory, read PNG and BMP files
 * back, compare such pictures pixel by pixel, and build a small quest with picture descriptions
 * for it. Encoding drives a PngStream whose sink appends to one vector, so tests can compare whole
 * files byte for byte. Bitmaps go through readBmp first, because the accessors of RawBmp index its
 * bytes by the sizes and offset read there. The comparisons stop at the first difference and
 * report it. The fixture uses no randomness: its colours, tiles and cells are computed from their
 * indexes.
 */
#include "tests/png/PngTestSupport.h"

#include <algorithm>
#include <span>

#include "quest/SelectionModel.h"

namespace cartolux::test {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Lowest byte first, with no bounds check of its own: readBmp calls it once at least 58 bytes are
// known to be there, and its furthest read ends at byte 25.
std::uint32_t littleEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

constexpr int kFixtureTiles = 18;   // 0 to 15 solid, 16 and 17 patterned
constexpr int kFixtureCombos = 18;  // combo c shows tile c

// Odd components where they can be: the lowest bit is what the PNG keeps.
std::uint8_t component(int value) { return static_cast<std::uint8_t>((value | 1) & 63); }

// Gives the 176 cells (11 rows of 16) values that depend on both cell and screen, so a swapped
// screen or a shifted cell shows. As 7 and 18 share no factor, any 18 cells in a row use all 18
// combos. Cell 20 of screen 3 gets combo (140 + 3) % 18 = 17 and the last argument (1 + 3) % 16 =
// 4.
void fillScreen(builder::QuestBuilder& quest, int map, int screen) {
    auto writer = quest.screen(map, screen);
    writer.valid().color(static_cast<std::uint8_t>(screen % 4));
    for (int cell = 0; cell < 176; ++cell)
        writer.cell(cell, static_cast<std::uint16_t>((cell * 7 + screen) % kFixtureCombos),
                    static_cast<std::uint8_t>((cell / 16 + screen) % 16));
}

}  // namespace

std::optional<DecodedPicture> decodePicture(const std::string& path) {
    return decodePictureBytes(readFile(path));
}

std::optional<std::vector<std::uint8_t>> decodePictureAlpha(const std::string& path) {
    return decodeAlpha(readFile(path));
}

std::optional<DecodedPicture> decodePictureBytes(const std::vector<std::uint8_t>& bytes) {
    return decodeImage(bytes);
}

std::vector<std::uint8_t> encode(const PngImageHeader& header,
                                 const std::vector<std::uint8_t>& rows, unsigned threads) {
    std::vector<std::uint8_t> file;
    PngStream stream(
        header,
        [&file](std::span<const std::uint8_t> bytes) {
            file.insert(file.end(), bytes.begin(), bytes.end());
            return true;
        },
        threads);
    // Start, then the rows from the top down, then finish. EXPECT records a failure without
    // leaving the function, so the caller still gets whatever bytes reached the sink.
    EXPECT_TRUE(stream.start());
    for (std::uint32_t y = 0; y < header.heightPx; ++y)
        EXPECT_TRUE(stream.addRow(rows.data() + y * pngRowBytes(header)));
    EXPECT_TRUE(stream.finish()) << stream.error();
    return file;
}

PngChunks readPngChunks(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readFile(path);
    PngChunks chunks;
    // The 8-byte signature and the whole IHDR chunk (12 bytes of framing, 13 of data) make 33. The
    // colour type is the tenth data byte: 8 + 8 + 9 = 25.
    if (bytes.size() < 33) return chunks;
    chunks.colourType = bytes[25];
    for (std::size_t at = 8; bytes.size() - at >= 12;) {
        const std::uint32_t length = bigEndian32(&bytes[at]);
        // A chunk that claims more data than is left ends the walk, keeping what was found so far.
        // This also holds `at` within the file, so the unsigned subtraction in the loop condition
        // cannot wrap.
        if (length > bytes.size() - at - 12) break;
        if (std::string(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8) == "PLTE")
            chunks.palette.assign(bytes.begin() + long(at) + 8,
                                  bytes.begin() + long(at + 8 + length));
        // Length, type and CRC take 4 bytes each around the data.
        at += 12 + length;
    }
    return chunks;
}

unsigned RawBmp::pixel(int x, int y) const {
    // Rows are stored bottom first, while y counts from the top: in a picture 4 wide and 3 high,
    // pixel (1, 0) has index 2 * 4 + 1 = 9. At 16 bits that is bytes 18 and 19 after the data
    // offset, low byte first.
    const std::size_t index = std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x);
    if (bitsPerPixel == 8) return bytes[dataOffset + index];
    return unsigned(bytes[dataOffset + 2 * index]) | unsigned(bytes[dataOffset + 2 * index + 1])
                                                         << 8;
}

std::array<std::uint8_t, 3> RawBmp::tableColour(unsigned i) const {
    // The table follows the 54 header bytes, four bytes an entry, stored blue, green, red; the
    // result is turned round to red first, as decoded PNG pixels are.
    const std::size_t at = 54 + 4 * std::size_t(i);
    return {bytes[at + 2], bytes[at + 1], bytes[at]};
}

std::optional<RawBmp> readBmp(const std::string& path) {
    RawBmp bmp;
    bmp.bytes = readFile(path);
    if (bmp.bytes.size() < 58 || bmp.bytes[0] != 'B' || bmp.bytes[1] != 'M') return std::nullopt;
    bmp.width = int(littleEndian32(bmp.bytes, 18));
    bmp.height = int(littleEndian32(bmp.bytes, 22));
    bmp.bitsPerPixel = bmp.bytes[28];
    bmp.dataOffset = littleEndian32(bmp.bytes, 10);
    // Only an exact size passes, which means pixel rows without padding, as pixel() assumes. An
    // 8-bit picture 5 wide and 2 high needs 10 bytes after the offset; with rows padded to 8 bytes
    // it would have 16 and be refused.
    const std::size_t needed = bmp.dataOffset + std::size_t(bmp.width) * std::size_t(bmp.height) *
                                                    std::size_t(bmp.bitsPerPixel / 8);
    if (bmp.bytes.size() != needed) return std::nullopt;
    return bmp;
}

// Decoded PNG pixel (x, y) shows BMP pixel (x / scale, y / scale): in 8-bit
// output the colour-table colour of its index; in 16-bit output each
// component is a 6-bit value times 4 whose top five bits are the BMP's.
testing::AssertionResult pngShowsBmp(const std::string& pngPath, const RawBmp& bmp, int scale) {
    const std::optional<DecodedPicture> png = decodePicture(pngPath);
    if (!png) return testing::AssertionFailure() << "stb_image cannot read " << pngPath;
    if (png->width != bmp.width * scale || png->height != bmp.height * scale)
        return testing::AssertionFailure() << "size " << png->width << "x" << png->height;
    for (int y = 0; y < png->height; ++y) {
        for (int x = 0; x < png->width; ++x) {
            const std::uint8_t* rgb = png->at(x, y);
            const unsigned stored = bmp.pixel(x / scale, y / scale);
            bool same = true;
            if (bmp.bitsPerPixel == 8) {
                const std::array<std::uint8_t, 3> colour = bmp.tableColour(stored);
                same = rgb[0] == colour[0] && rgb[1] == colour[1] && rgb[2] == colour[2];
            } else {
                // Five bits each, red highest. A 6-bit component 43 appears in the PNG as 172: it
                // divides by 4, and 172 >> 3 = 21 is the field the bitmap must hold. Component 42
                // gives 168 and the same field, so the bitmap cannot tell the two apart.
                const unsigned fields[3] = {stored >> 10 & 31, stored >> 5 & 31, stored & 31};
                for (int k = 0; k < 3; ++k)
                    same = same && rgb[k] % 4 == 0 && rgb[k] >> 3 == fields[k];
            }
            if (!same)
                return testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << int(rgb[0]) << "," << int(rgb[1])
                       << "," << int(rgb[2]) << " where the bitmap stores " << stored;
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult bmpEnlarges(const RawBmp& scaled, const RawBmp& bmp, int scale) {
    if (scaled.width != bmp.width * scale || scaled.height != bmp.height * scale ||
        scaled.bitsPerPixel != bmp.bitsPerPixel)
        return testing::AssertionFailure() << "size " << scaled.width << "x" << scaled.height;
    // The first four bytes after the headers must agree at either depth; at 8 bits the full table
    // of 256 entries must, which ends at 54 + 4 * 256 = 1078.
    if (!std::equal(bmp.bytes.begin() + 54, bmp.bytes.begin() + 58, scaled.bytes.begin() + 54) ||
        (bmp.bitsPerPixel == 8 &&
         !std::equal(bmp.bytes.begin() + 54, bmp.bytes.begin() + 1078, scaled.bytes.begin() + 54)))
        return testing::AssertionFailure() << "the colour tables differ";
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x)
            if (scaled.pixel(x, y) != bmp.pixel(x / scale, y / scale))
                return testing::AssertionFailure() << "pixel " << x << "," << y;
    return testing::AssertionSuccess();
}

builder::QuestBuilder fixtureQuest() {
    builder::QuestBuilder quest;
    quest.mapCount(2).tileCount(kFixtureTiles).comboCount(kFixtureCombos);
    // Red depends on the set alone and green on the colour alone, without repeats, so no two of
    // these 240 colours are equal. Blue may pass 63 and is wrapped by component(): set 14, colour
    // 15 gives 215, which becomes 23.
    for (int e = 0; e < 15; ++e)
        for (int c = 0; c < 16; ++c)
            quest.mainCSet(e).colour(c, component(4 * e + 1), component(4 * c + 3),
                                     component(e * c + 5));
    for (int p = 0; p < 4; ++p)
        for (int j = 0; j < 4; ++j)
            for (int c = 0; c < 16; ++c)
                quest.levelCSet(p, j).colour(c, component(16 * p + 4 * j), component(63 - 4 * c),
                                             component(8 * p + c));
    for (int t = 0; t < 16; ++t) quest.tile(t).fillColour(static_cast<std::uint8_t>(t));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Not symmetric, so swapped axes show: (1, 0) is 1 but (0, 1) is 3. The x * y pattern
            // of tile 17 stays the same under that swap.
            quest.tile(16).pixel(x, y, static_cast<std::uint8_t>((x + 3 * y) % 16));
            quest.tile(17).pixel(x, y, static_cast<std::uint8_t>((x * y) % 16));
        }
    for (int c = 0; c < kFixtureCombos; ++c) quest.combo(c).tile(static_cast<std::uint16_t>(c));

    // Screens 5 and 21 of this map are left unfilled. The change to cell 40 of screen 1 has to
    // come after this loop, which writes every cell of the screens it fills.
    for (int s = 0; s < 128; ++s)
        if (s != 5 && s != 21) fillScreen(quest, 0, s);
    quest.screen(0, 1).combo(40, 999);  // past the combo count: draws nothing
    fillScreen(quest, 1, 0);
    fillScreen(quest, 1, 1);

    quest.dmap(0).map(0).type(1).color(1).name("Overworld");
    quest.dmap(10).map(0).type(0).level(3).color(2).name("Grotto").screenBits(0, 0xC0).screenBits(
        1, 0xC0);
    // The name holds characters that Windows does not allow in file names, such as the slash,
    // colon, quotes, star and question mark.
    quest.dmap(3).map(0).type(2).color(3).xOffset(4).allScreenBits(0xFF).name("Cave/1: \"big\" *?");
    quest.dmap(7).map(1).type(1).color(0).name("Second map");
    quest.dmap(11).map(0).type(0).color(1).name("  Empty  ");  // proposes no screen
    return quest;
}

namespace {

void selectProposed(const GridState& grid, PictureContent& content) {
    for (std::size_t i = 0; i < grid.boxes.size(); ++i) content.screens[i] = !grid.boxes[i].checked;
}

}  // namespace

PictureDescription dmapPicture(const QuestExport& quest, int number,
                               const std::string& outputPath) {
    // Mode and palette keep their defaults here; mapPicture sets both.
    PictureDescription picture;
    picture.output.path = outputPath;
    picture.content.dmap = number;
    selectProposed(refreshGrid(quest, {SelectionMode::DMap, number, 1}), picture.content);
    return picture;
}

PictureDescription mapPicture(const QuestExport& quest, int map, bool screenPalette,
                              const std::string& outputPath) {
    PictureDescription picture;
    picture.output.path = outputPath;
    picture.content.mode = PictureMode::Map;
    picture.content.map = map;
    picture.content.palette = screenPalette ? PaletteSource::Own : PaletteSource::Main;
    // The grid is asked for the same map that the content names, so the screen flags and the map
    // belong together; no dmap number is passed in this mode.
    selectProposed(refreshGrid(quest, {SelectionMode::Map, std::nullopt, map}), picture.content);
    return picture;
}

}  // namespace cartolux::test
