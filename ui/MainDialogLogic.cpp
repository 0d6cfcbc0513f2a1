/*
 * Turns plain control values and core results into message texts, control states and selection
 * values. The functions work from their arguments alone and share no state. Reports come back as
 * data in the order they are to be shown, and showing them is left to the caller.
 */
#include "ui/MainDialogLogic.h"

namespace cartolux {

std::vector<MessageSpec> openReports(const OpenResult& result) {
    std::vector<MessageSpec> reports;
    // Depends on the flag and not on the outcome, so it can precede a failure: the flag set with
    // `Failed` gives two entries, this warning first.
    if (result.newerVersion) reports.push_back({kNewerText, kNewerTitle, MessageIcon::Warning});
    switch (result.outcome) {
        case OpenOutcome::Accepted:
        case OpenOutcome::AcceptedNewer:
            break;
        case OpenOutcome::RefusedTooOld:
            reports.push_back({kTooOldText, kTooOldTitle, MessageIcon::Warning});
            break;
        case OpenOutcome::RefusedTooShort:
            reports.push_back({openFailureText(result), kTooOldTitle, MessageIcon::Warning});
            break;
        case OpenOutcome::Failed:
            reports.push_back({result.error.text, kGeneralErrorTitle, MessageIcon::Warning});
            break;
    }
    return reports;
}

MessageSpec renderReport(const Outcome& outcome, const std::string& outputPath) {
    if (outcome)
        return {outputPath + " successfully written.", "Output Complete", MessageIcon::None};
    // Reached only when the outcome is a failure, so `failure()` has something to read.
    if (outcome.failure().kind == FailureKind::NothingToDo)
        return {"Nothing to do", "Output Error", MessageIcon::None};
    return {outcome.failure().text, kGeneralErrorTitle, MessageIcon::Warning};
}

ModeControls modeControls(bool dmapChecked, bool mapChecked) {
    return {dmapChecked ? "Use DMap palette" : "Use screen palette", dmapChecked, mapChecked};
}

GridChoice gridChoiceOf(bool dmapChecked, std::optional<int> currentDMap, int mapPosition) {
    GridChoice choice;
    choice.mode = dmapChecked ? SelectionMode::DMap : SelectionMode::Map;
    choice.dmapNumber = currentDMap;
    choice.mapNumber = mapPosition;
    return choice;
}

std::optional<int> currentItemData(ControlAnswer selection, ControlAnswer itemData) {
    // Tested first because without a current entry `itemData` describes nothing; it is then
    // ignored, whatever it holds.
    if (selection == kNoListSelection) return std::nullopt;
    return static_cast<int>(itemData);
}

int spinPosition(ControlAnswer getPosAnswer) {
    // The unsigned type keeps large positions positive: 0x1FFFF gives 65535, not -1.
    return static_cast<int>(static_cast<std::uint16_t>(getPosAnswer & 0xFFFF));
}

}  // namespace cartolux
