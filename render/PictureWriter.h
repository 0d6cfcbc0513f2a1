#pragma once

// The one seam between a picture and its stored form. Each form has a writer
// and an entry in the form table; every writer stores its bytes through the
// output routine (mapping/OutputFile.h): a new file that replaces its target
// once complete, or standard output. Adding a form is one writer, its entry
// in the table and its tests.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "quest/QuestExport.h"
#include "render/ImageRender.h"
#include "render/PictureDescription.h"
#include "render/RenderJob.h"

namespace cartolux {

class PictureWriter {
  public:
    virtual ~PictureWriter() = default;
    // Stores a picture drawn into memory as `output` says.
    virtual Outcome writeImage(const MapImage& image, const PictureOutput& output,
                               const OutputContext& context) const = 0;
    // Draws the set-up job's picture and stores it: by default into memory
    // first, then writeImage. A form that can draw into its own file does so.
    virtual Outcome write(const QuestExport& quest, RenderJob& job, const PictureOutput& output,
                          const OutputContext& context) const;
};

// A stored form: its name for --format, its file extension, whether its
// background can be transparent, and its writer.
struct PictureFormEntry {
    PictureForm form;
    const char* name;       // "bmp"
    const char* extension;  // ".bmp"
    bool canBeTransparent;
    const PictureWriter& writer;
};

std::span<const PictureFormEntry> pictureForms();
const PictureFormEntry& pictureFormEntry(PictureForm form);
// The form of a --format name; none for another name.
std::optional<PictureForm> pictureFormNamed(std::string_view name);
// The form a path's extension names, in any case; none for another one.
std::optional<PictureForm> pictureFormOfPath(const std::string& path);

// One picture, from its description to its file or to standard output:
// NothingToDo before anything is touched when no screen is selected; the
// open export refused as the output; every other failure from the form's
// writer, with an existing file at the target kept as it was.
Outcome writePicture(const QuestExport& quest, const PictureDescription& picture,
                     const OutputContext& context = {});
// The same for a job already set up from the picture's content, so that a
// caller that reads the job (its geometry, its door rule) sets it up once.
Outcome writePicture(const QuestExport& quest, RenderJob& job, const PictureOutput& output,
                     const OutputContext& context = {});

// The forms' writers, for the table and for tests that store an image.
Outcome writeBmp(const MapImage& image, int scale, const std::string& path,
                 const OutputContext& context = {});
Outcome writePng(const MapImage& image, int scale, const std::string& path,
                 Background background = Background::Solid, const OutputContext& context = {});

}  // namespace cartolux
