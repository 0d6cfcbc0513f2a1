// The atlas built: the pictures of every listed DMap and every map, drawn
// layer by layer into tile pyramids (tiles/), and the page that shows them.

#include "atlas/AtlasBuild.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "atlas/AtlasCompare.h"
#include "atlas/AtlasFolder.h"
#include "atlas/AtlasSprites.h"
#include "atlas/EmbeddedFile.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputFolder.h"
#include "pictures/PictureRunner.h"
#include "platform/SystemError.h"
#include "quest/QuestListing.h"
#include "quest/SelectionModel.h"
#include "render/ImageRender.h"
#include "render/ScreenProposal.h"
#include "tiles/TileSet.h"

namespace cartolux {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPictureFolder = "pictures";
constexpr const char* kTileFolder = "tiles";
constexpr const char* kDescriptionFile = "quest.js";
// In a picture's folder of tiles, what its links are (the description has
// them too): the folder's files change whenever its picture does.
constexpr const char* kTileLinksFile = "links.txt";

std::string dmapId(int number) { return "dmap-" + hexByte(static_cast<unsigned>(number)); }

std::string joined(const fs::path& folder, const std::string& relative) {
    return nativeText(folder / nativePath(relative));
}

// Where the atlas is built, and the folder its messages name.
struct AtlasPlace {
    fs::path building;
    fs::path shown;
};

// Writes `size` bytes to `relative` in the folder being built through the
// output routine: a new file of its own, never through a link, synced and
// moved in place. The error names the file where the atlas puts it, and
// the cause.
std::string writeFile(const AtlasPlace& place, const std::string& relative, const void* bytes,
                      std::size_t size, const OutputContext& context) {
    OutputFile file;
    Outcome written = file.create(joined(place.building, relative), context);
    if (written) written = file.write({static_cast<const std::uint8_t*>(bytes), size});
    if (written) written = file.finish();
    if (written) return {};
    return joined(place.shown, relative) + ": " + written.failure().text;
}

// Makes the folder `relative` in the folder being built; the error names it
// where the atlas puts it, never the folder being built.
std::string makeFolder(const AtlasPlace& place, const std::string& relative) {
    // Under the hold: an interrupt removes the new atlas folder whole, never
    // while a folder is being made in it.
    const auto hold = holdTemporaries();
    const fs::path folder = place.building / nativePath(relative);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return joined(place.shown, relative) + ": " + error.message();
    if (!fs::is_directory(folder, error))
        return joined(place.shown, relative) + ": Not a directory";
    return {};
}

// The viewer's files, the description, each map's cells and the marker
// that lists them all, with `files` (the tiles, and those written later).
// The page's own files, which need no tile: each map's cells, the viewer
// and the items' sheet.
std::string writeViewer(const AtlasPlace& place, const QuestExport& quest,
                        const std::vector<AtlasPicture>& pictures, std::vector<std::string>& files,
                        const OutputContext& context) {
    if (auto error = makeFolder(place, kPictureFolder); !error.empty()) return error;
    for (int map = 1; map <= static_cast<int>(quest.mapCount()); ++map) {
        const std::string cells = atlasCells(quest, map);
        const std::string name = atlasCellFileName(map);
        if (auto error = writeFile(place, name, cells.data(), cells.size(), context);
            !error.empty())
            return error;
        files.push_back(name);
    }
    for (const EmbeddedFile& file : atlasViewerFiles()) {
        const std::string folder = genericText(nativePath(file.path).parent_path());
        if (auto error = makeFolder(place, folder); !error.empty()) return error;
        if (auto error = writeFile(place, file.path, file.bytes, file.size, context);
            !error.empty())
            return error;
        files.push_back(file.path);
    }
    const ItemSpriteSheet sprites = itemSpriteSheet(quest, pictures);
    if (const Outcome written =
            writeItemSheet(sprites, joined(place.building, kItemSheetFile), context);
        !written)
        return joined(place.shown, kItemSheetFile) + ": " + written.failure().text;
    if (!sprites.cells.empty()) files.push_back(kItemSheetFile);
    files.push_back(std::string(kPictureFolder) + "/");
    return {};
}

// The description, which indexes the tiles, and the list of what is the
// atlas's own.
std::string writeDescription(const AtlasPlace& place, const std::string& description,
                             std::vector<std::string>& files, const OutputContext& context) {
    if (auto error =
            writeFile(place, kDescriptionFile, description.data(), description.size(), context);
        !error.empty())
        return error;
    files.push_back(kDescriptionFile);
    files.push_back(kAtlasGeneration);
    const std::string marker = atlasMarker(files);
    return writeFile(place, kAtlasMarker, marker.data(), marker.size(), context);
}

// The export's file name without its extension.
std::string titleOf(const std::string& questPath) {
    return nativeText(nativePath(questPath).stem());
}

}  // namespace

PictureContent atlasContent(const QuestExport& quest, const AtlasChoices& choices, bool isDMap,
                            int number) {
    PictureContent content;
    content.mode = isDMap ? PictureMode::DMap : PictureMode::Map;
    content.dmap = isDMap ? std::optional<int>(number) : firstListedDMap(quest);
    if (!isDMap) content.map = number;
    proposeScreens(quest, content);
    content.passes.doors = content.passes.doors && choices.doors;
    content.passes.layers = choices.layers;
    content.passes.items = choices.items;
    return content;
}

std::vector<AtlasPicture> atlasPictures(const QuestExport& quest, const AtlasChoices& choices,
                                        const std::string& tileFolder) {
    std::vector<AtlasPicture> pictures;
    auto add = [&](bool isDMap, int number, std::string id, const std::string& name) {
        AtlasPicture picture{isDMap, number, std::move(id), name, {}, {}, {}, {}, {}};
        picture.picture.content = atlasContent(quest, choices, isDMap, number);
        PictureOutput& output = picture.picture.output;
        output.form = PictureForm::Png;
        output.background = Background::Transparent;
        picture.job = RenderJob::setUp(quest, picture.picture.content);
        if (picture.job) picture.tiles = tileFolder + "/" + pictureKey(quest, *picture.job);
        pictures.push_back(std::move(picture));
    };
    for (const int dmap : listedDMaps(quest))
        add(true, dmap, dmapId(dmap), dmapPictureName(quest, dmap));
    for (int map = 1; map <= static_cast<int>(quest.mapCount()); ++map)
        add(false, map, mapPictureName(map), mapPictureName(map));
    return pictures;
}

namespace {

Failure outputFailure(std::string text) {
    return Failure{FailureKind::WriteFailed, {}, std::nullopt, std::move(text)};
}

// "cannot write NAMED: CAUSE", for the folder as a whole.
Failure folderFailure(const std::string& named, const Failure& failure) {
    return outputFailure("cannot write " + named + ": " +
                         plainCause({failure.systemCode.value_or(0), failure.text}));
}

// The old export, opened, and what changed since it.
struct OldVersion {
    QuestExport quest;
    std::optional<AtlasComparison> comparison;
};

// A tile's name within its picture's folder: "LAYER/Z/X_Y".
std::string tileName(const LayerTiles& layer, std::size_t z, std::uint32_t x, std::uint32_t y) {
    return std::string(pictureLayerName(layer.layer)) + "/" + std::to_string(z) + "/" +
           std::to_string(x) + "_" + std::to_string(y);
}

// Calls `each` with the name of every tile of `tiles`' index, in the order
// of its layers, levels, rows and columns.
template <typename Each>
void forEachTile(const PictureTiles& tiles, Each each) {
    for (const LayerTiles& layer : tiles.layers)
        for (std::size_t z = 0; z < layer.levels.size(); ++z) {
            const TileLevelIndex& level = layer.levels[z];
            for (std::uint32_t y = 0; y < level.rows; ++y)
                for (std::uint32_t x = 0; x < level.columns; ++x)
                    if (level.has(x, y)) each(tileName(layer, z, x, y));
        }
}

// Each tile file of a picture's index (those linked to another's file
// left out), relative to the atlas's folder, and the picture's folder,
// made even when it holds no tile.
void addTileFiles(const AtlasPicture& picture, std::vector<std::string>& files) {
    files.push_back(picture.tiles + "/");
    if (!picture.tileLinks.empty()) files.push_back(picture.tiles + "/" + kTileLinksFile);
    forEachTile(*picture.tileIndex, [&](const std::string& name) {
        if (!picture.tileLinks.contains(name)) files.push_back(picture.tiles + "/" + name + ".png");
    });
}

// The tile files of every picture's folder, each folder once.
void addTileFiles(const std::vector<std::vector<AtlasPicture>*>& versions,
                  std::vector<std::string>& files) {
    std::set<std::string> listed;
    for (const std::vector<AtlasPicture>* version : versions)
        for (const AtlasPicture& picture : *version)
            if (picture.tileIndex && listed.insert(picture.tiles).second)
                addTileFiles(picture, files);
}

// The bytes of `relative` in the folder being built, or none.
std::optional<std::string> bytesOf(const AtlasPlace& place, const std::string& relative) {
    std::ifstream in(place.building / nativePath(relative), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in && !in.eof()) return std::nullopt;
    return bytes;
}

// The tile files kept so far, by a hash of their bytes.
using KeptTiles = std::unordered_map<std::size_t, std::vector<std::string>>;

// `relative`'s file, when its bytes equal those of a tile kept before it:
// that tile's file, and `relative`'s file removed. Else `relative` kept.
Result<std::optional<std::string>> shareTile(const AtlasPlace& place, const std::string& relative,
                                             KeptTiles& kept) {
    const std::optional<std::string> bytes = bytesOf(place, relative);
    if (!bytes) return outputFailure(joined(place.shown, relative) + ": cannot be read back");
    std::vector<std::string>& alike = kept[std::hash<std::string>{}(*bytes)];
    for (const std::string& earlier : alike) {
        if (bytesOf(place, earlier) != bytes) continue;
        std::error_code error;
        fs::remove(place.building / nativePath(relative), error);
        if (error) return outputFailure(joined(place.shown, relative) + ": " + error.message());
        return std::optional<std::string>(earlier);
    }
    alike.push_back(relative);
    return std::optional<std::string>();
}

// The folders of a picture's layers and levels whose every tile is linked to
// another's file: removed, as the atlas's marker lists no empty folder.
void removeEmptiedFolders(const AtlasPlace& place, const AtlasPicture& picture) {
    for (const LayerTiles& layer : picture.tileIndex->layers) {
        const fs::path folder =
            place.building / nativePath(picture.tiles) / std::string(pictureLayerName(layer.layer));
        std::error_code ignored;  // a folder that holds a tile stays
        for (std::size_t z = 0; z < layer.levels.size(); ++z)
            fs::remove(folder / std::to_string(z), ignored);
        fs::remove(folder, ignored);
    }
}

// Each tile stored once in its picture's folder: a tile whose bytes equal
// an earlier one's of the folder (in the order of its layers, levels, rows
// and columns) is removed, and the links of every picture of the folder
// name the earlier file instead. The threads that wrote the tiles play no
// part, so the folder is the same whatever their number. A link never
// leaves its folder, so that a picture that changes changes its folder's
// files, which a watch's line reads to say which pictures changed; the
// links are written there too, as a tile that becomes a link to another or
// stops being one changes no tile file.
std::string shareEqualTiles(const AtlasPlace& place,
                            const std::vector<std::vector<AtlasPicture>*>& versions,
                            const OutputContext& context) {
    std::map<std::string, std::map<std::string, std::string>> linksOf;
    for (std::vector<AtlasPicture>* pictures : versions)
        for (AtlasPicture& picture : *pictures) {
            if (!picture.tileIndex) continue;
            if (const auto done = linksOf.find(picture.tiles); done != linksOf.end()) {
                picture.tileLinks = done->second;
                continue;
            }
            std::string error;
            KeptTiles kept;
            forEachTile(*picture.tileIndex, [&](const std::string& name) {
                if (!error.empty()) return;
                const auto shared = shareTile(place, picture.tiles + "/" + name + ".png", kept);
                if (!shared)
                    error = shared.failure().text;
                else if (*shared)
                    picture.tileLinks.emplace(name, **shared);
            });
            if (!error.empty()) return error;
            removeEmptiedFolders(place, picture);
            if (!picture.tileLinks.empty()) {
                std::string lines;
                for (const auto& [own, file] : picture.tileLinks) lines += own + " " + file + "\n";
                error = writeFile(place, picture.tiles + "/" + kTileLinksFile, lines.data(),
                                  lines.size(), context);
                if (!error.empty()) return error;
            }
            linksOf.emplace(picture.tiles, picture.tileLinks);
        }
    return {};
}

// What writing the tiles of one version's pictures told.
struct TilesRun {
    PictureCounts counts;
    std::ostringstream written;
};

// The tiles of `pictures`, drawn from `quest` on `jobs` threads: one set
// for all the pictures of one key. Each picture that has a job gets its
// index.
void writeTiles(const QuestExport& quest, std::vector<AtlasPicture>& pictures,
                const AtlasPlace& place, const AtlasRequest& request, TilesRun& run,
                std::ostream& err, const OutputContext& context) {
    std::map<std::string, std::size_t> requestOf;
    std::vector<TileRequest> requests;
    for (const AtlasPicture& picture : pictures)
        if (picture.job && requestOf.emplace(picture.tiles, requests.size()).second)
            requests.push_back({&*picture.job, joined(place.building, picture.tiles)});
    TileOptions options;
    options.background = Background::Transparent;
    options.jobs = static_cast<unsigned>(request.choices.jobs.value_or(0));
    options.output = context;
    options.effort = request.choices.optimize ? PngEffort::Optimize : PngEffort::Default;
    // The progress counts the tiles as they are written, and each picture
    // once the tiles it shares are all written.
    // The tiles' threads tell it one at a time.
    const std::unique_ptr<RunProgress> progress =
        request.progress ? request.progress(pictures.size()) : nullptr;
    std::mutex telling;
    if (progress) {
        std::vector<std::size_t> sharing(requests.size(), 0);
        for (const AtlasPicture& picture : pictures)
            if (picture.job) ++sharing[requestOf.at(picture.tiles)];
        options.tileWritten = [&] {
            const std::lock_guard lock(telling);
            progress->tileWritten();
        };
        options.pictureDone = [&, sharing](std::size_t at) {
            const std::lock_guard lock(telling);
            for (std::size_t i = 0; i < sharing[at]; ++i) progress->around([] {}, true);
        };
    }
    std::vector<Result<PictureTiles>> results = writePictureTiles(quest, requests, options);
    for (AtlasPicture& picture : pictures) {
        std::string line;
        if (!picture.job) {
            ++run.counts.nothingToDo;
            line = picture.id + ": nothing to do\n";
        } else if (const std::size_t at = requestOf.at(picture.tiles); results[at]) {
            ++run.counts.written;
            picture.tileIndex = *results[at];
            line = joined(place.shown, picture.tiles) + " written\n";
        } else {
            ++run.counts.failed;
            err << joined(place.shown, picture.tiles) << ": " << results[at].failure().text << '\n';
        }
        const auto tell = [&] {
            if (!request.quiet) run.written << line;
        };
        if (progress)
            progress->around(tell, !picture.job);
        else
            tell();
    }
}

Outcome compareWithOld(const AtlasRequest& request, OldVersion& old) {
    if (!request.openOld(old.quest))
        return Failure{FailureKind::OpenFailed, *request.oldPath, {}, {}};
    old.comparison.emplace();
    if (const Outcome compared = compareAtlas(old.quest, *request.quest, request.choices,
                                              *request.oldPath, *old.comparison);
        !compared) {
        Failure failure = compared.failure();
        failure.text = compareFailureText(failure, *request.oldPath, request.questPath);
        return failure;
    }
    return {};
}

}  // namespace

Result<AtlasBuilt> buildAtlas(const AtlasRequest& request, std::ostream& err,
                              const OutputContext& context) {
    const QuestExport& quest = *request.quest;
    const std::string& named = request.folder;
    OutputFolder building;
    if (const Outcome made = building.create(named); !made)
        return folderFailure(named, made.failure());
    const AtlasPlace place{nativePath(building.path()), nativePath(named)};
    std::vector<AtlasPicture> pictures = atlasPictures(quest, request.choices, kTileFolder);
    // The old export stays open while its pictures are drawn.
    OldVersion old;
    std::vector<std::string> files;
    if (request.oldPath) {
        if (const Outcome compared = compareWithOld(request, old); !compared)
            return compared.failure();
    }
    std::optional<AtlasComparison>& comparison = old.comparison;
    // What was written is told once the atlas is in its place. The old
    // pictures follow the new ones, each drawn from its own export.
    AtlasBuilt built;
    // The page's own files first: a fault in writing them shows before the
    // long work of the tiles.
    if (std::string error = writeViewer(place, quest, pictures, files, context); !error.empty())
        return outputFailure(std::move(error));
    TilesRun run;
    writeTiles(quest, pictures, place, request, run, err, context);
    if (comparison)
        writeTiles(old.quest, comparison->oldPictures, place, request, run, err, context);
    built.counts = run.counts;
    const std::size_t total = pictures.size() + (comparison ? comparison->oldPictures.size() : 0);
    if (built.counts.failed != 0)
        return outputFailure(std::to_string(built.counts.failed) + " of " + std::to_string(total) +
                             " pictures failed; " + named + " is left as it was");
    std::vector<std::vector<AtlasPicture>*> versions{&pictures};
    if (comparison) versions.push_back(&comparison->oldPictures);
    if (std::string error = shareEqualTiles(place, versions, context); !error.empty())
        return outputFailure(std::move(error));
    addTileFiles(versions, files);
    if (std::string error =
            writeDescription(place,
                             atlasDescription(quest, titleOf(request.questPath), pictures,
                                              comparison ? &*comparison : nullptr,
                                              atlasDeepestZoom(request.choices.scale)),
                             files, context);
        !error.empty())
        return outputFailure(std::move(error));
    // Last, so that a page that sees it changed finds the whole atlas.
    const std::string generation = atlasGeneration(building.path(), files, request.watched);
    if (std::string failed =
            writeFile(place, kAtlasGeneration, generation.data(), generation.size(), context);
        !failed.empty())
        return outputFailure(std::move(failed));
    // Checked again once out of place: a file put there during the run stays.
    const auto stillOurs = [&](const std::string& oldFolder) -> std::string {
        if (request.force) return {};
        const Result<std::string> found = foreignEntryIn(oldFolder);
        return found ? *found : found.failure().path;
    };
    if (const Outcome swapped = building.finish(stillOurs); !swapped)
        return folderFailure(named, swapped.failure());
    if (const auto& left = building.leftoverFailure())
        return outputFailure("the old atlas could not be removed: it is left at " + left->path +
                             " (" + plainCause({left->systemCode.value_or(0), left->text}) + ")");
    built.written = run.written.str();
    if (comparison) built.changes = comparison->changes.size();
    built.page = joined(place.shown, "index.html");
    return built;
}

Outcome endAtlasWatch(const std::string& folder, const OutputContext& context) {
    const fs::path path = nativePath(folder) / kAtlasGeneration;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const std::string unwatched = unwatchedGeneration(text);
    if (unwatched == text) return {};
    OutputFile file;
    Outcome written = file.create(nativeText(path), context);
    if (written)
        written =
            file.write({reinterpret_cast<const std::uint8_t*>(unwatched.data()), unwatched.size()});
    if (written) written = file.finish();
    return written;
}

}  // namespace cartolux
