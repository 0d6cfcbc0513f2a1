// cartolux-cli atlas: the pictures of every listed DMap and every map, drawn
// by the batch's runner through the PNG path, and the page that shows them.

#include "cli/AtlasCommand.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "cli/AtlasCompare.h"
#include "cli/AtlasFolder.h"
#include "cli/AtlasSprites.h"
#include "cli/BatchCommand.h"
#include "cli/BatchRunner.h"
#include "cli/CommandSupport.h"
#include "cli/EmbeddedFile.h"
#include "cli/Progress.h"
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

// The render options an atlas stands for: PNG pictures with render's own
// defaults (the items, and the doors where the grid enables them) unless
// turned off, and the given layers. The background is transparent, so that
// the cells no screen covers show the page's own quiet colour.
RenderOptions renderOptionsOf(const AtlasOptions& options) {
    RenderOptions render;
    render.questPath = options.questPath;
    render.layers = options.layers;
    render.noItems = options.noItems;
    render.noDoors = options.noDoors;
    render.scale = options.scale;
    render.optimize = options.optimize;
    render.format = "png";
    render.background = "transparent";
    render.allDMaps = true;
    render.outputDir = options.outputDir;
    render.jobs = options.jobs;
    return render;
}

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

std::string makeFolder(const fs::path& folder) {
    // Under the hold: an interrupt removes the new atlas folder whole, never
    // while a folder is being made in it.
    const auto hold = holdTemporaries();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return nativeText(folder) + ": " + error.message();
    if (!fs::is_directory(folder, error)) return nativeText(folder) + ": Not a directory";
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
        const fs::path path = place.building / nativePath(file.path);
        if (auto error = makeFolder(path.parent_path()); !error.empty()) return error;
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

struct Counts {
    std::atomic<int> written{0};
    std::atomic<int> nothingToDo{0};
    std::atomic<int> failed{0};
};

// One picture, on one of the batch's threads; it draws with its own job.
PictureReport drawPicture(const QuestExport& quest, AtlasPicture& picture, Counts& counts,
                          const std::string& shown, const OutputContext& context) {
    if (!picture.picture) {
        ++counts.failed;
        return {{}, picture.file + ": " + picture.error + '\n'};
    }
    const Outcome outcome =
        picture.job ? writePicture(quest, *picture.job, picture.picture->output, context)
                    : Outcome(noJobFailure(quest));
    if (outcome) {
        ++counts.written;
        return {shown + " written\n", {}};
    }
    if (outcome.failure().kind == FailureKind::NothingToDo) {
        ++counts.nothingToDo;
        return {picture.id + ": nothing to do\n", {}};
    }
    ++counts.failed;
    return {{}, shown + ": " + outcome.failure().text + '\n'};
}

// The export's file name without its extension.
std::string titleOf(const std::string& questPath) {
    return nativeText(nativePath(questPath).stem());
}

}  // namespace

std::vector<AtlasPicture> atlasPictures(const QuestExport& quest, const RenderChoices& choices,
                                        const std::string& folder) {
    std::vector<AtlasPicture> pictures;
    auto add = [&](bool isDMap, int number, std::string id, const std::string& name,
                   RenderChoices choice) {
        choice.allDMaps = choice.allMaps = false;
        choice.screens.reset();
        AtlasPicture picture;
        picture.isDMap = isDMap;
        picture.number = number;
        picture.id = std::move(id);
        picture.file = std::string(kPictureFolder) + "/" + name + ".png";
        choice.output = joinedText(folder, picture.file);
        Checked<PictureDescription> described = buildPicture(quest, choice);
        picture.picture = std::move(described.value);
        picture.error = std::move(described.error);
        if (picture.picture) picture.job = RenderJob::setUp(quest, picture.picture->content);
        pictures.push_back(std::move(picture));
    };
    for (const ListEntry& entry : dmapList(quest)) {
        RenderChoices picture = choices;
        picture.dmap = static_cast<std::uint64_t>(entry.data);
        picture.map.reset();
        add(true, entry.data, dmapId(entry.data),
            dmapPictureName(entry.data, quest.dmap(static_cast<std::uint8_t>(entry.data)).name()),
            std::move(picture));
    }
    // Map mode reads the door rule from the DMap list's first entry, as render --map does.
    for (int map = 1; map <= static_cast<int>(quest.mapCount()); ++map) {
        RenderChoices picture = choices;
        picture.dmap.reset();
        picture.map = static_cast<std::uint64_t>(map);
        add(false, map, mapPictureName(map), mapPictureName(map), std::move(picture));
    }
    return pictures;
}

int runAtlas(const AtlasOptions& options, std::ostream& out, std::ostream& err,
             const OutputContext& context) {
    const auto choices = readRenderOptions(renderOptionsOf(options));
    if (!choices.value) {
        err << messageStart("atlas") << choices.error << '\n';
        return kExitUsage;
    }
    QuestExport quest;
    if (!openQuest(quest, "atlas", options.questPath, err, options.quiet)) return kExitExport;

    const std::string& named = options.outputDir;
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
    std::string error = makeFolder(place.building / kPictureFolder);
    if (error.empty() && comparison && !comparison->oldPictures.empty())
        error = makeFolder(place.building / kOldPictureFolder / kPictureFolder);
    if (error.empty())
        error = writePage(place,
                          atlasDescription(quest, titleOf(options.questPath), pictures,
                                           comparison ? &*comparison : nullptr),
                          quest, pictures, files, context);
    if (!error.empty()) {
        err << messageStart("atlas") << error << '\n';
        return kExitOutput;
    }
    // The old pictures follow the new ones, each drawn from its own export.
    const std::size_t oldCount = comparison ? comparison->oldPictures.size() : 0;
    const auto pictureAt = [&](std::size_t i) -> AtlasPicture& {
        return i < pictures.size() ? pictures[i] : comparison->oldPictures[i - pictures.size()];
    };
    // What was written is told once the atlas is in its place.
    Counts counts;
    std::ostringstream written;
    {
        Progress progress(err, "atlas", pictures.size() + oldCount, options.quiet);
        runPictures(
            pictures.size() + oldCount, choices.value->jobs,
            [&](std::size_t i) {
                AtlasPicture& picture = pictureAt(i);
                const PictureProgress shown(progress, picture.id);
                PictureReport report =
                    drawPicture(i < pictures.size() ? quest : oldQuest, picture, counts,
                                joined(place.shown, picture.file), context);
                if (options.quiet) report.out.clear();
                return report;
            },
            written, err, &progress);
    }
    if (counts.failed != 0) {
        err << messageStart("atlas") << counts.failed << " of " << pictures.size() + oldCount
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
        out << written.str() << counts.written << " written, " << counts.nothingToDo
            << " nothing to do, " << counts.failed << " failed\n"
            << joined(place.shown, "index.html") << " written\n";
    return kExitDone;
}

}  // namespace cartolux::cli
