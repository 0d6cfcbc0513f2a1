// The floor of a whole render process: a process that creates, sizes, maps,
// fills, flushes and closes a file of the given size, and nothing else.
//   cartolux_floor_process PATH SIZE

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapping/OutputFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cartolux_floor_process PATH SIZE\n");
        return 2;
    }
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
    cartolux::OutputFile file;
    cartolux::Outcome made = file.create(argv[1]);
    if (made) {
        const cartolux::Result<std::uint8_t*> mapped = file.map(size);
        if (!mapped) made = mapped.failure();
    }
    if (!made) {
        std::fprintf(stderr, "%s: %s\n", argv[1], made.failure().text.c_str());
        return 1;
    }
    std::memset(file.data(), 0x7C, size);
    return file.finish() ? 0 : 1;
}
