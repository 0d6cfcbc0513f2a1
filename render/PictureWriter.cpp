// The writer seam: the form table, the sinks, and the one entry from a
// picture description to its stored form.

#include "render/PictureWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "mapping/NativePath.h"
#include "render/ImageRender.h"
#include "render/PictureWriterForms.h"

namespace cartolux {

namespace {

// Standard output given by the caller (a test's, or the command line's
// stream); finishing is the caller's.
class BorrowedSink final : public ByteSink {
  public:
    explicit BorrowedSink(ByteSink& sink) : sink_(sink) {}
    Outcome write(std::span<const std::uint8_t> bytes) override { return sink_.write(bytes); }
    Outcome finish() override { return sink_.finish(); }

  private:
    ByteSink& sink_;
};

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The open export named as the output would be truncated under its
// read-only view. On Windows the export's sharing mode refuses it anyway,
// with a sharing violation; the same refusal is given on every system,
// before anything is created.
Failure outputIsQuestFailure(const std::string& path) {
    return outputFailure(FailureKind::CreateFailed, path, fileInUseError());
}

}  // namespace

Outcome PictureWriter::write(const QuestExport& quest, RenderJob& job, const PictureOutput& output,
                             const OutputContext& context) const {
    MapImage image;
    if (Outcome rendered = renderImage(quest, job, image); !rendered) return rendered;
    // The image holds all that the writers read: a change caught after this
    // cannot reach the file.
    return writeImage(image, output, context);
}

std::span<const PictureFormEntry> pictureForms() {
    static const PictureFormEntry forms[] = {
        {PictureForm::Bmp, "bmp", ".bmp", false, bitmapWriter()},
        {PictureForm::Png, "png", ".png", true, pngWriter()},
    };
    return forms;
}

const PictureFormEntry& pictureFormEntry(PictureForm form) {
    for (const PictureFormEntry& entry : pictureForms())
        if (entry.form == form) return entry;
    return pictureForms().front();
}

std::optional<PictureForm> pictureFormNamed(std::string_view name) {
    for (const PictureFormEntry& entry : pictureForms())
        if (name == entry.name) return entry.form;
    return std::nullopt;
}

std::optional<PictureForm> pictureFormOfPath(const std::string& path) {
    const std::string extension = lowerCase(nativeText(nativePath(path).extension()));
    for (const PictureFormEntry& entry : pictureForms())
        if (extension == entry.extension) return entry.form;
    return std::nullopt;
}

Result<std::unique_ptr<ByteSink>> openPictureSink(const PictureOutput& output,
                                                  const OutputContext& context) {
    if (output.toStandardOutput) {
        if (context.standardOutput)
            return std::unique_ptr<ByteSink>(
                std::make_unique<BorrowedSink>(*context.standardOutput));
        return std::unique_ptr<ByteSink>(std::make_unique<StandardOutput>(context));
    }
    auto file = std::make_unique<OutputFile>();
    if (Outcome created = file->create(output.path, context); !created) return created.failure();
    return std::unique_ptr<ByteSink>(std::move(file));
}

Outcome writePicture(const QuestExport& quest, const PictureDescription& picture,
                     const OutputContext& context) {
    std::optional<RenderJob> job = RenderJob::setUp(quest, picture.content);
    if (!job) return noJobFailure(quest);
    return writePicture(quest, *job, picture.output, context);
}

Outcome writePicture(const QuestExport& quest, RenderJob& job, const PictureOutput& output,
                     const OutputContext& context) {
    if (!output.toStandardOutput && quest.mapping().isSameFile(output.path))
        return outputIsQuestFailure(output.path);
    return pictureFormEntry(output.form).writer.write(quest, job, output, context);
}

}  // namespace cartolux
