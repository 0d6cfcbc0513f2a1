// Writes the benchmarks' largest-job exports, so that their pictures can be
// measured from outside (the command line against the optimisers):
//   cartolux_write_bench_quest DIR
// DIR/largest.qsu, that map alone, and DIR/many-colours.qsu, each screen in
// a palette of its own, and DIR/big-tiles.qsu, the atlas's big quest (that
// map through twelve DMaps). The first two's picture: render FILE --all-maps --layers all
// --items (4096 x 1408; paletted, and RGB of thousands of colours).

#include <cstdio>
#include <string>

#include "bench/BenchQuests.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cartolux_write_bench_quest DIR\n");
        return 2;
    }
    using namespace cartolux::bench;
    const std::string dir = argv[1];
    const bool written =
        largestJobQuest(Overlays::Sparse).mapCount(1).writeTo(dir + "/largest.qsu") &&
        manyColoursQuest().writeTo(dir + "/many-colours.qsu") &&
        bigTilesQuest().writeTo(dir + "/big-tiles.qsu");
    return written ? 0 : 1;
}
