/*
 * Builds a quest export in memory as separate byte sections and joins them in file order. A count
 * setter sizes its section first; a writer then addresses one record by its offset and patches
 * single fields, and bytesInto() puts the sections together. A writer points at the section's
 * vector and not at its bytes, so it still works after a resize, but it must not outlive the
 * builder.
 */
#include "tools/questbuilder/QuestBuilder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace cartolux::builder {

namespace {

// Sizes in bytes. They place the writers and also turn section sizes back into record counts.
// MakeDemoQuest.cpp repeats the combo and tile sizes as plain numbers, which must change together
// with these.
constexpr std::size_t kHeaderSize = 602, kLeadSize = 108, kDoorSetSize = 638, kDMapSize = 204,
                      kAfterDMapsSize = 4512, kItemSize = 8, kAfterItemsSize = 2048,
                      kScreenSize = 1400, kScreensPerMap = 136, kComboSize = 24,
                      kPaletteBlockSize = 166256, kTileSize = 128;

// Low byte first; bits above the sixteenth are dropped, so a section must not hold more than 65535
// records.
void appendU16(Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void append(Bytes& out, const Bytes& section) {
    out.insert(out.end(), section.begin(), section.end());
}

}  // namespace

void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    // The high byte is written first because at() checks the larger offset: once that is in range
    // the unchecked write below it is too, and a call that throws has changed nothing.
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
}

void RecordWriter::text(std::size_t field, std::size_t size, std::string_view value) {
    const std::size_t length = std::min(size, value.size());
    // The whole field must fit in the section, even when the value is shorter.
    if (offset_ + field + size > bytes_->size())
        throw std::out_of_range("text outside its section");
    std::copy_n(value.begin(), length,
                bytes_->begin() + static_cast<std::ptrdiff_t>(offset_ + field));
    // A value that fills its field gets no terminator: 17 characters in a 17-byte palette name
    // leave no NUL. After a shorter value, the bytes behind the NUL keep what they held.
    if (length < size) (*bytes_)[offset_ + field + length] = 0;
}

void RecordWriter::fill(std::uint8_t value, std::size_t from, std::size_t to) {
    // Both ends count from the record's start and `to` is exclusive. The check is against the
    // section, not the record, so the caller must keep the range inside its own record.
    if (from > to || offset_ + to > bytes_->size())
        throw std::out_of_range("fill outside its section");
    std::fill(bytes_->begin() + static_cast<std::ptrdiff_t>(offset_ + from),
              bytes_->begin() + static_cast<std::ptrdiff_t>(offset_ + to), value);
}

DMapWriter& DMapWriter::allScreenBits(std::uint8_t v) {
    for (int row = 0; row < 8; ++row) screenBits(row, v);
    return *this;
}

MapScreenWriter& MapScreenWriter::layer(int k, std::uint8_t map, std::uint8_t screen) {
    // Six map bytes start at 65 and six screen bytes at 71, with k counted from 1: layer 3 uses
    // bytes 67 and 73.
    u8(65 + static_cast<std::size_t>(k - 1), map);
    u8(71 + static_cast<std::size_t>(k - 1), screen);
    return *this;
}

MapScreenWriter& MapScreenWriter::allCells(std::uint16_t comboNumber, std::uint8_t csetNumber) {
    for (int c = 0; c < 176; ++c) cell(c, comboNumber, csetNumber);
    return *this;
}

TileWriter& TileWriter::pixel(int x, int y, std::uint8_t colour) {
    if (x < 0 || x > 15 || y < 0 || y > 15) throw std::out_of_range("pixel outside its tile");
    // A row takes 8 bytes with two pixels in each, the even x in the low half. Pixel (5, 2) is
    // byte 8 * 2 + 2 = 18, high half; the mask keeps its neighbour, pixel (4, 2).
    std::uint8_t& byte = at(static_cast<std::size_t>(8 * y + x / 2));
    if (x & 1)
        byte = static_cast<std::uint8_t>((byte & 0x0F) | (colour << 4));
    else
        byte = static_cast<std::uint8_t>((byte & 0xF0) | (colour & 0x0F));
    return *this;
}

TileWriter& TileWriter::fillColour(std::uint8_t colour) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixel(x, y, colour);
    return *this;
}

CSetWriter& CSetWriter::colour(int c, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Three bytes a colour, so colour 15 ends at byte 47 and a cset fills 48. The components are
    // stored unscaled; the caller passes 6-bit values, 0 to 63.
    const auto at = static_cast<std::size_t>(3 * c);
    u8(at, red);
    u8(at + 1, green);
    u8(at + 2, blue);
    return *this;
}

namespace {
// Each side stores its combos, then its csets. For the top, 9 entries of 4 cells need 72 bytes
// from 22, so the csets start at 94 and end at 130, where the bottom side begins. Left and right
// have 6 cells an entry, hence 108 bytes and then 54.
constexpr std::size_t kDoorComboOffsets[4] = {22, 130, 238, 400};
constexpr std::size_t kDoorCSetOffsets[4] = {94, 202, 346, 508};
// Two extra cells for top and bottom, three for left and right, again combos before csets. The
// left side's csets end at 582, and byte 583 is skipped so that the right side's combos start at
// an even offset.
constexpr std::size_t kExtraComboOffsets[4] = {562, 568, 574, 584};
constexpr std::size_t kExtraCSetOffsets[4] = {566, 572, 580, 590};
}  // namespace

DoorComboSetWriter& DoorComboSetWriter::cell(int side, int entry, int cell, std::uint16_t combo,
                                             std::uint8_t cset) {
    const auto s = static_cast<std::size_t>(side);
    const std::size_t cells = side < 2 ? 4 : 6;
    // Left side (2), entry 1, cell 2 gives index 6 + 2 = 8: the combo goes to 238 + 16 = 254 and
    // the cset to 346 + 8 = 354. The side indexes the tables unchecked, so it must be 0 to 3.
    const std::size_t index =
        cells * static_cast<std::size_t>(entry) + static_cast<std::size_t>(cell);
    u16(kDoorComboOffsets[s] + 2 * index, combo);
    u8(kDoorCSetOffsets[s] + index, cset);
    return *this;
}

DoorComboSetWriter& DoorComboSetWriter::extra(int side, int cell, std::uint16_t combo,
                                              std::uint8_t cset) {
    const auto s = static_cast<std::size_t>(side);
    u16(kExtraComboOffsets[s] + 2 * static_cast<std::size_t>(cell), combo);
    u8(kExtraCSetOffsets[s] + static_cast<std::size_t>(cell), cset);
    return *this;
}

DoorComboSetWriter& DoorComboSetWriter::single(int side, std::uint16_t combo, std::uint8_t cset) {
    u16(594 + 2 * static_cast<std::size_t>(side), combo);
    u8(602 + static_cast<std::size_t>(side), cset);
    return *this;
}

// The sections listed here have a fixed size and can be written at once. The counted ones start
// empty, so their count must be set before a record in them is written.
QuestBuilder::QuestBuilder()
    : header(kHeaderSize),
      dmaps(kDMapSize * 256),
      afterDMaps(kAfterDMapsSize),
      items(kItemSize * 256),
      afterItems(kAfterItemsSize),
      palettes(kPaletteBlockSize) {
    version(0x0192);
    build(183);
}

QuestBuilder& QuestBuilder::version(std::int16_t v) {
    putU16(header, 32, static_cast<std::uint16_t>(v));
    return *this;
}

QuestBuilder& QuestBuilder::build(std::uint8_t v) {
    header[245] = v;
    return *this;
}

QuestBuilder& QuestBuilder::resize(Bytes& section, std::size_t recordSize, std::size_t records) {
    // Growing appends zero bytes; a smaller count cuts records off the end.
    section.resize(recordSize * records);
    return *this;
}

QuestBuilder& QuestBuilder::leadRecordCount(std::uint16_t n) {
    return resize(leadRecords, kLeadSize, n);
}
QuestBuilder& QuestBuilder::doorComboSetCount(std::uint16_t n) {
    return resize(doorComboSets, kDoorSetSize, n);
}
QuestBuilder& QuestBuilder::mapCount(std::uint8_t n) {
    mapCount_ = n;
    // The maps section is exported without a count in front of it, so the number of maps has to be
    // kept in the header.
    header[39] = n;
    return resize(maps, kScreenSize * kScreensPerMap, n);
}
QuestBuilder& QuestBuilder::comboCount(std::uint16_t n) { return resize(combos, kComboSize, n); }
QuestBuilder& QuestBuilder::tileCount(std::uint16_t n) { return resize(tiles, kTileSize, n); }

// Like the other accessors, this only computes an offset. A record beyond the section shows up as
// std::out_of_range when a field is first written.
DMapWriter QuestBuilder::dmap(int number) {
    return DMapWriter(dmaps, kDMapSize * static_cast<std::size_t>(number));
}
MapScreenWriter QuestBuilder::screen(int map, int screen) {
    // Map 1, screen 2 is record 138. A screen number above 135 would address the next map instead
    // of failing, as long as that map exists.
    return MapScreenWriter(maps, kScreenSize * (kScreensPerMap * static_cast<std::size_t>(map) +
                                                static_cast<std::size_t>(screen)));
}
ComboWriter QuestBuilder::combo(int number) {
    return ComboWriter(combos, kComboSize * static_cast<std::size_t>(number));
}
TileWriter QuestBuilder::tile(int number) {
    return TileWriter(tiles, kTileSize * static_cast<std::size_t>(number));
}
ItemWriter QuestBuilder::item(int number) {
    return ItemWriter(items, kItemSize * static_cast<std::size_t>(number));
}
DoorComboSetWriter QuestBuilder::doorComboSet(int number) {
    return DoorComboSetWriter(doorComboSets, kDoorSetSize * static_cast<std::size_t>(number));
}
CSetWriter QuestBuilder::mainCSet(int number) {
    return CSetWriter(palettes, 48 * static_cast<std::size_t>(number));
}
CSetWriter QuestBuilder::levelCSet(int palette, int number) {
    // The 15 main csets take the first 720 bytes, then each palette has 13 csets of 48 bytes, 624
    // in all. Palette 2, cset 3 starts at 720 + 1248 + 144 = 2112.
    return CSetWriter(palettes, 720 + 624 * static_cast<std::size_t>(palette) +
                                    48 * static_cast<std::size_t>(number));
}
QuestBuilder& QuestBuilder::levelPaletteName(int palette, std::string_view name) {
    // 256 names of 17 bytes from here end exactly at the block's 166256 bytes.
    RecordWriter(palettes, 161904 + 17 * static_cast<std::size_t>(palette)).text(0, 17, name);
    return *this;
}

Bytes QuestBuilder::bytes() const {
    Bytes out;
    bytesInto(out);
    return out;
}

void QuestBuilder::bytesInto(Bytes& out) const {
    out.clear();
    // One reservation avoids growing the vector during the appends; the 8 more than covers the
    // three two-byte counts.
    out.reserve(kHeaderSize + leadRecords.size() + doorComboSets.size() + dmaps.size() +
                afterDMaps.size() + items.size() + afterItems.size() + maps.size() + combos.size() +
                palettes.size() + tiles.size() + trailer.size() + 8);
    append(out, header);
    // The division rounds down while all bytes are written, so a section filled directly must hold
    // whole records or the count will not match its data.
    appendU16(out, leadRecords.size() / kLeadSize);
    append(out, leadRecords);
    appendU16(out, doorComboSets.size() / kDoorSetSize);
    append(out, doorComboSets);
    append(out, dmaps);
    append(out, afterDMaps);
    append(out, items);
    append(out, afterItems);
    append(out, maps);
    appendU16(out, combos.size() / kComboSize);
    append(out, combos);
    append(out, palettes);
    appendU16(out, tiles.size() / kTileSize);
    append(out, tiles);
    append(out, trailer);
}

bool QuestBuilder::writeTo(const std::string& path) const {
    const Bytes out = bytes();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace cartolux::builder
