// cartolux-cli atlas: the pictures of every listed DMap and every map, drawn
// by the batch's runner through the PNG path, and the page that shows them.

#include "cli/AtlasCommand.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/BatchCommand.h"
#include "cli/BatchRunner.h"
#include "cli/CommandSupport.h"
#include "cli/EmbeddedFile.h"
#include "cli/Progress.h"
#include "mapping/OutputFile.h"
#include "quest/SelectionModel.h"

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
    return (folder / fs::path(relative)).string();
}

// The same joined as text: a path made of narrow strings on Windows comes
// back in another encoding, which would change a picture name's letters.
std::string joinedText(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return relative;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + relative;
    return folder + static_cast<char>(fs::path::preferred_separator) + relative;
}

// Writes `size` bytes to `path` through the output routine: a new file of
// its own beside it, never through a link, synced and moved over it, so a
// failure leaves the old file as it was. The error names the file and the
// cause.
std::string writeFile(const std::string& path, const void* bytes, std::size_t size,
                      const OutputContext& context) {
    OutputFile file;
    Outcome written = file.create(path, context);
    if (written) written = file.write({static_cast<const std::uint8_t*>(bytes), size});
    if (written) written = file.finish();
    if (written) return {};
    return path + ": " + written.failure().text;
}

std::string makeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return folder.string() + ": " + error.message();
    if (!fs::is_directory(folder, error)) return folder.string() + ": Not a directory";
    return {};
}

// The viewer's files, the description and each map's cells.
std::string writePage(const fs::path& folder, const std::string& description,
                      const QuestExport& quest, const OutputContext& context) {
    for (int map = 1; map <= static_cast<int>(quest.mapCount()); ++map) {
        const std::string cells = atlasCells(quest, map);
        if (auto error = writeFile(joined(folder, atlasCellFileName(map)), cells.data(),
                                   cells.size(), context);
            !error.empty())
            return error;
    }
    for (const EmbeddedFile& file : atlasViewerFiles()) {
        const fs::path path = folder / fs::path(file.path);
        if (auto error = makeFolder(path.parent_path()); !error.empty()) return error;
        if (auto error = writeFile(path.string(), file.bytes, file.size, context); !error.empty())
            return error;
    }
    return writeFile(joined(folder, kDescriptionFile), description.data(), description.size(),
                     context);
}

struct Counts {
    std::atomic<int> written{0};
    std::atomic<int> nothingToDo{0};
    std::atomic<int> failed{0};
};

// One picture, on one of the batch's threads; it draws with its own job.
PictureReport drawPicture(const QuestExport& quest, AtlasPicture& picture, Counts& counts,
                          const OutputContext& context) {
    if (!picture.picture) {
        ++counts.failed;
        return {{}, picture.file + ": " + picture.error + '\n'};
    }
    const std::string& path = picture.picture->output.path;
    const Outcome outcome =
        picture.job ? writePicture(quest, *picture.job, picture.picture->output, context)
                    : Outcome(Failure{FailureKind::NothingToDo, {}, std::nullopt, {}});
    if (outcome) {
        ++counts.written;
        return {path + " written\n", {}};
    }
    if (outcome.failure().kind == FailureKind::NothingToDo) {
        ++counts.nothingToDo;
        return {picture.id + ": nothing to do\n", {}};
    }
    ++counts.failed;
    return {{}, path + ": General Error: " + outcome.failure().text + '\n'};
}

// The export's file name without its extension.
std::string titleOf(const std::string& questPath) { return fs::path(questPath).stem().string(); }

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
        choice.output = joinedText(folder, nativeNameFromUtf8(picture.file));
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

    const fs::path folder(options.outputDir);
    std::vector<AtlasPicture> pictures = atlasPictures(quest, *choices.value, options.outputDir);
    std::string error = makeFolder(folder / kPictureFolder);
    if (error.empty())
        error = writePage(folder, atlasDescription(quest, titleOf(options.questPath), pictures),
                          quest, context);
    if (!error.empty()) {
        err << messageStart("atlas") << error << '\n';
        return kExitOutput;
    }
    Counts counts;
    {
        Progress progress(err, "atlas", pictures.size(), options.quiet);
        runPictures(
            pictures.size(), choices.value->jobs,
            [&](std::size_t i) {
                const PictureProgress shown(progress, pictures[i].id);
                PictureReport report = drawPicture(quest, pictures[i], counts, context);
                if (options.quiet) report.out.clear();
                return report;
            },
            out, err, &progress);
    }
    if (!options.quiet)
        out << counts.written << " written, " << counts.nothingToDo << " nothing to do, "
            << counts.failed << " failed\n"
            << joined(folder, "index.html") << " written\n";
    return counts.failed == 0 ? kExitDone : kExitOutput;
}

}  // namespace cartolux::cli
