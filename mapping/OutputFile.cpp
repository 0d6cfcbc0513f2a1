// The platform-independent part of the output routine: the new file's name,
// the sweep of the ones that killed runs left, the order of the steps and the
// faults consulted at each.

#include "mapping/OutputFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include "mapping/NativePath.h"
#include "mapping/OutputFilePlatform.h"
#include "mapping/ViewFaults.h"
#include "platform/MoveAssign.h"

namespace cartolux {

namespace {

namespace fs = std::filesystem;

// Sequential bytes are handed to the system in blocks of this size.
constexpr std::size_t kWriteBlock = 1 << 20;

// What follows the target's name in a new file's name at most: the mark,
// the process id (10 digits), '-', the random part (16 digits), and "-old"
// for an old folder moved aside.
constexpr std::size_t kLongestTail = 18 + 10 + 1 + 16 + 4;
static_assert(std::char_traits<char>::length(kTemporaryOutputMark) == 18);

// FNV-1a, 64 bits: what tells apart two long names cut to the same start.
std::uint64_t nameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// "." + the target's name + the mark: the start of every new file's name
// for that target. The process id and a random part follow, so that two runs
// never pick the same name. A name too long for that to fit is cut, letters
// whole, and ends in a digest of the whole name, so that the new file's name
// fits wherever the target's does.
std::string temporaryPrefix(const fs::path& target) {
    std::string name = nativeText(target.filename());
    constexpr std::size_t kLongestKept = kLongestFileName - 1 - kLongestTail;
    if (name.size() > kLongestKept) {
        char digest[18];
        std::snprintf(digest, sizeof digest, "~%016llx",
                      static_cast<unsigned long long>(nameHash(name)));
        name = std::string(utf8Start(name, kLongestKept - 17)) + digest;
    }
    return "." + name + kTemporaryOutputMark;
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

// The process id in a new file's name: the digits after the prefix, up to
// the '-' before the random part. None when the name is not one of ours.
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

void removeStaleTemporaries(const fs::path& target) {
    for (const fs::path& stale : output::staleTemporaries(target)) {
        std::error_code kind;
        const fs::file_status status = fs::symlink_status(stale, kind);
        if (!kind && fs::is_regular_file(status)) output::removeFile(nativeText(stale));
    }
}

SystemError linkRefusal() {
    return {0,
            "it is a link, and the files of a folder the command fills are never written "
            "through one: remove it or give another folder"};
}

std::string newFileName(const fs::path& target) { return output::newTemporaryName(target); }

// The system's text, and a word more when only the folder refused while the
// file there could be written over in place (which is not done: a failed
// run would lose it).
SystemError explainCreateFailure(const std::string& target, SystemError error) {
    if (output::isRefusal(error.code) && output::isWritableFile(target))
        error.text += ": the folder takes no new file, though " + target +
                      " itself could be written over; it is not, so that a failed run cannot "
                      "lose it";
    return error;
}

}  // namespace

namespace output {

std::atomic<const OwnerProbe*> ownerProbe{nullptr};

bool ownerIsRunning(std::uint64_t id) {
    if (const OwnerProbe* probe = ownerProbe.load()) return probe->processIsRunning(id);
    return processIsRunning(id);
}

// Temporaries of runs whose process has ended are left-overs of a killed
// run; a running process's is its run in progress and is kept. A process
// id means nothing to a run elsewhere (another process-id namespace, another
// machine sharing the folder): a temporary a run holds its lock on is in
// progress whatever its name says.
std::vector<fs::path> staleTemporaries(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::vector<fs::path> stale;
    const fs::path folder = folderOf(target);
    for (const std::string& name : namesIn(folder).value_or(std::vector<std::string>{})) {
        const std::optional<std::uint64_t> owner = ownerOf(name, prefix);
        if (!owner || ownerIsRunning(*owner)) continue;
        const fs::path path = folder / nativePath(name);
        if (!isLockedByAnother(nativeText(path))) stale.push_back(path);
    }
    return stale;
}

std::string newTemporaryName(const fs::path& target) {
    char unique[48];
    std::snprintf(unique, sizeof unique, "%llu-%016llx",
                  static_cast<unsigned long long>(currentProcessId()),
                  static_cast<unsigned long long>(randomPart()));
    return nativeText(target.parent_path() / nativePath(temporaryPrefix(target) + unique));
}

}  // namespace output

const OwnerProbe* setOwnerProbe(const OwnerProbe* probe) {
    return output::ownerProbe.exchange(probe);
}

std::optional<SystemError> StepFault::faultAt(OutputStep step, const std::string& target,
                                              const std::string&) const {
    if (step != step_) return std::nullopt;
    if (!fileName_.empty() && nativeText(nativePath(target).filename()) != fileName_)
        return std::nullopt;
    ++hits_;
    return error_;
}

Failure outputFailure(FailureKind kind, const std::string& path, const SystemError& error) {
    Failure failure{kind, path, std::nullopt, error.text};
    if (error.code != 0) failure.systemCode = error.code;
    return failure;
}

Failure outputChangedFailure(const std::string& path) {
    return {FailureKind::OutputChanged, path, std::nullopt,
            "the output changed while it was written"};
}

bool isStreamTarget(const std::string& target) {
    return !target.empty() && output::isStream(output::resolvedTarget(target));
}

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() { discard(); }
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    return moveAssign(*this, std::move(other));
}

std::optional<SystemError> OutputFile::faultAt(OutputStep step) const {
    if (!faults_) return std::nullopt;
    return faults_->faultAt(step, target_, temporaryPath_);
}

Outcome OutputFile::fail(FailureKind kind, SystemError error) {
    discard();
    return outputFailure(kind, target_, error);
}

Outcome OutputFile::create(const std::string& target, const OutputContext& context) {
    discard();
    faults_ = context.faults;
    target_ = target;
    written_ = size_ = 0;
    mapped_ = false;
    // No name, or a name that ends in a separator, names no file.
    if (target.empty()) return fail(FailureKind::CreateFailed, output::noNameError());
    if (context.refuseLinks && output::isLink(target))
        return fail(FailureKind::CreateFailed, linkRefusal());
    // A link put there after this is replaced by the move, not followed.
    resolvedTarget_ = context.refuseLinks ? target : output::resolvedTarget(target);
    if (auto refused = output::checkTargetKind(resolvedTarget_))
        return fail(FailureKind::CreateFailed, *refused);
    const fs::path path = nativePath(resolvedTarget_);
    if (!path.has_filename()) return fail(FailureKind::CreateFailed, output::folderError());
    removeStaleTemporaries(path);
    temporaryPath_ = newFileName(path);
    output::Refusal refused = faultAt(OutputStep::Create);
    if (!refused) {
        const auto hold = holdTemporaries();
        temporary_ = listTemporary(temporaryPath_, TemporaryKind::File);
        refused = output::createNewFile(temporaryPath_, handles_);
        if (!refused)
            lock_ = std::make_unique<output::TemporaryLock>(
                output::TemporaryLock::take(temporaryPath_, false));
    }
    if (refused) {
        handles_.reset();
        output::removeFile(temporaryPath_);  // a fault after the system made it
        temporary_.forget();
        temporaryPath_.clear();
        return fail(FailureKind::CreateFailed, explainCreateFailure(resolvedTarget_, *refused));
    }
    return {};
}

Outcome OutputFile::writeBuffer() {
    if (buffer_.empty()) return {};
    output::Refusal refused = output::writeBytes(*handles_, buffer_.data(), buffer_.size());
    if (refused) return fail(FailureKind::WriteFailed, *refused);
    written_ += buffer_.size();
    buffer_.clear();
    return {};
}

Outcome OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (!handles_) return outputFailure(FailureKind::Usage, target_, {0, "no file is open"});
    if (auto refused = faultAt(OutputStep::Write)) return fail(FailureKind::WriteFailed, *refused);
    while (!bytes.empty()) {
        if (buffer_.capacity() < kWriteBlock) buffer_.reserve(kWriteBlock);
        const std::size_t taken = std::min(bytes.size(), kWriteBlock - buffer_.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<long>(taken));
        bytes = bytes.subspan(taken);
        if (buffer_.size() == kWriteBlock)
            if (Outcome out = writeBuffer(); !out) return out;
    }
    return {};
}

Result<std::uint8_t*> OutputFile::map(std::uint64_t size, MappedPages pages) {
    if (!handles_ || mapped_ || written_ != 0 || !buffer_.empty())
        return outputFailure(FailureKind::Usage, target_, {0, "the file is not new"});
    FailureKind kind = FailureKind::CreateFailed;
    if (auto refused = output::sizeAndMap(*handles_, size, pages, kind)) {
        const Outcome failed = fail(kind, *refused);
        return failed.failure();
    }
    size_ = size;
    mapped_ = true;
    return output::viewOf(*handles_);
}

void OutputFile::startWriteBack(std::uint64_t offset, std::uint64_t length) {
    if (!handles_ || !mapped_ || offset >= size_) return;
    output::startWriteBack(*handles_, offset, std::min(length, size_ - offset));
}

std::uint8_t* OutputFile::data() { return handles_ ? output::viewOf(*handles_) : nullptr; }

// Flush, sync, close: the data and the file's length reach the disk before
// the file takes the target's place, so that a crash cannot leave a hollow
// file. Every handle is released whatever fails.
Outcome OutputFile::release() {
    Handles& handles = *handles_;
    std::optional<Failure> failure;
    auto note = [&](FailureKind kind, const output::Refusal& refused) {
        if (refused && !failure) failure = outputFailure(kind, target_, *refused);
    };
    const bool mapped = output::viewOf(handles) != nullptr;
    // A fault caught in the view: another program cut the file, and what was
    // stored past that point is lost.
    if (mapped && viewFaulted(output::viewOf(handles))) failure = outputChangedFailure(target_);
    output::Refusal flushed = faultAt(OutputStep::Flush);
    if (!flushed && mapped && !failure) flushed = output::flushView(handles);
    if (!flushed && !mapped && !buffer_.empty()) {
        flushed = output::writeBytes(handles, buffer_.data(), buffer_.size());
        if (!flushed) written_ += buffer_.size();
    }
    buffer_.clear();
    note(mapped ? FailureKind::FinishFailed : FailureKind::WriteFailed, flushed);
    output::releaseView(handles);
    // O_APPEND (or the sharing mode): a file another program cut or grew
    // comes out another length than what was written.
    if (!mapped && !failure && output::lengthOf(handles) != written_)
        failure = outputChangedFailure(target_);
    if (!failure) {
        output::Refusal synced = faultAt(OutputStep::Sync);
        if (!synced) synced = output::syncFile(handles);
        note(FailureKind::FinishFailed, synced);
    }
    output::Refusal closed = faultAt(OutputStep::Close);
    if (const output::Refusal really = output::closeFile(handles); really) closed = really;
    note(FailureKind::FinishFailed, closed);
    output::freeHandles(handles_);
    if (failure) return *failure;
    return {};
}

Outcome OutputFile::finish() {
    if (!handles_) return outputFailure(FailureKind::Usage, target_, {0, "no file is open"});
    Outcome released = release();
    if (released) {
        output::Refusal moved = faultAt(OutputStep::Replace);
        if (!moved) {
            const auto hold = holdTemporaries();
            moved = output::moveOver(temporaryPath_, resolvedTarget_);
            if (!moved) temporary_.forget();
        }
        if (moved) released = outputFailure(FailureKind::FinishFailed, target_, *moved);
    }
    if (!released) output::removeFile(temporaryPath_);
    lock_.reset();
    temporary_.forget();
    temporaryPath_.clear();
    return released;
}

void OutputFile::discard() {
    buffer_.clear();
    if (!handles_) return;
    output::freeHandles(handles_);  // unflushed: the file goes anyway
    output::removeFile(temporaryPath_);
    lock_.reset();
    temporary_.forget();
    temporaryPath_.clear();
}

DeviceOutput::DeviceOutput() = default;
DeviceOutput::~DeviceOutput() { output::freeHandles(handles_); }

Outcome DeviceOutput::open(const std::string& target, const OutputContext& context) {
    faults_ = context.faults;
    target_ = target;
    output::Refusal refused;
    if (context.refuseLinks && output::isLink(target)) refused = linkRefusal();
    if (!refused && faults_) refused = faults_->faultAt(OutputStep::Create, target_, {});
    if (!refused) refused = output::openDevice(target, handles_);
    if (refused) {
        output::freeHandles(handles_);
        return outputFailure(FailureKind::CreateFailed, target_, *refused);
    }
    return {};
}

Outcome DeviceOutput::write(std::span<const std::uint8_t> bytes) {
    if (!handles_) return outputFailure(FailureKind::Usage, target_, {0, "no device is open"});
    output::Refusal refused;
    if (faults_) refused = faults_->faultAt(OutputStep::Write, target_, {});
    if (!refused) refused = output::writeBytes(*handles_, bytes.data(), bytes.size());
    if (refused) return outputFailure(FailureKind::WriteFailed, target_, *refused);
    return {};
}

Outcome DeviceOutput::finish() {
    if (!handles_) return outputFailure(FailureKind::Usage, target_, {0, "no device is open"});
    output::Refusal refused;
    if (faults_) refused = faults_->faultAt(OutputStep::Close, target_, {});
    if (const output::Refusal really = output::closeFile(*handles_); really) refused = really;
    output::freeHandles(handles_);
    if (refused) return outputFailure(FailureKind::WriteFailed, target_, *refused);
    return {};
}

StandardOutput::StandardOutput(const OutputContext& context) : faults_(context.faults) {}

Outcome StandardOutput::write(std::span<const std::uint8_t> bytes) {
    output::Refusal refused;
    if (faults_) refused = faults_->faultAt(OutputStep::Write, "-", {});
    if (!refused) refused = output::writeStandardOutput(bytes.data(), bytes.size());
    if (refused) return outputFailure(FailureKind::WriteFailed, {}, *refused);
    return {};
}

Outcome StandardOutput::finish() {
    output::Refusal refused;
    if (faults_) refused = faults_->faultAt(OutputStep::Flush, "-", {});
    if (refused) return outputFailure(FailureKind::WriteFailed, {}, *refused);
    return {};
}

}  // namespace cartolux
