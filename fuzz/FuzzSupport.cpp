#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

namespace cartolux::fuzzing {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("CARTOLUX_FUZZ_OUTPUT_DIR");
        std::string path =
            std::string(base ? base : "/dev/shm") + "/cartolux-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    std::uint8_t chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::optional<Decoded> decodeImage(const std::vector<std::uint8_t>& bytes) {
    Decoded decoded;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                            &decoded.width, &decoded.height, &channels, 3);
    if (!pixels) return std::nullopt;
    decoded.rgb.assign(pixels,
                       pixels + std::size_t(decoded.width) * std::size_t(decoded.height) * 3);
    stbi_image_free(pixels);
    return decoded;
}

void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

}  // namespace cartolux::fuzzing
