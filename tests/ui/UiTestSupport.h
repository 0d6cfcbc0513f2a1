#pragma once

// What the window tests share: scripted system dialogs, the fixture exports
// and small readers of the controls.

#include "platform/WindowsHeaders.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"
#include "tools/questbuilder/QuestBuilder.h"
#include "ui/SystemDialogs.h"

namespace cartolux::test {

struct ShownMessage {
    HWND owner;
    std::string text;
    std::string title;
    MessageIcon icon;
};

// Answers the file dialogs from queues (an empty queue cancels) and records
// every message box and every request to the shell.
class ScriptedDialogs final : public SystemDialogs {
  public:
    void showMessage(HWND owner, const std::string& text, const std::string& title,
                     MessageIcon icon) override {
        messages.push_back({owner, text, title, icon});
    }
    std::optional<std::string> chooseOpenFile(HWND) override { return next(openAnswers); }
    std::optional<std::string> chooseSaveFile(HWND, const std::string& initialPath) override {
        saveInitialPaths.push_back(initialPath);
        return next(saveAnswers);
    }
    bool shellOpen(const std::string& target) override {
        shellTargets.push_back(target);
        return shellAccepts;
    }

    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<std::string> saveInitialPaths;
    std::vector<ShownMessage> messages;
    std::vector<std::string> shellTargets;
    bool shellAccepts = true;

  private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& answers) {
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Registers the up-down and tooltip classes, once per process.
void initCommonControls();

// The export the window tests open: two maps and three DMaps.
//  - map 0: screens 0 to 127 valid except screen 5; map 1: screens 0 to 15.
//  - DMap 0 "Keep": dungeon on map 0, xOffset 2, row 0 bits 0xF0 (grid
//    columns 2 to 5 proposed), the other rows 0.
//  - DMap 3 "Field": overworld on map 1.
//  - DMap 7 "Grotto": cave on map 0, xOffset 12, every row 0xFF.
//  - level palettes 0 "Dusk" and 2 "Dawn"; one combo over a tile of colour 3.
builder::QuestBuilder sampleQuest();

std::string lowerCase(std::string text);
std::string windowText(HWND window);

}  // namespace cartolux::test
