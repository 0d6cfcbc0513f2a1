#pragma once

#include "platform/SystemError.h"

namespace cartolux {

// How a run that writes a picture ended: the in-place bitmap, an enlarged
// bitmap or a PNG. Every failure leaves an existing picture as it was and no
// new file behind.
enum class RenderStatus {
    Written,        // the picture was written
    NothingToDo,    // no selected cell: no file was created or touched
    CreateFailed,   // creating or sizing the output file failed
    MappingFailed,  // bitmap: mapping the sized file failed
    ViewFailed,     // bitmap: mapping a view of that mapping failed
    EncodeFailed,   // PNG: the encoder or writing the file failed
    OutOfMemory,    // the picture held in memory does not fit
    ExportChanged,  // the export's file changed under its view while it was read
    OutputChanged,  // the output's file changed under its view while it was written
    FinishFailed,   // flushing, closing or putting the file in place failed
};

struct RenderOutcome {
    RenderStatus status = RenderStatus::Written;
    SystemError error;  // for the failures: the system's or the encoder's text
};

// The program's own text for an export that changed under its view; that of
// an output is outputChangedError() (mapping/OutputFile.h).
SystemError exportChangedError();  // "the quest export changed while it was read"

}  // namespace cartolux
