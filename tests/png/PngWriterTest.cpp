// The PNG writer, checked by an independent decoder: every file written here
// is read back with stb_image, and its chunks are read by hand for the
// colour type and the palette.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "png/PngWriter.h"
#include "tests/png/PngTestSupport.h"
#include "tests/png/SampleImages.h"

namespace cartolux {
namespace {

namespace fs = std::filesystem;
using test::decodePicture;
using test::readPngChunks;

test::DecodedPicture decode(const std::string& path) {
    std::optional<test::DecodedPicture> decoded = decodePicture(path);
    if (!decoded) ADD_FAILURE() << "stb_image cannot read " << path;
    return decoded.value_or(test::DecodedPicture{});
}

// The sample as stb_image decodes it; none, after a failure, when it cannot
// be read or its size is not the sample's.
std::optional<test::DecodedPicture> decodeSample(const std::string& path,
                                                 const SampleImage& sample) {
    std::optional<test::DecodedPicture> decoded = decodePicture(path);
    if (!decoded) {
        ADD_FAILURE() << "stb_image cannot read " << path;
        return std::nullopt;
    }
    EXPECT_EQ(decoded->width, int(sample.header.widthPx));
    EXPECT_EQ(decoded->height, int(sample.header.heightPx));
    if (decoded->width != int(sample.header.widthPx) ||
        decoded->height != int(sample.header.heightPx))
        return std::nullopt;
    return decoded;
}

class PngWriterTest : public testing::Test {
  protected:
    std::string pathOf(const std::string& name) const { return folder_ / name; }

    // Writes each sample of `format` to a file of its name and hands it to
    // `check(sample, path)`, under the sample's name.
    template <typename Check>
    void checkWrittenSamples(PngPixelFormat format, const Check& check) {
        for (const SampleImage& sample : sampleImages()) {
            if (sample.header.format != format) continue;
            SCOPED_TRACE(sample.name);
            const std::string path = pathOf(sample.name);
            ASSERT_TRUE(writeSample(sample, path));
            check(sample, path);
        }
    }

    test::TestFolder folder_;
};

TEST_F(PngWriterTest, IndexedImageDecodesToItsPaletteColours) {
    checkWrittenSamples(
        PngPixelFormat::Indexed8, [&](const SampleImage& sample, const std::string& path) {
            const test::PngChunks chunks = readPngChunks(path);
            EXPECT_EQ(chunks.colourType, 3);  // palette
            ASSERT_EQ(chunks.palette.size(), 768u);
            for (std::size_t i = 0; i < 256; ++i) {
                const PngColour& colour = sample.header.palette[i];
                ASSERT_EQ(chunks.palette[3 * i], colour.red) << "entry " << i;
                ASSERT_EQ(chunks.palette[3 * i + 1], colour.green) << "entry " << i;
                ASSERT_EQ(chunks.palette[3 * i + 2], colour.blue) << "entry " << i;
            }
            const std::optional<test::DecodedPicture> decoded = decodeSample(path, sample);
            ASSERT_TRUE(decoded);
            // The palette's red component is its index, so red gives back the index.
            for (std::uint32_t y = 0; y < sample.header.heightPx; ++y)
                for (std::uint32_t x = 0; x < sample.header.widthPx; ++x) {
                    const std::uint8_t* got = decoded->at(int(x), int(y));
                    ASSERT_EQ(got[0], sample.pixel(x, y)[0]) << x << "," << y;
                    ASSERT_EQ(got[1], sample.header.palette[got[0]].green);
                    ASSERT_EQ(got[2], sample.header.palette[got[0]].blue);
                }
        });
}

TEST_F(PngWriterTest, RgbImageDecodesToTheSameComponents) {
    checkWrittenSamples(
        PngPixelFormat::Rgb8, [&](const SampleImage& sample, const std::string& path) {
            EXPECT_EQ(readPngChunks(path).colourType, 2);  // truecolour
            const std::optional<test::DecodedPicture> decoded = decodeSample(path, sample);
            ASSERT_TRUE(decoded);
            for (std::uint32_t y = 0; y < sample.header.heightPx; ++y)
                for (std::uint32_t x = 0; x < sample.header.widthPx; ++x) {
                    const std::uint8_t* got = decoded->at(int(x), int(y));
                    const std::array<std::uint8_t, 3> expected = sample.pixel(x, y);
                    ASSERT_EQ(got[0], expected[0]) << x << "," << y;
                    ASSERT_EQ(got[1], expected[1]) << x << "," << y;
                    ASSERT_EQ(got[2], expected[2]) << x << "," << y;
                }
        });
}

TEST_F(PngWriterTest, ReplacesAFileOfTheSameName) {
    const std::string path = pathOf("old.png");
    ASSERT_TRUE(test::writeFile(path, std::string(100000, 'x')));
    ASSERT_TRUE(writeSample(sampleImages().front(), path));
    EXPECT_EQ(decode(path).width, int(sampleImages().front().header.widthPx));
}

TEST_F(PngWriterTest, FolderThatDoesNotExistFailsToCreateWithTheSystemsText) {
    const std::string path = pathOf("missing/map.png");
    PngWriter writer;
    const Outcome created = writer.create(path, sampleImages().front().header);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.failure().kind, FailureKind::CreateFailed);
    EXPECT_TRUE(created.failure().systemCode.has_value());
    EXPECT_FALSE(created.failure().text.empty());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(PngWriterTest, PathNamingAFolderFailsToCreate) {
    PngWriter writer;
    const Outcome created = writer.create(folder_.string(), sampleImages().front().header);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.failure().kind, FailureKind::CreateFailed);
    EXPECT_FALSE(created.failure().text.empty());
    EXPECT_TRUE(fs::is_directory(folder_.path()));
}

TEST_F(PngWriterTest, EmptyImageIsRefused) {
    PngImageHeader header;
    header.widthPx = 0;
    header.heightPx = 4;
    PngWriter writer;
    const Outcome created = writer.create(pathOf("empty.png"), header);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.failure().kind, FailureKind::Usage);
    EXPECT_FALSE(fs::exists(pathOf("empty.png")));
}

// Each way of handing over the wrong rows fails and leaves no file behind.
TEST_F(PngWriterTest, WrongRowsFailAndRemoveTheFile) {
    PngImageHeader header;
    header.widthPx = 16;
    header.heightPx = 2;
    header.format = PngPixelFormat::Rgb8;
    const std::vector<std::uint8_t> row(pngRowBytes(header), 7);
    const std::vector<std::uint8_t> shortRow(pngRowBytes(header) - 1, 7);
    struct Case {
        const char* name;
        int goodRows;
        bool shortRowAfter;
    };
    for (const Case& c : {Case{"short row", 1, true}, Case{"too few rows", 1, false},
                          Case{"too many rows", 3, false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf("wrong.png");
        PngWriter writer;
        ASSERT_TRUE(writer.create(path, header));
        Outcome failure;
        for (int i = 0; i < c.goodRows && failure; ++i) failure = writer.writeRow(row);
        if (failure && c.shortRowAfter) failure = writer.writeRow(shortRow);
        if (failure) failure = writer.finish();
        ASSERT_FALSE(failure);
        EXPECT_EQ(failure.failure().kind, FailureKind::Usage);
        EXPECT_FALSE(failure.failure().systemCode.has_value());
        EXPECT_FALSE(failure.failure().text.empty());
        EXPECT_FALSE(fs::exists(path));
    }
}

#ifndef _WIN32
// A device, also through a link, takes the picture as it is written (it is
// neither replaced nor removed); a named pipe that nobody reads is refused at
// once instead of holding the run up, and stays a pipe.
TEST_F(PngWriterTest, DevicesTakeThePictureAndAPipeWithoutReaderIsRefused) {
    const std::string link = pathOf("null.png");
    fs::create_symlink("/dev/null", link);
    for (const std::string& path : {std::string("/dev/null"), link}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(writeSample(sampleImages().front(), path));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);

    const std::string pipe = pathOf("pipe.png");
    if (::mkfifo(pipe.c_str(), 0600) != 0) GTEST_SKIP() << "no named pipes here";
    PngWriter writer;
    const Outcome created = writer.create(pipe, sampleImages().front().header);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.failure().kind, FailureKind::CreateFailed);
    EXPECT_EQ(created.failure().systemCode, ENXIO);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}
#endif

// Until finish the picture is a new file beside the target, which stays as
// it was; a writer given up before finish removes its new file.
TEST_F(PngWriterTest, WriterGivenUpBeforeFinishRemovesItsFileAndKeepsTheTarget) {
    const std::string path = pathOf("unfinished.png");
    ASSERT_TRUE(test::writeFile(path, "an older picture"));
    {
        PngWriter writer;
        ASSERT_TRUE(writer.create(path, sampleImages().front().header));
        EXPECT_EQ(test::contentsOf(folder_.path()).size(), 2u);
    }
    EXPECT_EQ(test::contentsOf(folder_.path()), std::set<std::string>{"unfinished.png"});
    EXPECT_EQ(test::readText(path), "an older picture");
}

}  // namespace
}  // namespace cartolux
