// The floor of a whole render process: a process that creates, sizes, maps,
// fills, flushes and closes a file of the given size, and nothing else. With
// "tricks" it uses the render's page tricks too: huge pages where the system
// offers them, and the write-back of each eighth of the file started once
// the next one is filled (the render writes back each row of screens once
// the row below it is drawn).
//   cartolux_floor_process PATH SIZE [tricks]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapping/OutputFile.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "tricks")) {
        std::fprintf(stderr, "usage: cartolux_floor_process PATH SIZE [tricks]\n");
        return 2;
    }
    const bool tricks = argc == 4;
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
    cartolux::OutputFile file;
    cartolux::Outcome made = file.create(argv[1]);
    if (made) {
        const cartolux::Result<std::uint8_t*> mapped =
            file.map(size, tricks ? cartolux::MappedPages::Large : cartolux::MappedPages::Standard);
        if (!mapped) made = mapped.failure();
    }
    if (!made) {
        std::fprintf(stderr, "%s: %s\n", argv[1], made.failure().text.c_str());
        return 1;
    }
    const std::uint64_t part = size / 8 + 1;
    for (std::uint64_t at = 0; at < size; at += part) {
        std::memset(file.data() + at, 0x7C, static_cast<std::size_t>(std::min(part, size - at)));
        if (tricks && at >= part) file.startWriteBack(at - part, part);
    }
    return file.finish() ? 0 : 1;
}
