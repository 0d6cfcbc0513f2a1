/*
 * Opens a quest export, decides whether to accept it and works out where its sections start, so
 * that later lookups are plain pointer arithmetic. Both open and openBytes first close what was
 * open, then go through adopt, which checks the size, the version and the section chain in that
 * order and closes again on refusal. The lookups share view_, the section offsets and the counts;
 * the records they hand out point into the same bytes, so they must not be used after close. The
 * free functions turn outcomes and paths into text.
 */
#include "quest/QuestExport.h"

#include "mapping/ViewFaults.h"

namespace cartolux {

namespace {

constexpr std::int32_t kOldestKey = 0x192B6;  // version 1.92, build 182
constexpr std::int32_t kNewestKey = 0x192B7;  // version 1.92, build 183

// What a closed export's fixed records read from: zeros, as large as the
// largest of them, so that no caller follows a null view.
const std::uint8_t* closedBytes() {
    static const std::uint8_t zeros[kPaletteBlockSize] = {};
    return zeros;
}

// The last part of the path; a folder given with a trailing separator is
// still named by its own name.
std::string fileNameOf(const std::string& path) {
    // For "maps/first/" this is the index of the final t, giving "first". A path that is empty or
    // all separators comes back unchanged.
    const auto end = path.find_last_not_of("/\\");
    if (end == std::string::npos) return path;
    const auto slash = path.find_last_of("/\\", end);
    const auto start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, end + 1 - start);
}

}  // namespace

std::string withThousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: 1234567 gets one at i = 1 (6
        // left) and i = 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

OpenOutcome versionOutcome(std::int16_t version, std::uint8_t build) {
    // The build is below 256, so it only orders equal versions: 0x0192 with build 182 gives
    // 0x192B6. A negative version gives a negative key and so is too old.
    const std::int32_t key = version * 256 + build;
    if (key < kOldestKey) return OpenOutcome::RefusedTooOld;
    if (key > kNewestKey) return OpenOutcome::AcceptedNewer;
    return OpenOutcome::Accepted;
}

std::string openFailureText(const OpenResult& result) {
    switch (result.outcome) {
        case OpenOutcome::Accepted:
        case OpenOutcome::AcceptedNewer:
            return {};
        case OpenOutcome::RefusedTooOld:
            return kTooOldText;
        case OpenOutcome::RefusedTooShort:
            if (result.fileSize == 0)
                return result.fileName + " is empty: a quest export holds at least " +
                       withThousands(kQuestHeaderSize) + " bytes.";
            // The needed size tells which check refused: the header check sets exactly
            // kQuestHeaderSize, while the section walk adds fixed sections and ends above it.
            return result.fileName + " is too short: " + withThousands(result.fileSize) +
                   " bytes, its " +
                   (result.neededSize == kQuestHeaderSize ? "header" : "sections") + " need" +
                   (result.neededSize == kQuestHeaderSize ? "s " : " ") +
                   withThousands(result.neededSize) + ".";
        case OpenOutcome::Failed:
            if (result.isDirectory) return result.fileName + " is a folder, not a quest export.";
            return result.error.text;
    }
    return {};
}

std::string defaultOutputName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    // A dot before the name belongs to a folder: "v1.9/quest" becomes "v1.9/quest.bmp".
    if (dot == std::string::npos || dot < nameStart) return path + ".bmp";
    return path.substr(0, dot) + ".bmp";
}

OpenResult QuestExport::open(const std::string& path) {
    close();
    OpenResult result;
    result.fileName = fileNameOf(path);
    const auto failure = mapping_.open(path);
    if (failure != ReadOnlyMapping::Failure::None) {
        result.outcome = OpenOutcome::Failed;
        result.error = mapping_.error();
        result.isDirectory = failure == ReadOnlyMapping::Failure::IsDirectory;
        return result;
    }
    result = adopt(mapping_.data(), mapping_.size(), result);
    // Stored after adopt, because its close on refusal clears path_.
    if (result.accepted()) path_ = path;
    return result;
}

OpenResult QuestExport::openBytes(const std::uint8_t* data, std::size_t size,
                                  const std::string& name) {
    close();
    OpenResult result;
    result.fileName = name;
    return adopt(data, size, result);
}

// Applies the header check, the version rule and the section walk to a view;
// keeps it open only when accepted.
OpenResult QuestExport::adopt(const std::uint8_t* data, std::size_t size, OpenResult result) {
    result.fileSize = size;
    if (size < kQuestHeaderSize) {
        result.outcome = OpenOutcome::RefusedTooShort;
        result.neededSize = kQuestHeaderSize;
        close();
        return result;
    }
    // header() reads through view_, and would read the zeros of a closed export if this were set
    // later.
    view_ = data;
    size_ = size;
    result.outcome = versionOutcome(header().version(), header().build());
    // Kept apart from the outcome, which the section walk may still change to RefusedTooShort.
    result.newerVersion = result.outcome == OpenOutcome::AcceptedNewer;
    if (result.outcome == OpenOutcome::RefusedTooOld) {
        close();
        return result;
    }
    result = locateSections(result);
    if (!result.accepted()) {
        close();
        return result;
    }
    isOpen_ = true;
    return result;
}

// Walks the chain of sections. Each count is read only once the file is known
// to hold it; a file that ends early is refused with the smallest size its
// known counts need (counts it does not hold are taken as 0).
OpenResult QuestExport::locateSections(OpenResult result) {
    const std::uint64_t size = size_;
    std::uint64_t position = kQuestHeaderSize;
    bool complete = true;
    auto readCount = [&](std::uint32_t& count) {
        // The order matters: with position past size, the unsigned subtraction would wrap to a
        // huge number. After one missed count, the later ones are 0 too.
        if (complete && position <= size && size - position >= 2) {
            count = readU16(view_ + position);
        } else {
            complete = false;
            count = 0;
        }
        // Advances even when the count is missing, so the needed size includes its two bytes. A
        // file of 602 bytes whose header declares one map is told it needs 418,098.
        position += 2;
    };
    auto skip = [&](std::uint64_t bytes) { position += bytes; };

    readCount(leadRecordCount_);
    sections_.leadRecords = position;
    skip(kLeadRecordSize * leadRecordCount_);
    readCount(doorComboSetCount_);
    sections_.doorComboSets = position;
    skip(kDoorComboSetSize * doorComboSetCount_);
    sections_.dmaps = position;
    skip(kDMapRecordSize * kDMapCount);
    sections_.afterDMaps = position;
    skip(kAfterDMapsSize);
    sections_.items = position;
    skip(kItemRecordSize * kItemCount);
    sections_.afterItems = position;
    skip(kAfterItemsSize);
    // This count lies in the header, which adopt has already found complete, so it needs no bounds
    // check here.
    mapCount_ = header().mapCount();
    sections_.maps = position;
    skip(kMapScreenSize * kScreensPerMap * mapCount_);
    readCount(comboCount_);
    sections_.combos = position;
    skip(kComboRecordSize * comboCount_);
    sections_.palettes = position;
    skip(kPaletteBlockSize);
    readCount(tileCount_);
    sections_.tiles = position;
    skip(kTileSize * tileCount_);
    sections_.end = position;

    // The second test catches a final section cut short after its count was read. Bytes beyond the
    // last tile are accepted.
    if (!complete || position > size) {
        result.outcome = OpenOutcome::RefusedTooShort;
        result.neededSize = position;
    }
    return result;
}

bool QuestExport::changedWhileOpen() const { return viewFaulted(mapping_.data()); }

void QuestExport::close() {
    mapping_.close();
    view_ = nullptr;
    size_ = 0;
    path_.clear();
    // Must be cleared together with view_: recordAt would otherwise add old offsets to the zeros
    // and run past their end.
    sections_ = {};
    leadRecordCount_ = doorComboSetCount_ = mapCount_ = comboCount_ = tileCount_ = 0;
    isOpen_ = false;
}

// Sections are all 0 while closed, so each fixed record lands inside the zeros.
const std::uint8_t* QuestExport::recordAt(std::size_t offset) const {
    return (view_ ? view_ : closedBytes()) + offset;
}

DMapRecord QuestExport::dmap(std::uint8_t number) const {
    // The number's type limits it to 255, so no check is needed. While closed, DMap 255 ends at
    // byte 52,224 of the 166,256 zeros.
    return DMapRecord(recordAt(sections_.dmaps + kDMapRecordSize * number));
}

ItemRecord QuestExport::item(std::uint8_t number) const {
    return ItemRecord(recordAt(sections_.items + kItemRecordSize * number));
}

std::optional<MapScreen> QuestExport::screen(std::uint32_t map, std::uint32_t screen) const {
    // Without the screen bound, screen 136 of map 0 would read as screen 0 of map 1.
    if (!isOpen_ || map >= mapCount_ || screen >= kScreensPerMap) return std::nullopt;
    return MapScreen(view_ + sections_.maps + kMapScreenSize * (kScreensPerMap * map + screen));
}

std::optional<DoorComboSet> QuestExport::doorComboSet(std::uint32_t number) const {
    if (!isOpen_ || number >= doorComboSetCount_) return std::nullopt;
    return DoorComboSet(view_ + sections_.doorComboSets + kDoorComboSetSize * number);
}

}  // namespace cartolux
