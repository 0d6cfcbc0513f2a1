#pragma once

// How every picture reaches its file: it is written into a new file beside
// the target, flushed and closed, and only then moved over the target in one
// step. A failed, refused or interrupted run so leaves an existing picture as
// it was; a killed run may leave its temporary file, which the next run to the
// same target removes.

#include <string>

#include "platform/SystemError.h"

namespace cartolux {

struct OutputTarget {
    std::string path;           // where the picture ends up (a symbolic link followed)
    std::string temporaryPath;  // the new file the run writes, in the same folder
};

// Checks that `target` can take a picture (a folder, a device or a pipe
// cannot), removes the temporary files that killed runs left for it, and names
// a new temporary file. Creates nothing. Code 0 on success.
SystemError prepareOutput(const std::string& target, OutputTarget& output);

// True when `target` is an existing device or pipe: something a picture can
// be streamed into, as it is written, but neither mapped nor replaced whole.
bool isStreamTarget(const std::string& target);

// The error to report when creating output.temporaryPath failed with
// `error`: the system's text, and a word more when only the folder refused
// while the picture there could be written over in place (which is not done:
// a failed run would lose it).
SystemError explainCreateFailure(const OutputTarget& output, SystemError error);

// Moves the complete temporary file over the target in one step. On failure
// the temporary file is removed and the target left as it was.
SystemError replaceTarget(const OutputTarget& output);

// Removes the temporary file of a run that did not finish; nothing when there
// is none.
void removeTemporary(const OutputTarget& output);

// Standard output as a picture's destination (-o -): whether it is a
// terminal, which cannot take one; switching it to binary, where the system
// would otherwise change line ends; and the error of a write to it that
// failed (a pipe closed by its reader).
bool standardOutputIsTerminal();
// Standard error as the place of progress lines, and the width in columns of
// the terminal that standard output (or error) shows, 0 when it is none.
bool standardErrorIsTerminal();
// A file name made as UTF-8 in the form the program's paths take: itself on
// POSIX; on Windows in the system's code page, which the file calls read,
// a letter the code page lacks as '_'.
std::string nativeNameFromUtf8(const std::string& utf8);
int terminalColumns(bool ofStandardError);
void setStandardOutputBinary();
SystemError standardOutputError();

// The program's own text for an output that another program cut or grew
// while it was written: "the output changed while it was written".
SystemError outputChangedError();

// The steps of finishing an output at which a test can make the system fail.
enum class OutputStep { Flush, Close, Replace };

// For tests, the seam where the system's failures are injected: the next time
// any output reaches `step`, the step fails with `error` as if the system had
// refused it. One fault at a time; clearOutputFault() takes it back.
void injectOutputFault(OutputStep step, SystemError error);
void clearOutputFault();
// True, once, with the injected error, when `step` is the injected step.
bool takeOutputFault(OutputStep step, SystemError& error);

// The mark in the name of every temporary output file: what it is and whose.
inline constexpr const char* kTemporaryOutputMark = ".cartolux-partial-";

}  // namespace cartolux
