// The PNG stream compressed in bands on several threads: for shapes that
// split badly into bands (one row, fewer rows than threads, rows wider than a
// band, an exact number of bands), every thread count gives the same bytes,
// which stb_image decodes to the rows given; a sink that fails stops it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ResourceLimits.h"
#include "png/CompressionCores.h"
#include "png/PngStream.h"
#include "tests/png/PngTestSupport.h"

namespace cartolux {
namespace {

struct Shape {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    PngPixelFormat format;
};

PngPalette testPalette() {
    PngPalette palette;
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = {std::uint8_t(i), std::uint8_t(i * 7), std::uint8_t(255 - i)};
    return palette;
}

// Tiles repeated along the rows, with noise, as map pictures are: the
// compressor has repeats to find within and across rows.
std::vector<std::uint8_t> rowsOf(const PngImageHeader& header) {
    const std::size_t rowBytes = pngRowBytes(header);
    std::vector<std::uint8_t> rows(rowBytes * header.heightPx);
    std::mt19937 noise(header.widthPx * 31 + header.heightPx);
    for (std::uint32_t y = 0; y < header.heightPx; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows[y * rowBytes + i] =
                noise() % 16 == 0 ? std::uint8_t(noise()) : std::uint8_t((i % 48) * 5 + y % 16);
    return rows;
}

using test::encode;

// The decoded picture holds `rows`: RGB as given, indexes through the palette.
testing::AssertionResult showsRows(const std::vector<std::uint8_t>& file,
                                   const PngImageHeader& header,
                                   const std::vector<std::uint8_t>& rows) {
    const auto decoded = test::decodePictureBytes(file);
    if (!decoded) return testing::AssertionFailure() << "stb_image cannot read it";
    if (decoded->width != int(header.widthPx) || decoded->height != int(header.heightPx))
        return testing::AssertionFailure() << decoded->width << " x " << decoded->height;
    const bool indexed = header.format == PngPixelFormat::Indexed8;
    for (std::uint32_t y = 0; y < header.heightPx; ++y)
        for (std::uint32_t x = 0; x < header.widthPx; ++x) {
            const std::uint8_t* got = decoded->at(int(x), int(y));
            const std::size_t at = y * pngRowBytes(header) + (indexed ? x : 3 * x);
            const PngColour want = indexed ? header.palette[rows[at]]
                                           : PngColour{rows[at], rows[at + 1], rows[at + 2]};
            if (got[0] != want.red || got[1] != want.green || got[2] != want.blue)
                return testing::AssertionFailure() << "pixel " << x << "," << y;
        }
    return testing::AssertionSuccess();
}

TEST(PngStream, EveryThreadCountGivesTheSameFileShowingTheRows) {
    const std::size_t rgbBandRows = (PngStream::kLargeBandBytes + 3 * 300) / (3 * 300 + 1);
    const Shape shapes[] = {
        {"1x1 indexed", 1, 1, PngPixelFormat::Indexed8},
        {"one row", 4096, 1, PngPixelFormat::Rgb8},
        {"fewer rows than threads", 4096, 3, PngPixelFormat::Rgb8},
        {"rows wider than a band", 100000, 5, PngPixelFormat::Rgb8},
        {"exactly three bands", 300, std::uint32_t(3 * rgbBandRows), PngPixelFormat::Rgb8},
        {"bands and a one-row rest", 300, std::uint32_t(4 * rgbBandRows + 1), PngPixelFormat::Rgb8},
        {"indexed, many bands", 4096, 1408, PngPixelFormat::Indexed8},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PngImageHeader header{shape.width, shape.height, shape.format, {}, {}, {}};
        if (shape.format == PngPixelFormat::Indexed8) header.palette = testPalette();
        const std::vector<std::uint8_t> rows = rowsOf(header);
        const std::vector<std::uint8_t> single = encode(header, rows, 1);
        EXPECT_TRUE(showsRows(single, header, rows));
        for (const unsigned threads : {2u, 8u}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(encode(header, rows, threads) == single);
        }
    }
}

// The filter type of each row of `file`: its image data inflated.
std::vector<std::uint8_t> filterTypes(const std::vector<std::uint8_t>& file,
                                      const PngImageHeader& header) {
    std::vector<std::uint8_t> data;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (std::equal(file.begin() + long(at) + 4, file.begin() + long(at) + 8, "IDAT"))
            data.insert(data.end(), file.begin() + long(at) + 8,
                        file.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    const std::size_t stride = pngRowBytes(header) + 1;
    std::vector<std::uint8_t> raw(stride * header.heightPx);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK ||
        size != raw.size())
        return {};
    std::vector<std::uint8_t> types;
    for (std::uint32_t y = 0; y < header.heightPx; ++y) types.push_back(raw[y * stride]);
    return types;
}

// Each row of `rows` shown `times` times, as an enlarged picture shows them.
std::vector<std::uint8_t> repeatedRows(const std::vector<std::uint8_t>& rows, std::size_t rowBytes,
                                       std::uint32_t times) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < rows.size(); at += rowBytes)
        for (std::uint32_t k = 0; k < times; ++k)
            out.insert(out.end(), rows.begin() + long(at), rows.begin() + long(at + rowBytes));
    return out;
}

// A row equal to the row above goes "up" (all zeros) only where the row
// above lies beyond the compressor's 32 KiB reach; every other row goes
// unfiltered. Either way the file shows the rows, on any thread count.
TEST(PngStream, RepeatedRowsGoUpOnlyBeyondTheCompressorsReach) {
    struct Case {
        Shape shape;
        std::uint32_t times;
        bool up;
    };
    const Case cases[] = {
        {{"RGB rows of 9 kB twice", 3000, 4, PngPixelFormat::Rgb8}, 2, false},
        {{"RGB rows of 36 kB four times", 12000, 3, PngPixelFormat::Rgb8}, 4, true},
        {{"indexed rows of 33 kB three times", 33000, 3, PngPixelFormat::Indexed8}, 3, true},
        {{"indexed rows of 300 bytes twice", 300, 40, PngPixelFormat::Indexed8}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.name);
        PngImageHeader header{c.shape.width, c.shape.height, c.shape.format, {}, {}, {}};
        if (c.shape.format == PngPixelFormat::Indexed8) header.palette = testPalette();
        const std::vector<std::uint8_t> once = rowsOf(header);
        header.heightPx *= c.times;
        const std::vector<std::uint8_t> rows = repeatedRows(once, pngRowBytes(header), c.times);
        const std::vector<std::uint8_t> file = encode(header, rows, 1);
        EXPECT_TRUE(showsRows(file, header, rows));
        EXPECT_TRUE(encode(header, rows, 4) == file);
        std::vector<std::uint8_t> expected;
        for (std::uint32_t y = 0; y < header.heightPx; ++y)
            expected.push_back(c.up && y % c.times != 0 ? 2 : 0);
        EXPECT_EQ(filterTypes(file, header), expected);
    }
}

// Noise no compressor can shrink is still stored whole, by default and
// optimised: alone, and in bands after a band that compresses (whose last
// block ends within a byte, before the stored blocks of the noise).
TEST(PngStream, IncompressibleRowsComeBackExact) {
    for (const PngEffort effort : {PngEffort::Default, PngEffort::Optimize}) {
        for (const std::uint32_t patternRows : {0u, 400u}) {
            SCOPED_TRACE(testing::Message() << patternRows << " rows of pattern first");
            PngImageHeader header{1000, 800, PngPixelFormat::Rgb8, {}, {}, {}};
            header.effort = effort;
            std::vector<std::uint8_t> rows = rowsOf(header);
            std::mt19937 noise(11);
            for (std::size_t i = pngRowBytes(header) * patternRows; i < rows.size(); ++i)
                rows[i] = std::uint8_t(noise());
            const std::vector<std::uint8_t> file = encode(header, rows, 4);
            EXPECT_TRUE(showsRows(file, header, rows));
            EXPECT_TRUE(encode(header, rows, 1) == file);
            EXPECT_LT(file.size(), rows.size() + rows.size() / 100);
        }
    }
}

// Rows of half noise: a band the optimal parser gets through in little time.
std::vector<std::uint8_t> noisyRowsOf(const PngImageHeader& header) {
    std::vector<std::uint8_t> rows = rowsOf(header);
    std::mt19937 noise(5);
    for (std::uint8_t& byte : rows)
        if (noise() % 2 == 0) byte = std::uint8_t(noise());
    return rows;
}

// The optimised stream filters and compresses each band its own way, and
// still writes the same bytes on any number of threads.
TEST(PngStream, OptimisedBandsGiveTheSameFileOnEveryThreadCount) {
    PngImageHeader optimised{300, 1, PngPixelFormat::Indexed8, {}, {}, {}};
    optimised.effort = PngEffort::Optimize;
    const std::size_t indexedBandRows = (PngStream::bandBytes(optimised) + 300) / (300 + 1);
    const Shape shapes[] = {
        {"1x1 indexed", 1, 1, PngPixelFormat::Indexed8},
        {"one row", 700, 1, PngPixelFormat::Rgb8},
        {"a band and a one-row rest", 300, std::uint32_t(indexedBandRows + 1),
         PngPixelFormat::Indexed8},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PngImageHeader header{shape.width, shape.height, shape.format, {}, {}, {}};
        if (shape.format == PngPixelFormat::Indexed8) header.palette = testPalette();
        header.effort = PngEffort::Optimize;
        const std::vector<std::uint8_t> rows = noisyRowsOf(header);
        const std::vector<std::uint8_t> single = encode(header, rows, 1);
        EXPECT_TRUE(showsRows(single, header, rows));
        header.effort = PngEffort::Default;
        EXPECT_LE(single.size(), encode(header, rows, 1).size());
        header.effort = PngEffort::Optimize;
        EXPECT_TRUE(encode(header, rows, 4) == single);
    }
}

// Each optimised band finds its matches in the band before: rows of noise
// that come back every 64 rows (within reach), over three bands, cost about
// one period, not one a band.
TEST(PngStream, OptimisedBandsFindMatchesInTheBandBefore) {
    PngImageHeader header{300, 1, PngPixelFormat::Indexed8, testPalette(), {}, {}};
    header.effort = PngEffort::Optimize;
    const std::size_t period = 64, bandRows = (PngStream::bandBytes(header) + 300) / (300 + 1);
    header.heightPx = std::uint32_t(3 * bandRows);
    std::vector<std::uint8_t> rows(300 * header.heightPx);
    std::mt19937 noise(9);
    for (std::size_t i = 0; i < 300 * period; ++i) rows[i] = std::uint8_t(noise());
    for (std::size_t i = 300 * period; i < rows.size(); ++i) rows[i] = rows[i - 300 * period];
    const std::vector<std::uint8_t> file = encode(header, rows, 4);
    EXPECT_TRUE(showsRows(file, header, rows));
    EXPECT_LT(file.size(), 2 * 300 * period);
    EXPECT_TRUE(encode(header, rows, 1) == file);
}

TEST(PngStream, BusyCoresCompressOnTheStreamsOwnThreadToTheSameFile) {
    const PngImageHeader header{300, 700, PngPixelFormat::Rgb8, {}, {}, {}};
    const std::vector<std::uint8_t> rows = rowsOf(header);
    const std::vector<std::uint8_t> single = encode(header, rows, 1);
    const int cores = static_cast<int>(cartolux::usableProcessors());
    // Every core held by drawing threads, one left free, and more drawing
    // threads than cores.
    for (const int held : {cores, cores - 1, cores + 3}) {
        SCOPED_TRACE(testing::Message() << held << " of " << cores << " cores held");
        std::vector<std::unique_ptr<HeldCore>> drawing;
        for (int i = 0; i < held; ++i) drawing.push_back(std::make_unique<HeldCore>());
        EXPECT_TRUE(encode(header, rows, 8) == single);
        const bool took = CompressionCores::tryTake();
        EXPECT_EQ(took, held < cores);
        if (took) CompressionCores::giveBack();
    }
    // All given back: the helpers have every core again.
    EXPECT_TRUE(CompressionCores::tryTake());
    CompressionCores::giveBack();
}

// CRC-32 of the PNG chunks, bit by bit: a reading that shares nothing with
// the writer's.
std::uint32_t crc32Of(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t bigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

TEST(PngStream, EveryChunkCarriesTheCrcOfItsTypeAndData) {
    // Several bands: the first IDAT opens the stream, the last closes it.
    const PngImageHeader header{4096, 200, PngPixelFormat::Rgb8, {}, {}, {}};
    const std::vector<std::uint8_t> file = encode(header, rowsOf(header), 4);
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = bigEndian32(&file[at]);
        ASSERT_LE(at + 12 + length, file.size());
        types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        EXPECT_EQ(bigEndian32(&file[at + 8 + length]), crc32Of(&file[at + 4], 4 + length))
            << "chunk " << types.size() - 1 << " " << types.back();
        at += 12 + length;
    }
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_GT(std::count(types.begin(), types.end(), "IDAT"), 2);
}

TEST(PngStream, ASinkThatFailsStopsTheStreamWithoutItsText) {
    const PngImageHeader header{2048, 600, PngPixelFormat::Rgb8, {}, {}, {}};
    const std::vector<std::uint8_t> rows = rowsOf(header);
    for (const std::size_t acceptedCalls : {0u, 3u, 6u, 9u}) {
        SCOPED_TRACE(acceptedCalls);
        std::size_t calls = 0;
        PngStream stream(
            header, [&](std::span<const std::uint8_t>) { return calls++ < acceptedCalls; }, 4);
        bool ok = stream.start();
        for (std::uint32_t y = 0; ok && y < header.heightPx; ++y)
            ok = stream.addRow(rows.data() + y * pngRowBytes(header));
        if (ok) ok = stream.finish();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(stream.error().empty()) << stream.error();
        const std::size_t callsAtFailure = calls;
        EXPECT_FALSE(stream.finish());
        EXPECT_EQ(calls, callsAtFailure);  // nothing more reaches the sink
    }
}

TEST(PngStream, WrongRowCountsAreRefused) {
    const PngImageHeader header{16, 2, PngPixelFormat::Rgb8, {}, {}, {}};
    const std::vector<std::uint8_t> rows = rowsOf(header);
    auto ignore = [](std::span<const std::uint8_t>) { return true; };
    {
        PngStream stream(header, ignore, 2);
        ASSERT_TRUE(stream.start());
        ASSERT_TRUE(stream.addRow(rows.data()));
        EXPECT_FALSE(stream.finish());
        EXPECT_FALSE(stream.error().empty());
    }
    {
        PngStream stream(header, ignore, 2);
        ASSERT_TRUE(stream.start());
        ASSERT_TRUE(stream.addRow(rows.data()));
        ASSERT_TRUE(stream.addRow(rows.data()));
        EXPECT_FALSE(stream.addRow(rows.data()));
    }
}

}  // namespace
}  // namespace cartolux
