#include "ui/MainDialogLogic.h"

namespace cartolux {

std::optional<MessageSpec> openReport(const OpenResult& result) {
    switch (result.outcome) {
        case OpenOutcome::Accepted:
            return std::nullopt;
        case OpenOutcome::AcceptedNewer:
            return MessageSpec{kNewerText, kNewerTitle, MessageIcon::Warning};
        case OpenOutcome::RefusedTooOld:
            return MessageSpec{kTooOldText, kTooOldTitle, MessageIcon::Warning};
        case OpenOutcome::RefusedTooShort:
            return MessageSpec{openFailureText(result), kTooOldTitle, MessageIcon::Warning};
        case OpenOutcome::Failed:
            break;
    }
    return MessageSpec{result.error.text, kGeneralErrorTitle, MessageIcon::Warning};
}

MessageSpec renderReport(const RenderOutcome& outcome, const std::string& outputPath) {
    switch (outcome.status) {
        case RenderStatus::Written:
            return {outputPath + " successfully written.", "Output Complete", MessageIcon::None};
        case RenderStatus::NothingToDo:
            return {"Nothing to do", "Output Error", MessageIcon::None};
        case RenderStatus::CreateFailed:
        case RenderStatus::MappingFailed:
        case RenderStatus::ViewFailed:
            break;
    }
    return {outcome.error.text, kGeneralErrorTitle, MessageIcon::Warning};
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

std::optional<int> currentItemData(LRESULT selection, LRESULT itemData) {
    if (selection == CB_ERR) return std::nullopt;
    return static_cast<int>(itemData);
}

int spinPosition(LRESULT getPosResult) {
    return static_cast<int>(static_cast<std::uint16_t>(getPosResult & 0xFFFF));
}

}  // namespace cartolux
