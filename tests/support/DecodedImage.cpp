/*
 * Decodes a PNG or bitmap held in memory with stb_image, whose implementation is compiled here for
 * those two formats. Both functions request a fixed number of channels whatever the image holds,
 * copy what they need into a vector and free the decoder's buffer.
 */
#include "tests/support/DecodedImage.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

namespace cartolux::test {

std::optional<DecodedImage> decodeImage(const std::vector<std::uint8_t>& bytes) {
    DecodedImage decoded;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                            &decoded.width, &decoded.height, &channels, 3);
    if (!pixels) return std::nullopt;
    // The 3 requested above, not the count stored in channels, sets the bytes per pixel here.
    decoded.rgb.assign(pixels,
                       pixels + std::size_t(decoded.width) * std::size_t(decoded.height) * 3);
    stbi_image_free(pixels);
    return decoded;
}

std::optional<std::vector<std::uint8_t>> decodeAlpha(const std::vector<std::uint8_t>& bytes) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
    if (!pixels) return std::nullopt;
    std::vector<std::uint8_t> alpha(std::size_t(width) * std::size_t(height));
    // Alpha is the last of four bytes: for pixel 2 it is pixels[11].
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = pixels[4 * i + 3];
    stbi_image_free(pixels);
    return alpha;
}

}  // namespace cartolux::test
