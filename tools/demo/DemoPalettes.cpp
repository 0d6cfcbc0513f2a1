/*
 * Fills the demo export's main colour sets and its four level palettes. Small functions each lay
 * out one family of sixteen colours, with the shades that vary passed as arguments and the rest
 * fixed. writeDemoPalettes calls them and hands the results to writeCSet, directly for the main
 * sets and through writeLevelPalette for the level sets. A shade's position in its array is its
 * colour number, so reordering a family recolours whatever is drawn with those numbers.
 */
#include "tools/demo/DemoPalettes.h"

#include <array>
#include <cstdint>

namespace cartolux::demo {

namespace {

// Sixteen colours written as 0xRRGGBB for readability; stored as 6-bit
// components, the form the export holds.
using Colours = std::array<std::uint32_t, 16>;

// Each shift drops a component's two lowest bits and the mask keeps the upper six. 0xf4d048
// becomes 61, 52, 18, and 0xff becomes 63, the largest value.
void writeCSet(builder::CSetWriter writer, const Colours& colours) {
    for (int c = 0; c < 16; ++c) {
        const std::uint32_t rgb = colours[static_cast<std::size_t>(c)];
        writer.colour(c, static_cast<std::uint8_t>((rgb >> 18) & 63),
                      static_cast<std::uint8_t>((rgb >> 10) & 63),
                      static_cast<std::uint8_t>((rgb >> 2) & 63));
    }
}

// Overworld families, by the colour numbers of DemoPalettes.h.
constexpr std::uint32_t kGrassDark = 0x2f6e2a, kGrassMid = 0x4c9a3a, kGrassLight = 0x76c255,
                        kGrassHighlight = 0xa8dc7a;

// The grass shades are colours 1 to 3. The highlight, colour 11, is not an argument, so it stays
// the same green even in the autumn palette.
Colours groundColours(std::uint32_t grassDark, std::uint32_t grassMid, std::uint32_t grassLight) {
    return {0x000000, grassDark, grassMid, grassLight,      0x8a6238, 0xb48a58, 0xd2ae78, 0xe0483c,
            0xf0d048, 0xf4f0e8,  0x1c3418, kGrassHighlight, 0,        0,        0,        0};
}

// Takes no arguments: the overworld and autumn palettes share this water.
Colours waterColours() {
    return {0x000000, 0x1f4f9a, 0x3474c8, 0x68a8e8, 0xe8f4ff, 0xc0a060, 0xdcc080, 0xf0dca0,
            0,        0,        0,        0,        0,        0,        0,        0};
}

// Leaves are colours 1 to 3 and grass is 7 to 9. Pass the same grass as to groundColours in that
// palette, or the grass drawn with this set will not match the ground beside it.
Colours woodColours(std::uint32_t leafDark, std::uint32_t leafMid, std::uint32_t leafLight,
                    std::uint32_t grassDark, std::uint32_t grassMid, std::uint32_t grassLight) {
    return {0x000000, leafDark,   leafMid,  leafLight, 0x4a2e18, 0x6e4626, 0x925e34, grassDark,
            grassMid, grassLight, 0x14240f, 0x24541f,  0x6a4422, 0x9a6a38, 0xc08c50, 0x3a2a1a};
}

// Here the grass is colours 5 to 7, unlike in the ground and wood families.
Colours rockColours(std::uint32_t grassDark, std::uint32_t grassMid, std::uint32_t grassLight) {
    return {0x000000, 0x4e4a48, 0x7a746e, 0xa49c92, 0xcec6ba, grassDark, grassMid, grassLight,
            0x0c0808, 0x26221f, 0x5a7a3a, 0,        0,        0,         0,        0};
}

// Dungeon and cave families.
Colours wallColours(std::uint32_t dark, std::uint32_t mid, std::uint32_t light,
                    std::uint32_t mortar, std::uint32_t highlight, std::uint32_t shadow) {
    return {0x000000, dark, mid, light, mortar, highlight, shadow, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

Colours floorColours(std::uint32_t dark, std::uint32_t mid, std::uint32_t light,
                     std::uint32_t grout) {
    return {0x000000, dark, mid, light, grout, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Wood and metal are fixed in colours 1 to 7 and 11. The six arguments follow the order of
// wallColours but land on 8 to 10 and 12 to 14; callers pass a palette's wall shades again so that
// the stone around a door matches its walls.
Colours doorColours(std::uint32_t stoneDark, std::uint32_t stoneMid, std::uint32_t stoneLight,
                    std::uint32_t mortar, std::uint32_t highlight, std::uint32_t shadow) {
    return {0x000000,  0x4a2a14, 0x7a4a24,   0xa86e3a, 0x50505a, 0x8a8a98,  0xe0c050, 0x08080c,
            stoneDark, stoneMid, stoneLight, 0xb0b0c0, mortar,   highlight, shadow,   0};
}

// The highlight is colour 9, apart from the other three shades at 1 to 3, because the fixed
// colours 4 to 8 lie between them.
Colours accentColours(std::uint32_t dark, std::uint32_t mid, std::uint32_t light,
                      std::uint32_t highlight) {
    return {0x000000, dark,      mid, light, 0xd83018, 0xf07820, 0xf8d040, 0x3a3a44,
            0x6a6a78, highlight, 0,   0,     0,        0,        0,        0};
}

// Item csets: dark, mid, light, highlight, outline, accent, light accent.
Colours itemColours(std::uint32_t dark, std::uint32_t mid, std::uint32_t light,
                    std::uint32_t highlight, std::uint32_t outline, std::uint32_t accent,
                    std::uint32_t accentLight) {
    // The item sets share this order, so one drawing can be recoloured just by choosing another
    // set.
    return {0x000000, dark, mid, light, highlight, outline, accent, accentLight,
            0,        0,    0,   0,     0,         0,       0,      0};
}

Colours greys() {
    Colours c{};
    for (std::uint32_t i = 0; i < 16; ++i) {
        // 17 spreads sixteen steps over the whole byte: 0 gives 0, 8 gives 136 and 15 gives 255.
        // After writeCSet these are 0, 34 and 63.
        const std::uint32_t v = i * 17;
        c[i] = v << 16 | v << 8 | v;
    }
    return c;
}

// The level sets are numbered 0 to 3 but correspond to sets 2, 3, 4 and 9, so the last one breaks
// the sequence.
void writeLevelPalette(builder::QuestBuilder& quest, int number, const char* name,
                       const Colours& c2, const Colours& c3, const Colours& c4, const Colours& c9) {
    writeCSet(quest.levelCSet(number, 0), c2);
    writeCSet(quest.levelCSet(number, 1), c3);
    writeCSet(quest.levelCSet(number, 2), c4);
    writeCSet(quest.levelCSet(number, 3), c9);
    quest.levelPaletteName(number, name);
}

}  // namespace

void writeDemoPalettes(builder::QuestBuilder& quest) {
    // Built once and used for both the main sets and the "Overworld" palette, which keeps the two
    // identical.
    const Colours ground = groundColours(kGrassDark, kGrassMid, kGrassLight);
    const Colours trees =
        woodColours(0x1e5a26, 0x2e8034, 0x52aa48, kGrassDark, kGrassMid, kGrassLight);
    const Colours rocks = rockColours(kGrassDark, kGrassMid, kGrassLight);

    writeCSet(quest.mainCSet(0), greys());
    writeCSet(quest.mainCSet(1),
              itemColours(0x7a4a30, 0xb87a58, 0xe8b890, 0xfff0e0, 0x2a1810, 0x3a5aa8, 0x7a9ae0));
    // Csets 2, 3, 4 and 9 of the main palette show the overworld when no
    // level palette is chosen.
    writeCSet(quest.mainCSet(2), ground);
    writeCSet(quest.mainCSet(3), waterColours());
    writeCSet(quest.mainCSet(4), trees);
    writeCSet(quest.mainCSet(9), rocks);
    writeCSet(quest.mainCSet(cset::kGold),
              itemColours(0x8a5a10, 0xd09a20, 0xf4d048, 0xfff6c0, 0x3a2408, 0x6a3a14, 0xc0c0c8));
    writeCSet(quest.mainCSet(cset::kRed),
              itemColours(0x8a1420, 0xd8283a, 0xf47080, 0xffe0e4, 0x3a0810, 0xf0c040, 0xfff0a0));
    writeCSet(quest.mainCSet(cset::kSteel),
              itemColours(0x5a6478, 0x98a4b8, 0xd0d8e4, 0xffffff, 0x1e2230, 0x6a3a18, 0xd8a830));
    writeCSet(quest.mainCSet(cset::kGreen),
              itemColours(0x145a2a, 0x28a048, 0x70e08a, 0xe0ffe8, 0x0a2a14, 0xd8a830, 0xfff0a0));
    // Autumn leaves over the green overworld grass; the "Autumn" palette below combines the same
    // leaves with olive grass.
    writeCSet(quest.mainCSet(cset::kAutumnLeaves),
              woodColours(0x8a2e10, 0xc8561c, 0xf09a30, kGrassDark, kGrassMid, kGrassLight));
    writeCSet(quest.mainCSet(cset::kWarmFloor),
              floorColours(0x5a4234, 0x7e6250, 0xa08268, 0x2a201a));
    writeCSet(quest.mainCSet(cset::kBlue),
              itemColours(0x1a3a8a, 0x3a6ad8, 0x8ab4f8, 0xeef4ff, 0x0a1438, 0xd8a830, 0xfff0a0));
    writeCSet(quest.mainCSet(cset::kParchment),
              itemColours(0x8a6a3a, 0xc8a870, 0xecd8a8, 0xfff8e0, 0x3a2a14, 0x5a2a1a, 0xb02a20));
    writeCSet(quest.mainCSet(14),
              itemColours(0x4a1a6a, 0x7a3aa8, 0xb070e0, 0xf0e0ff, 0x1a0a2a, 0xd8a830, 0xfff0a0));

    writeLevelPalette(quest, palette::kOverworld, "Overworld", ground, waterColours(), trees,
                      rocks);

    // These six shades are repeated in the doorColours call below; change both together.
    const Colours dungeonStone =
        wallColours(0x2a3048, 0x4a5478, 0x7080a8, 0x1a1e2e, 0x98a8d0, 0x141824);
    writeLevelPalette(quest, palette::kDungeon, "Dungeon", dungeonStone,
                      floorColours(0x3c4058, 0x5a6080, 0x7c84a4, 0x262a3a),
                      doorColours(0x2a3048, 0x4a5478, 0x7080a8, 0x1a1e2e, 0x98a8d0, 0x141824),
                      accentColours(0x3a3e50, 0x646a84, 0x9aa0b8, 0xd0d4e4));

    writeLevelPalette(quest, palette::kCave, "Cave",
                      wallColours(0x3a2418, 0x6a4228, 0x946038, 0x20140c, 0xb88050, 0x180e08),
                      floorColours(0x3a2a1c, 0x54402c, 0x6e5438, 0x241810),
                      doorColours(0x3a2418, 0x6a4228, 0x946038, 0x20140c, 0xb88050, 0x180e08),
                      accentColours(0x4a3020, 0x7a5234, 0xa8784c, 0xd8a878));

    // The olive shades replace the green ones in ground, trees and rocks alike, so that the grass
    // in all three sets still agrees.
    constexpr std::uint32_t kOliveDark = 0x5e6224, kOliveMid = 0x8c8c34, kOliveLight = 0xb8b252;
    writeLevelPalette(quest, palette::kAutumn, "Autumn",
                      groundColours(kOliveDark, kOliveMid, kOliveLight), waterColours(),
                      woodColours(0x8a2e10, 0xc8561c, 0xf09a30, kOliveDark, kOliveMid, kOliveLight),
                      rockColours(kOliveDark, kOliveMid, kOliveLight));
}

}  // namespace cartolux::demo
