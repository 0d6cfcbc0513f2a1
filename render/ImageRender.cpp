/*
 * Renders a picture into a memory buffer, or reports why it cannot. The content overload sets up a
 * job and passes it on; the job overload sizes the buffer, prepares the csets, has the screens
 * drawn and then checks that the export did not change meanwhile. Pixels are kept only if that
 * check passes.
 */
#include "render/ImageRender.h"

#include <algorithm>
#include <new>
#include <optional>

#include "render/MapBitmap.h"
#include "render/RenderJob.h"

namespace cartolux {

Failure noJobFailure(const QuestExport& quest) {
    if (quest.changedWhileOpen()) return exportChangedFailure();
    return {FailureKind::NothingToDo, {}, std::nullopt, {}};
}

// The program's own texts: neither is a system call's failure.
Failure outOfMemoryFailure() {
    return {FailureKind::OutOfMemory, {}, std::nullopt, "Not enough memory for the picture"};
}

Failure exportChangedFailure() {
    return {
        FailureKind::ExportChanged, {}, std::nullopt, "the quest export changed while it was read"};
}

// The job's image in memory, drawn by the bitmap's own composition.
Outcome renderImage(const QuestExport& quest, RenderJob& job, MapImage& image) {
    image.widthPx = job.widthPx;
    image.heightPx = job.heightPx;
    image.bitsPerPixel = job.bitsPerPixel;
    try {
        image.pixels.assign(std::size_t{image.heightPx} * image.rowBytes(), 0);
    } catch (const std::bad_alloc&) {
        image.pixels = {};
        return outOfMemoryFailure();
    }
    job.csets.reset(quest.palettes());
    // A negative paletteChoice leaves the csets as reset made them; at 16 bits the choice is not
    // applied.
    if (job.bitsPerPixel == 8 && job.paletteChoice >= 0)
        job.csets.useLevelPalette(job.paletteChoice);
    const PixelTarget target{image.pixels.data(), image.widthPx, image.heightPx,
                             image.bytesPerPixel(), &job.csets};
    if (!drawSelectedScreens(quest, job, target) || quest.changedWhileOpen()) {
        // The sizes set above remain after a failure, so the outcome, not the image's dimensions,
        // tells whether there is a picture.
        image.pixels = {};
        return exportChangedFailure();
    }
    image.csets = job.csets;
    return {};
}

Outcome renderImage(const QuestExport& quest, const PictureContent& content, MapImage& image) {
    std::optional<RenderJob> job = RenderJob::setUp(quest, content);
    if (!job) return noJobFailure(quest);
    return renderImage(quest, *job, image);
}

}  // namespace cartolux
