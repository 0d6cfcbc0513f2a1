// cartolux-make-demo OUT.qsu: writes the demo quest.

#include <cstdio>
#include <string>

#include "tools/demo/DemoQuest.h"

int main(int argc, char** argv) {
    // Exit status 2 marks a wrong argument count, 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: cartolux-make-demo OUT.qsu\n");
        return 2;
    }
    const std::string path = argv[1];
    const cartolux::builder::QuestBuilder quest = cartolux::demo::makeDemoQuest();
    if (!quest.writeTo(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // The sections are plain bytes, so dividing by the record size gives the count: 4800 combo
    // bytes print as 200.
    std::printf("%s written: %zu combos, %zu tiles.\n", path.c_str(), quest.combos.size() / 24,
                quest.tiles.size() / 128);
    return 0;
}
