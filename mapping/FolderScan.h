#pragma once

// A folder's whole tree listed for the checks that decide whether the
// folder may be replaced: a folder in it that cannot be listed ends the scan
// as a failure that names it, never as an empty folder, so that what it
// holds is never taken for nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/SystemError.h"

namespace cartolux {

enum class EntryKind { File, Folder, Link, Other };

struct ScannedEntry {
    std::string relative;  // below the scanned folder, with '/' between the names
    EntryKind kind;        // as the entry itself is: a link is never followed
};

// What `path` itself is, a link not followed; Other when it is missing.
EntryKind entryKindOf(const std::string& path);

// Refusals to make, for tests: a scan asks before it lists each folder
// whether the system is to seem to refuse it. Production sets none.
class ScanFaults {
  public:
    virtual ~ScanFaults() = default;
    virtual std::optional<SystemError> faultAt(const std::string& folder) const = 0;
};

// Sets the faults every scan meets from now on (none: the system's own
// answers) and gives the ones set before.
const ScanFaults* setScanFaults(const ScanFaults* faults);

// Every entry below the folder `root`, each folder before what it holds.
// OpenFailed with the path of the folder that could not be listed (`root`
// itself, or one in it) and the system's error.
Result<std::vector<ScannedEntry>> scanFolder(const std::string& root);

// Whether the file `path` lies in the folder `folder` or in a folder below
// it, links followed on both sides: replacing the folder would remove it.
bool folderHolds(const std::string& folder, const std::string& path);

}  // namespace cartolux
