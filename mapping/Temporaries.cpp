#include "mapping/Temporaries.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "mapping/NativePath.h"
#include "mapping/OutputFilePlatform.h"

namespace cartolux {

namespace {

struct Listed {
    std::string path;
    TemporaryKind kind;
};

struct TemporaryList {
    std::shared_mutex hold;  // shared: making and moving; exclusive: the removal
    std::mutex entries;
    std::map<std::uint64_t, Listed> listed;
    std::uint64_t nextId = 1;
};

// Never destroyed: an interrupt may come while static objects are torn down.
TemporaryList& theList() {
    static TemporaryList* list = new TemporaryList;
    return *list;
}

}  // namespace

TemporaryEntry& TemporaryEntry::operator=(TemporaryEntry&& other) noexcept {
    if (this != &other) {
        forget();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void TemporaryEntry::forget() {
    if (id_ == 0) return;
    TemporaryList& list = theList();
    const std::lock_guard lock(list.entries);
    list.listed.erase(id_);
    id_ = 0;
}

std::shared_lock<std::shared_mutex> holdTemporaries() {
    return std::shared_lock<std::shared_mutex>(theList().hold);
}

TemporaryEntry listTemporary(std::string path, TemporaryKind kind) {
    TemporaryList& list = theList();
    const std::lock_guard lock(list.entries);
    const std::uint64_t id = list.nextId++;
    list.listed.emplace(id, Listed{std::move(path), kind});
    return TemporaryEntry(id);
}

void removeTemporariesAndExit(int status, const char* line) {
    TemporaryList& list = theList();
    // Kept until the end: no thread makes or moves a temporary from here on.
    list.hold.lock();
    {
        const std::lock_guard lock(list.entries);
        for (const auto& [id, entry] : list.listed) {
            if (entry.kind == TemporaryKind::File) {
                output::removeFile(entry.path);
            } else {
                // Again when a file the run was removing itself went
                // under its feet.
                const std::filesystem::path path = nativePath(entry.path);
                std::error_code error;
                for (int pass = 0; pass < 5 && std::filesystem::exists(path, error); ++pass)
                    output::removeTree(entry.path);
            }
        }
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace cartolux
