#pragma once

// The one runner of the work that writes many pictures (a batch, an
// atlas): a list of picture jobs in; each picture drawn by one thread into
// its own output, its lines kept back until every picture before it has
// printed, so the output reads as if drawn one by one; the counts out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "mapping/OutputFile.h"
#include "pictures/RunProgress.h"
#include "render/PictureDescription.h"
#include "render/RenderJob.h"

namespace cartolux {

// What one picture prints: its text for the standard output and for the
// error stream, whole lines each.
struct PictureReport {
    std::string out;
    std::string err;
};

// What the number of jobs must heed.
struct JobLimits {
    std::optional<int> asked;                   // the jobs asked for
    unsigned cores = 0;                         // 0: not known
    std::optional<std::uint64_t> openFiles;     // the open-file limit
    std::optional<std::uint64_t> addressSpace;  // the address space the process may still take
    std::optional<std::uint64_t> memory;        // the memory the system can still give
    std::uint64_t pictureBytes = 0;             // the most that one picture needs
    std::size_t pictures = 0;
};

// The jobs asked for, else one per core within the open files; either way
// no more than the memory and the address space hold (each job's thread
// takes some of that besides its picture), no more than there are
// pictures, and at least 1.
int chooseJobCount(const JobLimits& limits);

// The same for this process: its cores and its limits as the system tells them.
int jobCount(std::optional<int> asked, std::uint64_t pictureBytes, std::size_t pictures);

// The memory a picture needs while it is drawn and stored: the picture
// drawn, and its stored pixels at its scale.
std::uint64_t pictureBytes(const RenderJob& job, const PictureOutput& output);

// Calls drawPicture(i) for every i below `count`, each call on one of at most
// `jobs` threads, and writes each report to `out` and `err` in the order of i,
// as soon as the reports before it are written. A picture that fails reports
// its failure and the others go on. drawPicture must be safe to call from
// several threads at once. Each of those threads holds a core of
// CompressionCores while it runs. An exception thrown by drawPicture stops the
// pictures not yet started and is thrown again here, after every thread has
// ended and the reports of the pictures before it are written.
// With `progress`, its line is moved out of the way of each report and
// counts the pictures reported.
void runPictures(std::size_t count, int jobs,
                 const std::function<PictureReport(std::size_t)>& drawPicture, std::ostream& out,
                 std::ostream& err, RunProgress* progress = nullptr);

// A picture to write, described and set up before the run begins.
struct PictureJob {
    std::string name;   // in the progress line and in "NAME: nothing to do"
    std::string shown;  // the output as the lines name it: "SHOWN written"
    PictureDescription picture;
    std::optional<RenderJob> job;       // set up once from the content; none: nothing to draw
    std::string warning;                // a line for the error stream, unless quiet
    const QuestExport* from = nullptr;  // drawn from this export, not the run's (an older one)
    std::string nothingToDo = {};       // why there is nothing to draw, after "nothing to do: "
};

struct PictureRun {
    RunProgressMaker progress;  // none: no progress is shown
    std::optional<int> jobs;    // none: one per core, as chooseJobCount says
    bool quiet = false;         // nothing but the failures
    // The line (without its end) that reports a picture that could not be written.
    std::function<std::string(const PictureJob&, const Failure&)> failureLine;
};

struct PictureCounts {
    int written = 0;
    int nothingToDo = 0;
    int failed = 0;
};

// "3 written, 0 nothing to do, 1 failed" and the line's end.
std::string countsLine(const PictureCounts& counts);

// Writes every picture of `pictures` as `run` says, a line each: "SHOWN
// written", "NAME: nothing to do" (with its reason, when it has one) or its
// failure line. A picture that fails
// for want of a resource (memory, open files) is drawn again with fewer
// pictures at once, down to one, before its failure is reported.
PictureCounts runPictureJobs(const QuestExport& quest, const std::vector<PictureJob>& pictures,
                             const PictureRun& run, std::ostream& out, std::ostream& err,
                             const OutputContext& context);

}  // namespace cartolux
