/*
 * Explains, screen by screen, how two rendered versions of a picture differ, and draws pictures
 * that mark those differences. compareVersions works out where each version places its screens,
 * counts the pixels whose colours differ, and asks a CauseFinder for the reasons only when both
 * versions draw the screen and the pixels differ. A CauseFinder first compares what the screen
 * itself records, gathering the combos, tiles and csets it meets, and then compares those gathered
 * records between the two exports. The resulting comparison feeds the two marking functions, and
 * listedCauses shortens a cause list for display.
 */
#include "render/ScreenDiff.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <set>

#include "render/RenderJob.h"

namespace cartolux {

namespace {

constexpr int kScreenPixels = kScreenWidthPx * kScreenHeightPx;
constexpr const char* kSideNames[4] = {"top", "bottom", "left", "right"};

// Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so {1, 2, 3} becomes 0x010203.
// Equal packed values mean equal colours.
std::uint32_t packed(Rgb6 colour) {
    return std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

// Every pixel of an 8-bit image looked up once per index, not once per pixel.
struct ColourReader {
    // Held by reference, so the image must outlive the reader.
    const MapImage& image;
    std::array<std::uint32_t, 256> table{};

    // The table is filled only for 8-bit images; at other depths it stays zero and at() does not
    // look at it.
    explicit ColourReader(const MapImage& source) : image(source) {
        if (image.bitsPerPixel == 8)
            for (int i = 0; i < 256; ++i)
                table[static_cast<std::size_t>(i)] = packed(image.csets.tableColour(i));
    }
    // Takes y from the top of the picture and checks no bounds; callers pass positions inside a
    // placed screen. Pixels of three bytes are put together in the same order as packed() uses, so
    // results from images of different depths can be compared with each other.
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* pixel = image.rowFromTop(y) + std::size_t{x} * image.bytesPerPixel();
        if (image.bitsPerPixel == 8) return table[pixel[0]];
        return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
    }
};

// Counts by colour and not by stored index, so two 8-bit images whose colour tables differ are
// still compared by what they show. The result lies between 0 and kScreenPixels, 256 x 176 =
// 45056.
std::uint64_t differingPixels(const ColourReader& oldPixels, ScreenPlace oldPlace,
                              const ColourReader& newPixels, ScreenPlace newPlace) {
    std::uint64_t count = 0;
    for (std::uint32_t y = 0; y < kScreenHeightPx; ++y)
        for (std::uint32_t x = 0; x < kScreenWidthPx; ++x)
            count += oldPixels.at(oldPlace.x + x, oldPlace.y + y) !=
                     newPixels.at(newPlace.x + x, newPlace.y + y);
    return count;
}

// What one version's run reads for a screen: the job's switches, map and palette.
struct VersionRun {
    const QuestExport* quest = nullptr;
    std::optional<RenderJob> job;
};

// The job is empty when setUp fails. The version's quest is kept as a pointer and must outlive the
// run.
VersionRun runOf(const PictureVersion& version) {
    return {version.quest, RenderJob::setUp(*version.quest, version.content)};
}

// "combo 3 cset 2": each field's name and value.
std::string fieldsText(const CauseFields& fields) {
    std::string text;
    for (const CauseField& field : fields)
        text += (text.empty() ? "" : " ") + field.name + " " + fieldText(field);
    return text;
}

CauseFields cellFields(const MapScreen& screen, int cell) {
    return {{"combo", screen.combo(cell)}, {"cset", screen.cset(cell)}};
}

// Layers are numbered 1 to 6 here, while the screen's layer arrays start at 0, hence k - 1.
CauseFields sourceFields(const MapScreen& screen, int k) {
    return {{"map", screen.layerMap(k - 1)}, {"screen", screen.layerScreen(k - 1)}};
}

// The order item, x, y matters: itemText picks the fields by position.
CauseFields itemFields(const MapScreen& screen) {
    return {{"item", screen.item()}, {"x", screen.itemX()}, {"y", screen.itemY()}};
}

// "0A at (32, 32)"
std::string itemText(const CauseFields& item) {
    return fieldText(item[0]) + " at (" + fieldText(item[1]) + ", " + fieldText(item[2]) + ")";
}

// A negative number stands for the main csets alone; palette 10 gives "level palette 0A".
std::string paletteName(std::int64_t palette) {
    return palette < 0 ? "main" : "level palette " + fieldText({"palette", palette});
}

// The recorded causes of one screen drawn by both versions.
class CauseFinder {
  public:
    // Keeps references to both runs, and find() dereferences their jobs, so both jobs must be
    // present. compareVersions ensures this by building a finder only for screens placed in both
    // versions, which needs a successful setUp on each side.
    CauseFinder(const VersionRun& oldRun, const VersionRun& newRun, int screen)
        : old_(oldRun), new_(newRun), screenNumber_(static_cast<std::uint32_t>(screen)) {}

    // The order of steps matters: the compare steps fill the sets of used combos, tiles and csets,
    // and compareUsedRecords reads them, so it has to come last. The causes are moved out at the
    // end, so a finder serves a single call.
    std::vector<RecordCause> find() {
        const auto oldScreen = old_.quest->screen(old_.job->mapIndex, screenNumber_);
        const auto newScreen = new_.quest->screen(new_.job->mapIndex, screenNumber_);
        if (!oldScreen || !newScreen) return {};
        compareCells(0, *oldScreen, *newScreen);
        // A layer is compared only when both versions draw it; the same holds for the item and the
        // doors below. Layer 0 above is compared without asking a switch.
        for (int k = 1; k <= 6; ++k)
            if (drawsBoth([k](const DrawSwitches& s) { return s.drawLayer[k - 1]; }))
                compareLayer(k, *oldScreen, *newScreen);
        comparePalette(*oldScreen, *newScreen);
        if (drawsBoth([](const DrawSwitches& s) { return s.drawItems; }))
            compareItem(*oldScreen, *newScreen);
        if (drawsBoth([](const DrawSwitches& s) { return s.drawDoors; }))
            compareDoors(*oldScreen, *newScreen);
        compareUsedRecords();
        return std::move(causes_);
    }

  private:
    template <typename Switch>
    bool drawsBoth(Switch drawn) const {
        return drawn(old_.job->switches) && drawn(new_.job->switches);
    }

    // The reference points into causes_ and is invalidated by the next add(), so callers fill in
    // the remaining fields before they add another cause.
    RecordCause& add(CauseKind kind, std::string text) {
        RecordCause cause;
        cause.kind = kind;
        cause.text = std::move(text);
        causes_.push_back(std::move(cause));
        return causes_.back();
    }

    // A change from `before` to `after`, its text "what: old -> new".
    RecordCause& addChange(CauseKind kind, const std::string& what, CauseFields before,
                           CauseFields after) {
        // The text is built before the two field lists are moved into the cause; after the moves
        // they could no longer be read. A changed cell reads "layer 0 cell 5: combo 3 cset 2 ->
        // combo 4 cset 2".
        RecordCause& cause =
            add(kind, what + ": " + fieldsText(before) + " -> " + fieldsText(after));
        cause.before = std::move(before);
        cause.after = std::move(after);
        return cause;
    }

    // Combos read from one version's cell, for the records compared at the end.
    void useCells(const MapScreen& screen, std::set<std::uint32_t>& combos, std::bitset<16>& csets,
                  const QuestExport& quest) {
        for (int cell = 0; cell < kScreenCells; ++cell) {
            combos.insert(screen.combo(cell));
            const auto combo = quest.combo(screen.combo(cell));
            // Both the cell's own cset and the one shifted by the combo's offset are noted,
            // without looking at which quarters use the shift. The sum wraps at 16: cset 14 with
            // offset 3 gives 17 & 15 = 1. A combo number outside the table adds only the plain
            // cset.
            const unsigned cset = screen.cset(cell) & 15u;
            csets.set(cset);
            if (combo) csets.set((cset + (combo->csetFlags() & 15u)) & 15u);
        }
    }

    void compareCells(int layer, const MapScreen& oldScreen, const MapScreen& newScreen) {
        // Unchanged cells are gathered as well, because a cell can keep its combo and cset numbers
        // while the combo, tile or colours behind them changed. One cset set serves both versions,
        // but the combos are kept apart.
        useCells(oldScreen, oldCombos_, csetsUsed_, *old_.quest);
        useCells(newScreen, newCombos_, csetsUsed_, *new_.quest);
        for (int cell = 0; cell < kScreenCells; ++cell) {
            if (oldScreen.combo(cell) == newScreen.combo(cell) &&
                oldScreen.cset(cell) == newScreen.cset(cell))
                continue;
            RecordCause& cause =
                addChange(CauseKind::LayerCell,
                          "layer " + std::to_string(layer) + " cell " + std::to_string(cell),
                          cellFields(oldScreen, cell), cellFields(newScreen, cell));
            cause.layer = layer;
            cause.cell = cell;
        }
    }

    static std::optional<MapScreen> layerSource(const QuestExport& quest, const MapScreen& screen,
                                                int k) {
        const unsigned map = screen.layerMap(k - 1);
        // Map numbers count from 1 and 0 means no layer. Testing for 0 first also keeps the
        // unsigned map - 1 from wrapping around.
        if (map == 0 || map > quest.mapCount()) return std::nullopt;
        return quest.screen(map - 1, screen.layerScreen(k - 1));
    }

    void compareLayer(int k, const MapScreen& oldScreen, const MapScreen& newScreen) {
        // When the layer points at another map or screen, that one cause is recorded and the
        // comparison stops. Going on would compare the cells of two unrelated screens and could
        // list up to 176 of them as changed.
        if (oldScreen.layerMap(k - 1) != newScreen.layerMap(k - 1) ||
            oldScreen.layerScreen(k - 1) != newScreen.layerScreen(k - 1)) {
            addChange(CauseKind::LayerSource, "layer " + std::to_string(k) + " source",
                      sourceFields(oldScreen, k), sourceFields(newScreen, k))
                .layer = k;
            return;
        }
        const auto oldSource = layerSource(*old_.quest, oldScreen, k);
        const auto newSource = layerSource(*new_.quest, newScreen, k);
        if (oldSource && newSource) compareCells(k, *oldSource, *newSource);
    }

    // The level palette the screen is coloured with; -1: the main csets alone.
    static int paletteOf(const VersionRun& run, const MapScreen& screen) {
        // In a 16-bit picture each screen brings its own palette number; otherwise one choice of
        // the job applies to the whole picture.
        return run.job->bitsPerPixel == 16 ? screen.color() : run.job->paletteChoice;
    }

    // The level palette goes on after reset(); a negative number leaves the table as reset() made
    // it.
    static CSetTable tableOf(const QuestExport& quest, int palette) {
        CSetTable table;
        table.reset(quest.palettes());
        if (palette >= 0) table.useLevelPalette(palette);
        return table;
    }

    void comparePalette(const MapScreen& oldScreen, const MapScreen& newScreen) {
        const int oldPalette = paletteOf(old_, oldScreen);
        const int newPalette = paletteOf(new_, newScreen);
        // Different palette numbers are a cause by themselves. Returning here leaves both tables
        // empty, which makes compareCSets skip its check of single csets.
        if (oldPalette != newPalette) {
            RecordCause& cause = add(CauseKind::Palette, "palette: " + paletteName(oldPalette) +
                                                             " -> " + paletteName(newPalette));
            cause.before = {{"palette", oldPalette}};
            cause.after = {{"palette", newPalette}};
            return;
        }
        // The numbers agree, but the exports may hold other colours under them. The tables are
        // only stored here, since the set of used csets is not complete until the item and the
        // doors have been looked at.
        oldTable_ = tableOf(*old_.quest, oldPalette);
        newTable_ = tableOf(*new_.quest, newPalette);
        palette_ = newPalette;
    }

    // After every pass has named its csets: those that now hold other colours.
    void compareCSets() {
        if (!oldTable_ || !newTable_) return;
        // Only csets that some gathered cell, item or door refers to are reported; a colour change
        // in any other cset is passed over.
        for (unsigned entry = 0; entry < 16; ++entry) {
            if (!csetsUsed_.test(entry) || std::memcmp(oldTable_->csetBytes(entry),
                                                       newTable_->csetBytes(entry), kCSetSize) == 0)
                continue;
            // With a level palette in force, entries 2, 3, 4 and 9 are attributed to it and the
            // others to the main csets. Within the level palette they are numbered 0 to 3: entry 4
            // gives 4 - 2 = 2, and entry 9 gives 3.
            const bool level =
                palette_ >= 0 && (entry == 2 || entry == 3 || entry == 4 || entry == 9);
            const int levelCSet = entry == 9 ? 3 : static_cast<int>(entry) - 2;
            const std::string from =
                level ? paletteName(palette_) + " cset " + std::to_string(levelCSet)
                      : "main cset " + std::to_string(entry);
            RecordCause& cause = add(CauseKind::Palette, "palette: cset " + std::to_string(entry) +
                                                             " (" + from + ") changed");
            // The subject names the palette the cset came from, with -1 for the main csets; only a
            // level palette adds the cset's number within it.
            cause.subject = {{"cset", entry}, {"palette", level ? palette_ : -1}};
            if (level) cause.subject.push_back({"levelCSet", levelCSet});
        }
    }

    void compareItem(const MapScreen& oldScreen, const MapScreen& newScreen) {
        // Item number 0 means no item, so no record is looked up. Only the new item's cset is
        // noted: an old item with another cset already shows up below, either as a different item
        // or as a changed record.
        if (newScreen.item() != 0) {
            const ItemRecord item = new_.quest->item(newScreen.item());
            csetsUsed_.set(item.cset() & 15u);
            newTiles_.insert(item.tile());
        }
        if (oldScreen.item() != 0) oldTiles_.insert(old_.quest->item(oldScreen.item()).tile());
        if (oldScreen.item() != newScreen.item() || oldScreen.itemX() != newScreen.itemX() ||
            oldScreen.itemY() != newScreen.itemY()) {
            RecordCause& cause = add(CauseKind::Item, "item: " + itemText(itemFields(oldScreen)) +
                                                          " -> " + itemText(itemFields(newScreen)));
            cause.before = itemFields(oldScreen);
            cause.after = itemFields(newScreen);
            return;
        }
        // Both versions have the same item number at the same place here, so what remains is the
        // record behind it, and number 0 has none to compare.
        if (newScreen.item() == 0) return;
        const ItemRecord oldItem = old_.quest->item(oldScreen.item());
        const ItemRecord newItem = new_.quest->item(newScreen.item());
        // Only the tile number, the flag bits 4 and 8 and the low four bits of the cset count; a
        // record that differs elsewhere is not reported. Changed pixels under an unchanged tile
        // number are found later, through the tile sets.
        if (oldItem.tile() != newItem.tile() || (oldItem.flags() & 12) != (newItem.flags() & 12) ||
            (oldItem.cset() & 15) != (newItem.cset() & 15))
            add(CauseKind::Item,
                "item " + fieldText({"item", newScreen.item()}) + ": record changed")
                .subject = {{"item", newScreen.item()}};
    }

    // Gathers the whole set: all nine entries of each side, the extra cells and the single combo,
    // whichever of them the screen's door values select. A set number without a record adds
    // nothing.
    static void useDoorSet(const QuestExport& quest, const MapScreen& screen,
                           std::set<std::uint32_t>& combos, std::bitset<16>& csets) {
        const auto set = quest.doorComboSet(screen.doorComboSet());
        if (!set) return;
        for (int side = 0; side < 4; ++side) {
            for (int entry = 0; entry < 9; ++entry)
                for (int cell = 0; cell < DoorComboSet::cellsOnSide(side); ++cell) {
                    combos.insert(set->combo(side, entry, cell));
                    csets.set(set->cset(side, entry, cell) & 15u);
                }
            for (int cell = 0; cell < DoorComboSet::extraCells(side); ++cell) {
                combos.insert(set->extraCombo(side, cell));
                csets.set(set->extraCSet(side, cell) & 15u);
            }
            combos.insert(set->singleCombo(side));
            csets.set(set->singleCSet(side) & 15u);
        }
    }

    static bool sameDoorSet(const DoorComboSet& a, const DoorComboSet& b) {
        for (int side = 0; side < 4; ++side) {
            for (int entry = 0; entry < 9; ++entry)
                for (int cell = 0; cell < DoorComboSet::cellsOnSide(side); ++cell)
                    if (a.combo(side, entry, cell) != b.combo(side, entry, cell) ||
                        a.cset(side, entry, cell) != b.cset(side, entry, cell))
                        return false;
            for (int cell = 0; cell < DoorComboSet::extraCells(side); ++cell)
                if (a.extraCombo(side, cell) != b.extraCombo(side, cell) ||
                    a.extraCSet(side, cell) != b.extraCSet(side, cell))
                    return false;
            if (a.singleCombo(side) != b.singleCombo(side) ||
                a.singleCSet(side) != b.singleCSet(side))
                return false;
        }
        // The single flag belongs to the set as a whole, so it is compared once, after the four
        // sides.
        return a.singleFlag() == b.singleFlag();
    }

    void compareDoors(const MapScreen& oldScreen, const MapScreen& newScreen) {
        bool anyDoor = false;
        for (int side = 0; side < 4; ++side) {
            // A door value other than 0 on any side of either version is enough for the door combo
            // set to matter below.
            anyDoor = anyDoor || newScreen.door(side) != 0 || oldScreen.door(side) != 0;
            if (oldScreen.door(side) != newScreen.door(side)) {
                RecordCause& cause =
                    add(CauseKind::Doors, std::string("doors: ") + kSideNames[side] + " " +
                                              std::to_string(oldScreen.door(side)) + " -> " +
                                              std::to_string(newScreen.door(side)));
                cause.side = kSideNames[side];
                cause.before = {{"door", oldScreen.door(side)}};
                cause.after = {{"door", newScreen.door(side)}};
            }
        }
        // With 0 on all four sides in both versions, a different or changed door combo set is not
        // reported as a cause.
        if (!anyDoor) return;
        useDoorSet(*old_.quest, oldScreen, oldCombos_, csetsUsed_);
        useDoorSet(*new_.quest, newScreen, newCombos_, csetsUsed_);
        if (oldScreen.doorComboSet() != newScreen.doorComboSet()) {
            RecordCause& cause =
                add(CauseKind::Doors, "doors: door combo set " +
                                          std::to_string(oldScreen.doorComboSet()) + " -> " +
                                          std::to_string(newScreen.doorComboSet()));
            cause.before = {{"doorComboSet", oldScreen.doorComboSet()}};
            cause.after = {{"doorComboSet", newScreen.doorComboSet()}};
            // The two sets carry different numbers, so comparing their contents would only repeat
            // this cause.
            return;
        }
        const auto oldSet = old_.quest->doorComboSet(oldScreen.doorComboSet());
        const auto newSet = new_.quest->doorComboSet(newScreen.doorComboSet());
        // A set present in only one export counts as changed; one absent from both does not. The
        // first test also guards the second: once both agree on presence, a present oldSet means
        // newSet may be dereferenced.
        if (oldSet.has_value() != newSet.has_value() || (oldSet && !sameDoorSet(*oldSet, *newSet)))
            add(CauseKind::Doors,
                "doors: door combo set " + std::to_string(newScreen.doorComboSet()) + " changed")
                .subject = {{"doorComboSet", newScreen.doorComboSet()}};
    }

    static bool sameCombo(const std::optional<ComboRecord>& a,
                          const std::optional<ComboRecord>& b) {
        // Two absent records are equal, and an absent one differs from a present one.
        if (!a || !b) return a.has_value() == b.has_value();
        return a->tile() == b->tile() && (a->flip() & 3) == (b->flip() & 3) &&
               a->csetFlags() == b->csetFlags();
    }

    static bool sameTile(const std::optional<Tile>& a, const std::optional<Tile>& b) {
        if (!a || !b) return a.has_value() == b.has_value();
        return std::memcmp(a->bytes(), b->bytes(), kTileSize) == 0;
    }

    // `what` serves both as the word in the text and as the field name of the subject, so it must
    // stay a name that fieldText prints as intended; "combo" and "tile" come out in decimal.
    void listChanged(CauseKind kind, const char* what, const std::vector<std::uint32_t>& numbers) {
        for (const std::uint32_t number : numbers)
            add(kind, std::string(what) + " " + std::to_string(number) + " changed").subject = {
                {what, number}};
    }

    // The combos both versions read at the same place, then the tiles of them
    // and of the item.
    void compareUsedRecords() {
        // A record is reported only when both versions use its number. If combo 5 is used by both
        // and moves from tile 10 to tile 20, combo 5 is reported, while tile 20 is compared only
        // if something also put it in the old set. The sets are ordered and free of duplicates, so
        // numbers are listed once, in ascending order.
        std::vector<std::uint32_t> combos, tiles;
        for (const std::uint32_t c : newCombos_) {
            const auto oldCombo = old_.quest->combo(c);
            const auto newCombo = new_.quest->combo(c);
            if (newCombo) newTiles_.insert(newCombo->tile());
            if (oldCombo) oldTiles_.insert(oldCombo->tile());
            if (oldCombos_.count(c) != 0 && !sameCombo(oldCombo, newCombo)) combos.push_back(c);
        }
        // Runs after the combo loop because that loop is what completes both tile sets;
        // compareItem has added the items' tiles earlier.
        for (const std::uint32_t t : newTiles_)
            if (oldTiles_.count(t) != 0 && !sameTile(old_.quest->tile(t), new_.quest->tile(t)))
                tiles.push_back(t);
        // All combos are added before all tiles, which keeps each kind in one unbroken run, as
        // listedCauses needs to fold it.
        listChanged(CauseKind::Combo, "combo", combos);
        listChanged(CauseKind::Tile, "tile", tiles);
        compareCSets();
    }

    const VersionRun& old_;
    const VersionRun& new_;
    std::uint32_t screenNumber_;
    std::vector<RecordCause> causes_;
    std::set<std::uint32_t> oldCombos_, newCombos_, oldTiles_, newTiles_;
    std::bitset<16> csetsUsed_;
    // Empty unless both versions colour the screen with the same palette number.
    std::optional<CSetTable> oldTable_, newTable_;
    int palette_ = -1;
};

}  // namespace

bool shownInHex(const std::string& fieldName) {
    return fieldName == "screen" || fieldName == "dmap" || fieldName == "palette" ||
           fieldName == "item";
}

std::string fieldText(const CauseField& field) {
    // Tested before the hexadecimal branch, where -1 converted to unsigned would print as sixteen
    // F digits.
    if (field.name == "palette" && field.value < 0) return "main";
    if (!shownInHex(field.name)) return std::to_string(field.value);
    // Two is a minimum width: 10 gives "0A" and 300 gives "12C". The buffer has room for the 16
    // digits of a 64-bit value and the terminator.
    char hex[24];
    std::snprintf(hex, sizeof hex, "%02llX", static_cast<unsigned long long>(field.value));
    return hex;
}

namespace {

// A cause of which a run of the same kind (and layer) holds many.
bool isCounted(const RecordCause& cause) {
    return cause.kind == CauseKind::LayerCell || cause.kind == CauseKind::Combo ||
           cause.kind == CauseKind::Tile;
}

// Combo and tile causes carry no layer, and two empty layers compare equal, so those runs depend
// on the kind alone. Changed cells of different layers form separate runs.
bool sameRun(const RecordCause& a, const RecordCause& b) {
    return a.kind == b.kind && a.layer == b.layer;
}

RecordCause moreCause(const RecordCause& first, std::size_t more) {
    RecordCause cause;
    cause.kind = first.kind;
    cause.layer = first.layer;
    cause.more = more;
    const std::string count = std::to_string(more);
    // The layer may be dereferenced because compareCells sets it on each LayerCell cause.
    if (first.kind == CauseKind::LayerCell)
        cause.text = "layer " + std::to_string(*first.layer) + ": " + count + " more cells changed";
    else
        cause.text = count + (first.kind == CauseKind::Combo ? " more combos changed"
                                                             : " more tiles changed");
    return cause;
}

}  // namespace

std::vector<RecordCause> listedCauses(const std::vector<RecordCause>& causes) {
    std::vector<RecordCause> listed;
    // Walks the list run by run. A run of kListedCauses + 3 changed cells keeps its first
    // kListedCauses entries and gains one "3 more" entry. A cause that is not counted forms a run
    // of one and is copied as it is. Since end is at least i + 1, the loop moves forward each
    // time.
    for (std::size_t i = 0; i < causes.size();) {
        std::size_t end = i + 1;
        while (end < causes.size() && isCounted(causes[i]) && sameRun(causes[i], causes[end]))
            ++end;
        const std::size_t kept = isCounted(causes[i]) ? std::min(end - i, kListedCauses) : end - i;
        listed.insert(listed.end(), causes.begin() + static_cast<std::ptrdiff_t>(i),
                      causes.begin() + static_cast<std::ptrdiff_t>(i + kept));
        if (end - i > kept) listed.push_back(moreCause(causes[i], end - i - kept));
        i = end;
    }
    return listed;
}

// Without a job no screen has a place. A screen that is not selected, or that the export does not
// hold, gets none either.
ScreenPlaces screenPlaces(const QuestExport& quest, const PictureContent& content) {
    ScreenPlaces places{};
    const std::optional<RenderJob> job = RenderJob::setUp(quest, content);
    if (!job) return places;
    for (int row = job->firstRow; row <= job->lastRow; ++row)
        for (int column = job->firstColumn; column <= job->lastColumn; ++column) {
            const int s = kGridColumns * row + column;
            if (!job->isSelected(row, column) ||
                !quest.screen(job->mapIndex, static_cast<std::uint32_t>(s)))
                continue;
            // Places count from the top-left screen of the drawn range, not of the whole grid.
            // With firstColumn 2 and firstRow 1, the screen at row 2, column 4 lies at x = 256 x 2
            // = 512, y = 176 x 1 = 176.
            places[static_cast<std::size_t>(s)] = ScreenPlace{
                static_cast<std::uint32_t>(kScreenWidthPx * (column - job->firstColumn)),
                static_cast<std::uint32_t>(kScreenHeightPx * (row - job->firstRow))};
        }
    return places;
}

Rgb6 colourAt(const MapImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* pixel = image.rowFromTop(y) + std::size_t{x} * image.bytesPerPixel();
    if (image.bitsPerPixel == 8) return image.csets.tableColour(pixel[0]);
    return {pixel[0], pixel[1], pixel[2]};
}

PictureComparison compareVersions(const PictureVersion& oldVersion,
                                  const PictureVersion& newVersion) {
    PictureComparison comparison;
    comparison.oldPlaces = screenPlaces(*oldVersion.quest, oldVersion.content);
    comparison.newPlaces = screenPlaces(*newVersion.quest, newVersion.content);
    // Set up once for all screens; each CauseFinder only refers to these two runs.
    const VersionRun oldRun = runOf(oldVersion);
    const VersionRun newRun = runOf(newVersion);
    const ColourReader oldPixels(oldVersion.image);
    const ColourReader newPixels(newVersion.image);
    for (int s = 0; s < kGridScreens; ++s) {
        const auto& oldPlace = comparison.oldPlaces[static_cast<std::size_t>(s)];
        const auto& newPlace = comparison.newPlaces[static_cast<std::size_t>(s)];
        if (!oldPlace && !newPlace) continue;
        ScreenDifference difference;
        difference.screen = s;
        // A screen drawn by one version alone counts as wholly different, and no causes are looked
        // for because there is nothing to compare it with.
        if (!oldPlace || !newPlace) {
            difference.presence = oldPlace ? ScreenPresence::OnlyOld : ScreenPresence::OnlyNew;
            difference.pixels = kScreenPixels;
            comparison.screens.push_back(std::move(difference));
            continue;
        }
        difference.pixels = differingPixels(oldPixels, *oldPlace, newPixels, *newPlace);
        // Pixels decide: a screen that looks the same is left out even when its records differ.
        if (difference.pixels == 0) continue;
        difference.causes = CauseFinder(oldRun, newRun, s).find();
        comparison.screens.push_back(std::move(difference));
    }
    return comparison;
}

namespace {

// Rows are stored bottom-up, so y = 0 goes to the last stored row. The image must have three bytes
// per pixel, as the canvas from markedCanvasOf does.
void store(MapImage& image, std::uint32_t x, std::uint32_t y, Rgb6 colour) {
    std::uint8_t* pixel = image.pixels.data() +
                          std::size_t{image.heightPx - 1 - y} * image.rowBytes() +
                          std::size_t{x} * 3;
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
}

// Integer halving rounds down, so 63 becomes 31.
Rgb6 dimmed(Rgb6 colour) {
    return {static_cast<std::uint8_t>(colour.red / 2), static_cast<std::uint8_t>(colour.green / 2),
            static_cast<std::uint8_t>(colour.blue / 2)};
}

Rgb6 outlineOf(ScreenPresence presence) {
    switch (presence) {
        case ScreenPresence::OnlyOld:
            return kRemovedOutline;
        case ScreenPresence::OnlyNew:
            return kAddedOutline;
        case ScreenPresence::Both:
            break;
    }
    return kChangedOutline;
}

// The top-left corner of a screen's area in the new picture, where it
// lies within it: where the new version draws it, else the cell of the
// grid it would take (a screen the new version dropped).
std::optional<ScreenPlace> areaInNew(const QuestExport& quest, const PictureContent& content,
                                     const PictureComparison& comparison, int s) {
    if (const auto& place = comparison.newPlaces[static_cast<std::size_t>(s)]) return place;
    const std::optional<RenderJob> job = RenderJob::setUp(quest, content);
    if (!job) return std::nullopt;
    const int row = s / kGridColumns;
    const int column = s % kGridColumns;
    // A dropped screen can lie outside the rows and columns the new picture spans; it then has no
    // area there and gets no outline.
    if (row < job->firstRow || row > job->lastRow || column < job->firstColumn ||
        column > job->lastColumn)
        return std::nullopt;
    return ScreenPlace{static_cast<std::uint32_t>(kScreenWidthPx * (column - job->firstColumn)),
                       static_cast<std::uint32_t>(kScreenHeightPx * (row - job->firstRow))};
}

// The band is kOutlinePx wide and lies inside the screen's own 256 x 176 pixels, so outlines of
// neighbouring screens do not overwrite each other. The whole screen must lie within the image.
void drawOutline(MapImage& image, ScreenPlace place, Rgb6 colour) {
    for (std::uint32_t y = 0; y < kScreenHeightPx; ++y)
        for (std::uint32_t x = 0; x < kScreenWidthPx; ++x)
            if (x < kOutlinePx || y < kOutlinePx || x >= kScreenWidthPx - kOutlinePx ||
                y >= kScreenHeightPx - kOutlinePx)
                store(image, place.x + x, place.y + y, colour);
}

// A 16-bit picture of `source`'s size, every pixel cleared, that the
// marked pictures are drawn into.
MapImage markedCanvasOf(const MapImage& source) {
    MapImage marked;
    marked.widthPx = source.widthPx;
    marked.heightPx = source.heightPx;
    marked.bitsPerPixel = 16;
    // Size and depth are set before this line because the buffer's length is worked out from them.
    marked.pixels.assign(std::size_t{marked.heightPx} * marked.rowBytes(), 0);
    return marked;
}

}  // namespace

// `places` must be the comparison's places for this same version, or the outlines land on the
// wrong screens. Screens this version does not draw have no place and are skipped.
MapImage markedOneVersion(const PictureVersion& version, const ScreenPlaces& places,
                          const PictureComparison& comparison) {
    const MapImage& source = version.image;
    MapImage marked = markedCanvasOf(source);
    if (source.pixels.empty()) return marked;
    for (std::uint32_t y = 0; y < source.heightPx; ++y)
        for (std::uint32_t x = 0; x < source.widthPx; ++x)
            store(marked, x, y, colourAt(source, x, y));
    for (const ScreenDifference& difference : comparison.screens)
        if (const auto& place = places[static_cast<std::size_t>(difference.screen)])
            drawOutline(marked, *place, outlineOf(difference.presence));
    return marked;
}

// Works in three passes over the new picture: everything is dimmed, the differing screens are put
// back at full brightness with their changed pixels marked, and the outlines go on top. Swapping
// the passes would let a later one paint over the marks or the outlines.
MapImage markedPicture(const PictureVersion& oldVersion, const PictureVersion& newVersion,
                       const PictureComparison& comparison) {
    const MapImage& source = newVersion.image;
    MapImage marked = markedCanvasOf(source);
    if (source.pixels.empty()) return marked;
    for (std::uint32_t y = 0; y < source.heightPx; ++y)
        for (std::uint32_t x = 0; x < source.widthPx; ++x)
            store(marked, x, y, dimmed(colourAt(source, x, y)));
    for (const ScreenDifference& difference : comparison.screens) {
        const auto s = static_cast<std::size_t>(difference.screen);
        if (difference.presence == ScreenPresence::OnlyOld) continue;
        // Dereferencing is valid here: with OnlyOld skipped above, each remaining screen is drawn
        // by the new version and so has a place in it.
        const ScreenPlace place = *comparison.newPlaces[s];
        const auto oldPlace = comparison.oldPlaces[s];
        for (std::uint32_t y = 0; y < kScreenHeightPx; ++y)
            for (std::uint32_t x = 0; x < kScreenWidthPx; ++x) {
                const Rgb6 now = colourAt(source, place.x + x, place.y + y);
                // A screen only the new version draws has no old place, so none of its pixels is
                // marked; it stands out by its full brightness and its outline.
                const bool changed = oldPlace && packed(colourAt(oldVersion.image, oldPlace->x + x,
                                                                 oldPlace->y + y)) != packed(now);
                store(marked, place.x + x, place.y + y, changed ? kChangedPixelMark : now);
            }
    }
    // Dropped screens are included this time: their area stays dimmed and only the outline shows
    // where they were.
    for (const ScreenDifference& difference : comparison.screens)
        if (const auto place =
                areaInNew(*newVersion.quest, newVersion.content, comparison, difference.screen))
            drawOutline(marked, *place, outlineOf(difference.presence));
    return marked;
}

}  // namespace cartolux
