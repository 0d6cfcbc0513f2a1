// Faults in mapped views (POSIX): a file truncated under its view by someone
// else faults on access; inside a watched view that is caught, the rest of
// the view reads as zeros and the view is marked. A fault outside every
// watched view still ends the process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "mapping/FileMapping.h"
#include "mapping/OutputFile.h"
#include "mapping/ViewFaults.h"
#include "tests/support/AddressSanitizer.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux {
namespace {

using test::TempFile;

constexpr std::size_t kFileSize = 64 * 1024;

// How an unwatched fault ends the process: by the signal itself, or, in a
// build with AddressSanitizer, whose handler comes before the default one, by
// the sanitizer's report of the fault and its exit.
#ifdef CARTOLUX_WITH_ADDRESS_SANITIZER
const auto kEndedByTheFault = ::testing::ExitedWithCode(1);
constexpr const char* kFaultReport = "AddressSanitizer: BUS";
#else
const auto kEndedByTheFault = ::testing::KilledBySignal(SIGBUS);
constexpr const char* kFaultReport = "";
#endif

std::vector<std::uint8_t> patternBytes() {
    std::vector<std::uint8_t> bytes(kFileSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
    return bytes;
}

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

TEST(ViewFaults, ReadPastATruncationGivesZerosAndMarksTheView) {
    TempFile file("view-faults-read.bin");
    const auto bytes = patternBytes();
    ASSERT_TRUE(test::writeFile(file.path(), bytes));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
    EXPECT_FALSE(viewFaulted(mapping.data()));

    const std::size_t kept = 2 * pageSize();
    ASSERT_EQ(::truncate(file.path().c_str(), static_cast<off_t>(kept)), 0);
    const volatile std::uint8_t* view = mapping.data();
    EXPECT_EQ(view[kept + 5], 0);  // faults, caught
    EXPECT_TRUE(viewFaulted(mapping.data()));
    EXPECT_EQ(view[kFileSize - 1], 0);
    // The pages before the fault still show the file.
    EXPECT_EQ(view[kept - 1], bytes[kept - 1]);
    mapping.close();

    // A new view of the same file starts unmarked.
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
    EXPECT_FALSE(viewFaulted(mapping.data()));
}

TEST(ViewFaults, WritePastATruncationIsLostAndMarksTheView) {
    TempFile file("view-faults-write.bin");
    OutputFile mapping;
    ASSERT_TRUE(mapping.create(file.path()));
    ASSERT_TRUE(mapping.map(kFileSize).ok());
    mapping.data()[0] = 7;
    // The mapping writes a new file beside its target until it is closed.
    const auto written = test::contentsOf(file.folder().path());
    ASSERT_EQ(written.size(), 1u);
    const std::string writtenPath = file.folder().file(*written.begin());
    ASSERT_EQ(::truncate(writtenPath.c_str(), 0), 0);
    volatile std::uint8_t* view = mapping.data();
    view[kFileSize / 2] = 9;  // faults, caught: the store goes to a zero page
    EXPECT_TRUE(viewFaulted(mapping.data()));
    EXPECT_EQ(view[kFileSize / 2], 9);
    mapping.discard();
    EXPECT_TRUE(test::contentsOf(file.folder().path()).empty());
}

TEST(ViewFaults, AFaultOutsideEveryWatchedViewStillEndsTheProcess) {
    TempFile file("view-faults-unwatched.bin");
    const auto bytes = patternBytes();
    ASSERT_TRUE(test::writeFile(file.path(), bytes));
    ReadOnlyMapping watched;  // installs the handler
    ASSERT_EQ(watched.open(file.path()), ReadOnlyMapping::Failure::None);
    EXPECT_EXIT(
        {
            const int fd = ::open(file.path().c_str(), O_RDONLY);
            void* own = ::mmap(nullptr, kFileSize, PROT_READ, MAP_SHARED, fd, 0);
            if (own == MAP_FAILED || ::truncate(file.path().c_str(), 0) != 0) std::_Exit(2);
            const volatile std::uint8_t* unwatched = static_cast<const std::uint8_t*>(own);
            std::_Exit(unwatched[kFileSize - 1] == 0 ? 3 : 4);
        },
        kEndedByTheFault, kFaultReport);
}

}  // namespace
}  // namespace cartolux
