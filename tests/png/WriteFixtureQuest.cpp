// Writes the PNG tests' fixture quest to the path given as the only argument,
// for the checks that run the command-line program itself.

#include <cstdio>

#include "tests/png/PngTestSupport.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_write_fixture PATH\n");
        return 2;
    }
    return cartolux::test::fixtureQuest().writeTo(argv[1]) ? 0 : 1;
}
