// PNG pictures of logos for the gallery: two colours, one bit a pixel, each
// logo pixel a square of scale x scale, so a browser shows it crisp.
#pragma once

#include "model/logo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace server::gallery {

struct Rgb {
    std::uint8_t r, g, b;
};

// A width x height picture, ink where set(x, y) holds, background elsewhere.
std::string two_colour_png(int width, int height, const std::function<bool(int, int)>& set, Rgb background, Rgb ink);

inline constexpr int MAX_SCALE = 16;
std::string logo_png(const logo::Bitmap& logo, int scale);

}  // namespace server::gallery
