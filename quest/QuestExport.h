#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mapping/FileMapping.h"
#include "quest/QuestRecords.h"

namespace cartolux {

enum class OpenOutcome {
    Accepted,
    AcceptedNewer,    // newer than 1.92 build 183: accepted with a warning
    RefusedTooOld,    // older than 1.92 build 182
    RefusedTooShort,  // shorter than its header or its declared sections
    Failed,           // the system could not open, map or view the file
};

// The outcome of `QuestExport::open`, with what a front end needs to report it.
struct OpenResult {
    OpenOutcome outcome = OpenOutcome::Failed;
    SystemError error;             // Failed: the system's code and text
    bool isDirectory = false;      // Failed: the path names a folder
    std::uint64_t fileSize = 0;    // RefusedTooShort: the file's size
    std::uint64_t neededSize = 0;  // RefusedTooShort: what its header or sections need
    std::string fileName;          // the file name part of the path, for messages
    // The version is newer than 1.92 build 183: warned about first, also
    // when the file then turns out too short for its sections.
    bool newerVersion = false;

    bool accepted() const {
        return outcome == OpenOutcome::Accepted || outcome == OpenOutcome::AcceptedNewer;
    }
};

inline constexpr const char* kTooOldText = "QSU files below v1.92b182 are incompatible.";
inline constexpr const char* kTooOldTitle = "QSU File Error";
inline constexpr const char* kNewerText =
    "QSU files after v1.92b183 may be incompatible.\nIf I crash soon, you'll know why.";
inline constexpr const char* kNewerTitle = "QSU File Warning";

// The text a front end shows for a refused or failed open; empty when accepted.
// Too old gives kTooOldText; Failed gives the system's text.
std::string openFailureText(const OpenResult& result);

// 1,234,567
std::string withThousands(std::uint64_t n);

// The version rule: version x 256 + build, version signed, build unsigned.
OpenOutcome versionOutcome(std::int16_t version, std::uint8_t build);

// The chosen path with its file name's extension replaced by ".bmp".
std::string defaultOutputName(const std::string& path);

// The one open quest export: a read-only mapping of the whole file and where
// each of its sections lies. Every lookup bounds its number by the section's
// count and gives none past it; nothing outside a section is ever read.
class QuestExport {
  public:
    OpenResult open(const std::string& path);
    // Opens bytes that the caller keeps alive and unchanged until `close`, by
    // the same rules as a mapped file (for fuzzing and guard-page tests).
    OpenResult openBytes(const std::uint8_t* data, std::size_t size, const std::string& name);
    void close();
    bool isOpen() const { return isOpen_; }
    // True once another process truncated the mapped file under the view (or
    // the system could not page it in): the part of the view past the fault
    // reads as zeros from then on, so what was read since is not the export.
    bool changedWhileOpen() const;

    const std::string& path() const { return path_; }
    const ReadOnlyMapping& mapping() const { return mapping_; }

    std::int16_t version() const { return header().version(); }
    std::uint8_t build() const { return header().build(); }
    std::uint32_t leadRecordCount() const { return leadRecordCount_; }
    std::uint32_t doorComboSetCount() const { return doorComboSetCount_; }
    std::uint32_t mapCount() const { return mapCount_; }
    std::uint32_t comboCount() const { return comboCount_; }
    std::uint32_t tileCount() const { return tileCount_; }

    // Offsets of the sections in the file, for tests and tools.
    struct Sections {
        std::size_t leadRecords, doorComboSets, dmaps, afterDMaps, items, afterItems, maps, combos,
            palettes, tiles, end;
    };
    const Sections& sections() const { return sections_; }

    // The fixed records exist in every export; a closed export reads as zeros.
    QuestHeader header() const { return QuestHeader(recordAt(0)); }
    DMapRecord dmap(std::uint8_t number) const;  // 256 DMaps: every number names one
    ItemRecord item(std::uint8_t number) const;  // 256 items: every number names one
    PaletteBlock palettes() const { return PaletteBlock(recordAt(sections_.palettes)); }
    // Screen s (0 to 135) of map m (0-based).
    std::optional<MapScreen> screen(std::uint32_t map, std::uint32_t screen) const;
    // Inline: the renderer looks up every cell of every layer.
    std::optional<ComboRecord> combo(std::uint32_t number) const {
        if (!isOpen_ || number >= comboCount_) return std::nullopt;
        return ComboRecord(view_ + sections_.combos + kComboRecordSize * std::size_t{number});
    }
    std::optional<Tile> tile(std::uint32_t number) const {
        if (!isOpen_ || number >= tileCount_) return std::nullopt;
        return Tile(view_ + sections_.tiles + kTileSize * std::size_t{number});
    }
    std::optional<DoorComboSet> doorComboSet(std::uint32_t number) const;

  private:
    OpenResult adopt(const std::uint8_t* data, std::size_t size, OpenResult result);
    OpenResult locateSections(OpenResult result);
    const std::uint8_t* recordAt(std::size_t offset) const;

    ReadOnlyMapping mapping_;
    const std::uint8_t* view_ = nullptr;
    std::size_t size_ = 0;
    std::string path_;
    Sections sections_{};
    std::uint32_t leadRecordCount_ = 0, doorComboSetCount_ = 0, mapCount_ = 0, comboCount_ = 0,
                  tileCount_ = 0;
    bool isOpen_ = false;
};

}  // namespace cartolux
