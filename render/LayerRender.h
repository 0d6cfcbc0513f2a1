#pragma once

// A picture drawn as separate layers, one pass of the composition each, in
// the order the passes are painted: the background with layer 0, overlay
// layers 1 and 2, the doors, overlay layers 3 to 6, the items, the grid.
// Each layer is an RGBA image: a pixel its pass paints is opaque, in the
// colour the picture shows it, every other pixel transparent black. Laid over
// each other in that order, the layers of a job give exactly its picture;
// left out, a layer gives the picture without that pass.
//
// One exception: an item's pixels that reach into the area of a later screen
// lie beneath that screen's layer 0, which hides them wherever its cells draw
// anything. The item layer leaves them out, so where a cell of that layer 0
// draws nothing (a combo outside its table) the layers show the background
// and the picture the item.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "render/RenderJob.h"

namespace cartolux {

enum class PictureLayer : std::uint8_t {
    Base,  // layer 0, over the background unless that is transparent
    Layer1,
    Layer2,
    Doors,
    Layer3,
    Layer4,
    Layer5,
    Layer6,
    Items,
    Grid,
};

inline constexpr int kPictureLayerCount = 10;

// Every layer in the order of the passes.
std::span<const PictureLayer> allPictureLayers();

// The layer's name in files and descriptions: "base", "layer1" to "layer6",
// "doors", "items", "grid".
std::string_view pictureLayerName(PictureLayer layer);

// The layers the job's picture is made of, in the order of the passes: the
// base, and each optional pass the job's switches draw.
std::vector<PictureLayer> layersOf(const RenderJob& job);

// Rows of one layer, top row first, 4 bytes a pixel (red, green, blue,
// alpha), `widthPx` pixels a row with no padding.
struct LayerRows {
    std::uint32_t widthPx = 0;
    std::uint32_t firstRow = 0;  // of the picture, counted from its top
    std::uint32_t rowCount = 0;
    const std::uint8_t* rgba = nullptr;
};

using LayerRowsSink = std::function<Outcome(const LayerRows&)>;

// Draws `layer` of the job's picture, one row of screens at a time from the
// top, and hands each row's pixels to `sink`, which must not keep them. The
// memory used is a few rows of screens. Stops at the sink's first failure
// and gives it; ExportChanged when the export changed under its view;
// OutOfMemory when the rows cannot be held.
//
// With a solid background the base is opaque over the whole picture: the
// background where no screen is drawn or a cell of layer 0 draws nothing.
// With a transparent one those places are transparent, as the PNG of a
// transparent background shows them unless layer 0 itself paints the
// background's colour.
Outcome drawPictureLayer(const QuestExport& quest, const RenderJob& job, PictureLayer layer,
                         const LayerRowsSink& sink, Background background = Background::Solid);

}  // namespace cartolux
