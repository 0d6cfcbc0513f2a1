// Writes the sample images into the folder given as the only argument, for
// the Pillow check and for comparing the Windows build's files with the
// native ones.

#include <cstdio>
#include <string>

#include "tests/png/SampleImages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_write_samples FOLDER\n");
        return 2;
    }
    int failures = 0;
    for (const cartolux::SampleImage& sample : cartolux::sampleImages()) {
        const std::string path = std::string(argv[1]) + "/" + sample.name;
        if (!writeSample(sample, path)) {
            std::fprintf(stderr, "%s: not written\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
