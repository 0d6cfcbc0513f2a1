#include "render/RenderJob.h"

#include <memory>
#include <new>

#include "render/DrawProgress.h"

namespace cartolux {

namespace {

constexpr int kWindowColumns = 8;

std::optional<DMapRecord> dmapOf(const QuestExport& quest, const PictureContent& content) {
    if (!content.dmap || *content.dmap < 0 || *content.dmap >= static_cast<int>(kDMapCount))
        return std::nullopt;
    return quest.dmap(static_cast<std::uint8_t>(*content.dmap));
}

// The level palette of an 8-bit picture; -1: the main palette alone.
int paletteChoiceOf(const PictureContent& content, const std::optional<DMapRecord>& dmap) {
    switch (content.palette) {
        case PaletteSource::Own:
            return dmap ? dmap->color() : -1;
        case PaletteSource::Level:
            return content.levelPalette >= 0 &&
                           content.levelPalette < static_cast<int>(kLevelPaletteCount)
                       ? content.levelPalette
                       : -1;
        case PaletteSource::Main:
            break;
    }
    return -1;
}

// One flag for each grid cell.
using ScreenAreas = std::array<bool, kGridScreens>;

std::size_t areaIndex(int row, int column) {
    return static_cast<std::size_t>(kGridColumns * row + column);
}

// The areas of the picture a screen is drawn over.
ScreenAreas drawnAreas(const QuestExport& quest, const RenderJob& job) {
    ScreenAreas drawn{};
    for (int row = job.firstRow; row <= job.lastRow; ++row)
        for (int column = job.firstColumn; column <= job.lastColumn; ++column)
            drawn[areaIndex(row, column)] =
                job.isSelected(row, column) &&
                quest.screen(job.mapIndex, static_cast<std::uint32_t>(areaIndex(row, column)));
    return drawn;
}

void fillArea(const RenderJob& job, const PixelTarget& target, int row, int column) {
    fillScreenBackground(target.pixels, job.screenOrigin(row, column),
                         static_cast<std::ptrdiff_t>(target.widthPx), target.bytesPerPixel);
}

// The background, over every area of the picture outside `skipped`.
void fillBackgroundOutside(const RenderJob& job, const PixelTarget& target,
                           const ScreenAreas& skipped) {
    for (int row = job.firstRow; row <= job.lastRow; ++row)
        for (int column = job.firstColumn; column <= job.lastColumn; ++column)
            if (!skipped[areaIndex(row, column)]) fillArea(job, target, row, column);
}

// A screen's item may reach past its right and bottom edges into the areas
// of later screens, straight in the target. Those of them not yet written
// get their background first, for the later screen to show where its layer 0
// draws nothing.
void fillAreasTheItemReaches(const RenderJob& job, const PixelTarget& target,
                             const MapScreen& screen, int row, int column, ScreenAreas& unwritten) {
    if (screen.item() == 0) return;
    const bool right = screen.itemX() + kCellPx > kScreenWidthPx && column < job.lastColumn;
    const bool down = screen.itemY() + kCellPx > kScreenHeightPx && row < job.lastRow;
    const auto fillIfUnwritten = [&](int r, int c) {
        bool& areaUnwritten = unwritten[areaIndex(r, c)];
        if (areaUnwritten) fillArea(job, target, r, c);
        areaUnwritten = false;
    };
    if (right) fillIfUnwritten(row, column + 1);
    if (down) fillIfUnwritten(row + 1, column);
    if (right && down) fillIfUnwritten(row + 1, column + 1);
}

}  // namespace

SelectionRectangle findSelectionRectangle(const std::bitset<kGridScreens>& screens, int gridColumns,
                                          int xOffset) {
    SelectionRectangle rectangle;
    rectangle.firstColumn = gridColumns;
    const bool windowed = gridColumns == kWindowColumns;
    for (int row = 0; row < kGridRows; ++row) {
        for (int candidate = 0; candidate < gridColumns; ++candidate) {
            const int column = windowed ? xOffset + candidate : candidate;
            if (column < 0 || column >= kGridColumns) continue;
            if (!screens[static_cast<std::size_t>(kGridColumns * row + column)]) continue;
            if (row < rectangle.firstRow) rectangle.firstRow = row;
            if (row > rectangle.lastRow) rectangle.lastRow = row;
            if (candidate < rectangle.firstColumn) rectangle.firstColumn = candidate;
            if (candidate > rectangle.lastColumn) rectangle.lastColumn = candidate;
        }
    }
    return rectangle;
}

std::optional<RenderJob> RenderJob::setUp(const QuestExport& quest, const PictureContent& content) {
    if (!quest.isOpen()) return std::nullopt;
    const bool mapMode = content.mode == PictureMode::Map;
    const std::optional<DMapRecord> current = dmapOf(quest, content);

    std::optional<RenderJob> job(std::in_place);
    if (mapMode) {
        if (content.map < 1 || content.map > static_cast<int>(quest.mapCount()))
            return std::nullopt;
        job->mapIndex = static_cast<std::uint16_t>(content.map - 1);
    } else {
        if (!current || current->map() >= quest.mapCount()) return std::nullopt;
        job->mapIndex = current->map();
        job->dmap = current;
    }
    job->bitsPerPixel = mapMode && content.palette == PaletteSource::Own ? 16 : 8;
    job->paletteChoice = paletteChoiceOf(content, current);

    // The door rule and the column count read the DMap in Map mode too, by
    // its kind (see dmapKindOf).
    const std::optional<DMapKind> kind =
        current ? std::optional<DMapKind>(current->kind()) : std::nullopt;
    job->gridColumns = mapMode || kind == DMapKind::Overworld ? kGridColumns : kWindowColumns;
    job->switches.drawDoors = kind == DMapKind::Dungeon && content.passes.doors;
    job->switches.drawItems = content.passes.items;
    job->switches.drawLayer = content.passes.layers;
    job->switches.drawGrid = content.passes.grid;
    job->screens = content.screens;

    // With 8 grid columns the job is in DMap mode on a DMap that is not an
    // overworld, so dmap is set.
    const int xOffset = job->gridColumns == kWindowColumns ? job->dmap->xOffset() : 0;
    const SelectionRectangle rectangle =
        findSelectionRectangle(job->screens, job->gridColumns, xOffset);
    if (rectangle.isEmpty()) return std::nullopt;

    job->widthPx = static_cast<std::uint32_t>(rectangle.lastColumn - rectangle.firstColumn + 1) *
                   kScreenWidthPx;
    job->heightPx =
        static_cast<std::uint32_t>(rectangle.lastRow - rectangle.firstRow + 1) * kScreenHeightPx;
    job->firstRow = rectangle.firstRow;
    job->lastRow = rectangle.lastRow;
    job->firstColumn = rectangle.firstColumn + xOffset;
    job->lastColumn = rectangle.lastColumn + xOffset;
    return job;
}

namespace {

// The screens a run draws, for the progress of a long one.
int selectedScreenCount(const QuestExport& quest, const RenderJob& job) {
    int count = 0;
    for (int row = job.firstRow; row <= job.lastRow; ++row)
        for (int column = job.firstColumn; column <= job.lastColumn; ++column)
            if (job.isSelected(row, column) &&
                quest.screen(job.mapIndex, static_cast<std::uint32_t>(kGridColumns * row + column)))
                ++count;
    return count;
}

}  // namespace

bool drawSelectedScreens(const QuestExport& quest, RenderJob& job, const PixelTarget& target,
                         const std::function<void(int row)>& rowDrawn) {
    // Without memory for the screen buffer every pass draws straight into the
    // target, to the same bytes, only slower.
    const std::unique_ptr<ScreenBuffer> buffer(new (std::nothrow) ScreenBuffer);
    const DrawContext context{&quest, target, job.switches, buffer.get(),
                              cellPainter(target.bytesPerPixel)};
    // A screen composed in the buffer stores every pixel of its area, so the
    // background goes only where no screen is drawn. Passes drawn straight
    // into the target paint over the background, so there it goes everywhere.
    ScreenAreas unwritten = buffer ? drawnAreas(quest, job) : ScreenAreas{};
    fillBackgroundOutside(job, target, unwritten);
    int screensDone = 0;
    const int screenCount = selectedScreenCount(quest, job);
    for (int row = job.firstRow; row <= job.lastRow; ++row) {
        for (int column = job.firstColumn; column <= job.lastColumn; ++column) {
            if (!job.isSelected(row, column)) continue;
            const std::optional<MapScreen> screen =
                quest.screen(job.mapIndex, static_cast<std::uint32_t>(kGridColumns * row + column));
            if (!screen) continue;
            if (job.switches.drawItems)
                fillAreasTheItemReaches(job, target, *screen, row, column, unwritten);
            // 16-bit output colours every screen with its own level palette,
            // its overlays, doors and item included.
            if (job.bitsPerPixel == 16) job.csets.useLevelPalette(screen->color());
            bool& areaUnwritten = unwritten[areaIndex(row, column)];
            drawScreen(context, *screen, job.screenOrigin(row, column),
                       static_cast<unsigned>(kGridColumns * row + column),
                       areaUnwritten ? Beneath::Background : Beneath::TargetPixels);
            areaUnwritten = false;
            if (quest.changedWhileOpen()) return false;
            noteScreenDrawn(++screensDone, screenCount);
        }
        if (rowDrawn) rowDrawn(row);
    }
    return true;
}

std::ptrdiff_t RenderJob::screenOrigin(int row, int column) const {
    const auto width = static_cast<std::ptrdiff_t>(widthPx);
    return (std::ptrdiff_t{kScreenHeightPx} * (lastRow - row) + kScreenHeightPx - 1) * width +
           std::ptrdiff_t{kScreenWidthPx} * (column - firstColumn);
}

}  // namespace cartolux
