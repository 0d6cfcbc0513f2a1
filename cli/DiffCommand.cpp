// cartolux-cli diff: each picture rendered from both exports into memory,
// the two compared screen by screen, the differences listed and the new
// picture written with them marked.

#include "cli/DiffCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <sstream>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "cli/JsonOutput.h"
#include "cli/SharedOptions.h"
#include "cli/VersionCompare.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"
#include "render/PictureWriter.h"
#include "render/ScreenDiff.h"

namespace cartolux::cli {

namespace {

constexpr const char* kCommand = "diff";
// --exit-code: something differs, as a comparison of files says it.
constexpr int kExitDiffers = 1;

using Holders = ScreenPresence;
using DiffPicture = ComparedPicture;

struct Output {
    std::optional<std::string> path;  // -o: the one picture
    std::optional<std::string> folder;
    PictureForm form = PictureForm::Png;
};

std::string outputPathOf(const Output& output, const DiffPicture& picture) {
    if (output.path) return *output.path;
    return nativeText(nativePath(*output.folder) /
                      nativePath(picture.fileName + pictureFormEntry(output.form).extension));
}

Outcome writeMarked(const QuestExport& oldQuest, const QuestExport& newQuest,
                    const MapImage& marked, const std::string& path, PictureForm form,
                    const OutputContext& context) {
    if (oldQuest.mapping().isSameFile(path) || newQuest.mapping().isSameFile(path)) {
        const SystemError inUse = fileInUseError();
        return Failure{FailureKind::CreateFailed, path, inUse.code, inUse.text};
    }
    PictureOutput output;
    output.form = form;
    output.path = path;
    return pictureFormEntry(form).writer.writeImage(marked, output, context);
}

CompareTrouble comparePicture(const QuestExport& oldQuest, const QuestExport& newQuest,
                              const RenderChoices& choices, const Output& output,
                              const DiffOptions& options, const OutputContext& context,
                              DiffPicture& picture) {
    if (picture.holders != Holders::Both) return {};
    PictureVersion oldVersion, newVersion;
    if (CompareTrouble trouble =
            compareVersionsOf(oldQuest, newQuest, choices, options.oldPath,
                              options.picture.questPath, picture, oldVersion, newVersion);
        trouble.exitCode != kExitDone)
        return trouble;
    if ((!output.path && !output.folder) || !picture.comparison.differs() ||
        newVersion.image.pixels.empty())
        return {};
    const std::string path = outputPathOf(output, picture);
    const Outcome written =
        writeMarked(oldQuest, newQuest, markedPicture(oldVersion, newVersion, picture.comparison),
                    path, output.form, context);
    if (!written)
        return {
            kExitOutput,
            cannotWrite(kCommand, path, written.failure()).substr(messageStart(kCommand).size())};
    picture.written = path;
    return {};
}

std::string pictureTitle(const QuestExport& oldQuest, const QuestExport& newQuest,
                         const DiffPicture& picture) {
    if (picture.map) return "map " + std::to_string(*picture.map);
    const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
    const int map = holder.dmap(static_cast<std::uint8_t>(*picture.dmap)).map() + 1;
    return "DMap " + shownNumber(static_cast<std::uint64_t>(*picture.dmap)) + ", map " +
           std::to_string(map);
}

std::string screenText(const ScreenDifference& screen) {
    std::string text = "  screen " + shownNumber(static_cast<std::uint64_t>(screen.screen)) + ": ";
    switch (screen.presence) {
        case ScreenPresence::OnlyOld:
            return text + "only in the old version\n";
        case ScreenPresence::OnlyNew:
            return text + "only in the new version\n";
        case ScreenPresence::Both:
            break;
    }
    text += std::to_string(screen.pixels) + " pixels differ\n";
    for (const RecordCause& cause : listedCauses(screen.causes)) text += "    " + cause.text + '\n';
    return text;
}

void writeText(const QuestExport& oldQuest, const QuestExport& newQuest,
               const std::vector<DiffPicture>& pictures, std::ostream& out) {
    std::size_t differing = 0;
    for (const DiffPicture& picture : pictures) {
        if (!picture.differs()) continue;
        ++differing;
        out << pictureTitle(oldQuest, newQuest, picture) << ": ";
        if (picture.holders != Holders::Both) {
            out << "only in the " << presenceWord(picture.holders) << " version\n";
            continue;
        }
        const std::size_t count = picture.comparison.screens.size();
        out << count << (count == 1 ? " screen differs" : " screens differ");
        if (!picture.written.empty()) out << ", marked in " << picture.written;
        out << '\n';
        for (const ScreenDifference& screen : picture.comparison.screens) out << screenText(screen);
    }
    if (differing == 0) out << "no differences\n";
}

Json screenJson(const ScreenDifference& screen) {
    Json causes = Json::array();
    for (const RecordCause& cause : listedCauses(screen.causes))
        causes.push_back({{"kind", causeKindName(cause.kind)}, {"text", cause.text}});
    return {{"screen", screen.screen},
            {"presence", presenceWord(screen.presence)},
            {"pixels", screen.pixels},
            {"causes", std::move(causes)}};
}

Json pictureJson(const QuestExport& oldQuest, const QuestExport& newQuest,
                 const DiffPicture& picture) {
    Json json = Json::object();
    if (picture.dmap) {
        const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
        json["dmap"] = *picture.dmap;
        json["map"] = holder.dmap(static_cast<std::uint8_t>(*picture.dmap)).map() + 1;
    } else {
        json["map"] = *picture.map;
    }
    json["presence"] = presenceWord(picture.holders);
    Json screens = Json::array();
    for (const ScreenDifference& screen : picture.comparison.screens)
        screens.push_back(screenJson(screen));
    json["screens"] = std::move(screens);
    if (!picture.written.empty()) json["picture"] = picture.written;
    return json;
}

void writeJson(const QuestExport& oldQuest, const QuestExport& newQuest,
               const std::vector<DiffPicture>& pictures, std::ostream& out) {
    Json list = Json::array();
    for (const DiffPicture& picture : pictures)
        if (picture.differs()) list.push_back(pictureJson(oldQuest, newQuest, picture));
    const bool differs = !list.empty();
    out << jsonText(Json{{"differs", differs}, {"pictures", std::move(list)}}, -1) << '\n';
}

Checked<Output> readOutput(const RenderOptions& options, const RenderChoices& choices) {
    Output output;
    output.path = choices.output;
    output.folder = choices.outputDir;
    if (output.path && *output.path == kStandardOutputName)
        return {std::nullopt, "-o -: the differences go to standard output; give -o PATH"};
    output.form = choices.output || options.format ? choices.format : PictureForm::Png;
    if (output.folder) {
        if (const auto refused = refusedDeviceName(*output.folder))
            return {std::nullopt,
                    "cannot make the folder " + *output.folder + ": " + plainCause(*refused)};
        std::error_code made;
        std::filesystem::create_directories(nativePath(*output.folder), made);
        if (made)
            return {std::nullopt, "cannot make the folder " + *output.folder + ": " +
                                      plainCause({made.value(), made.message()})};
    }
    return {output, {}};
}

}  // namespace

CLI::App* addDiffCommand(CLI::App& app, DiffOptions& options) {
    RenderOptions& picture = options.picture;
    CLI::App* command = app.add_subcommand(
        "diff",
        "Compare the pictures of two versions of a quest export screen by screen: the screens "
        "that differ, how many pixels, and what in the records differs");
    command->add_option("old", options.oldPath, "The older quest export (.qsu)")
        ->type_name("OLD.qsu")
        ->required();
    command->add_option("new", picture.questPath, "The newer quest export (.qsu)")
        ->type_name("NEW.qsu")
        ->required();
    addSelection(*command, picture.dmap, picture.map,
                 "Compare this DMap's pictures (default: the new version's first listed DMap)",
                 "Compare the pictures of this map, every screen of it: 1 to the number of maps, "
                 "in decimal",
                 false);
    command->add_option("--palette", picture.palette, "own, main or P, as render (default: own)")
        ->type_name("own|main|P");
    addLayers(*command, picture.layers);
    command->add_flag("--doors", picture.doors,
                      "Ask for the doors also where the DMap is no dungeon, as render");
    command->add_flag("--no-doors", picture.noDoors, "Draw no doors");
    command->add_flag("--items", picture.items, "Draw each screen's item (default: on)");
    command->add_flag("--no-items", picture.noItems, "Draw no items");
    addOptionalText(*command, "--screens", picture.screens, "Compare these screens, as render",
                    "LIST");
    addOptionalText(*command, "--exclude", picture.exclude, "Leave these screens out, as render",
                    "LIST");
    command->add_flag("--all-dmaps", picture.allDMaps,
                      "Compare every DMap that either version lists");
    command->add_flag("--all-maps", picture.allMaps,
                      "Compare every map that either version holds, in Map mode");
    addOptionalText(
        *command, "-o,--output", picture.output,
        "Write the new picture with the differences marked (.png or .bmp): unchanged screens "
        "dimmed, changed screens outlined (red; green: added; blue: removed), changed pixels "
        "magenta; with --all-dmaps or --all-maps the folder, as --output-dir",
        "PATH");
    addOptionalText(*command, "--format", picture.format,
                    "bmp or png for the marked pictures (default: png)", "bmp|png");
    addOptionalText(
        *command, "--output-dir", picture.outputDir,
        "With --all-dmaps or --all-maps: write a marked picture for each picture that differs "
        "into this folder, named as render's batch names them",
        "DIR");
    command->add_flag("--json", options.json,
                      "Print one JSON object: the pictures that differ, each with its screens");
    command->add_flag("--exit-code", options.exitCode,
                      "Exit with 1 when something differs (default: 0 either way)");
    command->add_flag("-q,--quiet", picture.quiet,
                      "Print nothing but errors and the comparison: no warnings (default: off)");
    command->footer(
        "Screen, DMap and palette numbers are hexadecimal, as the grid, the atlas and info show "
        "them (17, 3A, 0x3A); give decimal with 0n (0n58). Map numbers are decimal.\nExit codes: 0 "
        "done (with --exit-code: "
        "no difference), 1 with --exit-code: something differs, 2 usage error, 3 an export "
        "cannot be opened, 4 an output cannot be written.");
    return command;
}

int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err,
            const OutputContext& context) {
    const auto choices = readRenderOptions(options.picture);
    if (failsAsUsage(choices, kCommand, err)) return kExitUsage;
    QuestExport oldQuest, newQuest;
    const bool quiet = options.picture.quiet;
    if (!openQuest(oldQuest, kCommand, options.oldPath, err, quiet)) return kExitExport;
    if (!openQuest(newQuest, kCommand, options.picture.questPath, err, quiet)) return kExitExport;
    auto pictures = comparedPictures(oldQuest, newQuest, *choices.value);
    if (failsAsUsage(pictures, kCommand, err)) return kExitUsage;
    const auto output = readOutput(options.picture, *choices.value);
    if (!output.value) {
        err << messageStart(kCommand) << output.error << '\n';
        return output.error.rfind("-o -", 0) == 0 ? kExitUsage : kExitOutput;
    }
    for (DiffPicture& picture : *pictures.value) {
        const CompareTrouble trouble = comparePicture(oldQuest, newQuest, *choices.value,
                                                      *output.value, options, context, picture);
        if (trouble.exitCode != kExitDone) {
            err << messageStart(kCommand) << trouble.message << '\n';
            return trouble.exitCode;
        }
    }
    if (options.json)
        writeJson(oldQuest, newQuest, *pictures.value, out);
    else
        writeText(oldQuest, newQuest, *pictures.value, out);
    bool differs = false;
    for (const DiffPicture& picture : *pictures.value) differs = differs || picture.differs();
    return options.exitCode && differs ? kExitDiffers : kExitDone;
}

}  // namespace cartolux::cli
