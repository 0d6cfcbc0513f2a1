// cartolux-make-demo OUT.qsu: writes the demo quest.

#include <cstdio>
#include <string>

#include "tools/demo/DemoQuest.h"

namespace {

constexpr const char* kUsage =
    "usage: cartolux-make-demo OUT.qsu\n"
    "Writes the demo quest, made by our own quest builder, to OUT.qsu.\n";

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A name that starts with '-' is an option mistyped, not a quest to write.
    if (argc != 2 || (first.size() > 1 && first[0] == '-')) {
        if (argc == 2) std::fprintf(stderr, "cartolux-make-demo: unknown option %s\n", argv[1]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    const cartolux::builder::QuestBuilder quest = cartolux::demo::makeDemoQuest();
    if (!quest.writeTo(first)) {
        std::fprintf(stderr, "cannot write %s\n", first.c_str());
        return 1;
    }
    std::printf("%s written: %zu combos, %zu tiles.\n", first.c_str(), quest.combos.size() / 24,
                quest.tiles.size() / 128);
    return 0;
}
