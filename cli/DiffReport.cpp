/*
 * Turns a finished comparison of two quest versions into the text that diff prints. writeDiffText
 * walks the pictures, lets pictureLine head each one and screenText add the detail below it, then
 * ends with countsLine. The counts are taken over the whole list, so pictures skipped in the body
 * still reach the last line. Nothing is compared or changed here; the quests serve to name the
 * pictures.
 */
#include "cli/DiffReport.h"

#include "cli/CommandSupport.h"

namespace cartolux::cli {

namespace {

using Holders = ScreenPresence;

// `number` must not be negative: the cast to 64 unsigned bits would turn -1 into the largest value
// there is.
std::string hexOf(int number) { return shownNumber(static_cast<std::uint64_t>(number)); }

std::string counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string tallyText(const DiffTally& tally) {
    return std::to_string(tally.changed) + " changed, " + std::to_string(tally.added) + " added, " +
           std::to_string(tally.removed) + " removed";
}

// "4 DMaps and 3 maps", or the one picture's title.
std::string comparedText(const QuestExport& oldQuest, const QuestExport& newQuest,
                         const std::vector<ComparedPicture>& pictures) {
    // A lone picture is named, even without differences, since "1 map" would not say which.
    if (pictures.size() == 1) return diffPictureTitle(oldQuest, newQuest, pictures.front());
    int dmaps = 0, maps = 0;
    // The conditional picks which counter is incremented. Three DMaps and one map give "3 DMaps
    // and 1 map"; an empty list falls into the next line as "0 DMaps".
    for (const ComparedPicture& picture : pictures) ++(picture.dmap ? dmaps : maps);
    if (maps == 0) return counted(dmaps, "DMap", "DMaps");
    if (dmaps == 0) return counted(maps, "map", "maps");
    return counted(dmaps, "DMap", "DMaps") + " and " + counted(maps, "map", "maps");
}

std::string countsLine(const QuestExport& oldQuest, const QuestExport& newQuest,
                       const std::vector<ComparedPicture>& pictures) {
    const DiffCounts counts = countDifferences(pictures);
    const std::string start = "compared " + comparedText(oldQuest, newQuest, pictures) + ": ";
    if (!counts.differs()) return start + "no differences\n";
    return start + "pictures " + tallyText(counts.pictures) + "; screens " +
           tallyText(counts.screens) + '\n';
}

std::string presenceText(Holders presence) {
    return std::string("only in the ") + presenceWord(presence) + " version";
}

std::string screenText(const ScreenDifference& screen) {
    std::string text = "  screen " + hexOf(screen.screen) + ": ";
    // A screen that one version lacks gets no pixel count and no causes.
    if (screen.presence != Holders::Both) return text + presenceText(screen.presence) + '\n';
    text += std::to_string(screen.pixels) + " pixels differ\n";
    for (const RecordCause& cause : listedCauses(screen.causes)) text += "    " + cause.text + '\n';
    return text;
}

// The picture's line: what differs, and where it is marked.
std::string pictureLine(const QuestExport& oldQuest, const QuestExport& newQuest,
                        const ComparedPicture& picture, bool brief) {
    std::string line = diffPictureTitle(oldQuest, newQuest, picture) + ": ";
    const int screens = static_cast<int>(picture.comparison.screens.size());
    // Tested before `brief`, so a picture found in one version reads the same with and without
    // --stat.
    if (picture.holders != Holders::Both)
        line += presenceText(picture.holders) + ", " + counted(screens, "screen", "screens");
    else if (brief)
        line += "screens " + tallyText(screenTally(picture.comparison));
    else
        line += counted(screens, "screen differs", "screens differ");
    if (!picture.written.empty()) line += ", marked in " + picture.written;
    return line + '\n';
}

}  // namespace

std::string diffPictureTitle(const QuestExport& oldQuest, const QuestExport& newQuest,
                             const ComparedPicture& picture) {
    // The map is tested first because `dmap` is dereferenced below unchecked: a picture must carry
    // one of the two.
    if (picture.map) return "map " + std::to_string(*picture.map);
    const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
    // The stored map counts from 0 and is shown from 1, so a stored 0 prints "map 1". The number
    // in `picture.map` above is printed as it stands.
    const int map = holder.dmap(static_cast<std::uint8_t>(*picture.dmap)).map() + 1;
    return "DMap " + hexOf(*picture.dmap) + ", map " + std::to_string(map);
}

void writeDiffText(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, bool brief, std::ostream& out) {
    for (const ComparedPicture& picture : pictures) {
        // A picture without differences is still listed when it was written, so that its output
        // name is shown.
        if (!picture.differs() && picture.written.empty()) continue;
        out << pictureLine(oldQuest, newQuest, picture, brief);
        if (brief) continue;
        for (const ScreenDifference& screen : picture.comparison.screens) out << screenText(screen);
    }
    out << countsLine(oldQuest, newQuest, pictures);
}

}  // namespace cartolux::cli
