// The render command's picture options: PNG by extension or --format,
// --scale, and the batches over every DMap and every map. The command runs in
// process; every picture is checked against the single in-place bitmap of
// the same request.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quest/QuestListing.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/png/PngTestSupport.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using test::RawBmp;

using testing_support::CliRun;
using testing_support::readText;

// The list is taken by value, so putting "render" in front leaves the caller's own list unchanged.
// A test can therefore pass the same options to several runs.
CliRun runRender(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "render");
    return testing_support::runWith(arguments);
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none. The
// batch tests count on this when they compare the number of lines with the number of pictures plus
// the closing count.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Looks for the letters PNG that follow the first byte of the signature. The size is tested first,
// which keeps the three indexes in range and turns down a file that holds no more than the
// eight-byte signature.
bool isPng(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::readFile(path);
    return bytes.size() > 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

// The tests here share one way of judging a picture: singleBmp() renders the same request to a
// plain bitmap, and the picture under test is decoded and compared with that. What a test varies
// (format, scale, batch, number of jobs) is left out of the reference request.
class CliPictureTest : public test::FixtureQuestTest {
  protected:
    // The in-place bitmap of a single render with these options.
    RawBmp singleBmp(std::vector<std::string> options) {
        // Each call writes to this same name, so a later call replaces the file; callers work on
        // the returned RawBmp, not on the path. The name lies outside the folders the batches
        // write to, so it never counts among their pictures.
        const std::string path = pathOf("single.bmp");
        options.insert(options.begin(), questPath_);
        options.insert(options.end(), {"-o", path});
        const CliRun run = runRender(options);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // After a failed run the result falls back to an empty RawBmp instead of reading an
        // optional that holds nothing.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return test::readBmp(path).value_or(RawBmp{});
    }
};

TEST_F(CliPictureTest, OutputEndingInPngWritesAPngOfTheBitmapsPicture) {
    const RawBmp bmp = singleBmp({"--dmap", "0A", "--layers", "all"});
    for (const char* name : {"map.png", "MAP.PNG"}) {
        SCOPED_TRACE(name);
        const std::string path = pathOf(name);
        const CliRun run = runRender({questPath_, "--dmap", "0A", "--layers", "all", "-o", path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, path + " successfully written.\n");
        EXPECT_TRUE(test::pngShowsBmp(path, bmp, 1));
        // Where a file system ignores case, both names are the same file. Removing it makes the
        // second turn check a picture that turn wrote itself.
        fs::remove(path);
    }
}

// --format names the format of a name without a picture extension, and may
// repeat the extension's own, in any case.
// -o -: the picture on standard output, a PNG unless --format bmp, and
// nothing else there; the bytes are the picture of the same request.
TEST_F(CliPictureTest, StandardOutputTakesThePicture) {
    const RawBmp bmp = singleBmp({"--map", "1", "--screens", "0,11"});
    // Captured standard output is a string, so the reference is turned into one too. The bitmap
    // run must match it byte for byte, which also shows that no message was mixed into the
    // picture.
    const std::string bmpBytes(bmp.bytes.begin(), bmp.bytes.end());

    const CliRun png = runRender({questPath_, "--map", "1", "--screens", "0,11", "-o", "-"});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    EXPECT_EQ(png.err, "");
    // A PNG cannot be compared with the bitmap's bytes, so the captured output is saved as a file
    // and its decoded pixels are compared.
    const std::string pngPath = pathOf("from-stdout.png");
    ASSERT_TRUE(test::writeFile(pngPath, png.out));
    EXPECT_TRUE(test::pngShowsBmp(pngPath, bmp, 1));

    const CliRun raw =
        runRender({questPath_, "--map", "1", "--screens", "0,11", "-o", "-", "--format", "bmp"});
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    EXPECT_EQ(raw.out, bmpBytes);
    EXPECT_EQ(raw.err, "");
}

// --background transparent: exactly the background pixels of the bitmap of
// the same request are transparent, in the paletted (8-bit) and in the RGB
// (16-bit) PNG, and the colours stay the bitmap's.
TEST_F(CliPictureTest, TransparentBackgroundClearsTheBackgroundAlone) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        unsigned background;  // as the bitmap stores it
    };
    const Case cases[] = {
        {"8-bit", {"--map", "1", "--palette", "main", "--screens", "0,11"}, 0xFCu},
        {"16-bit", {"--map", "1", "--palette", "own", "--screens", "0,11"}, 0x7C7Cu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference is rendered without --background, so its background pixels still hold
        // their stored value. That value tells which pixels of the PNG have to be clear.
        const RawBmp bmp = singleBmp(c.options);
        const std::string path = pathOf("clear.png");
        std::vector<std::string> arguments = {questPath_, "-o", path, "--background",
                                              "transparent"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliRun run = runRender(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(test::pngShowsBmp(path, bmp, 1));
        const auto alpha = test::decodePictureAlpha(path);
        ASSERT_TRUE(alpha);
        // This must hold before the loop, which indexes the alpha values row by row: in a picture
        // 512 wide, pixel (3,2) is at 2 * 512 + 3 = 1027.
        ASSERT_EQ(alpha->size(), std::size_t(bmp.width) * std::size_t(bmp.height));
        std::size_t clear = 0;
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) {
                const bool isBackground = bmp.pixel(x, y) == c.background;
                const std::uint8_t a = (*alpha)[std::size_t(y) * std::size_t(bmp.width) + x];
                // ASSERT stops at the first wrong pixel and names its place; EXPECT would print a
                // failure for every wrong pixel of the picture.
                ASSERT_EQ(a, isBackground ? 0 : 255) << x << "," << y;
                clear += isBackground;
            }
        // Without a lower bound the loop would also pass on a picture that has no background at
        // all. Screen 11 is hexadecimal, so it is screen 17, one row down and one column right of
        // screen 0. The two undrawn corners of that 2 by 2 block give 2 * 256 * 176 = 90112
        // pixels; background pixels inside the drawn screens count as well, hence "at least".
        EXPECT_GE(clear, std::size_t{2} * 256 * 176);  // screens 1 and 16 are not drawn
    }
}

// --quiet: nothing but errors, for a single picture and a batch.
TEST_F(CliPictureTest, QuietPrintsNothingButErrors) {
    // DMap 0 is the overworld: --doors draws nothing there, which is a warning.
    const CliRun warned =
        runRender({questPath_, "--dmap", "0", "--doors", "-o", pathOf("quiet.png")});
    // This first run shows that the request does give a warning while still succeeding. Without
    // it, the empty error output of the quiet run below would prove nothing.
    EXPECT_EQ(warned.exitCode, 0) << warned.err;
    EXPECT_EQ(warned.err,
              "cartolux-cli render: warning: --doors: the doors are not drawn: DMap 00 is not "
              "a dungeon, and only a dungeon's doors are drawn\n");
    const CliRun single =
        runRender({questPath_, "--dmap", "0", "--doors", "-q", "-o", pathOf("quiet.png")});
    EXPECT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(single.out, "");
    EXPECT_EQ(single.err, "");
    EXPECT_TRUE(isPng(pathOf("quiet.png")));

    const CliRun batch = runRender(
        {questPath_, "--all-dmaps", "--output-dir", pathOf("quiet"), "--quiet", "--doors"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(batch.err, "");
    EXPECT_FALSE(fs::is_empty(pathOf("quiet")));

    // The folder "missing" is never made, so the picture cannot be written. A failed write ends
    // with exit code 4, as opposed to 2 for a usage error, and its message has to come through in
    // spite of --quiet.
    const std::string missing = pathOf("missing") + "/map.png";
    const CliRun failed = runRender({questPath_, "--quiet", "-o", missing});
    EXPECT_EQ(failed.exitCode, 4);
    EXPECT_EQ(failed.out, "");
    // rfind with position 0 tests only whether the text starts with the message. What follows the
    // colon is the cause, whose wording is left open here.
    EXPECT_EQ(failed.err.rfind("cartolux-cli render: cannot write " + missing + ": ", 0), 0u)
        << failed.err;
}

TEST_F(CliPictureTest, FormatOptionNamesTheFormatOfAnyName) {
    struct Case {
        const char* format;
        const char* name;
        bool png;
    };
    // The cases cover an extension that names no picture format, no extension at all, and
    // extensions that agree with --format, one of them in capitals. No case sets --format against
    // the extension.
    for (const Case& c : {Case{"png", "map.img", true}, Case{"bmp", "map", false},
                          Case{"bmp", "map.BMP", false}, Case{"png", "map.png", true}}) {
        SCOPED_TRACE(std::string(c.format) + " " + c.name);
        const std::string path = pathOf(c.name);
        const CliRun run =
            runRender({questPath_, "--dmap", "0A", "--format", c.format, "-o", path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Both readers are asked, so a file has to be the one format and also not the other:
        // readBmp() must turn a PNG down.
        EXPECT_EQ(isPng(path), c.png);
        EXPECT_EQ(test::readBmp(path).has_value(), !c.png);
        fs::remove(path);
    }
}

TEST_F(CliPictureTest, PngWithoutOutputIsNamedAfterTheExport) {
    // With no -o there is no name to read an extension from, so --format alone settles the kind of
    // picture, and the command has to find both the name and the folder itself.
    const CliRun run = runRender({questPath_, "--format", "png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(isPng(pathOf("fixture.png")));
}

// 8-bit and 16-bit runs, both formats, at scales 1, 2 and 8 (the largest on
// one screen, to keep the pictures small).
TEST_F(CliPictureTest, ScaleEnlargesEveryPixelInBothFormats) {
    struct Case {
        std::vector<std::string> request;
        int scale;
    };
    // Scale 1 is given explicitly here and has to equal the reference, which is rendered without
    // --scale. At scale 8 a single screen of 256 by 176 already becomes 2048 by 1408.
    const std::vector<Case> cases = {
        {{"--dmap", "0A"}, 1},
        {{"--dmap", "0A"}, 2},
        {{"--map", "1", "--screens", "0,1,6,11"}, 2},
        {{"--map", "1", "--screens", "0,1,11", "--palette", "main"}, 2},
        {{"--map", "1", "--screens", "1"}, 8},
        {{"--dmap", "0A", "--screens", "1"}, 8},
    };
    for (const Case& c : cases) {
        std::string trace = "scale " + std::to_string(c.scale);
        for (const std::string& option : c.request) trace += " " + option;
        SCOPED_TRACE(trace);
        const RawBmp bmp = singleBmp(c.request);
        std::vector<std::string> options = c.request;
        options.insert(options.begin(), questPath_);
        // The empty last entry only keeps the place of the output name. It has to stay last,
        // because options.back() is set to the real path before each of the two runs.
        options.insert(options.end(), {"--scale", std::to_string(c.scale), "-o", ""});

        options.back() = pathOf("scaled.png");
        CliRun run = runRender(options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(test::pngShowsBmp(options.back(), bmp, c.scale));

        options.back() = pathOf("scaled.bmp");
        run = runRender(options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::optional<RawBmp> scaled = test::readBmp(options.back());
        ASSERT_TRUE(scaled);
        EXPECT_TRUE(test::bmpEnlarges(*scaled, bmp, c.scale));
    }
}

TEST_F(CliPictureTest, BadPictureOptionsAreUsageErrors) {
    // Each case breaks one rule. Scale 8 is accepted in the test above, so 0 and 9 lie just
    // outside the range at either end. --output-dir and --jobs appear alone because they belong to
    // a batch, while --dmap, --map and --screens choose pictures that a batch chooses for itself.
    const std::vector<std::vector<std::string>> cases = {
        {"--scale", "0"},
        {"--scale", "9"},
        {"--scale", "two"},
        {"--format", "gif"},
        {"--all-dmaps", "--all-maps"},
        {"--all-dmaps", "-o", "x.png"},  // a picture's name, not a folder's
        {"--all-dmaps", "-o", "-"},
        {"--all-maps", "-o", "pictures", "--output-dir", "pictures"},
        {"--all-maps", "-o", ""},
        {"--all-dmaps", "--dmap", "10"},
        {"--all-maps", "--map", "1"},
        {"--all-dmaps", "--screens", "1"},
        {"--output-dir", "pictures"},
        {"--all-maps", "--output-dir", ""},
        {"--jobs", "2"},
        {"--all-dmaps", "--jobs", "0"},
        {"--all-dmaps", "--jobs", "many"},
        {"--all-maps", "--jobs", "1025"},
    };
    for (std::vector<std::string> options : cases) {
        std::string trace;
        for (const std::string& option : options) trace += option + " ";
        SCOPED_TRACE(trace);
        // The export is real and comes first, so a missing or unreadable export cannot be the
        // reason for exit code 2. The options are the loop's own copy, which this insertion may
        // change.
        options.insert(options.begin(), questPath_);
        const CliRun run = runRender(options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("cartolux-cli render: "), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(CliPictureTest, AllDMapsWritesOnePicturePerListedDMap) {
    const std::string dir = pathOf("pictures");
    // PNG by default: a batch writes many pictures.
    const CliRun run =
        runRender({questPath_, "--all-dmaps", "--output-dir", dir, "--layers", "1,2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> expectedNames = {"00-Overworld", "03-Cave_1_ _big_ __",
                                                    "07-Second map", "0A-Grotto"};
    std::vector<std::string> lines = linesOf(run.out);
    // Six lines: four pictures written, one DMap with nothing to draw, and the closing count. They
    // are checked by index, so the order by DMap number is part of what is tested.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    const char* numbers[] = {"00", "03", "07", "0A"};
    for (std::size_t i = 0; i < expectedNames.size(); ++i) {
        SCOPED_TRACE(expectedNames[i]);
        const std::string path = (fs::path(dir) / (expectedNames[i] + ".png")).string();
        EXPECT_EQ(lines[i], path + " written");
        const RawBmp bmp = singleBmp({"--dmap", numbers[i], "--layers", "1,2"});
        EXPECT_TRUE(test::pngShowsBmp(path, bmp, 1));
    }
    // A DMap without a selected screen is not a failure: it gets its own line with the reason,
    // counts under "nothing to do", leaves no file and keeps the exit code at 0.
    EXPECT_EQ(lines[4], "0B-Empty: nothing to do: no screen of DMap 0B of " + questPath_ +
                            " is selected (see its grid; --screens all draws every screen it has)");
    EXPECT_EQ(lines[5], "4 written, 1 nothing to do, 0 failed");
    EXPECT_FALSE(fs::exists(fs::path(dir) / "0B-Empty.png"));
}

// In a batch -o names the folder, as --output-dir does.
TEST_F(CliPictureTest, ABatchTakesItsFolderFromDashO) {
    for (const char* batch : {"--all-dmaps", "--all-maps"}) {
        SCOPED_TRACE(batch);
        // The batch option becomes part of the folder name, for example "named--all-maps", so the
        // pictures of the two batches never share a folder.
        const std::string named = pathOf(std::string("named") + batch);
        const std::string dashO = pathOf(std::string("dash-o") + batch);
        const CliRun byName = runRender({questPath_, batch, "-q", "--output-dir", named});
        const CliRun byDashO = runRender({questPath_, batch, "-q", "-o", dashO});
        ASSERT_EQ(byName.exitCode, 0) << byName.err;
        ASSERT_EQ(byDashO.exitCode, 0) << byDashO.err;
        std::vector<std::string> pictures;
        for (const auto& entry : fs::directory_iterator(named)) {
            const fs::path name = entry.path().filename();
            pictures.push_back(name.string());
            // This shows that each picture in the first folder has an equal one in the second. The
            // equal counts below add that the second folder holds nothing more, so together the
            // two folders match.
            EXPECT_EQ(readText((fs::path(dashO) / name).string()), readText(entry.path().string()))
                << name;
        }
        EXPECT_FALSE(pictures.empty());
        // The empty braces make a default directory_iterator, which is the end of any listing, so
        // the distance is the number of entries.
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dashO), {})),
                  pictures.size());
    }
}

#ifndef _WIN32
// A backslash separates folders on Windows alone: elsewhere "pics\\" is a
// folder of that name, and the pictures go into it.
TEST_F(CliPictureTest, ABackslashEndsAFolderNameOnlyOnWindows) {
    // In the source the backslash is doubled; the folder's name ends in a single one.
    const std::string dir = pathOf("pics\\");
    const CliRun run = runRender(
        {questPath_, "--all-maps", "--output-dir", dir, "--exclude", "8-7F", "--format", "bmp"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Joining with / puts a separator after the backslash, so this path is inside the folder.
    // Plain string joining, as in the next check, gives the file that would appear beside it if
    // the backslash were taken for a separator.
    EXPECT_TRUE(fs::is_regular_file(fs::path(dir) / (mapPictureName(1) + ".bmp")));
    EXPECT_FALSE(fs::exists(dir + mapPictureName(1) + ".bmp"));
}
#endif

TEST_F(CliPictureTest, AllMapsWritesOnePicturePerMapInMapMode) {
    const std::string dir = pathOf("maps");
    // --exclude applies to every picture; here it keeps them small.
    const CliRun run = runRender({questPath_, "--all-maps", "--output-dir", dir, "--scale", "2",
                                  "--exclude", "8-7F", "--format", "bmp"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (int map : {1, 2}) {
        SCOPED_TRACE(map);
        const std::string path = (fs::path(dir) / (mapPictureName(map) + ".bmp")).string();
        EXPECT_EQ(lines[std::size_t(map - 1)], path + " written");
        // "own" in Map mode: each screen's own palette, a 16-bit picture.
        // Map 2 holds only screens 0 and 1: there the exclusion names no
        // screen of its grid, which a single render refuses.
        std::vector<std::string> single = {"--map", std::to_string(map)};
        if (map == 1) single.insert(single.end(), {"--exclude", "8-7F"});
        const RawBmp bmp = singleBmp(single);
        // The single run names no palette either, so this also pins down what Map mode uses when
        // --palette is not given.
        ASSERT_EQ(bmp.bitsPerPixel, 16);
        const std::optional<RawBmp> scaled = test::readBmp(path);
        ASSERT_TRUE(scaled);
        EXPECT_TRUE(test::bmpEnlarges(*scaled, bmp, 2));
    }
    EXPECT_EQ(lines[2], "2 written, 0 nothing to do, 0 failed");
}

// The files and lines of a batch, with the folder's path taken out of the lines.
struct BatchResult {
    // Kept in the order they were printed, because that order is part of the comparison.
    std::vector<std::string> lines;
    // Each file's name with its bytes, sorted by name.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
};

BatchResult batchResult(const CliRun& run, const std::string& dir) {
    BatchResult result;
    for (std::string line : linesOf(run.out)) {
        // The two runs write to different folders, so "written" lines would differ in their path
        // alone. After the cut such a line starts at the separator before the picture's name.
        // Lines that do not begin with the folder stay whole.
        if (line.rfind(dir, 0) == 0) line.erase(0, dir.size());
        result.lines.push_back(line);
    }
    for (const auto& entry : fs::directory_iterator(dir))
        result.files.emplace_back(entry.path().filename().string(),
                                  test::readFile(entry.path().string()));
    // A directory listing has no promised order, so without sorting the pairs of files compared by
    // index might not belong together.
    std::sort(result.files.begin(), result.files.end());
    return result;
}

TEST_F(CliPictureTest, BatchOnFourJobsWritesWhatOneJobWrites) {
    const std::vector<std::vector<std::string>> cases = {
        {"--all-dmaps", "--format", "png", "--layers", "all", "--doors", "--items"},
        {"--all-dmaps", "--format", "bmp", "--layers", "1-6", "--items"},
        {"--all-maps", "--format", "png", "--palette", "own", "--items"},
        {"--all-maps", "--format", "bmp", "--scale", "2", "--exclude", "9-7F"},
    };
    for (const std::vector<std::string>& options : cases) {
        std::string trace;
        for (const std::string& option : options) trace += option + " ";
        SCOPED_TRACE(trace);
        BatchResult results[2];
        const char* jobs[] = {"1", "4"};
        for (int k = 0; k < 2; ++k) {
            const std::string dir = pathOf(std::string("jobs-") + jobs[k]);
            // Each case uses the same two folders again. Pictures left from the case before, such
            // as PNGs ahead of a bitmap batch, would otherwise be counted with the new ones.
            fs::remove_all(dir);
            std::vector<std::string> arguments = {questPath_, "--output-dir", dir, "--jobs",
                                                  jobs[k]};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const CliRun run = runRender(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            results[k] = batchResult(run, dir);
        }
        // With fewer than two pictures there would be nothing for several jobs to share, and the
        // comparison would say little.
        ASSERT_GE(results[0].files.size(), 2u);
        EXPECT_EQ(results[0].lines, results[1].lines);
        ASSERT_EQ(results[0].files.size(), results[1].files.size());
        for (std::size_t i = 0; i < results[0].files.size(); ++i) {
            EXPECT_EQ(results[0].files[i].first, results[1].files[i].first);
            // The bytes are compared inside EXPECT_TRUE so that a failure prints the picture's
            // name and not the contents of two whole files.
            EXPECT_TRUE(results[0].files[i].second == results[1].files[i].second)
                << results[0].files[i].first;
        }
    }
}

TEST_F(CliPictureTest, ExportWithoutListedDMapsWritesNothingAndSucceeds) {
    // One map with no screens and no DMaps: the first batch has nothing in its list, the second
    // has one entry that yields no picture. Both count as success.
    builder::QuestBuilder bare;
    bare.mapCount(1);
    const std::string barePath = pathOf("bare.qsu");
    ASSERT_TRUE(bare.writeTo(barePath));
    const std::string dir = pathOf("pictures");

    CliRun run = runRender({barePath, "--all-dmaps", "--output-dir", dir});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0 written, 0 nothing to do, 0 failed\n");

    // Its one map has no valid screen.
    run = runRender({barePath, "--all-maps", "--output-dir", dir});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The line gives the reason, as a single render of the map does.
    EXPECT_EQ(run.out, "map-001: nothing to do: map 1 of " + barePath +
                           " has no screen to draw\n0 written, 1 nothing to do, 0 failed\n");
    // A single render gives the same reason but on the error output, under the command's name,
    // where the batch prints it as one of its ordinary lines.
    const CliRun single = runRender({barePath, "--map", "1", "-o", pathOf("single.png")});
    EXPECT_EQ(single.err, "cartolux-cli render: Nothing to do: map 1 of " + barePath +
                              " has no screen to draw\n");
    // is_empty() throws if the path does not exist, so this also requires that the batches made
    // the folder although they wrote nothing to it.
    EXPECT_TRUE(fs::is_empty(dir));
}

// Each picture that cannot be written (here a folder holds its name) is a
// line naming its path and the cause; the others go on.
TEST_F(CliPictureTest, BatchThatCannotWriteReportsEachPictureAndFails) {
    const std::string dir = pathOf("pictures");
    // This run is there to learn the names. Each picture is then swapped for a folder of the same
    // name, with the file removed first because the folder cannot be made while the file holds the
    // name.
    const CliRun first =
        runRender({questPath_, "--all-dmaps", "--output-dir", dir, "--format", "png"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(dir)) pictures.push_back(entry.path().string());
    ASSERT_EQ(pictures.size(), 4u);
    for (const std::string& picture : pictures) {
        fs::remove(picture);
        fs::create_directory(picture);
    }
    const CliRun run = runRender(
        {questPath_, "--all-dmaps", "--output-dir", dir, "--format", "png", "--jobs", "3"});
    EXPECT_EQ(run.exitCode, 4);
    const std::vector<std::string> errors = linesOf(run.err);
    ASSERT_EQ(errors.size(), 4u) << run.err;
    // With three jobs the order of the errors is not checked, only that there are four and that
    // each names a path in the batch's folder.
    for (const std::string& line : errors) {
        EXPECT_EQ(line.rfind("cartolux-cli render: cannot write " + dir, 0), 0u) << line;
#ifndef _WIN32
        // The text ": is a directory" is 16 characters long, so this compares the end of the line.
        EXPECT_EQ(line.substr(line.size() - 16), ": is a directory") << line;
#endif
    }
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    // The fifth DMap has no screen to draw, so it never comes to writing and stays under "nothing
    // to do" instead of raising the failures to five.
    EXPECT_EQ(lines.back(), "0 written, 1 nothing to do, 4 failed");
}

TEST_F(CliPictureTest, BatchWithAnUnlistedPaletteIsOneUsageErrorAndWritesNothing) {
    const std::string dir = pathOf("pictures");
    const CliRun run =
        runRender({questPath_, "--all-dmaps", "--output-dir", dir, "--palette", "200"});
    EXPECT_EQ(run.exitCode, 2);
    // The palette is wrong for the batch as a whole, so there is one message and not one for each
    // DMap. That the folder does not exist afterwards shows the check comes before anything is
    // made on disk.
    EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(fs::exists(dir));
}

// A batch's names keep their letters: Latin-1 in the export, UTF-8 on POSIX
// and the same letters (UTF-16) as Windows lists them.
TEST(BatchNames, Latin1LettersComeOutAsTheSameLetters) {
    builder::QuestBuilder quest;
    quest.mapCount(1);
    quest.screen(0, 0).valid();
    quest.dmap(0).type(1).map(0).name("Caf\xE9 Nord");
    // The literal is split after \xFC because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and the next letter, d, is one. The same split is used for the expected
    // names.
    quest.dmap(1).type(1).map(0).name(
        "S\xFC"
        "d: \xC9t\xE9");
    const test::TestFolder folder;
    const std::string questPath = folder / "names.qsu";
    ASSERT_TRUE(quest.writeTo(questPath));
    const std::string dir = folder / "pictures";
    const CliRun run = runRender({questPath, "--all-dmaps", "--output-dir", dir, "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // u8string() returns a std::string in C++17 and a string of char8_t from C++20 on.
        // Building the name from its iterators works with both.
        const auto name = entry.path().filename().u8string();
        names.insert(std::string(name.begin(), name.end()));
    }
    // The Latin-1 byte E9 becomes the two UTF-8 bytes C3 A9, and FC becomes C3 BC. The colon of
    // the second name is replaced by an underscore.
    EXPECT_EQ(names, (std::set<std::string>{"00-Caf\xC3\xA9 Nord.png",
                                            "01-S\xC3\xBC"
                                            "d_ \xC3\x89t\xC3\xA9.png"}));
}

// Only what some file system refuses is replaced; Latin-1 letters become UTF-8.
TEST(PictureNames, OnlyWhatNoFileSystemTakesIsReplaced) {
    struct Case {
        int number;
        const char* name;
        const char* expected;
    };
    // The number becomes two hexadecimal digits: 10 gives 0A and 255 gives FF. Each refused
    // character gives one underscore, so the three control bytes after "bell" give three, while
    // dots, commas and inner spaces stay. Spaces at either end are dropped, and if nothing is left
    // the hyphen goes too: number 6 with three spaces is just "06".
    const Case cases[] = {
        {10, "Grotto", "0A-Grotto"},
        {0, "Level 1 - Eagle_2", "00-Level 1 - Eagle_2"},
        {3, "Cave/1: \"big\" *?", "03-Cave_1_ _big_ __"},
        {255, "a.b\\c|d<e>f", "FF-a.b_c_d_e_f"},
        {4, "H\xF6hle", "04-H\xC3\xB6hle"},
        {9,
         "Caf\xE9 \xC0 Nord, S\xFC"
         "d!",
         "09-Caf\xC3\xA9 \xC3\x80 Nord, S\xC3\xBC"
         "d!"},
        {12, "bell\x07\x85\x7F", "0C-bell___"},
        {5, "  Lake  ", "05-Lake"},
        {6, "   ", "06"},
        {7, "", "07"},
        {8, "tab\there", "08-tab_here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dmapPictureName(c.number, c.name), c.expected);
    }
    // Maps are numbered in decimal with three digits, unlike DMaps, so 255 stays 255 here and does
    // not become FF.
    EXPECT_EQ(mapPictureName(1), "map-001");
    EXPECT_EQ(mapPictureName(255), "map-255");
}

}  // namespace
}  // namespace cartolux::cli
