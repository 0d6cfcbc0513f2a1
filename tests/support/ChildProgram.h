#pragma once

// A program of this build run as a child process (POSIX), started as a
// shell would start it, with the set-up a test asks for.

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cartolux::test {

// What the child gets between fork and exec.
struct ChildSetUp {
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::optional<rlim_t> openFileLimit;      // ulimit -n
    std::optional<rlim_t> addressSpaceLimit;  // ulimit -v
    int standardOutput = -1;                  // a descriptor to put in place of standard output
    std::string outputPath;                   // else a file for it; else /dev/null
    int standardError = -1;                   // a descriptor in place of the error file
    std::vector<std::pair<std::string, std::string>> environment;  // set; "" unsets
};

struct ChildRun {
    int status = -1;  // as waitpid gives it
    std::string err;
    bool exited(int code) const;
};

// Starts `program` with `arguments`, its standard error into `errPath`, and
// the signals a writer meets at their defaults.
pid_t startChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& errPath, const ChildSetUp& setUp = {});
// Waits for the child and reads what it wrote into `errPath`.
ChildRun waitForChild(pid_t child, const std::string& errPath);

}  // namespace cartolux::test
