// Two readings of the same request on exports valid by construction (see
// QuestRecipe.h): the in-place bitmap of `generate` and the in-memory render
// written by `writeBmp` at scale 1 must be the same file byte for byte; a run
// with nothing to do writes nothing through either.

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/QuestRecipe.h"
#include "render/ImageRender.h"
#include "tests/support/PictureRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cartolux;
    using fuzzing::finding;
    QuestExport opened;
    const PictureContent content = fuzzing::openRecipe(data, size, opened);
    const std::string inPlace = fuzzing::scratchFolder() + "/in-place.bmp";
    const std::string inMemory = fuzzing::scratchFolder() + "/in-memory.bmp";
    const Outcome outcome = generate(opened, content, inPlace);
    // The storage of the image and of the files read back is kept from run
    // to run: under the sanitizers, allocating it anew costs more than a render.
    static MapImage image;
    const Outcome rendered = renderImage(opened, content, image);
    if (kindOf(outcome) == "NothingToDo") {
        if (kindOf(rendered) != "NothingToDo")
            finding("the in-memory render drew what the bitmap had nothing to do for");
        if (fuzzing::fileExists(inPlace)) finding("a run with nothing to do wrote a file");
        return 0;
    }
    if (kindOf(outcome) != "Written" || kindOf(rendered) != "Written")
        finding("a valid render failed");
    if (kindOf(writeBmp(image, 1, inMemory)) != "Written")
        finding("the in-memory picture was not written");
    static std::vector<std::uint8_t> inPlaceBytes, inMemoryBytes;
    if (!fuzzing::readFileInto(inPlace, inPlaceBytes) ||
        !fuzzing::readFileInto(inMemory, inMemoryBytes))
        finding("a written bitmap cannot be read back");
    if (inPlaceBytes != inMemoryBytes) finding("the in-place and the in-memory bitmaps differ");
    std::remove(inPlace.c_str());
    std::remove(inMemory.c_str());
    return 0;
}
