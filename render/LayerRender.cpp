#include "render/LayerRender.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "render/ImageRender.h"
#include "render/ScreenComposer.h"

namespace cartolux {

namespace {

constexpr PictureLayer kAllLayers[] = {
    PictureLayer::Base,   PictureLayer::Layer1, PictureLayer::Layer2, PictureLayer::Doors,
    PictureLayer::Layer3, PictureLayer::Layer4, PictureLayer::Layer5, PictureLayer::Layer6,
    PictureLayer::Items,  PictureLayer::Grid};

// The overlay layer (1 to 6) a layer is, or 0.
int overlayOf(PictureLayer layer) {
    switch (layer) {
        case PictureLayer::Layer1:
            return 1;
        case PictureLayer::Layer2:
            return 2;
        case PictureLayer::Layer3:
            return 3;
        case PictureLayer::Layer4:
            return 4;
        case PictureLayer::Layer5:
            return 5;
        case PictureLayer::Layer6:
            return 6;
        default:
            return 0;
    }
}

// The switches that draw the one pass of `layer`.
DrawSwitches switchesFor(PictureLayer layer) {
    DrawSwitches switches;
    switches.drawBase = layer == PictureLayer::Base;
    switches.drawDoors = layer == PictureLayer::Doors;
    switches.drawItems = layer == PictureLayer::Items;
    switches.drawGrid = layer == PictureLayer::Grid;
    if (const int k = overlayOf(layer); k > 0)
        switches.drawLayer[static_cast<std::size_t>(k - 1)] = true;
    return switches;
}

bool jobDraws(const DrawSwitches& switches, PictureLayer layer) {
    if (const int k = overlayOf(layer); k > 0)
        return switches.drawLayer[static_cast<std::size_t>(k - 1)];
    switch (layer) {
        case PictureLayer::Doors:
            return switches.drawDoors;
        case PictureLayer::Items:
            return switches.drawItems;
        case PictureLayer::Grid:
            return switches.drawGrid;
        default:
            return true;
    }
}

// What a pass leaves where it paints nothing, in two runs: a pixel whose
// bytes agree after both was painted, one whose bytes differ was not.
constexpr std::uint8_t kUnpainted[2] = {0x00, 0xFF};

// A row of screens of the picture's width, stored bottom-up as the
// composition draws them, and beneath it the rows below that its items may
// reach: an item at y 255 ends 95 rows below its screen.
class ScreenRows {
  public:
    static constexpr std::uint32_t kReachBelow = 255 + kCellPx - kScreenHeightPx;
    static constexpr std::uint32_t kRows = kScreenHeightPx + kReachBelow;

    bool allocate(std::uint32_t widthPx, int bytesPerPixel) {
        widthPx_ = widthPx;
        bytesPerPixel_ = bytesPerPixel;
        try {
            pixels_.assign(std::size_t{kRows} * rowBytes(), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    PixelTarget target(const CSetTable& csets) {
        return {pixels_.data(), widthPx_, kRows, bytesPerPixel_, &csets};
    }
    // Pixel index of the top-left pixel of the screen `column` screens from the left.
    std::ptrdiff_t screenOrigin(int column) const {
        return std::ptrdiff_t{kRows - 1} * widthPx_ + std::ptrdiff_t{kScreenWidthPx} * column;
    }
    // The top-left `column`'s screen area of the top row, every byte `value`.
    void fillScreen(int column, std::uint8_t value) {
        const auto bytes = std::size_t{kScreenWidthPx} * static_cast<std::size_t>(bytesPerPixel_);
        for (int y = 0; y < kScreenHeightPx; ++y)
            std::memset(at(screenOrigin(column) - std::ptrdiff_t{y} * widthPx_), value, bytes);
    }
    void fillBackground(int column) {
        fillScreenBackground(pixels_.data(), screenOrigin(column),
                             static_cast<std::ptrdiff_t>(widthPx_), bytesPerPixel_);
    }
    // Row `y` of the top row of screens, counted from its top.
    const std::uint8_t* topRow(std::uint32_t y) const {
        return pixels_.data() + std::size_t{kRows - 1 - y} * rowBytes();
    }
    // The next row of screens moves up, with what items left in its top
    // rows; every other byte holds `value`.
    void moveUp(std::uint8_t value) {
        const std::size_t reached = std::size_t{kReachBelow} * rowBytes();
        const std::size_t rest = std::size_t{kScreenHeightPx} * rowBytes();
        std::memcpy(pixels_.data() + rest, pixels_.data(), reached);
        std::memset(pixels_.data(), value, rest);
    }
    void fillAll(std::uint8_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }

  private:
    std::size_t rowBytes() const {
        return std::size_t{widthPx_} * static_cast<std::size_t>(bytesPerPixel_);
    }
    std::uint8_t* at(std::ptrdiff_t index) { return pixels_.data() + index * bytesPerPixel_; }

    std::vector<std::uint8_t> pixels_;
    std::uint32_t widthPx_ = 0;
    int bytesPerPixel_ = 1;
};

// The colours of an 8-bit picture's colour-table indexes, in 8 bits as its
// PNG holds them.
using ColourTable = std::array<std::array<std::uint8_t, 3>, 256>;

ColourTable colourTableOf(const CSetTable& csets) {
    ColourTable table{};
    for (int i = 0; i < 256; ++i) {
        const Rgb6 colour = csets.tableColour(i);
        table[static_cast<std::size_t>(i)] = {component8(colour.red), component8(colour.green),
                                              component8(colour.blue)};
    }
    return table;
}

class LayerDrawing {
  public:
    LayerDrawing(const QuestExport& quest, const RenderJob& job, PictureLayer layer,
                 Background background)
        : quest_(quest),
          job_(job),
          layer_(layer),
          withBackground_(layer == PictureLayer::Base && background == Background::Solid),
          runs_(withBackground_ ? 1 : 2) {}

    Outcome run(const LayerRowsSink& sink) {
        const int bytesPerPixel = job_.bitsPerPixel == 16 ? 3 : 1;
        buffer_.reset(new (std::nothrow) ScreenBuffer);
        try {
            rgba_.resize(std::size_t{job_.widthPx} * kScreenHeightPx * 4);
        } catch (const std::bad_alloc&) {
            return outOfMemoryFailure();
        }
        for (int r = 0; r < runs_; ++r) {
            if (!rows_[r].allocate(job_.widthPx, bytesPerPixel)) return outOfMemoryFailure();
            rows_[r].fillAll(kUnpainted[r]);
        }
        job_.csets.reset(quest_.palettes());
        if (job_.bitsPerPixel == 8 && job_.paletteChoice >= 0)
            job_.csets.useLevelPalette(job_.paletteChoice);
        colours_ = colourTableOf(job_.csets);

        for (int row = job_.firstRow; row <= job_.lastRow; ++row) {
            for (int r = 0; r < runs_; ++r) drawScreenRow(row, r);
            if (quest_.changedWhileOpen()) return exportChangedFailure();
            storeRgba();
            const LayerRows rows{job_.widthPx,
                                 static_cast<std::uint32_t>(row - job_.firstRow) * kScreenHeightPx,
                                 kScreenHeightPx, rgba_.data()};
            if (Outcome taken = sink(rows); !taken) return taken;
            for (int r = 0; r < runs_; ++r) rows_[r].moveUp(kUnpainted[r]);
        }
        return {};
    }

  private:
    void drawScreenRow(int row, int run) {
        ScreenRows& rows = rows_[run];
        const DrawContext context{&quest_, rows.target(job_.csets), switchesFor(layer_),
                                  buffer_.get(),
                                  cellPainter(rows.target(job_.csets).bytesPerPixel)};
        for (int column = job_.firstColumn; column <= job_.lastColumn; ++column) {
            const int at = column - job_.firstColumn;
            if (withBackground_) rows.fillBackground(at);
            if (!job_.isSelected(row, column)) continue;
            const auto number = static_cast<std::uint32_t>(kGridColumns * row + column);
            const std::optional<MapScreen> screen = quest_.screen(job_.mapIndex, number);
            if (!screen) continue;
            // A drawn screen's layer 0 hides what earlier items left in its area.
            if (!withBackground_) rows.fillScreen(at, kUnpainted[run]);
            if (job_.bitsPerPixel == 16) job_.csets.useLevelPalette(screen->color());
            drawScreen(context, *screen, rows.screenOrigin(at), number, Beneath::TargetPixels);
        }
    }

    // The top row of screens as RGBA: the first run's colours where both
    // runs agree, transparent black elsewhere.
    void storeRgba() {
        std::uint8_t* out = rgba_.data();
        const std::size_t rowBytes = std::size_t{job_.widthPx} * 4;
        for (std::uint32_t y = 0; y < kScreenHeightPx; ++y, out += rowBytes) {
            const std::uint8_t* first = rows_[0].topRow(y);
            const std::uint8_t* second = runs_ == 2 ? rows_[1].topRow(y) : first;
            if (job_.bitsPerPixel == 16)
                storeRgbaRow<3>(first, second, out);
            else
                storeRgbaRow<1>(first, second, out);
        }
    }

    template <int kBytes>
    void storeRgbaRow(const std::uint8_t* first, const std::uint8_t* second,
                      std::uint8_t* out) const {
        for (std::uint32_t x = 0; x < job_.widthPx; ++x, first += kBytes, second += kBytes) {
            bool painted = first[0] == second[0];
            if constexpr (kBytes == 3)
                painted = painted && first[1] == second[1] && first[2] == second[2];
            std::uint8_t* pixel = out + 4 * x;
            if (!painted) {
                std::memset(pixel, 0, 4);
                continue;
            }
            if constexpr (kBytes == 1) {
                const auto& colour = colours_[first[0]];
                pixel[0] = colour[0];
                pixel[1] = colour[1];
                pixel[2] = colour[2];
            } else {
                pixel[0] = component8(first[0]);
                pixel[1] = component8(first[1]);
                pixel[2] = component8(first[2]);
            }
            pixel[3] = 255;
        }
    }

    const QuestExport& quest_;
    RenderJob job_;  // its own cset table, switched screen by screen in 16-bit output
    PictureLayer layer_;
    bool withBackground_;  // the base over the background fill, opaque everywhere
    int runs_;
    std::array<ScreenRows, 2> rows_;
    std::unique_ptr<ScreenBuffer> buffer_;  // none: the passes draw straight into the rows
    std::vector<std::uint8_t> rgba_;
    ColourTable colours_{};
};

}  // namespace

std::span<const PictureLayer> allPictureLayers() { return kAllLayers; }

std::string_view pictureLayerName(PictureLayer layer) {
    switch (layer) {
        case PictureLayer::Base:
            return "base";
        case PictureLayer::Layer1:
            return "layer1";
        case PictureLayer::Layer2:
            return "layer2";
        case PictureLayer::Doors:
            return "doors";
        case PictureLayer::Layer3:
            return "layer3";
        case PictureLayer::Layer4:
            return "layer4";
        case PictureLayer::Layer5:
            return "layer5";
        case PictureLayer::Layer6:
            return "layer6";
        case PictureLayer::Items:
            return "items";
        case PictureLayer::Grid:
            return "grid";
    }
    return "?";
}

std::vector<PictureLayer> layersOf(const RenderJob& job) {
    std::vector<PictureLayer> layers;
    for (const PictureLayer layer : kAllLayers)
        if (jobDraws(job.switches, layer)) layers.push_back(layer);
    return layers;
}

Outcome drawPictureLayer(const QuestExport& quest, const RenderJob& job, PictureLayer layer,
                         const LayerRowsSink& sink, Background background) {
    if (!quest.isOpen() || job.widthPx == 0 || job.heightPx == 0) return noJobFailure(quest);
    LayerDrawing drawing(quest, job, layer, background);
    return drawing.run(sink);
}

}  // namespace cartolux
