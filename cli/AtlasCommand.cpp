// cartolux-cli atlas: the options read, the folder checked, the atlas built
// (atlas/AtlasBuild.h) and what it did told.

#include "cli/AtlasCommand.h"

#include "atlas/AtlasBuild.h"
#include "atlas/AtlasFolder.h"
#include "cli/CommandSupport.h"
#include "cli/Progress.h"
#include "cli/SharedOptions.h"
#include "mapping/FolderScan.h"

namespace cartolux::cli {

namespace {

constexpr const char* kAtlasCommand = "atlas";

// Checks the options one after another and returns at the first bad one, with no value and the
// message for the user. It prints nothing itself, so tellAtlasScale and runAtlas can each call it
// on the same options.
Checked<AtlasChoices> readAtlasOptions(const AtlasOptions& options) {
    AtlasChoices choices;
    const auto layers = readLayers(options.layers);
    if (!layers.value) return {std::nullopt, layers.error};
    choices.layers = *layers.value;
    choices.items = !options.noItems;
    choices.doors = !options.noDoors;
    // The range is checked on the parsed number before the cast to int, so a huge value is refused
    // rather than cut down to one that seems to fit.
    const auto scale = parseNumber(options.scale);
    if (!scale || *scale < 1 || *scale > static_cast<std::uint64_t>(kAtlasMaxScale))
        return {std::nullopt, "--scale '" + options.scale + "': give a whole number from 1 to " +
                                  std::to_string(kAtlasMaxScale)};
    choices.scale = static_cast<int>(*scale);
    choices.optimize = options.optimize;
    // Only a folder given as '' is refused. With the option left out, folderOf falls back to the
    // default, which it would not do for an empty string.
    if (options.outputDir && options.outputDir->empty())
        return {std::nullopt, "--output-dir '': give the name of a folder"};
    const auto jobs = readJobs(options.jobs);
    if (!jobs.value) return {std::nullopt, jobs.error};
    choices.jobs = *jobs.value;
    return {choices, {}};
}

// The folder named, or the one beside the export.
std::string folderOf(const AtlasOptions& options) {
    return options.outputDir.value_or(defaultAtlasFolder(options.questPath));
}

// The message of a folder that an atlas may not replace; empty when it may.
// A folder that holds an export the atlas reads is refused even with --force.
std::string refusal(const AtlasOptions& options) {
    // This check comes before the look at --force, since replacing the folder would take the
    // export with it. Without --compare the second pointer is null and is skipped.
    const std::string named = folderOf(options);
    for (const std::string* read :
         {&options.questPath, options.compare ? &*options.compare : nullptr})
        if (read && folderHolds(named, *read))
            return "cannot write " + named + ": it holds " + *read +
                   ", an export the atlas reads; give a folder that does not hold it";
    if (options.force) return {};
    // Three answers are told apart: a failure when the look itself failed, an empty string when
    // nothing foreign was found, and otherwise the path of a foreign entry. A path equal to the
    // folder's own means that the name itself is the obstacle, as with a link or a plain file.
    const Result<std::string> foreign = foreignEntryIn(named);
    if (!foreign)
        return "cannot tell whether " + named +
               " holds files the atlas did not write: " + foreign.failure().path + ": " +
               plainCause({foreign.failure().systemCode.value_or(0), foreign.failure().text}) +
               "; give --force to replace the folder with all it holds";
    if (foreign->empty()) return {};
    if (*foreign != named)
        return named + " holds files the atlas did not write, such as " + *foreign +
               "; give --force to replace the folder with all it holds";
    if (entryKindOf(named) == EntryKind::Link)
        return named + ": it is a link; give the folder it names";
    return named + ": Not a directory";
}

// Kinds not named here, including any added later, count as output failures.
int exitCodeOf(const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::Usage:
            return kExitUsage;
        case FailureKind::OpenFailed:
        case FailureKind::ExportChanged:
            return kExitExport;
        default:
            return kExitOutput;
    }
}

}  // namespace

// Stays silent on bad options, because runAtlas reports those itself, and at scale 1. The factor
// told is a power of two: a deepest zoom of 3 gives 8 x.
void tellAtlasScale(const AtlasOptions& options, std::ostream& err) {
    const auto choices = readAtlasOptions(options);
    if (options.quiet || !choices.value || choices.value->scale == 1) return;
    const int scale = choices.value->scale;
    err << messageStart(kAtlasCommand) << "--scale " << scale
        << ": the tiles stay at native size; the page zooms them in, crisp, to "
        << (1 << atlasDeepestZoom(scale)) << " x\n";
}

std::string defaultAtlasFolder(const std::string& questPath) {
    // The last four characters are the .bmp, so quest.qsu becomes quest.bmp and then quest-atlas.
    const std::string picture = defaultOutputName(questPath);  // the extension made .bmp
    return picture.substr(0, picture.size() - 4) + "-atlas";
}

int runAtlas(const AtlasOptions& options, std::ostream& out, std::ostream& err,
             const OutputContext& context) {
    const auto choices = readAtlasOptions(options);
    if (failsAsUsage(choices, kAtlasCommand, err)) return kExitUsage;
    if (!options.watch) tellAtlasScale(options, err);
    QuestExport quest;
    if (!openQuest(quest, kAtlasCommand, options.questPath, err, options.quiet)) return kExitExport;
    // Settled before buildAtlas is called, so a refused folder is left as it was.
    if (const std::string refused = refusal(options); !refused.empty()) {
        err << messageStart(kAtlasCommand) << refused << '\n';
        return kExitOutput;
    }
    AtlasRequest request;
    // The request borrows this local quest, which must outlive the buildAtlas call.
    request.quest = &quest;
    request.questPath = options.questPath;
    request.folder = folderOf(options);
    request.choices = *choices.value;
    request.quiet = options.quiet;
    request.progress = progressLine(err, kAtlasCommand, options.quiet);
    request.oldPath = options.compare;
    request.watched = options.watch;
    request.force = options.force;
    // Reads options.compare without a check, so it may be called only when oldPath is set.
    request.openOld = [&](QuestExport& old) {
        return openQuest(old, kAtlasCommand, *options.compare, err, options.quiet);
    };
    const Result<AtlasBuilt> built = buildAtlas(request, err, context);
    if (!built) {
        // A failure may come without text; then no line is added here, but the exit code still
        // tells of it.
        if (!built.failure().text.empty())
            err << messageStart(kAtlasCommand) << built.failure().text << '\n';
        return exitCodeOf(built.failure());
    }
    // Quiet drops only the summary on out; the failures above are still written to err.
    if (options.quiet) return kExitDone;
    out << built->written;
    if (built->changes)
        out << *built->changes << (*built->changes == 1 ? " picture differs" : " pictures differ")
            << " from " << *options.compare << '\n';
    out << countsLine(built->counts) << built->page << " written\n";
    return kExitDone;
}

// Takes the folder from folderOf, as runAtlas does, so both mean the same one. A failure is only
// told, even under quiet, and does not reach the caller. The cartolux:: prefix names the outer
// function rather than this one.
void endAtlasWatch(const AtlasOptions& options, std::ostream& err, const OutputContext& context) {
    if (const Outcome ended = cartolux::endAtlasWatch(folderOf(options), context); !ended)
        err << messageStart(kAtlasCommand) << folderOf(options) << ": " << ended.failure().text
            << '\n';
}

}  // namespace cartolux::cli
