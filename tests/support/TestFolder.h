#pragma once

// Temporary folders for tests. Every folder is new: its name holds the running
// test's name, a random part and a number that counts within the process, and
// it is made with a call that fails on an existing folder, so two test
// programs, two runs of the same program or two tests of one program never
// share one. It is removed with all it holds when it goes.

#include <filesystem>
#include <string>

namespace cartolux::test {

class TestFolder {
  public:
    // A new, empty folder under the test framework's temporary folder.
    TestFolder();
    // Removes the folder and everything below it, read-only entries included.
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    // The path of `name` (which may hold folders) inside this folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string operator/(const std::string& name) const { return file(name); }

  private:
    std::filesystem::path path_;
};

// A file called `name` in a folder of its own, so that tests that read the
// file's name back see the name they gave. Nothing is written until the test
// writes it; the folder and the file go when this goes.
class TempFile {
  public:
    explicit TempFile(const std::string& name) : path_(folder_.file(name)) {}
    const std::string& path() const { return path_; }
    const TestFolder& folder() const { return folder_; }

  private:
    TestFolder folder_;
    std::string path_;
};

}  // namespace cartolux::test
