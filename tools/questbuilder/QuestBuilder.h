#pragma once

// Writes quest exports from records given field by field, so that each test
// and tool makes exactly the export it needs. Every section is a plain byte
// vector that may also be filled directly; the writers below set the
// interpreted fields at their offsets, little-endian.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cartolux::builder {

using Bytes = std::vector<std::uint8_t>;

void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value);

// A writer over one record inside a section.
class RecordWriter {
  public:
    RecordWriter(Bytes& bytes, std::size_t offset) : bytes_(&bytes), offset_(offset) {}
    // Writes outside the section throw std::out_of_range: a fixture that
    // names a record its section lacks is a fault of the test, told at once.
    void u8(std::size_t field, std::uint8_t value) { at(field) = value; }
    void u16(std::size_t field, std::uint16_t value) { putU16(*bytes_, offset_ + field, value); }
    void text(std::size_t field, std::size_t size, std::string_view value);
    void fill(std::uint8_t value, std::size_t from, std::size_t to);
    std::uint8_t* data() { return bytes_->data() + offset_; }
    std::uint8_t& at(std::size_t field) { return bytes_->at(offset_ + field); }

  private:
    Bytes* bytes_;
    std::size_t offset_;
};

// A record writer whose setters hand back the writer itself, so that they chain.
template <typename Self>
class ChainedWriter : public RecordWriter {
  public:
    using RecordWriter::RecordWriter;

  protected:
    Self& setU8(std::size_t field, std::uint8_t value) {
        u8(field, value);
        return static_cast<Self&>(*this);
    }
    Self& setU16(std::size_t field, std::uint16_t value) {
        u16(field, value);
        return static_cast<Self&>(*this);
    }
};

class DMapWriter : public ChainedWriter<DMapWriter> {
  public:
    using ChainedWriter::ChainedWriter;
    DMapWriter& map(std::uint8_t v) { return setU8(0, v); }
    DMapWriter& level(std::uint8_t v) { return setU8(1, v); }
    DMapWriter& xOffset(std::int8_t v) { return setU8(2, static_cast<std::uint8_t>(v)); }
    DMapWriter& color(std::uint8_t v) { return setU8(4, v); }
    DMapWriter& type(std::uint8_t v) { return setU8(7, v); }
    DMapWriter& screenBits(int row, std::uint8_t v) {
        return setU8(8 + static_cast<std::size_t>(row), v);
    }
    DMapWriter& allScreenBits(std::uint8_t v);
    // Up to 188 bytes, NUL-terminated when shorter.
    DMapWriter& name(std::string_view v) {
        text(16, 188, v);
        return *this;
    }
};

class MapScreenWriter : public ChainedWriter<MapScreenWriter> {
  public:
    using ChainedWriter::ChainedWriter;
    MapScreenWriter& flags(std::uint8_t v) { return setU8(0, v); }
    MapScreenWriter& valid(bool v = true) { return setU8(0, v ? 1 : 0); }
    MapScreenWriter& item(std::uint8_t v) { return setU8(5, v); }
    MapScreenWriter& doorComboSet(std::uint16_t v) { return setU16(8, v); }
    MapScreenWriter& itemPosition(std::uint8_t x, std::uint8_t y) {
        u8(14, x);
        u8(15, y);
        return *this;
    }
    MapScreenWriter& color(std::uint8_t v) { return setU8(16, v); }
    MapScreenWriter& door(int side, std::uint8_t v) {
        return setU8(18 + static_cast<std::size_t>(side), v);
    }
    // Overlay layer k (1 to 6): 1-based map number and screen number.
    MapScreenWriter& layer(int k, std::uint8_t map, std::uint8_t screen);
    MapScreenWriter& combo(int cell, std::uint16_t v) {
        return setU16(696 + 2 * static_cast<std::size_t>(cell), v);
    }
    MapScreenWriter& cset(int cell, std::uint8_t v) {
        return setU8(1224 + static_cast<std::size_t>(cell), v);
    }
    MapScreenWriter& cell(int cell, std::uint16_t comboNumber, std::uint8_t csetNumber) {
        combo(cell, comboNumber);
        return cset(cell, csetNumber);
    }
    // Every one of the 176 cells.
    MapScreenWriter& allCells(std::uint16_t comboNumber, std::uint8_t csetNumber);
};

class ComboWriter : public ChainedWriter<ComboWriter> {
  public:
    using ChainedWriter::ChainedWriter;
    ComboWriter& tile(std::uint16_t v) { return setU16(0, v); }
    ComboWriter& flip(std::uint8_t v) { return setU8(2, v); }
    ComboWriter& csetFlags(std::uint8_t v) { return setU8(5, v); }
};

class TileWriter : public RecordWriter {
  public:
    using RecordWriter::RecordWriter;
    TileWriter& pixel(int x, int y, std::uint8_t colour);
    TileWriter& fillColour(std::uint8_t colour);
};

// A cset: 16 colours of 6-bit red, green, blue.
class CSetWriter : public RecordWriter {
  public:
    using RecordWriter::RecordWriter;
    CSetWriter& colour(int c, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
};

class ItemWriter : public ChainedWriter<ItemWriter> {
  public:
    using ChainedWriter::ChainedWriter;
    ItemWriter& tile(std::uint16_t v) { return setU16(0, v); }
    ItemWriter& flags(std::uint8_t v) { return setU8(2, v); }
    ItemWriter& cset(std::uint8_t v) { return setU8(3, v); }
};

class DoorComboSetWriter : public ChainedWriter<DoorComboSetWriter> {
  public:
    using ChainedWriter::ChainedWriter;
    // Side 0 top, 1 bottom, 2 left, 3 right; entry 0 to 8; cell within the block.
    DoorComboSetWriter& cell(int side, int entry, int cell, std::uint16_t combo, std::uint8_t cset);
    DoorComboSetWriter& extra(int side, int cell, std::uint16_t combo, std::uint8_t cset);
    DoorComboSetWriter& single(int side, std::uint16_t combo, std::uint8_t cset);
    DoorComboSetWriter& singleFlag(std::uint8_t v) { return setU8(606, v); }
};

class QuestBuilder {
  public:
    // Version 0x0192 build 183, no maps, no records in the counted sections.
    QuestBuilder();

    QuestBuilder& version(std::int16_t v);
    QuestBuilder& build(std::uint8_t v);

    // Each count resizes its section, keeping what it held; new records are zero.
    QuestBuilder& leadRecordCount(std::uint16_t n);
    QuestBuilder& doorComboSetCount(std::uint16_t n);
    QuestBuilder& mapCount(std::uint8_t n);
    QuestBuilder& comboCount(std::uint16_t n);
    QuestBuilder& tileCount(std::uint16_t n);

    DMapWriter dmap(int number);
    MapScreenWriter screen(int map, int screen);  // map 0-based, screen 0 to 135
    ComboWriter combo(int number);
    TileWriter tile(int number);
    ItemWriter item(int number);
    DoorComboSetWriter doorComboSet(int number);
    CSetWriter mainCSet(int number);                // 0 to 14
    CSetWriter levelCSet(int palette, int number);  // palette 0 to 255, cset 0 to 12
    QuestBuilder& levelPaletteName(int palette, std::string_view name);

    // The sections, for filling bytes that no writer covers.
    Bytes header, leadRecords, doorComboSets, dmaps, afterDMaps, items, afterItems, maps, combos,
        palettes, tiles, trailer;

    // The export's bytes, counts taken from the sections' sizes.
    Bytes bytes() const;
    // The same into `out`, whose storage is reused (for fuzzing loops).
    void bytesInto(Bytes& out) const;
    // Writes the export to `path`; false when the file cannot be written.
    bool writeTo(const std::string& path) const;

  private:
    // Resizes `section` to `records` of `recordSize` bytes.
    QuestBuilder& resize(Bytes& section, std::size_t recordSize, std::size_t records);

    std::uint8_t mapCount_ = 0;
};

}  // namespace cartolux::builder
