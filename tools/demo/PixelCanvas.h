#pragma once

// A picture of colour numbers (0 to 15) of any size. The demo's tiles are
// painted on canvases and then cut into 16 x 16 tiles, so that a door or a
// big tree is drawn once as a whole and its cells line up exactly.

#include <cstdint>
#include <vector>

namespace cartolux::demo {

class PixelCanvas {
  public:
    PixelCanvas(int width, int height, std::uint8_t colour = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    // 0 outside the canvas.
    std::uint8_t at(int x, int y) const;
    // Ignored outside the canvas.
    void set(int x, int y, std::uint8_t colour);

    void fillRect(int x, int y, int w, int h, std::uint8_t colour);
    void fillDisc(double cx, double cy, double radius, std::uint8_t colour);
    void fillEllipse(double cx, double cy, double rx, double ry, std::uint8_t colour);
    // Sets every pixel for which `colourAt(x, y)` gives a colour of 0 to 15;
    // a negative result leaves the pixel as it is.
    template <class ColourAt>
    void paint(ColourAt colourAt) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int c = colourAt(x, y);
                if (c >= 0) set(x, y, static_cast<std::uint8_t>(c));
            }
    }

    // Rows become columns: pixel (x, y) moves to (y, x). Door pictures are
    // drawn for the top side and turned this way for the left side.
    PixelCanvas transposed() const;

  private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
};

// A repeatable hash of a position, for textures that look random but are the
// same on every run.
std::uint32_t noise(int x, int y, std::uint32_t seed);

}  // namespace cartolux::demo
