/*
 * Makes quest exports in memory by rewriting the demo quest's raw map and palette data, and hands
 * out paths where benchmarks can put their files. One heavy quest, its first map filled with
 * copies of drawn demo screens, is the base from which the recoloured and the many-DMap quests
 * start, so a change to it moves their figures too. Quests are returned by value; callers write
 * them out, usually to a path in the scratch folder, which is created on the first request.
 */
#include "bench/BenchQuests.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/demo/DemoQuest.h"

namespace cartolux::bench {

namespace {

constexpr std::size_t kScreenSize = 1400, kScreensPerMap = 136;
constexpr std::uint8_t kDoorValues[] = {1, 2, 4, 6, 8, 10, 14};

// Both numbers count from 0: map 1, screen 2 starts at byte 1400 * (136 + 2) = 193200.
std::size_t screenOffset(int map, int screen) {
    return kScreenSize *
           (kScreensPerMap * static_cast<std::size_t>(map) + static_cast<std::size_t>(screen));
}

bool isValid(const builder::QuestBuilder& quest, int map, int screen) {
    return (quest.maps[screenOffset(map, screen)] & 1) != 0;
}

}  // namespace

builder::QuestBuilder largestJobQuest(Overlays density) {
    builder::QuestBuilder quest = demo::makeDemoQuest();

    // The demo's drawn screens (overworld and dungeon) and its overlay screens.
    std::vector<builder::Bytes> sources;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> overlays;
    for (int map = 0; map < 3; ++map)
        for (int screen = 0; screen < static_cast<int>(kScreensPerMap); ++screen) {
            if (!isValid(quest, map, screen)) continue;
            if (screen < 128 && map != demo::map::kCave) {
                const auto from =
                    quest.maps.begin() + static_cast<std::ptrdiff_t>(screenOffset(map, screen));
                // The bytes are copied out because the next loop overwrites map 0, which is one of
                // the maps read here.
                sources.emplace_back(from, from + static_cast<std::ptrdiff_t>(kScreenSize));
            } else if (screen >= 128) {
                // Layers refer to maps counted from 1, hence the + 1.
                overlays.emplace_back(static_cast<std::uint8_t>(map + 1),
                                      static_cast<std::uint8_t>(screen));
            }
        }

    for (int s = 0; s < 128; ++s) {
        // The sources repeat in turn, so the demo needs at least one drawn screen for the modulo
        // to be defined.
        const builder::Bytes& source = sources[static_cast<std::size_t>(s) % sources.size()];
        std::copy(source.begin(), source.end(),
                  quest.maps.begin() + static_cast<std::ptrdiff_t>(screenOffset(0, s)));
        builder::MapScreenWriter screen = quest.screen(0, s);
        screen.valid().doorComboSet(static_cast<std::uint16_t>(s % 2));
        // Screen 5 takes entries 5, 6, 0 and 1, so its doors are 10, 14, 1 and 2.
        for (int side = 0; side < 4; ++side) screen.door(side, kDoorValues[(s + side) % 7]);
        // The remainders stay within 0-240 and 0-160, so a 16 x 16 item fits inside a 256 x 176
        // screen.
        screen.item(static_cast<std::uint8_t>(1 + s % 8))
            .itemPosition(static_cast<std::uint8_t>(s * 37 % 241),
                          static_cast<std::uint8_t>(s * 53 % 161));
        for (int k = 1; k <= 6; ++k) {
            if (density == Overlays::Dense) {
                // The shifts run from 17 to 102, so no screen is its own layer and its six layers
                // differ: screen 120 has screen 9 as layer 1.
                screen.layer(k, 1, static_cast<std::uint8_t>((s + 17 * k) % 128));
            } else {
                const auto& [map, overlay] =
                    overlays[static_cast<std::size_t>(s + k) % overlays.size()];
                screen.layer(k, map, overlay);
            }
        }
    }
    return quest;
}

builder::QuestBuilder manyColoursQuest() {
    builder::QuestBuilder quest = largestJobQuest(Overlays::Sparse);
    quest.mapCount(1);
    constexpr std::size_t kLevelPalettes = 720, kLevelPaletteSize = 624, kFirstTinted = 8;
    for (int s = 0; s < 128; ++s) {
        const std::size_t at = screenOffset(0, s);
        // Byte 16 of a screen is its palette number, read before color() below replaces it. It
        // must be under 8, or the source could be a palette already tinted here.
        const std::size_t from = kLevelPalettes + kLevelPaletteSize * quest.maps[at + 16];
        const std::size_t to = kLevelPalettes + kLevelPaletteSize * (kFirstTinted + s);
        for (std::size_t i = 0; i < kLevelPaletteSize; ++i) {
            // Red and blue scaled, each screen by its own factors: its own
            // colours, and their differences its own too.
            const int scale = i % 3 == 0 ? 48 + s % 8 : i % 3 == 2 ? 44 + s / 8 : 52;
            // Components end at 63. On screen 127 red is scaled by 55 / 52 and blue by 59 / 52, so
            // a blue of 60 gives 68 and is capped.
            quest.palettes[to + i] =
                static_cast<std::uint8_t>(std::min(63, quest.palettes[from + i] * scale / 52));
        }
        quest.screen(0, s).color(static_cast<std::uint8_t>(kFirstTinted + s));
    }
    return quest;
}

PictureDescription largestJobPicture(const std::string& outputPath) {
    PictureDescription picture;
    picture.output.path = outputPath;
    PictureContent& content = picture.content;
    content.mode = PictureMode::Map;
    // Counted from 1: this is the map the quest builder calls 0.
    content.map = 1;
    content.dmap = demo::dmap::kDungeon;
    content.palette = PaletteSource::Own;
    content.passes.doors = true;
    content.passes.items = true;
    content.passes.layers.fill(true);
    content.screens.set();
    return picture;
}

builder::QuestBuilder bigTilesQuest() {
    builder::QuestBuilder builder = largestJobQuest(Overlays::Sparse);
    // Adds DMaps 4 to 11 after the demo's own. With d = 3, DMap 7 is a dungeon in palette 3 with
    // offset 8.
    for (int d = 0; d + 4 < kBigTilesDMaps; ++d) {
        const bool dungeon = d % 2 == 1;
        builder.dmap(4 + d)
            .map(0)
            .type(dungeon ? 0 : 1)
            .color(static_cast<std::uint8_t>(d % 4))
            .xOffset(static_cast<std::int8_t>(d % 4 < 2 ? 0 : 8))
            .allScreenBits(0xFF)
            .name("Big " + std::to_string(d));
    }
    return builder;
}

builder::QuestBuilder questWithMaps(std::uint8_t mapCount) {
    builder::QuestBuilder quest = demo::makeDemoQuest();
    quest.mapCount(mapCount);
    return quest;
}

namespace {

class Scratch {
  public:
    Scratch() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        // The process id keeps benchmarks running at the same time out of each other's files.
        dir_ = base / ("cartolux-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~Scratch() {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
};

}  // namespace

std::string scratchPath(const std::string& name) {
    // Built on the first call and destroyed at normal exit, so paths must not be used after that.
    static Scratch scratch;
    return scratch.path(name);
}

}  // namespace cartolux::bench
