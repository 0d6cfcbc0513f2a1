#pragma once

// The decisions of the main window that need no window: how control values
// become the core's values, and which message box reports an outcome. The
// window only reads its controls into these and writes the results back.
// Plain C++ with no window header, so it is built and tested on every system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"

namespace cartolux {

enum class MessageIcon { None, Warning };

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
MessageSpec renderReport(const Outcome& outcome, const std::string& outputPath);

// What the mode radio buttons decide for the controls that follow them.
struct ModeControls {
    const char* firstPaletteCaption;
    bool dmapListEnabled;
    bool mapNumberEnabled;
};
ModeControls modeControls(bool dmapChecked, bool mapChecked);

// The grid refresh's choice: DMap mode exactly when "DMap" is checked.
GridChoice gridChoiceOf(bool dmapChecked, std::optional<int> currentDMap, int mapPosition);

// A control's answer to a message, as wide as a pointer.
using ControlAnswer = std::intptr_t;

// A drop-down list's answer when no entry is current (the window checks that
// it is the system's value).
inline constexpr ControlAnswer kNoListSelection = -1;

// The item data of a drop-down list's current entry from the list's current
// index and that entry's item data; none when no entry is current.
std::optional<int> currentItemData(ControlAnswer selection, ControlAnswer itemData);

// The up-down control's position from its answer to "get position": the low
// 16 bits (a high word that is not 0 reports an error, and is ignored).
int spinPosition(ControlAnswer getPosAnswer);

}  // namespace cartolux
