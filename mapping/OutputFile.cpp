// The platform-independent part of the output-file rule: the temporary file's
// name, the clearing of the ones that killed runs left, and the test seam.

#include "mapping/OutputFile.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#include "mapping/OutputFilePlatform.h"

namespace cartolux {

namespace {

namespace fs = std::filesystem;

// "." + the target's name + the mark: the start of every temporary file name
// for that target. The process id and a random part follow, so that two runs
// never pick the same name.
std::string temporaryPrefix(const fs::path& target) {
    std::string prefix = target.filename().string();
    prefix.insert(prefix.begin(), '.');
    prefix.append(kTemporaryOutputMark);
    return prefix;
}

fs::path folderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::uint64_t randomPart() {
    // The clock as well: some systems' random_device is a fixed sequence.
    std::random_device device;
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (std::uint64_t{device()} << 32 ^ device()) ^ (ticks * 0x9E3779B97F4A7C15ull);
}

// The process id in a temporary file name: the digits after the prefix, up
// to the '-' before the random part. None when the name is not one of ours.
std::optional<std::uint64_t> ownerOf(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return {};
    name.remove_prefix(prefix.size());
    std::uint64_t id = 0;
    std::size_t digits = 0;
    for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9'; ++digits) {
        if (id > (UINT64_MAX - 9) / 10) return {};
        id = id * 10 + static_cast<std::uint64_t>(name[digits] - '0');
    }
    if (digits == 0 || digits + 1 >= name.size() || name[digits] != '-') return {};
    return id;
}

// Temporary files of runs whose process has ended are left-overs of a killed
// run; a running process's file is its run in progress and is kept.
void removeStaleTemporaries(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    for (fs::directory_iterator it(folderOf(target), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::optional<std::uint64_t> owner = ownerOf(name, prefix);
        if (!owner || output::processIsRunning(*owner)) continue;
        std::error_code kind;
        if (it->is_regular_file(kind) && !it->is_symlink(kind))
            output::removeFile(it->path().string());
    }
}

struct InjectedFault {
    std::mutex lock;
    std::optional<OutputStep> step;
    SystemError error;
};

InjectedFault& injectedFault() {
    static InjectedFault fault;
    return fault;
}

}  // namespace

SystemError outputChangedError() { return {0, "the output changed while it was written"}; }

SystemError prepareOutput(const std::string& target, OutputTarget& output) {
    output = {};
    // No name, or a name that ends in a separator, names no file.
    if (target.empty()) return output::noNameError();
    const std::string resolved = output::resolvedTarget(target);
    SystemError kind = output::checkTargetKind(resolved);
    if (kind.code != 0) return kind;
    const fs::path path(resolved);
    if (!path.has_filename()) return output::folderError();
    removeStaleTemporaries(path);
    char unique[48];
    std::snprintf(unique, sizeof unique, "%llu-%016llx",
                  static_cast<unsigned long long>(output::currentProcessId()),
                  static_cast<unsigned long long>(randomPart()));
    output.path = resolved;
    output.temporaryPath = (path.parent_path() / (temporaryPrefix(path) + unique)).string();
    return {};
}

bool isStreamTarget(const std::string& target) {
    return !target.empty() && output::isStream(output::resolvedTarget(target));
}

SystemError explainCreateFailure(const OutputTarget& output, SystemError error) {
    if (output::isRefusal(error.code) && output::isWritableFile(output.path))
        error.text += ": the folder takes no new file, though " + output.path +
                      " itself could be written over; it is not, so that a failed run cannot "
                      "lose it";
    return error;
}

SystemError replaceTarget(const OutputTarget& output) {
    SystemError error;
    if (!takeOutputFault(OutputStep::Replace, error))
        error = output::moveOver(output.temporaryPath, output.path);
    if (error.code != 0) removeTemporary(output);
    return error;
}

void removeTemporary(const OutputTarget& output) {
    if (!output.temporaryPath.empty()) output::removeFile(output.temporaryPath);
}

void injectOutputFault(OutputStep step, SystemError error) {
    InjectedFault& fault = injectedFault();
    const std::lock_guard<std::mutex> guard(fault.lock);
    fault.step = step;
    fault.error = std::move(error);
}

void clearOutputFault() {
    InjectedFault& fault = injectedFault();
    const std::lock_guard<std::mutex> guard(fault.lock);
    fault.step.reset();
}

bool takeOutputFault(OutputStep step, SystemError& error) {
    InjectedFault& fault = injectedFault();
    const std::lock_guard<std::mutex> guard(fault.lock);
    if (fault.step != step) return false;
    fault.step.reset();
    error = fault.error;
    return true;
}

}  // namespace cartolux
