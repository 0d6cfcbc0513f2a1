// The in-memory render and its outputs, checked against the bitmap of the
// same picture: every PNG is decoded by stb_image and every bitmap read from
// its bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "render/ImageRender.h"
#include "tests/png/PngTestSupport.h"
#include "tests/support/PictureRuns.h"

namespace cartolux {
namespace {

namespace fs = std::filesystem;
using test::bmpEnlarges;
using test::pngShowsBmp;
using test::RawBmp;

class ImageRenderTest : public test::FixtureQuestTest {
  protected:
    void SetUp() override {
        FixtureQuestTest::SetUp();
        if (HasFatalFailure()) return;
        const OpenResult opened = quest_.open(questPath_);
        ASSERT_TRUE(opened.accepted()) << openFailureText(opened);
    }
    void TearDown() override { quest_.close(); }

    // The reference: the in-place bitmap of `picture`.
    RawBmp referenceBmp(const PictureDescription& picture) {
        const std::string path = pathOf("reference.bmp");
        EXPECT_EQ(kindOf(generate(quest_, picture.content, path)), "Written");
        return test::readBmp(path).value_or(RawBmp{});
    }

    Outcome renderAs(PictureDescription picture, PictureForm form, int scale) {
        picture.output.form = form;
        picture.output.scale = scale;
        return writePicture(quest_, picture);
    }

    QuestExport quest_;
};

struct ImageCase {
    const char* name;
    bool dmap;     // DMap mode on DMap 10, 8-bit; otherwise Map mode on map 1
    bool sixteen;  // Map mode with "Use screen palette"
};

constexpr ImageCase kCases[] = {
    {"DMap 0A, 8-bit, its own palette", true, false},
    {"map 1, 8-bit, Main palette", false, false},
    {"map 1, 16-bit, each screen's palette", false, true},
};

// The picture of a case at `scale`: screens 0, 1, 5 and 17 (5 is not valid,
// and the rectangle holds unselected cells), or only screen 1 at the largest
// scale to keep the pictures small.
PictureDescription casePicture(const QuestExport& quest, const ImageCase& c, int scale) {
    PictureDescription picture =
        c.dmap ? test::dmapPicture(quest, 10, "") : test::mapPicture(quest, 1, c.sixteen, "");
    if (!c.dmap) {
        picture.content.screens.reset();
        for (int screen : {0, 1, 5, 17}) picture.content.screens[std::size_t(screen)] = true;
    }
    if (scale == kMaxScale) {
        picture.content.screens.reset();
        picture.content.screens[1] = true;
    }
    return picture;
}

TEST_F(ImageRenderTest, PngShowsTheBitmapsPictureAtEveryScale) {
    for (const ImageCase& c : kCases) {
        for (int scale : {1, 2, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", scale " + std::to_string(scale));
            PictureDescription picture = casePicture(quest_, c, scale);
            const RawBmp bmp = referenceBmp(picture);
            ASSERT_EQ(bmp.bitsPerPixel, c.sixteen ? 16 : 8);
            picture.output.path = pathOf("map.png");
            ASSERT_EQ(kindOf(renderAs(picture, PictureForm::Png, scale)), "Written");
            EXPECT_TRUE(pngShowsBmp(picture.output.path, bmp, scale));

            // Map pictures hold far fewer than 256 colours: a palette of
            // just those, each a colour of the bitmap (8-bit: of its table).
            const test::PngChunks chunks = test::readPngChunks(picture.output.path);
            EXPECT_EQ(chunks.colourType, 3);
            ASSERT_EQ(chunks.palette.size() % 3, 0u);
            EXPECT_LT(chunks.palette.size(), 768u);
            if (!c.sixteen) {
                for (std::size_t at = 0; at < chunks.palette.size(); at += 3) {
                    bool inTable = false;
                    for (unsigned i = 0; i < 256 && !inTable; ++i) {
                        const std::array<std::uint8_t, 3> colour = bmp.tableColour(i);
                        inTable = std::equal(colour.begin(), colour.end(), &chunks.palette[at]);
                    }
                    EXPECT_TRUE(inTable) << "palette entry " << at / 3;
                }
            }
        }
    }
}

// The PNG of a 16-bit run keeps each 6-bit component whole: the fixture's
// colours are odd, so they differ from the bitmap's in the lowest bit.
TEST_F(ImageRenderTest, SixteenBitPngKeepsTheBitTheBitmapDrops) {
    PictureDescription picture = test::mapPicture(quest_, 1, true, pathOf("map.png"));
    picture.content.screens.reset();
    picture.content.screens[0] = true;
    ASSERT_EQ(kindOf(renderAs(picture, PictureForm::Png, 1)), "Written");
    const std::optional<test::DecodedPicture> png = test::decodePicture(picture.output.path);
    ASSERT_TRUE(png);
    // Cell 0 of screen 0 of map 0 shows solid tile 0 in cset 0: main cset 0,
    // colour 0, the fixture's (1, 3, 5).
    const std::uint8_t* rgb = png->at(3, 3);
    EXPECT_EQ(rgb[0], 4 * 1);
    EXPECT_EQ(rgb[1], 4 * 3);
    EXPECT_EQ(rgb[2], 4 * 5);
}

TEST_F(ImageRenderTest, SixteenBitBackgroundIsTheBitmapsBackground) {
    // Screen 5 of map 0 is not valid: in Map mode over screens 4 to 6 its
    // cell stays background.
    PictureDescription picture = test::mapPicture(quest_, 1, true, pathOf("map.png"));
    picture.content.screens.reset();
    picture.content.screens[4] = picture.content.screens[6] = true;
    const RawBmp bmp = referenceBmp(picture);
    ASSERT_EQ(bmp.pixel(256 + 10, 10), 0x7C7Cu);
    ASSERT_EQ(kindOf(renderAs(picture, PictureForm::Png, 1)), "Written");
    EXPECT_TRUE(pngShowsBmp(picture.output.path, bmp, 1));
    const std::optional<test::DecodedPicture> png = test::decodePicture(picture.output.path);
    ASSERT_TRUE(png);
    const std::uint8_t* rgb = png->at(256 + 10, 10);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[1], 24);
    EXPECT_EQ(rgb[2], 224);
}

TEST_F(ImageRenderTest, EnlargedBitmapRepeatsEveryPixel) {
    for (const ImageCase& c : kCases) {
        for (int scale : {2, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", scale " + std::to_string(scale));
            PictureDescription picture = casePicture(quest_, c, scale);
            const RawBmp bmp = referenceBmp(picture);
            picture.output.path = pathOf("map.bmp");
            ASSERT_EQ(kindOf(renderAs(picture, PictureForm::Bmp, scale)), "Written");
            const std::optional<RawBmp> scaled = test::readBmp(picture.output.path);
            ASSERT_TRUE(scaled);
            EXPECT_TRUE(bmpEnlarges(*scaled, bmp, scale));
        }
    }
}

TEST_F(ImageRenderTest, BitmapAtScaleOneIsTheInPlaceRun) {
    const PictureDescription picture = test::dmapPicture(quest_, 10, "");
    const RawBmp bmp = referenceBmp(picture);
    PictureDescription again = picture;
    again.output.path = pathOf("again.bmp");
    ASSERT_EQ(kindOf(renderAs(again, PictureForm::Bmp, 1)), "Written");
    EXPECT_EQ(test::readFile(again.output.path), bmp.bytes);
}

TEST_F(ImageRenderTest, NoSelectedScreenHasNothingToDoAndTouchesNoFile) {
    for (PictureForm format : {PictureForm::Png, PictureForm::Bmp}) {
        for (int scale : {1, 2}) {
            SCOPED_TRACE(std::to_string(scale));
            const std::string path = pathOf("untouched");
            ASSERT_TRUE(test::writeFile(path, "kept"));
            PictureDescription picture = test::mapPicture(quest_, 1, false, path);
            picture.content.screens.reset();
            EXPECT_EQ(kindOf(renderAs(picture, format, scale)), "NothingToDo");
            EXPECT_EQ(test::readFile(path).size(), 4u);
        }
    }
}

TEST_F(ImageRenderTest, OutputOverTheOpenExportIsRefused) {
    const std::vector<std::uint8_t> before = test::readFile(questPath_);
    for (PictureForm format : {PictureForm::Png, PictureForm::Bmp}) {
        const PictureDescription picture = test::dmapPicture(quest_, 10, questPath_);
        const Outcome outcome = renderAs(picture, format, 2);
        EXPECT_EQ(kindOf(outcome), "CreateFailed");
        EXPECT_FALSE(textOf(outcome).empty());
    }
    EXPECT_EQ(test::readFile(questPath_), before);
}

TEST_F(ImageRenderTest, FolderThatDoesNotExistFailsWithTheSystemsText) {
    for (PictureForm format : {PictureForm::Png, PictureForm::Bmp}) {
        const PictureDescription picture = test::dmapPicture(quest_, 10, pathOf("missing/map.out"));
        const Outcome outcome = renderAs(picture, format, 2);
        EXPECT_EQ(kindOf(outcome), "CreateFailed");
        EXPECT_NE(codeOf(outcome), 0);
        EXPECT_FALSE(textOf(outcome).empty());
    }
}

TEST_F(ImageRenderTest, ImageHoldsTheBitmapsPixelsBottomUp) {
    const PictureDescription picture = test::dmapPicture(quest_, 10, "");
    const RawBmp bmp = referenceBmp(picture);
    MapImage image;
    ASSERT_EQ(kindOf(renderImage(quest_, picture.content, image)), "Written");
    ASSERT_EQ(image.bitsPerPixel, 8);
    ASSERT_EQ(image.pixels.size(), bmp.bytes.size() - 1078);
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), bmp.bytes.begin() + 1078));
}

}  // namespace
}  // namespace cartolux
