// Opening the export for a command, with messages that name the real cause.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "cli/CommandSupport.h"
#include "mapping/NativePath.h"
#include "quest/ExportSniffing.h"

namespace cartolux::cli {

namespace {

namespace fs = std::filesystem;

// "is a pipe": a path that names no file whose bytes can be mapped; empty
// for a file, a folder or a path that does not exist (the open reports those).
std::string notAFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(nativePath(path), error);
    if (error) return {};
    switch (status.type()) {
        case fs::file_type::fifo:
            return "is a pipe";
        case fs::file_type::character:
        case fs::file_type::block:
            return "is a device";
        case fs::file_type::socket:
            return "is a socket";
        default:
            return {};
    }
}

std::vector<std::uint8_t> headOf(const std::string& path) {
    std::vector<std::uint8_t> head(kSniffedBytes);
    std::ifstream file(nativePath(path), std::ios::binary);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(file ? head.size()
                     : static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return head;
}

// Every line of `text` after the command's start and `kind`, so that each
// line says which program wrote it.
void writeLines(std::ostream& err, std::string_view command, const std::string& kind,
                const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        err << messageStart(command) << kind << line << '\n';
}

}  // namespace

bool openQuest(QuestExport& quest, std::string_view command, const std::string& path,
               std::ostream& err, bool quiet) {
    // "-" is standard input to every command, as -o - is standard output; an
    // export is mapped, so it cannot come from there.
    if (path == "-") {
        err << messageStart(command)
            << "cannot open -: that is standard input, and an export is read in place from a "
               "file; give its path (./- for a file named -)\n";
        return false;
    }
    if (const std::string kind = notAFile(path); !kind.empty()) {
        err << messageStart(command) << "cannot open " << path << ": " << path << ' ' << kind
            << "; give the export as a file\n";
        return false;
    }
    const OpenResult result = quest.open(path);
    // The version texts are for exports; bytes that are none are named as
    // what they are. A silently accepted open is an export by every check.
    if (result.outcome != OpenOutcome::Accepted && result.outcome != OpenOutcome::Failed &&
        result.fileSize != 0) {
        if (const auto look = nonExportLook(headOf(path))) {
            quest.close();
            err << messageStart(command) << "cannot open " << path << ": " << result.fileName
                << " does not look like a quest export: " << *look << ".\n";
            return false;
        }
    }
    if (result.newerVersion && !quiet)
        writeLines(err, command, "warning: ", path + ": " + kNewerText);
    if (result.accepted()) return true;
    err << messageStart(command) << "cannot open " << path << ": " << openFailureText(result)
        << '\n';
    return false;
}

}  // namespace cartolux::cli
