#pragma once

// A file built into the program as data (made by cmake/EmbedFiles.cmake).

#include <cstddef>
#include <span>

namespace cartolux {

struct EmbeddedFile {
    const char* path;  // where it is written, '/' between folders
    const unsigned char* bytes;
    std::size_t size;
};

// The atlas's viewer: the page, its script and style, and the map library
// with its licence, as the atlas folder holds them.
std::span<const EmbeddedFile> atlasViewerFiles();

}  // namespace cartolux
