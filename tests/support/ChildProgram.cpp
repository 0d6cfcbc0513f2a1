/*
 * Runs a program as a child process and gathers its wait status and error text. startChild forks,
 * and the child applies its ChildSetUp, redirects its output and execs. waitForChild then blocks
 * until that child ends and reads errPath back, so both calls need the same path.
 */
#include "tests/support/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "tests/support/Files.h"

namespace cartolux::test {

namespace {

// Only what may be called between fork and exec.
[[noreturn]] void becomeProgram(std::vector<char*>& argv, const std::string& errPath,
                                const ChildSetUp& setUp) {
    // An ignored signal stays ignored across exec, so without this the program would inherit what
    // its parent ignores.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(signal, SIG_DFL);
    if (setUp.fileSizeLimit != RLIM_INFINITY) {
        const rlimit limit{setUp.fileSizeLimit, setUp.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const auto& [resource, value] :
         {std::pair{RLIMIT_NOFILE, setUp.openFileLimit}, {RLIMIT_AS, setUp.addressSpaceLimit}}) {
        if (!value) continue;
        const rlimit low{*value, *value};
        ::setrlimit(resource, &low);
    }
    // An empty value removes the variable instead of setting it to an empty string.
    for (const auto& [name, value] : setUp.environment) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    const int err = setUp.standardError >= 0
                        ? setUp.standardError
                        : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, 2);
    const int out = setUp.standardOutput >= 0 ? setUp.standardOutput
                    : setUp.outputPath.empty()
                        ? ::open("/dev/null", O_WRONLY)
                        : ::open(setUp.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) ::dup2(out, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

// False for every code if a signal ended the child; 127 also results when execv fails.
bool ChildRun::exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

pid_t startChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& errPath, const ChildSetUp& setUp) {
    std::string path = program;
    std::vector<std::string> copies = arguments;
    // argv points into path and copies, so neither may change before the exec. Built ahead of the
    // fork, it needs no allocation in the child.
    std::vector<char*> argv{path.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) becomeProgram(argv, errPath, setUp);
    // Only the parent gets here; a failed fork returns -1.
    return child;
}

ChildRun waitForChild(pid_t child, const std::string& errPath) {
    ChildRun run;
    ::waitpid(child, &run.status, 0);
    run.err = readText(errPath);
    return run;
}

}  // namespace cartolux::test
