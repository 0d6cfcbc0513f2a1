#include "render/Generate.h"

#include "render/RenderJob.h"

namespace cartolux {

namespace {

// Writing over the open export would truncate the file under its read-only
// view. On Windows the export's sharing mode refuses it anyway, with a sharing
// violation; the same refusal is given on every system, before anything is
// created.
SystemError outputIsQuestError() { return fileInUseError(); }

}  // namespace

SystemError exportChangedError() { return {0, "the quest export changed while it was read"}; }

RenderOutcome generate(const QuestExport& quest, const PictureContent& content,
                       const std::string& outputPath) {
    std::optional<RenderJob> job = RenderJob::setUp(quest, content);
    if (!job) return {RenderStatus::NothingToDo, {}};
    return generate(quest, *job, outputPath);
}

RenderOutcome generate(const QuestExport& quest, RenderJob& job, const std::string& outputPath) {
    if (quest.mapping().isSameFile(outputPath))
        return {RenderStatus::CreateFailed, outputIsQuestError()};

    MapBitmap& bitmap = job.bitmap;
    const RenderOutcome opened =
        bitmap.open(outputPath, job.widthPx, job.heightPx, job.bitsPerPixel);
    if (opened.status != RenderStatus::Written) return opened;

    job.csets.reset(quest.palettes());
    if (job.bitsPerPixel == 8) {
        if (job.paletteChoice >= 0) job.csets.useLevelPalette(job.paletteChoice);
        bitmap.writeColourTable(job.csets);
    }
    const bool drawn = drawSelectedScreens(quest, job, bitmap.pixelTarget(job.csets));
    // Checked before the file is flushed and reported: a fault caught in
    // either view means the picture holds zeros where data should be.
    if (!drawn || quest.changedWhileOpen()) {
        bitmap.discard();
        return {RenderStatus::ExportChanged, exportChangedError()};
    }
    return bitmap.finish();
}

}  // namespace cartolux
