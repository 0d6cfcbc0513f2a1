// Opening the export for a command, with messages that name the real cause.

#include <sstream>

#include "cli/CommandSupport.h"
#include "quest/ExportSniffing.h"

namespace cartolux::cli {

namespace {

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
    if (const std::string kind = unmappableKind(path); !kind.empty()) {
        err << messageStart(command) << "cannot open " << path << ": " << path << ' ' << kind
            << "; give the export as a file\n";
        return false;
    }
    const OpenResult result = quest.open(path);
    // The version texts are for exports; bytes that are none are named as
    // what they are. A silently accepted open is an export by every check.
    if (result.outcome != OpenOutcome::Accepted && result.outcome != OpenOutcome::Failed &&
        result.fileSize != 0) {
        if (const auto look = nonExportLook(fileHead(path))) {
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
