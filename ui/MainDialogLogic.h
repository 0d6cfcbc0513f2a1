#pragma once

// The decisions of the main window that need no window: how control values
// become the core's values, and which message box reports an outcome. The
// window only reads its controls into these and writes the results back.

#include <optional>
#include <string>
#include <vector>

#include "mapping/WindowsHeaders.h"
#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "render/Generate.h"
#include "ui/SystemDialogs.h"

namespace cartolux {

struct MessageSpec {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::None;
    bool operator==(const MessageSpec&) const = default;
};

inline constexpr const char* kGeneralErrorTitle = "General Error";

// The box that reports an open; none for an export accepted silently. The
// newer-version warning is shown and the open goes on.
std::vector<MessageSpec> openReports(const OpenResult& result);

// The box that ends a render run.
MessageSpec renderReport(const RenderOutcome& outcome, const std::string& outputPath);

// What the mode radio buttons decide for the controls that follow them.
struct ModeControls {
    const char* firstPaletteCaption;
    bool dmapListEnabled;
    bool mapNumberEnabled;
};
ModeControls modeControls(bool dmapChecked, bool mapChecked);

// The grid refresh's choice: DMap mode exactly when "DMap" is checked.
GridChoice gridChoiceOf(bool dmapChecked, std::optional<int> currentDMap, int mapPosition);

// The item data of a drop-down list's current entry from CB_GETCURSEL and
// CB_GETITEMDATA; none when no entry is selected.
std::optional<int> currentItemData(LRESULT selection, LRESULT itemData);

// The up-down control's position: the low 16 bits of UDM_GETPOS.
int spinPosition(LRESULT getPosResult);

}  // namespace cartolux
