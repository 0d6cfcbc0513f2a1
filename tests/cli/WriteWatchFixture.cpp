// Writes version N of the diff's small quest (combo N mod 3 + 1 in cell 17 of
// screen 0, item N / 3 on screen 1) for the --watch test, which saves the versions one by one.

#include <cstdlib>
#include <iostream>

#include "tests/cli/DiffQuests.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: write_watch_fixture OUT.qsu N\n";
        return 2;
    }
    cartolux::builder::QuestBuilder quest = cartolux::test::diffBaseQuest();
    quest.screen(0, 0).combo(17, static_cast<std::uint16_t>(1 + std::atoi(argv[2]) % 3));
    quest.screen(0, 1).item(static_cast<std::uint8_t>(std::atoi(argv[2]) / 3 % 3));
    return quest.writeTo(argv[1]) ? 0 : 1;
}
