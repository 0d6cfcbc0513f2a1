#pragma once

// How every file the program writes reaches its place: it is written into a
// new file of its own beside the target, created exclusively and never
// through a link, flushed and synced, and only then moved over the target in
// one step. A failed, refused or interrupted run so leaves an existing file
// as it was; a killed run may leave its new file, which the next run to the
// same target removes; an interrupted one removes it before it ends
// (Temporaries.h). Standard output takes the same bytes straight, with
// every write checked.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mapping/Temporaries.h"
#include "platform/Result.h"
#include "platform/SystemError.h"

namespace cartolux {

namespace output {
class TemporaryLock;
}

// The steps of an output at which the system can refuse.
enum class OutputStep { Create, Write, Flush, Sync, Close, Replace };

// Refusals to make, for tests: the output routine asks at each step whether
// the system is to seem to refuse it. Production passes none.
class OutputFaults {
  public:
    virtual ~OutputFaults() = default;
    // The error `step` of the output for `target` meets; none: the step
    // runs. `file` is the new file the step works on (empty for standard
    // output and devices), about to be created at OutputStep::Create.
    virtual std::optional<SystemError> faultAt(OutputStep step, const std::string& target,
                                               const std::string& file) const = 0;
};

// One refusal: every arrival at `step`, for every target, or only for those
// whose file name is `fileName`.
class StepFault final : public OutputFaults {
  public:
    StepFault(OutputStep step, SystemError error, std::string fileName = {})
        : step_(step), error_(std::move(error)), fileName_(std::move(fileName)) {}
    std::optional<SystemError> faultAt(OutputStep step, const std::string& target,
                                       const std::string& file) const override;
    int hits() const { return hits_.load(); }

  private:
    OutputStep step_;
    SystemError error_;
    std::string fileName_;
    mutable std::atomic<int> hits_{0};
};

// Where bytes go, in order: a new file, or standard output.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual Outcome write(std::span<const std::uint8_t> bytes) = 0;
    // After the last bytes: a file is complete and in its target's place.
    virtual Outcome finish() = 0;
};

// What a writer is given besides its picture: the faults to meet (none in
// production) and the standard output (none: the process's own).
struct OutputContext {
    const OutputFaults* faults = nullptr;
    ByteSink* standardOutput = nullptr;
    // Set for the files of a folder the command fills: a link at a file's
    // name is refused, never written through (a single output named by the
    // user follows its link, as editors do).
    bool refuseLinks = false;
};

// The pages of a mapped file: huge pages where the system offers them for
// the file's pages (fewer faults and smaller page tables; elsewhere the
// usual pages, never a failure), or the usual pages alone.
enum class MappedPages { Large, Standard };

// One new file for one target, written sequentially or through a writable
// mapping, then put in the target's place by finish(). Shared for reading
// only while it is written. Destroyed or discarded before finish, it is
// removed and the target stays as it was.
class OutputFile final : public ByteSink {
  public:
    OutputFile();
    ~OutputFile() override;
    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Refuses a folder, a device or a pipe as `target`, removes the new files
    // dead runs left for it and creates this run's. Nothing at `target` is
    // touched. CreateFailed with the system's error.
    Outcome create(const std::string& target, const OutputContext& context = {});
    // Appends bytes. WriteFailed with the system's error.
    Outcome write(std::span<const std::uint8_t> bytes) override;
    // Gives the file its final length, with its space reserved, and maps all
    // of it writable: CreateFailed (sizing), MappingFailed or ViewFailed.
    // Not with write().
    Result<std::uint8_t*> map(std::uint64_t size, MappedPages pages = MappedPages::Large);
    // Starts writing bytes [offset, offset + length) of the mapped file to
    // the disk without waiting for them, for a part that will not change
    // again: finish() then has less left to wait for. Nothing where the
    // system has no such call.
    void startWriteBack(std::uint64_t offset, std::uint64_t length);
    // Flushes, syncs and closes the file and moves it over the target:
    // OutputChanged when another program cut or grew it meanwhile (a fault
    // in its view, or a length other than what was written), else
    // FinishFailed or WriteFailed with the system's error. On failure the new
    // file is removed and the target kept.
    Outcome finish() override;
    // Releases everything and removes the new file.
    void discard();

    bool isCreated() const { return handles_ != nullptr; }
    std::uint8_t* data();
    std::uint64_t size() const { return size_; }
    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temporaryPath_; }

    struct Handles;
    // Defined by each platform's source, where Handles is complete.
    struct HandlesDeleter {
        void operator()(Handles* handles) const;
    };
    using HandlesPtr = std::unique_ptr<Handles, HandlesDeleter>;

  private:
    std::optional<SystemError> faultAt(OutputStep step) const;
    Outcome fail(FailureKind kind, SystemError error);
    Outcome writeBuffer();
    Outcome release();

    HandlesPtr handles_;
    const OutputFaults* faults_ = nullptr;
    std::string target_;          // as given: the name in messages
    std::string resolvedTarget_;  // a symbolic link followed: the file replaced
    std::string temporaryPath_;
    TemporaryEntry temporary_;  // removed on an interrupt until it is moved or removed
    std::unique_ptr<output::TemporaryLock> lock_;  // other runs' sweeps keep off it
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;  // bytes handed to the system by write()
    std::uint64_t size_ = 0;     // of the mapping
    bool mapped_ = false;
};

// An existing device or pipe named as the output: it takes the bytes as
// they come, with nothing to replace. A named pipe nobody reads is refused
// at once instead of holding the run up.
class DeviceOutput final : public ByteSink {
  public:
    DeviceOutput();
    ~DeviceOutput() override;
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    Outcome open(const std::string& target, const OutputContext& context = {});
    Outcome write(std::span<const std::uint8_t> bytes) override;
    Outcome finish() override;

  private:
    OutputFile::HandlesPtr handles_;
    const OutputFaults* faults_ = nullptr;
    std::string target_;
};

// The process's standard output as a sink: every write checked, a closed
// pipe, a full disk or a device error a WriteFailed with the system's code
// and text. Switched to binary where the system would change line ends.
class StandardOutput final : public ByteSink {
  public:
    explicit StandardOutput(const OutputContext& context = {});
    Outcome write(std::span<const std::uint8_t> bytes) override;
    Outcome finish() override;

  private:
    const OutputFaults* faults_;
};

// A failure of `kind` for `path` with the system's code and text.
Failure outputFailure(FailureKind kind, const std::string& path, const SystemError& error);

// The program's own failure for an output that another program cut or grew
// while it was written: "the output changed while it was written".
Failure outputChangedFailure(const std::string& path);

// True when `target` is an existing device or pipe.
bool isStreamTarget(const std::string& target);
// Whether standard output is a terminal, which cannot take a picture; and
// switching it to binary, where the system would otherwise change line ends.
bool standardOutputIsTerminal();
// Standard error as the place of progress lines, and the width in columns of
// the terminal that standard output (or error) shows, 0 when it is none.
bool standardErrorIsTerminal();
int terminalColumns(bool ofStandardError);
// A name the system keeps for a device (aux.png on Windows) anywhere in the
// path: refused, with the reason; nothing elsewhere.
std::optional<SystemError> refusedDeviceName(const std::string& path);
void setStandardOutputBinary();

// How the owner of a new file or folder left beside a target is judged,
// for tests: whether the process its name names runs, as this process sees
// it. Production sets none: the system's answer.
class OwnerProbe {
  public:
    virtual ~OwnerProbe() = default;
    virtual bool processIsRunning(std::uint64_t id) const = 0;
};
// Sets the probe every later judgement asks (none: the system) and gives
// the one set before.
const OwnerProbe* setOwnerProbe(const OwnerProbe* probe);

// The mark in the name of every new output file: what it is and whose.
inline constexpr const char* kTemporaryOutputMark = ".cartolux-partial-";

}  // namespace cartolux
