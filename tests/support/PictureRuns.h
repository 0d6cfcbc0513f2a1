#pragma once

// Picture runs as the tests ask for them: a picture's content written as
// the window writes it, a bitmap at a path, and an outcome told by its
// kind's name.

#include <string>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "quest/QuestExport.h"
#include "render/PictureWriter.h"

namespace cartolux {

// "Written" for success, else the failure's kind: "CreateFailed", ...
inline std::string kindOf(const Outcome& outcome) {
    if (outcome) return "Written";
    switch (outcome.failure().kind) {
        case FailureKind::NothingToDo:
            return "NothingToDo";
        case FailureKind::Usage:
            return "Usage";
        case FailureKind::OpenFailed:
            return "OpenFailed";
        case FailureKind::CreateFailed:
            return "CreateFailed";
        case FailureKind::MappingFailed:
            return "MappingFailed";
        case FailureKind::ViewFailed:
            return "ViewFailed";
        case FailureKind::WriteFailed:
            return "WriteFailed";
        case FailureKind::FinishFailed:
            return "FinishFailed";
        case FailureKind::OutOfMemory:
            return "OutOfMemory";
        case FailureKind::ExportChanged:
            return "ExportChanged";
        case FailureKind::OutputChanged:
            return "OutputChanged";
        case FailureKind::Interrupted:
            return "Interrupted";
    }
    return "?";
}

// The system's code of a failure, 0 for none (success, or the program's own).
inline int codeOf(const Outcome& outcome) {
    return outcome ? 0 : outcome.failure().systemCode.value_or(0);
}
inline std::string textOf(const Outcome& outcome) {
    return outcome ? std::string() : outcome.failure().text;
}

// The window's run: the picture of `content` as a bitmap at `path`.
inline Outcome generate(const QuestExport& quest, const PictureContent& content,
                        const std::string& path, const OutputContext& context = {}) {
    PictureDescription picture;
    picture.content = content;
    picture.output.path = path;
    return writePicture(quest, picture, context);
}

}  // namespace cartolux
