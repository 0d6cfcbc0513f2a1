// cartolux-cli atlas run in process: the folder it writes, its pictures'
// tiles against single renders of the same requests, and its refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "atlas/AtlasFolder.h"
#include "cli/AtlasCommand.h"
#include "mapping/OutputFile.h"
#include "quest/JsonOutput.h"
#include "quest/QuestRecords.h"
#include "tests/atlas/AtlasScripts.h"
#include "tests/atlas/AtlasTiles.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/png/PngTestSupport.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::CliRun;
using testing_support::readText;
using testing_support::runWith;

// Runs the command line in process on the quest at questPath_, which a test may rewrite before its
// first run. atlas() produces the folder under test and singlePng() the bytes its pictures are
// held against.
class AtlasCommandTest : public test::FixtureQuestTest {
  protected:
    // Returns the run unchecked, since several tests expect it to fail.
    CliRun atlas(const std::string& outputDir, const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"atlas", questPath_, "--output-dir", outputDir};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runWith(arguments);
    }

    // The bytes `render --format png --background transparent` writes for
    // these options: the atlas's pictures leave undrawn cells transparent.
    std::vector<std::uint8_t> singlePng(std::vector<std::string> options) {
        // Each call writes to this same path, so the bytes are read back before the next call
        // replaces them.
        const std::string path = pathOf("single.png");
        std::vector<std::string> arguments{"render", questPath_, "--format",     "png",
                                           "-o",     path,       "--background", "transparent"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const CliRun run = runWith(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return test::readFile(path);
    }
};

struct PictureCase {
    const char* id;
    std::vector<std::string> request;  // what selects the same picture in render
};

// The fixture's listed DMaps are 00, 03 (a name a file cannot hold), 07, 0A
// and 0B (which proposes no screen); it has two maps.
const std::vector<PictureCase> kPictures = {
    {"dmap-00", {"--dmap", "0"}},  {"dmap-03", {"--dmap", "3"}}, {"dmap-07", {"--dmap", "7"}},
    {"dmap-0A", {"--dmap", "0A"}}, {"map-001", {"--map", "1"}},  {"map-002", {"--map", "2"}},
};

std::map<std::string, Json> picturesById(const Json& description) {
    std::map<std::string, Json> pictures;
    for (const char* group : {"dmaps", "maps"})
        for (const Json& entry : description[group]) pictures[entry["id"]] = entry["picture"];
    return pictures;
}

// The layers of each picture laid over each other are the single render of
// the same request; with a layer left out, that render without it.
TEST_F(AtlasCommandTest, EveryPicturesTilesStackToTheSingleRenderOfTheSameRequest) {
    struct Case {
        const char* name;
        std::vector<std::string> atlasOptions;
        std::vector<std::string> renderOptions;
        std::vector<std::string> layersShown;  // of the atlas's tiles
    };
    const std::vector<std::string> all = test::allTileLayers();
    const std::vector<std::string> noItems = {"base",   "layer1", "layer2", "doors",
                                              "layer3", "layer4", "layer5", "layer6"};
    const std::vector<Case> cases = {
        {"by default: all layers, items, doors where enabled", {}, {}, all},
        {"chosen layers, no items, no doors",
         {"--layers", "1,3", "--no-items", "--no-doors", "--jobs", "1"},
         {"--layers", "1,3", "--no-items", "--no-doors"},
         all},
        {"all drawn, the items' tiles left out", {}, {"--no-items"}, noItems},
        {"all drawn, the overlays' tiles left out",
         {},
         {"--layers", "none"},
         {"base", "doors", "items"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = pathOf("atlas");
        fs::remove_all(out);
        const CliRun run = atlas(out, c.atlasOptions);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("dmap-0B: nothing to do\n"), std::string::npos) << run.out;
        const std::map<std::string, Json> pictures = picturesById(test::atlasDescription(out));
        for (const PictureCase& picture : kPictures) {
            SCOPED_TRACE(picture.id);
            std::vector<std::string> options = picture.request;
            options.insert(options.end(), c.renderOptions.begin(), c.renderOptions.end());
            ASSERT_TRUE(pictures.count(picture.id));
            const Json& described = pictures.at(picture.id);
            ASSERT_TRUE(described.is_object());
            singlePng(options);
            const std::optional<test::RgbaPicture> rendered =
                test::decodedRgba(pathOf("single.png"));
            ASSERT_TRUE(rendered);
            EXPECT_EQ(test::pixelDifference(
                          test::stackedTiles(out, described["tiles"], c.layersShown), *rendered),
                      "");
        }
        EXPECT_FALSE(fs::exists(fs::path(out) / "pictures" / "map-001.png"));
    }
}

// Every tile the description indexes is in the folder, and nothing else is
// under tiles/; the marker lists each, so a later run replaces them all.
TEST_F(AtlasCommandTest, TheDescriptionsTileIndexIsTheFilesOnDisk) {
    const std::string out = pathOf("atlas");
    ASSERT_EQ(atlas(out).exitCode, 0);
    std::set<std::string> indexed, folders;
    for (const auto& [id, picture] : picturesById(test::atlasDescription(out))) {
        if (picture.is_null()) continue;
        // DMaps that draw the same picture share one folder of tiles.
        const std::string folder = picture["tiles"]["folder"].get<std::string>();
        if (!folders.insert(folder).second) continue;
        for (const std::string& name : test::indexedTiles(picture["tiles"])) indexed.insert(name);
        // Its links written beside its tiles too, where it has any.
        if (!picture["tiles"]["links"].empty()) indexed.insert(folder + "/links.txt");
    }
    std::set<std::string> onDisk;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(out) / "tiles"))
        if (entry.is_regular_file())
            onDisk.insert(entry.path().lexically_relative(out).generic_string());
    EXPECT_FALSE(indexed.empty());
    EXPECT_TRUE(indexed == onDisk) << indexed.size() << " indexed, " << onDisk.size() << " on disk";
    const std::string marker = readText((fs::path(out) / kAtlasMarker).string());
    for (const std::string& name : indexed)
        ASSERT_NE(marker.find(name + "\n"), std::string::npos) << name;
    const Result<std::string> foreign = foreignEntryIn(out);
    ASSERT_TRUE(foreign) << foreign.failure().text;
    EXPECT_EQ(*foreign, "");
}

// A tile whose bytes equal an earlier one's of its picture is written once:
// the index links it to that file. Here overlay layers 1 and 2 of the first
// map's first screens show the same screen, so their tiles are alike.
TEST_F(AtlasCommandTest, ATileOfTheSameBytesAsAnotherIsWrittenOnce) {
    builder::QuestBuilder quest = test::fixtureQuest();
    for (const int screen : {0, 1, 16}) quest.screen(0, screen).layer(1, 2, 0).layer(2, 2, 0);
    ASSERT_TRUE(quest.writeTo(questPath_));
    const std::string out = pathOf("atlas");
    ASSERT_EQ(atlas(out).exitCode, 0);
    // No two files of one picture's folder hold the same bytes.
    std::map<std::pair<std::string, std::string>, std::string> byBytes;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(out) / "tiles"))
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            const fs::path name = entry.path().lexically_relative(out);
            const std::string folder = (*name.begin() / *std::next(name.begin())).generic_string();
            const auto [at, added] = byBytes.emplace(
                std::pair(folder, readText(entry.path().string())), name.generic_string());
            EXPECT_TRUE(added) << name << " holds the bytes of " << at->second;
        }
    std::size_t links = 0;
    for (const auto& [id, picture] : picturesById(test::atlasDescription(out))) {
        if (picture.is_null()) continue;
        const std::string folder = picture["tiles"]["folder"].get<std::string>() + "/";
        for (const auto& [own, file] : picture["tiles"]["links"].items()) {
            ++links;
            EXPECT_FALSE(fs::exists(fs::path(out) / (folder + own + ".png"))) << folder << own;
            // Within its own folder, whose files alone change with its picture.
            EXPECT_EQ(file.get<std::string>().rfind(folder, 0), 0u) << file;
            EXPECT_TRUE(fs::is_regular_file(fs::path(out) / file.get<std::string>())) << file;
        }
    }
    EXPECT_GT(links, 0u) << "the quest draws no two tiles alike";
    // The linked tiles stacked are still the render of the map.
    singlePng({"--map", "1"});
    const std::optional<test::RgbaPicture> rendered = test::decodedRgba(pathOf("single.png"));
    ASSERT_TRUE(rendered);
    const Json first = picturesById(test::atlasDescription(out)).at("map-001");
    EXPECT_FALSE(first["tiles"]["links"].empty());
    // The links are in the folder as well, so that its files change with
    // them: a tile that stops being a link, or becomes one, changes no tile.
    std::string lines;
    for (const auto& [own, file] : first["tiles"]["links"].items())
        lines += own + " " + file.get<std::string>() + "\n";
    const std::string folder = first["tiles"]["folder"].get<std::string>();
    EXPECT_EQ(readText((fs::path(out) / folder / "links.txt").string()), lines);
    EXPECT_EQ(test::pixelDifference(test::stackedTiles(out, first["tiles"], test::allTileLayers()),
                                    *rendered),
              "");
}

TEST_F(AtlasCommandTest, FolderHoldsTheViewerTheLibraryWithItsLicenceAndTheDescription) {
    const std::string out = pathOf("atlas");
    const CliRun run = atlas(out);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* file : {"index.html", "atlas.js", "atlas.css", "quest.js",
                             "leaflet/leaflet.js", "leaflet/leaflet.css", "leaflet/LICENSE",
                             "leaflet/images/layers.png", "leaflet/leaflet.markercluster.js",
                             "leaflet/MarkerCluster.css", "leaflet/MarkerCluster-LICENCE.txt"}) {
        SCOPED_TRACE(file);
        EXPECT_GT(fs::file_size(fs::path(out) / file), 0u);
    }
    const std::string page = readText((fs::path(out) / "index.html").string());
    for (const char* script :
         {"leaflet/leaflet.js", "leaflet/leaflet.markercluster.js", "quest.js", "atlas.js"})
        EXPECT_NE(page.find(std::string("<script src=\"") + script + "\">"), std::string::npos);
    // npm's copy and Debian's both carry the licence's text.
    EXPECT_NE(readText((fs::path(out) / "leaflet/LICENSE").string())
                  .find("Redistribution and use in source and binary forms"),
              std::string::npos);
    EXPECT_NE(readText((fs::path(out) / "leaflet/MarkerCluster-LICENCE.txt").string())
                  .find("Permission is hereby granted"),
              std::string::npos);
    EXPECT_EQ(readText((fs::path(out) / "quest.js").string()).find("// "), 0u);
    const Json description = test::atlasDescription(out);
    ASSERT_TRUE(description.is_object());
    // 0B proposes no screen: listed, with no picture.
    const Json& dmaps = description["dmaps"];
    const auto grotto = std::find_if(dmaps.begin(), dmaps.end(),
                                     [](const Json& d) { return d["id"] == "dmap-0B"; });
    ASSERT_NE(grotto, dmaps.end());
    EXPECT_EQ((*grotto)["proposed"], Json::array());
    EXPECT_TRUE((*grotto)["picture"].is_null());
}

// The page takes the screen and grid sizes from the description, and checks
// its version before it reads anything else.
TEST_F(AtlasCommandTest, DescriptionCarriesItsVersionAndTheProgramsGeometry) {
    const std::string out = pathOf("atlas");
    ASSERT_EQ(atlas(out).exitCode, 0);
    const Json description = test::atlasDescription(out);
    ASSERT_TRUE(description.is_object());
    // Looks at the first key as written. This needs a Json type that keeps insertion order: sorted
    // by name, dmaps would come before schemaVersion.
    EXPECT_EQ(description.begin().key(), "schemaVersion");
    EXPECT_EQ(description["schemaVersion"], CARTOLUX_ATLAS_SCHEMA_VERSION);
    // Built from the program's own constants, so a change of geometry needs no new numbers here.
    EXPECT_EQ(description["geometry"], Json({{"screenWidth", kScreenWidthPx},
                                             {"screenHeight", kScreenHeightPx},
                                             {"gridRows", kGridRows},
                                             {"gridColumns", kGridColumns},
                                             {"cellSize", kCellPx}}));
}

TEST_F(AtlasCommandTest, ExportWithoutListedDMapsGivesTheMapsAlone) {
    builder::QuestBuilder quest;
    quest.mapCount(1).comboCount(1).tileCount(1);
    quest.screen(0, 0).valid();
    ASSERT_TRUE(quest.writeTo(questPath_));
    const std::string out = pathOf("atlas");
    const CliRun run = atlas(out);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json description = test::atlasDescription(out);
    ASSERT_TRUE(description.is_object());
    EXPECT_EQ(description["dmaps"], Json::array());
    ASSERT_EQ(description["maps"].size(), 1u);
    EXPECT_FALSE(test::indexedTiles(description["maps"][0]["picture"]["tiles"]).empty());
    EXPECT_EQ(description["maps"][0]["id"], "map-001");
}

TEST_F(AtlasCommandTest, OptionsThatCannotBeReadAreUsageErrorsBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> options;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--layers", "7"}, "cartolux-cli atlas: --layers '7': "},
        {{"--scale", "0"}, "cartolux-cli atlas: --scale '0': give a whole number from 1 to 64"},
        {{"--scale", "65"}, "cartolux-cli atlas: --scale '65': give a whole number from 1 to 64"},
        {{"--jobs", "0"}, "cartolux-cli atlas: --jobs '0': give a whole number from 1 to "},
    };
    const std::string out = pathOf("atlas");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = atlas(out, c.options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.find(c.message), 0u) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// Every file under the atlas's tiles/, by its name there.
std::map<std::string, std::vector<std::uint8_t>> tileFiles(const std::string& atlas) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(atlas) / "tiles"))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(atlas).generic_string()] =
                test::readFile(entry.path().string());
    return files;
}

// --scale, as users of the one-picture atlas give it, leaves the tiles at
// native size, the same files as without it, and deepens the page's zoom
// past 16 x when it asks for more; one line says so.
TEST_F(AtlasCommandTest, ScaleKeepsTheTilesAtNativeSizeAndDeepensThePagesZoom) {
    const std::string plain = pathOf("plain");
    ASSERT_EQ(atlas(plain).exitCode, 0);
    EXPECT_EQ(test::atlasDescription(plain)["deepestZoom"], 4);
    const auto plainTiles = tileFiles(plain);
    ASSERT_FALSE(plainTiles.empty());
    struct Case {
        const char* scale;
        int deepestZoom;
        const char* told;
    };
    const Case cases[] = {
        {"8", 4,
         "cartolux-cli atlas: --scale 8: the tiles stay at native size; the page zooms "
         "them in, crisp, to 16 x\n"},
        {"20", 5,
         "cartolux-cli atlas: --scale 20: the tiles stay at native size; the page "
         "zooms them in, crisp, to 32 x\n"},
        {"64", 6,
         "cartolux-cli atlas: --scale 64: the tiles stay at native size; the page "
         "zooms them in, crisp, to 64 x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const std::string out = pathOf(std::string("scale-") + c.scale);
        const CliRun run = atlas(out, {"--scale", c.scale});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, c.told);
        EXPECT_EQ(test::atlasDescription(out)["deepestZoom"], c.deepestZoom);
        EXPECT_TRUE(tileFiles(out) == plainTiles);
    }
    const CliRun quiet = atlas(pathOf("quiet"), {"--scale", "8", "-q"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
}

// --optimize writes the same tiles, each decoding to the same pixels, in
// files no larger.
TEST_F(AtlasCommandTest, OptimizeWritesTheSameTilesNoLarger) {
    const std::string plain = pathOf("plain"), optimised = pathOf("optimised");
    ASSERT_EQ(atlas(plain).exitCode, 0);
    const CliRun run = atlas(optimised, {"--optimize"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto plainTiles = tileFiles(plain), optimisedTiles = tileFiles(optimised);
    ASSERT_EQ(plainTiles.size(), optimisedTiles.size());
    std::size_t plainBytes = 0, optimisedBytes = 0;
    for (const auto& [name, bytes] : plainTiles) {
        SCOPED_TRACE(name);
        const auto found = optimisedTiles.find(name);
        ASSERT_NE(found, optimisedTiles.end());
        plainBytes += bytes.size();
        optimisedBytes += found->second.size();
        const auto plainPixels = test::decodeImage(bytes),
                   optimisedPixels = test::decodeImage(found->second);
        ASSERT_TRUE(plainPixels && optimisedPixels);
        EXPECT_TRUE(plainPixels->rgb == optimisedPixels->rgb);
        EXPECT_TRUE(test::decodeAlpha(bytes) == test::decodeAlpha(found->second));
    }
    EXPECT_LE(optimisedBytes, plainBytes);
}

// -o names the folder, as everywhere a folder is written; without it the
// atlas goes beside the export, named after it.
TEST_F(AtlasCommandTest, TheFolderIsNamedByDashOOrBesideTheExport) {
    const CliRun named = atlas(pathOf("named"), {"-q"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    const CliRun dashO = runWith({"atlas", questPath_, "-q", "-o", pathOf("dash-o")});
    ASSERT_EQ(dashO.exitCode, 0) << dashO.err;
    const CliRun beside = runWith({"atlas", questPath_});
    ASSERT_EQ(beside.exitCode, 0) << beside.err;
    const std::string besideFolder =
        questPath_.substr(0, questPath_.size() - std::string(".qsu").size()) + "-atlas";
    EXPECT_EQ(beside.out.substr(beside.out.rfind('\n', beside.out.size() - 2) + 1),
              (fs::path(besideFolder) / "index.html").string() + " written\n");
    for (const std::string& folder : {pathOf("dash-o"), besideFolder}) {
        SCOPED_TRACE(folder);
        for (const auto& entry : fs::directory_iterator(fs::path(pathOf("named")) / "pictures"))
            EXPECT_EQ(readText((fs::path(folder) / "pictures" / entry.path().filename()).string()),
                      readText(entry.path().string()));
    }
    EXPECT_EQ(defaultAtlasFolder("maps/quest.qsu"), "maps/quest-atlas");
    EXPECT_EQ(defaultAtlasFolder("quest"), "quest-atlas");
    EXPECT_EQ(defaultAtlasFolder("v1.2/quest.QSU"), "v1.2/quest-atlas");
}

// An option given with an empty value has its own message, unlike an option left out, and the
// whole text is compared.
TEST_F(AtlasCommandTest, AnEmptyFolderNameIsAUsageError) {
    const CliRun run = atlas("");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "cartolux-cli atlas: --output-dir '': give the name of a folder\n");
}

// The options can be read here, so the exit code is 4 and not the 2 of a usage error. The message
// must begin with the path, and the file must keep its text.
TEST_F(AtlasCommandTest, OutputFolderThatIsAFileIsReportedByItsPath) {
    const std::string out = pathOf("taken");
    ASSERT_TRUE(test::writeFile(out, "the user's file"));
    const CliRun run = atlas(out);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err.find("cartolux-cli atlas: " + out), 0u) << run.err;
    EXPECT_EQ(readText(out), "the user's file");
}

// A folder of the user's at a page file's name: the run names what it
// found that the atlas did not write, and the folder keeps what it held.
TEST_F(AtlasCommandTest, PageFileThatCannotBeReplacedIsReportedAndKept) {
    const std::string out = pathOf("atlas");
    const std::string blocked = (fs::path(out) / "quest.js").string();
    // Creates the output folder, a folder named quest.js in it and one more inside that, so the
    // page file's name is taken by a folder that is not empty.
    fs::create_directories(fs::path(blocked) / "the user's notes");
    const CliRun run = atlas(out);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err.find("cartolux-cli atlas: " + out +
                           " holds files the atlas did not write, "
                           "such as " +
                           blocked),
              0u)
        << run.err;
    EXPECT_TRUE(fs::is_directory(fs::path(blocked) / "the user's notes"));
    // Searches the folder that holds the output folder, where a refused run must leave no entry
    // bearing the temporary mark.
    for (const std::string& name : test::contentsOf(fs::path(out).parent_path()))
        EXPECT_EQ(name.find(kTemporaryOutputMark), std::string::npos) << name;
}

}  // namespace
}  // namespace cartolux::cli
