// cartolux-cli diff: each picture rendered from both exports into memory,
// the two compared screen by screen, the differences listed and the new
// picture written with them marked.

#include "cli/DiffCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <sstream>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "cli/DiffReport.h"
#include "cli/SharedOptions.h"
#include "compare/VersionCompare.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputFolder.h"
#include "quest/JsonOutput.h"
#include "render/PictureWriter.h"
#include "render/ScreenDiff.h"

namespace cartolux::cli {

namespace {

// Registers the diff subcommand and runs it: runDiff settles which pictures to compare, opens both
// exports, fills one ComparedPicture after another and only then prints the report. The parsed
// options pass through diffSelection and render's own option reader into one RenderChoices, which
// scopeOf turns into the pictures and renderedContent into the drawing of each side. The
// ComparedPicture objects are the shared state: the compare functions write into them by
// reference, and the text or JSON report and the exit code are worked out from the same list.
// Trouble with a picture travels back as a CompareTrouble, and runDiff alone prints it.
constexpr const char* kCommand = "diff";
// --exit-code: something differs, as a comparison of files says it.
constexpr int kExitDiffers = 1;

using Holders = ScreenPresence;
using DiffPicture = ComparedPicture;

// At most a report is wanted when both path and folder are unset; the compare functions check that
// before they reach outputPathOf, which needs one of the two.
struct Output {
    std::optional<std::string> path;  // -o: the one picture
    std::optional<std::string> folder;
    PictureForm form = PictureForm::Png;
};

// The choices of one picture: its DMap or map set as a single render's.
RenderChoices singlePictureChoices(const RenderChoices& choices, const ComparedPicture& picture) {
    // A copy, because the same choices serve each picture of the run. The batch flags are cleared
    // so that buildPicture sees the choices of a single picture.
    RenderChoices single = choices;
    single.allDMaps = single.allMaps = false;
    // A picture with a DMap drops the user's map here, and the next test puts a map back only if
    // the picture names one itself. A picture without a DMap keeps the DMap the choices already
    // hold, so --map together with --dmap still reaches buildPicture as both.
    if (picture.dmap) {
        single.dmap = static_cast<std::uint64_t>(*picture.dmap);
        single.map.reset();
    }
    if (picture.map) single.map = static_cast<std::uint64_t>(*picture.map);
    single.output = "-";  // never written: the comparison has outputs of its own
    return single;
}

// Each version's picture as render draws it; with --map and no --dmap, the
// DMap list's entry is each version's own first.
ContentOf renderedContent(const RenderChoices& choices) {
    // The lambda keeps a reference to choices, not a copy, so the choices must outlive the
    // returned function. Callers here use it within one call while runDiff still holds the
    // choices.
    return [&choices](const QuestExport& quest,
                      const ComparedPicture& picture) -> Result<PictureContent> {
        auto built = buildPicture(quest, singlePictureChoices(choices, picture));
        // Whatever stops buildPicture is passed on as a usage failure with its text; the callers
        // turn that into an exit code and a message.
        if (!built.value) return Failure{FailureKind::Usage, {}, std::nullopt, built.error};
        return std::move(built.value->content);
    };
}

// The pictures the choices name; a DMap or map that neither version offers
// is a usage error.
Checked<CompareScope> scopeOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                              const RenderChoices& choices) {
    using Kind = CompareScope::Kind;
    // Both flags together must be tested first: either single test below would match as well and
    // drop half of the comparison.
    if (choices.allMaps && choices.allDMaps) return {CompareScope{Kind::Every, 0}, {}};
    if (choices.allMaps) return {CompareScope{Kind::AllMaps, 0}, {}};
    if (choices.allDMaps) return {CompareScope{Kind::AllDMaps, 0}, {}};
    if (choices.map) {
        // The clamp comes before the narrowing to int: 4294967297 would otherwise turn into 1 and
        // name a real map, while clamped it is 256. The error text below still gets the number as
        // the user gave it.
        const auto map = std::min<std::uint64_t>(*choices.map, 256);
        // One version holding the map is enough, since a map that was added or removed is a
        // difference to show. The text of the refusal comes from the newer version's range.
        if (!holdsMap(oldQuest, map) && !holdsMap(newQuest, map))
            return {std::nullopt, mapInRange(newQuest, *choices.map).error};
        return {CompareScope{Kind::Map, static_cast<int>(map)}, {}};
    }
    std::optional<int> dmap = firstListedDMap(newQuest);
    if (!dmap) dmap = firstListedDMap(oldQuest);
    if (choices.dmap) {
        // Clamped for the same reason as the map number, so that a huge value cannot wrap round to
        // a listed DMap.
        const auto number = std::min<std::uint64_t>(*choices.dmap, 256);
        if (!isListedDMap(oldQuest, number) && !isListedDMap(newQuest, number))
            return {std::nullopt, listedDMap(newQuest, *choices.dmap).error};
        dmap = static_cast<int>(number);
    }
    if (!dmap) return {std::nullopt, "no DMap is listed in either version: give --map N"};
    return {CompareScope{Kind::DMap, *dmap}, {}};
}

// The path given with -o is used as it stands, extension included; only a folder gets the
// picture's own file name with the extension of the form. Needs output.path or output.folder to be
// set, as the folder is read without a test.
std::string outputPathOf(const Output& output, const DiffPicture& picture) {
    if (output.path) return *output.path;
    return nativeText(nativePath(*output.folder) /
                      nativePath(picture.fileName + pictureFormEntry(output.form).extension));
}

// Why a picture could not be compared, with its exit code; empty: compared.
struct CompareTrouble {
    // runDiff goes by this code alone, so a message returned with kExitDone would never be
    // printed.
    int exitCode = kExitDone;
    std::string message;
};

// The marked picture written where the output asks; the trouble of a write
// that fails.
CompareTrouble writeMarkedTo(const QuestExport& oldQuest, const QuestExport& newQuest,
                             const MapImage& marked, const Output& output,
                             const OutputContext& context, DiffPicture& picture) {
    const std::string path = outputPathOf(output, picture);
    // Tested before anything is written, so a picture without pixels gives a message that names it
    // and no file is begun.
    if (marked.pixels.empty())
        return {kExitOutput, "cannot write " + path + ": " +
                                 diffPictureTitle(oldQuest, newQuest, picture) +
                                 " has no screen to draw in either version"};
    const Outcome written = writeMarked(oldQuest, newQuest, marked, path, output.form, context);
    if (!written)
        return {
            // runDiff puts messageStart(kCommand) before each trouble's message. The same length
            // is cut from the front of cannotWrite's text here, or the start would be printed
            // twice.
            kExitOutput,
            cannotWrite(kCommand, path, written.failure()).substr(messageStart(kCommand).size())};
    // Set only after the write succeeded, so a path recorded here stands for a picture that was
    // written.
    picture.written = path;
    return {};
}

// A picture that one version alone holds: its screens listed, and its
// picture marked as added or removed where a folder or -o asks for it.
CompareTrouble compareOneVersion(const QuestExport& oldQuest, const QuestExport& newQuest,
                                 const RenderChoices& choices, const Output& output,
                                 const DiffOptions& options, const OutputContext& context,
                                 DiffPicture& picture) {
    const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
    // Unlike a picture both versions hold, this one needs no test for differences before it goes
    // into a folder: being in one version alone is the difference.
    const bool marked = output.path || output.folder;
    PictureVersion version;
    // The version's content is asked for only when a marked picture will be made from it;
    // otherwise null is passed and the screens are just listed.
    if (const Outcome listed =
            listOneVersion(holder, renderedContent(choices), picture, marked ? &version : nullptr);
        !listed)
        return {compareExitCode(listed.failure()),
                compareFailureText(listed.failure(), options.oldPath, options.picture.questPath)};
    if (!marked) return {};
    // The places must come from the same side as the holder, as they are used with that version's
    // content. Both cannot occur here, because comparePicture sends on only pictures that one
    // version holds.
    const ScreenPlaces& places = picture.holders == Holders::OnlyOld ? picture.comparison.oldPlaces
                                                                     : picture.comparison.newPlaces;
    return writeMarkedTo(oldQuest, newQuest, markedOneVersion(version, places, picture.comparison),
                         output, context, picture);
}

// -o writes its one picture whether or not it differs; a folder holds the
// pictures that differ.
CompareTrouble comparePicture(const QuestExport& oldQuest, const QuestExport& newQuest,
                              const RenderChoices& choices, const Output& output,
                              const DiffOptions& options, const OutputContext& context,
                              DiffPicture& picture) {
    if (picture.holders != Holders::Both)
        return compareOneVersion(oldQuest, newQuest, choices, output, options, context, picture);
    // compareVersionsOf fills these two beside picture.comparison, and markedPicture below draws
    // from all three, so the comparison has to come first.
    PictureVersion oldVersion, newVersion;
    if (const Outcome compared = compareVersionsOf(oldQuest, newQuest, renderedContent(choices),
                                                   picture, oldVersion, newVersion);
        !compared)
        return {compareExitCode(compared.failure()),
                compareFailureText(compared.failure(), options.oldPath, options.picture.questPath)};
    // With neither output set, the comparison in picture is the whole result. With a folder, a
    // picture without differences leaves no file.
    if (!output.path && !(output.folder && picture.comparison.differs())) return {};
    return writeMarkedTo(oldQuest, newQuest,
                         markedPicture(oldVersion, newVersion, picture.comparison), output, context,
                         picture);
}

// Does more than read: it also makes the output folder, so call it only once the other choices
// have been accepted. The start of the error text matters too, as runDiff picks the exit code by
// it.
Checked<Output> readOutput(const RenderOptions& options, const RenderChoices& choices) {
    Output output;
    output.path = choices.output;
    output.folder = choices.outputDir;
    if (output.path && *output.path == kStandardOutputName)
        return {std::nullopt, "-o -: the differences go to standard output; give -o PATH"};
    // The test is (choices.output || options.format). The form in choices counts only if -o or
    // --format was given; with just --output-dir the pictures are PNG, whatever form choices
    // holds.
    output.form = choices.output || options.format ? choices.format : PictureForm::Png;
    if (output.folder) {
        // Device names are refused before makeFolders is tried, so no folder is made for such a
        // name.
        if (const auto refused = refusedDeviceName(*output.folder))
            return {std::nullopt,
                    "cannot make the folder " + *output.folder + ": " + plainCause(*refused)};
        if (const auto refused = makeFolders(*output.folder))
            return {std::nullopt,
                    "cannot make the folder " + *output.folder + ": " + plainCause(*refused)};
    }
    return {output, {}};
}

}  // namespace

// CLI11 writes the parsed values into the variables bound here, so options must stay alive and in
// place until parsing is over. The local picture is a reference into options, not a copy, which is
// why binding to its members is sound.
CLI::App* addDiffCommand(CLI::App& app, DiffOptions& options) {
    RenderOptions& picture = options.picture;
    CLI::App* command = app.add_subcommand(
        "diff",
        "Compare the pictures of two versions of a quest export screen by screen: the screens "
        "that differ, how many pixels, and what in the records differs\n"
        "Every DMap and every map unless --dmap, --map, --all-dmaps or --all-maps choose; the "
        "last line says what was compared and counts the pictures and screens changed, added "
        "and removed.");
    command->add_option("old", options.oldPath, "The older quest export (.qsu)")
        ->type_name("OLD.qsu")
        ->required();
    // The newer export takes the place of render's single quest path, so code that reads
    // options.picture finds the new version there; the older path lies beside it in DiffOptions.
    command->add_option("new", picture.questPath, "The newer quest export (.qsu)")
        ->type_name("NEW.qsu")
        ->required();
    addSelection(*command, picture.dmap, picture.map,
                 "Compare this DMap's pictures, a number that info lists (default: every DMap "
                 "and every map)",
                 "Compare the pictures of this map, every screen of it: 1 to the number of maps, "
                 "in decimal (default: every DMap and every map)",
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
                      "Compare every DMap that either version lists; with --all-maps the maps "
                      "too (default: both, unless --dmap or --map is given)");
    command->add_flag("--all-maps", picture.allMaps,
                      "Compare every map that either version holds, in Map mode (default: with "
                      "every DMap, unless --dmap or --map is given)");
    addOptionalText(
        *command, "-o,--output", picture.output,
        "Write the new picture with the differences marked (.png or .bmp), written whether or "
        "not it differs: unchanged screens dimmed, changed screens outlined (red; green: added; "
        "blue: removed), changed pixels magenta; a picture only one version holds is that "
        "version's, its screens outlined; with more than one picture compared the folder, as "
        "--output-dir (default: none)",
        "PATH");
    addOptionalText(*command, "--format", picture.format,
                    "bmp or png for the marked pictures (default: png)", "bmp|png");
    addOptionalText(
        *command, "--output-dir", picture.outputDir,
        "With more than one picture compared: write a marked picture for each picture that "
        "differs into this folder, named as render's batch names them (default: none)",
        "DIR");
    command->add_flag("--json", options.json,
                      "Print one JSON object: what was compared, the counts, and the pictures "
                      "that differ, each with its screens and every cause with its fields "
                      "(default: off, text)");
    command->add_flag("--stat", options.stat,
                      "Print a line per picture that differs, with its screens changed, added "
                      "and removed, and the counts, not each screen (default: off)");
    command->add_flag("--exit-code", options.exitCode,
                      "Exit with 1 when something differs (default: 0 either way)");
    command->add_flag("-q,--quiet", picture.quiet,
                      "Print nothing but errors and the comparison: no warnings (default: off)");
    // The exit codes are plain text here. A change to kExitDiffers or to the order of failures in
    // runDiff has to be made in this text as well.
    command->footer(
        "Screen, DMap and palette numbers are hexadecimal, as the grid, the atlas and info show "
        "them (17, 3A, 0x3A); give decimal with 0n (0n58). Map numbers are decimal.\nExit codes: 0 "
        "done (with --exit-code: "
        "no difference), 1 with --exit-code: something differs, 2 usage error, 3 an export "
        "cannot be opened, 4 an output cannot be written.");
    return command;
}

namespace {

// Without --dmap, --map or a batch option, diff compares every DMap and
// every map. Render's rules read the options as one batch; both lists are
// then set. What a batch refuses is said in the words of this case.
struct DiffSelection {
    // What render's option reader is given; it differs from the user's options only in the batch
    // flags.
    RenderOptions asRead;
    // The lists really wanted. runDiff writes both flags back over the choices once they have been
    // read.
    bool dmaps = false;
    bool maps = false;
    // Empty when the options can be taken.
    std::string refusal;
};

DiffSelection diffSelection(const RenderOptions& options) {
    DiffSelection selection;
    selection.asRead = options;
    // True only when none of the four selecting options is given. With no options at all, dmaps
    // and maps both become true, asRead carries allDMaps alone, and after runDiff restores both
    // flags scopeOf answers Kind::Every.
    const bool every = !options.dmap && !options.map && !options.allDMaps && !options.allMaps;
    selection.dmaps = every || options.allDMaps;
    selection.maps = every || options.allMaps;
    if (selection.dmaps && selection.maps) {
        selection.asRead.allDMaps = true;
        selection.asRead.allMaps = false;
    }
    // Also says whether both lists are compared: it stays empty for --dmap, --map or one batch
    // option alone, and such options return unchanged. The two wordings differ because without any
    // selecting option there is none to quote.
    const std::string what = every ? "diff compares every DMap and map"
                             : selection.dmaps && selection.maps
                                 ? "--all-dmaps and --all-maps compare every DMap and map"
                                 : "";
    if (what.empty()) return selection;
    // The value all passes, since it fits every picture; a list of screens would belong to one
    // picture only. An -o path is refused only if it names a picture form, so a plain name goes on
    // to be read as a folder. If both are wrong, only --screens is reported.
    if (options.screens && *options.screens != "all")
        selection.refusal = "--screens '" + *options.screens + "': " + what +
                            ", each with its own screens; give --dmap N or --map N with a list";
    else if (options.output && pictureFormOfPath(*options.output))
        selection.refusal = "-o '" + *options.output + "': " + what +
                            ", a picture each; give a folder, or --dmap N or --map N for one "
                            "picture";
    return selection;
}

}  // namespace

int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err,
            const OutputContext& context) {
    const DiffSelection selection = diffSelection(options.picture);
    // Has to come before readRenderOptions, which sees the altered flags and would put its own
    // refusal in terms the user did not type.
    if (!selection.refusal.empty()) {
        err << messageStart(kCommand) << selection.refusal << '\n';
        return kExitUsage;
    }
    auto choices = readRenderOptions(selection.asRead);
    if (failsAsUsage(choices, kCommand, err)) return kExitUsage;
    // Undoes the one-batch reading: for both lists asRead had allMaps switched off, and without
    // these two lines scopeOf would compare the DMaps alone.
    choices.value->allDMaps = selection.dmaps;
    choices.value->allMaps = selection.maps;
    QuestExport oldQuest, newQuest;
    const bool quiet = options.picture.quiet;
    if (!openQuest(oldQuest, kCommand, options.oldPath, err, quiet)) return kExitExport;
    if (!openQuest(newQuest, kCommand, options.picture.questPath, err, quiet)) return kExitExport;
    const auto scope = scopeOf(oldQuest, newQuest, *choices.value);
    if (failsAsUsage(scope, kCommand, err)) return kExitUsage;
    std::vector<DiffPicture> pictures = comparedPictures(oldQuest, newQuest, *scope.value);
    // Read after the scope is settled, so a refused DMap or map number leaves no new folder
    // behind.
    const auto output = readOutput(options.picture, *choices.value);
    if (!output.value) {
        err << messageStart(kCommand) << output.error << '\n';
        // rfind with position 0 tests whether the text starts with "-o -". That is readOutput's
        // refusal of standard output, a usage error; its other errors concern the folder and count
        // as output errors. Rewording the refusal would change the exit code.
        return output.error.rfind("-o -", 0) == 0 ? kExitUsage : kExitOutput;
    }
    OutputContext filling = context;
    // Set on a copy, as context is const. It is true only when a folder is filled; for a single -o
    // path it is false whatever context held.
    filling.refuseLinks = output.value->folder.has_value();
    for (DiffPicture& picture : pictures) {
        // The first trouble ends the run before any report is printed, so out receives no partial
        // list. Marked pictures written for earlier entries are not removed.
        const CompareTrouble trouble = comparePicture(oldQuest, newQuest, *choices.value,
                                                      *output.value, options, filling, picture);
        if (trouble.exitCode != kExitDone) {
            err << messageStart(kCommand) << trouble.message << '\n';
            return trouble.exitCode;
        }
    }
    // JSON is tested first and takes no stat argument, so --stat has no effect beside --json.
    if (options.json)
        writeDiffJson(oldQuest, newQuest, pictures, out);
    else
        writeDiffText(oldQuest, newQuest, pictures, options.stat, out);
    // Counted from the same pictures the report was written from. A failure has returned its own
    // code by now, so 1 is returned here only after a complete comparison.
    const bool differs = countDifferences(pictures).differs();
    return options.exitCode && differs ? kExitDiffers : kExitDone;
}

}  // namespace cartolux::cli
