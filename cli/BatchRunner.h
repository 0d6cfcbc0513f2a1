#pragma once

// The pictures of a batch drawn on several threads: each picture by one
// thread into its own output, its printed lines kept back until every
// picture before it has printed, so the output reads as if drawn one by one.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace cartolux::cli {

class Progress;

// What one picture prints: its text for the standard output and for the
// error stream, whole lines each.
struct PictureReport {
    std::string out;
    std::string err;
};

// The number of threads a batch uses when --jobs is not given: the
// processor's cores, at least 1, and no more than the open-file limit
// leaves room for.
int defaultJobCount();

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
                 std::ostream& err, Progress* progress = nullptr);

}  // namespace cartolux::cli
