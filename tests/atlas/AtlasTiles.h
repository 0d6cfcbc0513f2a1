#pragma once

// An atlas picture read back from its tiles: the native level of each layer
// its description indexes, decoded and laid over each other in the order
// given, to compare with a render of the same picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quest/JsonOutput.h"
#include "tests/support/DecodedImage.h"
#include "tests/support/Files.h"

namespace cartolux::test {

// RGB and alpha apart, as the PNG tests decode them.
struct RgbaPicture {
    DecodedImage rgb;
    std::vector<std::uint8_t> alpha;
};

inline std::optional<RgbaPicture> decodedRgba(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readFile(path.string());
    std::optional<DecodedImage> rgb = decodeImage(bytes);
    std::optional<std::vector<std::uint8_t>> alpha = decodeAlpha(bytes);
    if (!rgb || !alpha) return std::nullopt;
    return RgbaPicture{std::move(*rgb), std::move(*alpha)};
}

// Whether tile (x, y) of a level is set in its base64 bits.
inline bool tileIndexed(const std::string& base64, std::uint32_t i) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : base64) {
        if (c == '=') break;
        bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return i / 8 < bytes.size() && (bytes[i / 8] >> (i % 8) & 1) != 0;
}

// The file that holds tile "LAYER/Z/X_Y" of a picture's index, relative to
// the atlas's folder: its own, or the earlier one of the same bytes its link names.
inline std::string tileFile(const Json& tiles, const std::string& own) {
    if (tiles["links"].contains(own)) return tiles["links"][own].get<std::string>();
    return tiles["folder"].get<std::string>() + "/" + own + ".png";
}

// The files of every tile a picture's index (its "tiles" object) names,
// relative to the atlas's folder.
inline std::vector<std::string> indexedTiles(const Json& tiles) {
    std::vector<std::string> names;
    for (const auto& [layer, levels] : tiles["layers"].items())
        for (std::size_t z = 0; z < levels.size(); ++z) {
            const std::uint32_t columns = tiles["levels"][z]["columns"];
            const std::uint32_t rows = tiles["levels"][z]["rows"];
            for (std::uint32_t i = 0; i < columns * rows; ++i)
                if (tileIndexed(levels[z].get<std::string>(), i))
                    names.push_back(tileFile(tiles, layer + "/" + std::to_string(z) + "/" +
                                                        std::to_string(i % columns) + "_" +
                                                        std::to_string(i / columns)));
        }
    return names;
}

// The picture the native tiles of `layers` (those indexed, in pass order)
// give when laid over each other: a layer's opaque pixels hide those below.
inline RgbaPicture stackedTiles(const std::filesystem::path& atlas, const Json& tiles,
                                const std::vector<std::string>& layers) {
    const int native = tiles["nativeLevel"];
    const Json& level = tiles["levels"][static_cast<std::size_t>(native)];
    const int width = level["width"], height = level["height"];
    const int size = tiles["tileSize"];
    const std::uint32_t columns = level["columns"];
    RgbaPicture picture;
    picture.rgb.width = width;
    picture.rgb.height = height;
    picture.rgb.rgb.assign(std::size_t(width) * std::size_t(height) * 3, 0);
    picture.alpha.assign(std::size_t(width) * std::size_t(height), 0);
    for (const std::string& layer : layers) {
        if (!tiles["layers"].contains(layer)) continue;
        const std::string& bits = tiles["layers"][layer][static_cast<std::size_t>(native)];
        for (std::uint32_t i = 0; i < columns * level["rows"].get<std::uint32_t>(); ++i) {
            if (!tileIndexed(bits, i)) continue;
            const int tx = static_cast<int>(i % columns), ty = static_cast<int>(i / columns);
            const std::string name =
                tileFile(tiles, layer + "/" + std::to_string(native) + "/" + std::to_string(tx) +
                                    "_" + std::to_string(ty));
            const std::optional<RgbaPicture> tile = decodedRgba(atlas / name);
            EXPECT_TRUE(tile) << name;
            if (!tile) continue;
            for (int y = 0; y < size && ty * size + y < height; ++y)
                for (int x = 0; x < size && tx * size + x < width; ++x) {
                    const std::size_t from = std::size_t(y) * std::size_t(size) + std::size_t(x);
                    if (tile->alpha[from] == 0) continue;
                    const std::size_t to = std::size_t(ty * size + y) * std::size_t(width) +
                                           std::size_t(tx * size + x);
                    std::copy_n(tile->rgb.rgb.data() + from * 3, 3,
                                picture.rgb.rgb.data() + to * 3);
                    picture.alpha[to] = tile->alpha[from];
                }
        }
    }
    return picture;
}

// Every layer in the order of the passes.
inline const std::vector<std::string>& allTileLayers() {
    static const std::vector<std::string> layers = {"base",   "layer1", "layer2", "doors", "layer3",
                                                    "layer4", "layer5", "layer6", "items"};
    return layers;
}

// Where stacked tiles `a` and a render `b` on a transparent background
// differ (in alpha, or in colour where not transparent), the first such;
// empty where they are the same. The render's PNG keys the background's
// colour out, also where layer 0 paints that colour, which its tile keeps.
inline std::string pixelDifference(const RgbaPicture& a, const RgbaPicture& b) {
    if (a.rgb.width != b.rgb.width || a.rgb.height != b.rgb.height)
        return "sizes " + std::to_string(a.rgb.width) + " x " + std::to_string(a.rgb.height) +
               " and " + std::to_string(b.rgb.width) + " x " + std::to_string(b.rgb.height);
    for (std::size_t i = 0; i < a.alpha.size(); ++i) {
        const std::uint8_t* p = a.rgb.rgb.data() + i * 3;
        const std::uint8_t* q = b.rgb.rgb.data() + i * 3;
        if (a.alpha[i] == b.alpha[i] && (a.alpha[i] == 0 || std::equal(p, p + 3, q))) continue;
        if (b.alpha[i] == 0 && a.alpha[i] == 255 && std::equal(p, p + 3, q)) continue;
        const auto text = [](const std::uint8_t* c, std::uint8_t alpha) {
            return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) +
                   " alpha " + std::to_string(alpha);
        };
        const std::size_t width = static_cast<std::size_t>(a.rgb.width);
        return "pixel (" + std::to_string(i % width) + ", " + std::to_string(i / width) +
               "): " + text(p, a.alpha[i]) + " against " + text(q, b.alpha[i]);
    }
    return {};
}

}  // namespace cartolux::test
