// cartolux-cli atlas: the pictures of every listed DMap and every map, drawn
// by the batch's runner through the PNG path, and the page that shows them.

#include "cli/AtlasCommand.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "cli/AtlasCompare.h"
#include "cli/AtlasFolder.h"
#include "cli/AtlasSprites.h"
#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "cli/EmbeddedFile.h"
#include "cli/PictureRunner.h"
#include "cli/SharedOptions.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputFolder.h"
#include "quest/SelectionModel.h"
#include "render/ImageRender.h"

namespace cartolux::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPictureFolder = "pictures";
constexpr const char* kDescriptionFile = "quest.js";

std::string dmapId(int number) { return "dmap-" + hexByte(static_cast<unsigned>(number)); }

std::string joined(const fs::path& folder, const std::string& relative) {
    return nativeText(folder / nativePath(relative));
}

// The same joined as text, the folder kept as given.
std::string joinedText(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return relative;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + relative;
    return folder + static_cast<char>(fs::path::preferred_separator) + relative;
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
// that lists them all, with the pictures and `files` (those written later).
std::string writePage(const AtlasPlace& place, const std::string& description,
                      const QuestExport& quest, const std::vector<AtlasPicture>& pictures,
                      std::vector<std::string>& files, const OutputContext& context) {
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
    if (auto error =
            writeFile(place, kDescriptionFile, description.data(), description.size(), context);
        !error.empty())
        return error;
    files.push_back(kDescriptionFile);
    const ItemSpriteSheet sprites = itemSpriteSheet(quest, pictures);
    if (const Outcome written =
            writeItemSheet(sprites, joined(place.building, kItemSheetFile), context);
        !written)
        return joined(place.shown, kItemSheetFile) + ": " + written.failure().text;
    if (!sprites.cells.empty()) files.push_back(kItemSheetFile);
    for (const AtlasPicture& picture : pictures) files.push_back(picture.file);
    files.push_back(std::string(kPictureFolder) + "/");
    files.push_back(kAtlasGeneration);
    const std::string marker = atlasMarker(files);
    return writeFile(place, kAtlasMarker, marker.data(), marker.size(), context);
}

// The export's file name without its extension.
std::string titleOf(const std::string& questPath) {
    return nativeText(nativePath(questPath).stem());
}

}  // namespace

Checked<AtlasChoices> readAtlasOptions(const AtlasOptions& options) {
    AtlasChoices choices;
    const auto layers = readLayers(options.layers);
    if (!layers.value) return {std::nullopt, layers.error};
    choices.layers = *layers.value;
    choices.items = !options.noItems;
    choices.doors = !options.noDoors;
    const auto scale = readScale(options.scale);
    if (!scale.value) return {std::nullopt, scale.error};
    choices.scale = *scale.value;
    choices.optimize = options.optimize;
    if (options.outputDir && options.outputDir->empty())
        return {std::nullopt, "--output-dir '': give the name of a folder"};
    const auto jobs = readJobs(options.jobs);
    if (!jobs.value) return {std::nullopt, jobs.error};
    choices.jobs = *jobs.value;
    return {choices, {}};
}

std::vector<AtlasPicture> atlasPictures(const QuestExport& quest, const AtlasChoices& choices,
                                        const std::string& folder) {
    std::vector<AtlasPicture> pictures;
    auto add = [&](bool isDMap, int number, std::string id, const std::string& name,
                   std::optional<int> dmap) {
        AtlasPicture picture{
            isDMap, number, std::move(id), std::string(kPictureFolder) + "/" + name + ".png",
            {},     {}};
        PictureContent& content = picture.picture.content;
        content.mode = isDMap ? PictureMode::DMap : PictureMode::Map;
        content.dmap = dmap;
        if (!isDMap) content.map = number;
        proposeScreens(quest, content);
        content.passes.doors = content.passes.doors && choices.doors;
        content.passes.layers = choices.layers;
        content.passes.items = choices.items;
        PictureOutput& output = picture.picture.output;
        output.form = PictureForm::Png;
        output.scale = choices.scale;
        output.background = Background::Transparent;
        output.optimize = choices.optimize;
        output.path = joinedText(folder, picture.file);
        picture.job = RenderJob::setUp(quest, content);
        pictures.push_back(std::move(picture));
    };
    for (const ListEntry& entry : dmapList(quest))
        add(true, entry.data, dmapId(entry.data),
            dmapPictureName(entry.data, quest.dmap(static_cast<std::uint8_t>(entry.data)).name()),
            entry.data);
    // Map mode reads the door rule from the DMap list's first entry, as render --map does.
    for (int map = 1; map <= static_cast<int>(quest.mapCount()); ++map)
        add(false, map, mapPictureName(map), mapPictureName(map), firstListedDMap(quest));
    return pictures;
}

std::string defaultAtlasFolder(const std::string& questPath) {
    const std::string picture = defaultOutputName(questPath);  // the extension made .bmp
    return picture.substr(0, picture.size() - 4) + "-atlas";
}

int runAtlas(const AtlasOptions& options, std::ostream& out, std::ostream& err,
             const OutputContext& context) {
    const auto choices = readAtlasOptions(options);
    if (failsAsUsage(choices, "atlas", err)) return kExitUsage;
    QuestExport quest;
    if (!openQuest(quest, "atlas", options.questPath, err, options.quiet)) return kExitExport;

    const std::string named = options.outputDir.value_or(defaultAtlasFolder(options.questPath));
    if (const std::string foreign = foreignEntryIn(named); !foreign.empty() && !options.force) {
        err << messageStart("atlas") << named
            << (foreign == named ? ": Not a directory"
                                 : " holds files the atlas did not write, such as " + foreign +
                                       "; give --force to replace the folder with all it holds")
            << '\n';
        return kExitOutput;
    }
    OutputFolder building;
    if (const Outcome made = building.create(named); !made) {
        err << cannotWrite("atlas", named, made.failure()) << '\n';
        return kExitOutput;
    }
    const AtlasPlace place{nativePath(building.path()), nativePath(named)};
    std::vector<AtlasPicture> pictures = atlasPictures(quest, *choices.value, building.path());
    // --compare: the old export stays open while its pictures are drawn.
    QuestExport oldQuest;
    std::optional<AtlasComparison> comparison;
    std::vector<std::string> files;
    if (options.compare) {
        if (!openQuest(oldQuest, "atlas", *options.compare, err, options.quiet)) return kExitExport;
        comparison.emplace();
        const CompareTrouble trouble =
            compareAtlas(oldQuest, quest, *choices.value, *options.compare, options.questPath,
                         building.path(), *comparison);
        if (trouble.exitCode != kExitDone) {
            err << messageStart("atlas") << trouble.message << '\n';
            return trouble.exitCode;
        }
        for (const AtlasPicture& old : comparison->oldPictures) files.push_back(old.file);
    }
    std::string error = makeFolder(place, kPictureFolder);
    if (error.empty() && comparison && !comparison->oldPictures.empty())
        error = makeFolder(place, std::string(kOldPictureFolder) + "/" + kPictureFolder);
    if (error.empty())
        error = writePage(place,
                          atlasDescription(quest, titleOf(options.questPath), pictures,
                                           comparison ? &*comparison : nullptr),
                          quest, pictures, files, context);
    if (!error.empty()) {
        err << messageStart("atlas") << error << '\n';
        return kExitOutput;
    }
    // What was written is told once the atlas is in its place. The old
    // pictures follow the new ones, each drawn from its own export.
    std::vector<PictureJob> jobs;
    const auto addJobs = [&](const std::vector<AtlasPicture>& from, const QuestExport& export_) {
        for (const AtlasPicture& picture : from)
            jobs.push_back({picture.id,
                            joined(place.shown, picture.file),
                            picture.picture,
                            picture.job,
                            {},
                            &export_});
    };
    addJobs(pictures, quest);
    if (comparison) addJobs(comparison->oldPictures, oldQuest);
    const PictureRun run{"atlas", choices.value->jobs, options.quiet,
                         [](const PictureJob& picture, const Failure& failure) {
                             return picture.shown + ": " + failure.text;
                         }};
    std::ostringstream written;
    const PictureCounts counts = runPictureJobs(quest, jobs, run, written, err, context);
    if (counts.failed != 0) {
        err << messageStart("atlas") << counts.failed << " of " << jobs.size()
            << " pictures failed; " << named << " is left as it was\n";
        return kExitOutput;
    }
    // Last, so that a page that sees it changed finds the whole atlas.
    const std::string generation = atlasGeneration(building.path(), files);
    if (const std::string failed =
            writeFile(place, kAtlasGeneration, generation.data(), generation.size(), context);
        !failed.empty()) {
        err << messageStart("atlas") << failed << '\n';
        return kExitOutput;
    }
    if (const Outcome swapped = building.finish(); !swapped) {
        err << cannotWrite("atlas", named, swapped.failure()) << '\n';
        return kExitOutput;
    }
    if (!options.quiet && comparison)
        written << comparison->changes.size()
                << (comparison->changes.size() == 1 ? " picture differs" : " pictures differ")
                << " from " << *options.compare << '\n';
    if (!options.quiet)
        out << written.str() << countsLine(counts) << joined(place.shown, "index.html")
            << " written\n";
    return kExitDone;
}

}  // namespace cartolux::cli
