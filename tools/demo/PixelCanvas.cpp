/*
 * Keeps a picture as one vector of bytes, row after row, and draws on it. The shapes and
 * transposed() write through set(), which drops pixels outside the canvas, so a shape may run over
 * an edge without being clipped first. noise() holds no state and depends on its arguments alone.
 */
#include "tools/demo/PixelCanvas.h"

namespace cartolux::demo {

// The starting colour is stored as given, without the mask that set() applies, so the caller keeps
// it within 0 to 15.
PixelCanvas::PixelCanvas(int width, int height, std::uint8_t colour)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour) {}

std::uint8_t PixelCanvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void PixelCanvas::set(int x, int y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(colour & 15);
}

void PixelCanvas::fillRect(int x, int y, int w, int h, std::uint8_t colour) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) set(xx, yy, colour);
}

void PixelCanvas::fillDisc(double cx, double cy, double radius, std::uint8_t colour) {
    fillEllipse(cx, cy, radius, radius, colour);
}

void PixelCanvas::fillEllipse(double cx, double cy, double rx, double ry, std::uint8_t colour) {
    // Pixel (x, y) is the square whose centre is (x + 0.5, y + 0.5).
    paint([&](int x, int y) {
        // A radius of 1 around (1, 1) covers four pixels: each centre is 0.5 away on both axes,
        // and 0.25 + 0.25 is within 1.
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy <= 1.0 ? int{colour} : -1;
    });
}

PixelCanvas PixelCanvas::transposed() const {
    PixelCanvas out(height_, width_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.set(y, x, at(x, y));
    return out;
}

std::uint32_t noise(int x, int y, std::uint32_t seed) {
    // The casts to unsigned let negative coordinates and overflowing products wrap in a defined
    // way.
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

}  // namespace cartolux::demo
