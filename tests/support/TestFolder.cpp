#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <random>
#include <system_error>

namespace cartolux::test {

namespace {

// The running test's suite and name, reduced to characters every file system
// takes and kept short, so that long paths stay below the Windows limit.
std::string testLabel() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string label = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : label)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    constexpr std::size_t kLongestLabel = 48;
    if (label.size() > kLongestLabel) label.resize(kLongestLabel);
    return label;
}

std::string randomPart() {
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint64_t bits = generator(); text.size() < 12; bits >>= 4) text += kDigits[bits & 15];
    return text;
}

std::atomic<unsigned> folderCount{0};

// Tests that lock entries leave them without write or search rights; the owner
// gets them back, folder before contents, so that everything can be removed.
// Links are left alone: their targets lie outside the folder.
void giveBackToOwner(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || std::filesystem::is_symlink(status)) return;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    if (!std::filesystem::is_directory(status)) return;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
         it.increment(error))
        giveBackToOwner(it->path());
}

}  // namespace

TestFolder::TestFolder() {
    // Absolute, with its drive on Windows: a temporary folder given as a POSIX
    // path (TEST_TMPDIR=/tmp/... under Wine) would otherwise reach programs
    // that read a leading slash as an option.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::absolute(::testing::TempDir(), error);
    const std::string label = testLabel();
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ =
            base / ("cartolux-" + label + "-" + randomPart() + "-" + std::to_string(folderCount++));
        // create_directory gives false, and no error, when the folder exists.
        if (std::filesystem::create_directory(path_, error)) return;
        if (error) break;
    }
    ADD_FAILURE() << "cannot make a test folder under " << base.string() << ": "
                  << (error ? error.message() : "every name was taken");
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    giveBackToOwner(path_);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace cartolux::test
