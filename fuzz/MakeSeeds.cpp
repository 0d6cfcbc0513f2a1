// Writes the seed corpus of the fuzz targets with our own quest builder:
//   MakeSeeds FOLDER  ->  FOLDER/FuzzOpenAndSelect/*.qsu, FOLDER/FuzzRender/*.bin,
//   and a folder of seeds for each other target
// The seeds are small exports that reach every reader and every pass of the
// renderer, with references both inside and outside their tables.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/questbuilder/QuestBuilder.h"

namespace {

using cartolux::builder::Bytes;
using cartolux::builder::QuestBuilder;

void describeDMaps(QuestBuilder& quest) {
    quest.dmap(0).map(0).type(0).xOffset(0).allScreenBits(0xF0).color(1).level(1).name("Dungeon");
    quest.dmap(1).map(0).type(1).xOffset(5).color(0).name("Overworld");
    quest.dmap(2).map(0).type(2).xOffset(-3).allScreenBits(0x1F).color(2).name("Cave");
    quest.dmap(3).map(0).type(3).xOffset(12).color(3).name("BS");
    quest.dmap(4).map(0).type(4).xOffset(1).allScreenBits(0xAA).name("Bit two");
    quest.dmap(5).map(7).type(0).name("Missing map");
    quest.dmap(6).fill(' ', 0, 204);           // blank: not listed
    quest.dmap(7).type(5).fill('N', 16, 204);  // a name without a NUL
}

void describePalettes(QuestBuilder& quest) {
    for (int c = 0; c < 16; ++c) {
        const auto v = static_cast<std::uint8_t>(4 * c);
        for (int cset = 0; cset < 15; ++cset)
            quest.mainCSet(cset).colour(c, v, static_cast<std::uint8_t>(63 - v), 32);
        quest.levelCSet(1, c % 4).colour(c, 63, v, 0);
        quest.levelCSet(2, c % 4).colour(c, 0, 63, v);
    }
    quest.levelPaletteName(1, "Red");
    quest.levelPaletteName(2, "Seventeen chars!!");  // fills its field
    quest.levelPaletteName(3, "Empty");              // all-zero palette: not listed
}

// One map, every door kind, six overlays, items and out-of-range references.
QuestBuilder richQuest() {
    QuestBuilder quest;
    quest.leadRecordCount(1).doorComboSetCount(2).mapCount(1).comboCount(4).tileCount(4);
    describeDMaps(quest);
    describePalettes(quest);
    for (int t = 0; t < 4; ++t)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                quest.tile(t).pixel(x, y, static_cast<std::uint8_t>((x + y + t) % 16));
    quest.combo(0).tile(0);
    quest.combo(1).tile(1).flip(3).csetFlags(0x1F);
    quest.combo(2).tile(9);  // past the tiles
    quest.combo(3).tile(3).flip(1).csetFlags(0xF8);
    quest.item(1).tile(2).flags(12).cset(0x35);
    quest.item(2).tile(500);  // past the tiles
    quest.doorComboSet(0).singleFlag(1).single(0, 1, 2).single(2, 3, 4);
    for (int side = 0; side < 4; ++side) {
        const int cells = side < 2 ? 4 : 6;
        for (int entry = 0; entry < 9; ++entry)
            for (int cell = 0; cell < cells; ++cell)
                quest.doorComboSet(0).cell(side, entry, cell, static_cast<std::uint16_t>(cell % 5),
                                           3);
        quest.doorComboSet(0).extra(side, 0, 1, 9).extra(side, 1, 0xFFFF, 9);
    }
    static constexpr std::uint8_t kDoorValues[] = {1, 2, 4, 6, 8, 10, 14, 3};
    for (int s = 0; s < 136; ++s) {
        auto screen = quest.screen(0, s);
        screen.valid(s % 7 != 3)
            .color(static_cast<std::uint8_t>(s % 4))
            .allCells(static_cast<std::uint16_t>(s % 5), static_cast<std::uint8_t>(s % 20));
        for (int side = 0; side < 4; ++side) screen.door(side, kDoorValues[(s + side) % 8]);
        screen.doorComboSet(s % 9 == 8 ? 0xFFFF : static_cast<std::uint16_t>(s % 2));
        screen.item(static_cast<std::uint8_t>(s % 3))
            .itemPosition(static_cast<std::uint8_t>(s * 37), static_cast<std::uint8_t>(s * 23));
        screen.layer(1, 1, static_cast<std::uint8_t>(128 + s % 8));
        screen.layer(2, 2, 0);    // past the map count
        screen.layer(3, 1, 136);  // past the screens of a map
        screen.layer(4, 1, 255);
        screen.layer(5, 0, 0);  // no overlay
        screen.layer(6, 1, static_cast<std::uint8_t>(s));
        screen.cell(17, 0xFFFF, 1);  // past the combos
    }
    return quest;
}

QuestBuilder noMapsQuest() {
    QuestBuilder quest;
    quest.build(182);
    describeDMaps(quest);
    describePalettes(quest);
    return quest;
}

bool write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A picture seed of FuzzPngWriter and FuzzScaledBmp: form, width, height,
// the main csets, then pixels.
Bytes pictureSeed(std::uint8_t form, std::uint8_t width, std::uint8_t height) {
    Bytes seed = {form, width, height};
    for (int i = 0; i < 720; ++i) seed.push_back(static_cast<std::uint8_t>(i * 7 % 64));
    for (int i = 0; i < 300; ++i) seed.push_back(static_cast<std::uint8_t>(i * 13 + i / 7));
    return seed;
}

Bytes textSeed(std::string_view text) { return {text.begin(), text.end()}; }

// A recipe of FuzzQuestRecipe and FuzzRecipeAgreement: its first bytes as given, the rest from a
// fixed sequence, long enough for every record it describes.
Bytes recipeSeed(Bytes start, std::uint32_t seed) {
    while (start.size() < 900) {
        seed = seed * 1664525u + 1013904223u;
        start.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    return start;
}

bool writeAll(const std::filesystem::path& folder,
              const std::vector<std::pair<std::string, Bytes>>& seeds) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds)
        if (!write(folder / name, bytes)) return false;
    return true;
}

// The seeds of the writer targets, the command line, the batch names and the recipes.
bool writeWriterSeeds(const std::filesystem::path& root) {
    bool ok = writeAll(root / "FuzzPngWriter", {{"indexed-scale-1.bin", pictureSeed(0x00, 15, 9)},
                                                {"rgb-scale-1.bin", pictureSeed(0x01, 20, 3)},
                                                {"indexed-scale-8.bin", pictureSeed(0x0E, 7, 5)},
                                                {"rgb-scale-3.bin", pictureSeed(0x05, 4, 4)},
                                                {"row-too-long.bin", pictureSeed(0x10, 3, 3)},
                                                {"too-many-rows.bin", pictureSeed(0x21, 2, 2)},
                                                {"too-few-rows.bin", pictureSeed(0x30, 2, 2)}});
    ok = ok && writeAll(root / "FuzzScaledBmp", {{"8-bit-scale-1.bin", pictureSeed(0x00, 3, 9)},
                                                 {"16-bit-scale-1.bin", pictureSeed(0x01, 2, 3)},
                                                 {"8-bit-scale-8.bin", pictureSeed(0x0E, 1, 5)},
                                                 {"16-bit-scale-5.bin", pictureSeed(0x09, 0, 4)}});
    ok = ok &&
         writeAll(root / "FuzzBatchNames", {{"grotto.bin", textSeed("\x0a\x0bGrotto")},
                                            {"unsafe.bin", textSeed("\x01\x02  Stone/Keep: ?*  ")},
                                            {"empty.bin", Bytes{0xFF, 0x00}},
                                            {"latin-1.bin", textSeed("\x10\x11\xe9t\xe9 \xa0")}});
    ok = ok &&
         writeAll(root / "FuzzCommandLine",
                  {{"render-map.txt", textSeed("render\nq.qsu\n--map\n1\n-o\np.bmp")},
                   {"render-all.txt", textSeed("render\nq.qsu\n--scale\n2\n-o\nx.png\n--layers\n1-6"
                                               "\n--doors\n--items\n--palette\nown")},
                   {"batch-dmaps.txt", textSeed("render\nq.qsu\n--all-dmaps\n--format\npng\n"
                                                "--output-dir\nd")},
                   {"batch-maps.txt", textSeed("render\nq.qsu\n--all-maps\n--output-dir\nout\n"
                                               "--palette\n1")},
                   {"screens.txt", textSeed("render\nq.qsu\n--dmap\n0x0A\n--screens\n0,1\n"
                                            "--exclude\n1\n-o\ns.bmp")},
                   {"over-export.txt", textSeed("render\nq.qsu\n-o\nq.qsu")},
                   {"short.txt", textSeed("render\nshort.qsu")},
                   {"info.txt", textSeed("info\nq.qsu\n--json")},
                   {"grid.txt", textSeed("grid\nq.qsu\n--map\n2")},
                   {"help.txt", textSeed("render\n--help")}});
    const std::vector<std::pair<std::string, Bytes>> recipes = {
        {"two-maps-2x2.bin", recipeSeed({0xFF, 11, 7, 0x9A}, 1)},
        {"one-map-1x1.bin", recipeSeed({0x00, 3, 2, 0x05}, 2)},
        {"doors-right-edge.bin", recipeSeed({0x0E, 5, 5, 0x7F}, 3)},
        {"bottom-row.bin", recipeSeed({0x0B, 12, 8, 0x87}, 4)}};
    ok = ok && writeAll(root / "FuzzQuestRecipe", recipes);
    ok = ok && writeAll(root / "FuzzRecipeAgreement", recipes);
    return ok;
}

// A render seed: the selection bytes of FuzzRender, then the export.
Bytes renderSeed(Bytes selection, const Bytes& quest) {
    selection.insert(selection.end(), quest.begin(), quest.end());
    return selection;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeSeeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto open = root / "FuzzOpenAndSelect";
    const auto render = root / "FuzzRender";
    std::filesystem::create_directories(open);
    std::filesystem::create_directories(render);

    const Bytes rich = richQuest().bytes();
    const Bytes noMaps = noMapsQuest().bytes();
    Bytes headerOnly = QuestBuilder().bytes();
    headerOnly.resize(602);

    bool ok = write(open / "header-only.qsu", headerOnly) && write(open / "no-maps.qsu", noMaps) &&
              write(open / "one-map.qsu", rich);
    // DMap mode, first listed DMap (a dungeon), doors, items, all layers, 2 x 3 screens.
    ok = ok && write(render / "dungeon-doors-items.bin",
                     renderSeed({0x0C, 0x3F, 0, 1, 2, 0x08, 0x20, 0x00}, rich));
    // Map mode with the screen palettes (16-bit), items, layers 1, 3, 6, rows 6-7, columns 14-15.
    ok = ok && write(render / "map-screen-palette.bin",
                     renderSeed({0x09, 0x25, 0, 1, 0, 0x0E, 0x1E, 0x02}, rich));
    // DMap mode on a DMap whose map the export does not hold, level palette 2.
    ok = ok && write(render / "missing-map.bin",
                     renderSeed({0x02, 0x01, 0, 1, 2, 0x00, 0x00, 0x00}, noMaps));
    ok = ok && writeWriterSeeds(root);
    if (!ok) {
        std::fprintf(stderr, "MakeSeeds: cannot write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
