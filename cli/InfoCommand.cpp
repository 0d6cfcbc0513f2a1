// cartolux-cli info: what the export holds and what the window would list.

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "quest/QuestReport.h"

namespace cartolux::cli {

int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
    QuestExport quest;
    if (!openQuest(quest, "info", options.questPath, err, options.quiet)) return kExitExport;
    out << (options.json ? infoJson(quest) : infoText(quest));
    return kExitDone;
}

}  // namespace cartolux::cli
