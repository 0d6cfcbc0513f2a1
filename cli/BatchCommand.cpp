// cartolux-cli render --all-dmaps / --all-maps: a picture per DMap or map,
// each described by the same rules as a single render.

#include "cli/BatchCommand.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/CommandSupport.h"
#include "cli/Progress.h"
#include "cli/ScreenChecks.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputFolder.h"
#include "pictures/PictureRunner.h"
#include "quest/NumberList.h"
#include "quest/SelectionModel.h"
#include "render/ImageRender.h"

namespace cartolux::cli {

namespace {

// "bmp or png", ".bmp or .png", "--format bmp or --format png": the form
// table's names, in its order.
std::string formNames(const char* between, const char* before = "") {
    std::string text;
    for (const PictureFormEntry& entry : pictureForms()) {
        if (!text.empty()) text += between;
        text += std::string(before) + entry.name;
    }
    return text;
}

std::string formExtensions() { return formNames(" or ", "."); }
std::string formFlags() { return formNames(" or ", "--format "); }

// A picture to make: its name and the choices that describe it.
struct Picture {
    std::string name;
    RenderChoices choices;
};

std::vector<Picture> batchPictures(const QuestExport& quest, const RenderChoices& choices) {
    const std::string folder = choices.outputDir.value_or(".");
    const char* extension = pictureFormEntry(choices.format).extension;
    std::vector<Picture> pictures;
    for (ListedPicture& listed : listedPictures(quest, choices.allMaps)) {
        RenderChoices picture = choices;
        picture.screens.reset();
        picture.output = joinPath(folder, listed.name + extension);
        // --all-maps: --dmap, when given, stays the DMap list's entry that the door rule reads.
        if (listed.map) picture.map = static_cast<std::uint64_t>(*listed.map);
        if (listed.dmap) {
            picture.dmap = static_cast<std::uint64_t>(*listed.dmap);
            picture.map.reset();
        }
        pictures.push_back({std::move(listed.name), std::move(picture)});
    }
    return pictures;
}

}  // namespace

Checked<PictureForm> readFormat(const std::optional<std::string>& format,
                                const std::optional<std::string>& output) {
    const bool toStandardOutput = output && *output == kStandardOutputName;
    const std::optional<PictureForm> named =
        output && !toStandardOutput ? pictureFormOfPath(*output) : std::nullopt;
    if (format) {
        const std::optional<PictureForm> given = pictureFormNamed(*format);
        if (!given) return {std::nullopt, "--format '" + *format + "': give " + formNames(" or ")};
        if (named && *named != *given)
            return {std::nullopt, "--format " + *format + " contradicts -o '" + *output +
                                      "', a name for a " + pictureFormEntry(*named).name +
                                      " file: give a name ending in ." + *format +
                                      " or leave --format out"};
        return {given, {}};
    }
    if (toStandardOutput || !output)
        return {toStandardOutput ? PictureForm::Png : PictureForm::Bmp, {}};
    if (!named)
        return {std::nullopt, "-o '" + *output + "': give a name ending in " + formExtensions() +
                                  ", or say the format with " + formFlags()};
    return {named, {}};
}

int runBatch(const QuestExport& quest, const RenderChoices& choices, std::ostream& out,
             std::ostream& err, const OutputContext& context) {
    // Every DMap and map comes from the export's own lists, so a picture that
    // cannot be described is wrong for all pictures alike (a palette that is
    // not listed): a usage error, reported once, before anything is written.
    std::vector<PictureJob> jobs;
    for (const Picture& picture : batchPictures(quest, choices)) {
        Checked<PictureDescription> description = buildPicture(quest, picture.choices);
        if (failsAsUsage(description, "render", err)) return kExitUsage;
        PictureJob job{
            picture.name, description.value->output.path, std::move(*description.value), {}, {}};
        job.job = RenderJob::setUp(quest, job.picture.content);
        // The reason a single render of the same picture gives.
        if (!job.job) job.nothingToDo = nothingToDoReason(quest, job.picture.content, quest.path());
        if (const std::string warning =
                job.job ? doorsWarning(choices, job.picture.content, *job.job) : "";
            !warning.empty())
            job.warning = messageStart("render") + picture.name + ": " + warning;
        jobs.push_back(std::move(job));
    }
    // A folder that cannot be made fails every picture alike: one line with
    // the cause, and nothing is tried.
    const std::string folder = choices.outputDir.value_or(".");
    if (const auto refused = refusedDeviceName(folder)) {
        err << messageStart("render") << "cannot make the folder " << folder << ": "
            << plainCause(*refused) << '\n';
        return kExitOutput;
    }
    if (const auto refused = makeFolders(folder)) {
        err << messageStart("render") << "cannot make the folder " << folder << ": "
            << plainCause(*refused) << '\n';
        return kExitOutput;
    }

    const PictureRun run{progressLine(err, "render", choices.quiet), choices.jobs, choices.quiet,
                         [](const PictureJob& picture, const Failure& failure) {
                             return cannotWrite("render", picture.shown, failure);
                         }};
    OutputContext filling = context;
    filling.refuseLinks = true;
    const PictureCounts counts = runPictureJobs(quest, jobs, run, out, err, filling);
    if (!choices.quiet) out << countsLine(counts);
    // Once the export changed under its view every later picture fails at its
    // first screen; the batch reports the export, not the outputs.
    if (quest.changedWhileOpen()) return kExitExport;
    return counts.failed == 0 ? kExitDone : kExitOutput;
}

}  // namespace cartolux::cli
