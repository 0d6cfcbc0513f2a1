// Renders exports that are valid by construction (see QuestRecipe.h) as
// the program does: the bitmap written in place through its mapping. A run
// with nothing to do must write nothing, and a valid request must write its
// picture. The in-memory render is compared with it by FuzzRecipeAgreement,
// at the cost of two more pictures a run; this target stays at the speed of
// one.

#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/QuestRecipe.h"
#include "tests/support/PictureRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cartolux;
    QuestExport opened;
    const PictureContent content = fuzzing::openRecipe(data, size, opened);
    const std::string picture = fuzzing::scratchFolder() + "/in-place.bmp";
    const Outcome outcome = generate(opened, content, picture);
    if (kindOf(outcome) == "NothingToDo") {
        if (fuzzing::fileExists(picture)) fuzzing::finding("a run with nothing to do wrote a file");
        return 0;
    }
    if (kindOf(outcome) != "Written") fuzzing::finding("a valid render failed");
    if (!fuzzing::fileExists(picture)) fuzzing::finding("a written picture is not there");
    std::remove(picture.c_str());
    return 0;
}
