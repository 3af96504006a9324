// Any picture as a logo: a grey picture fitted into the logo's size (72 x 14 unless told),
// then made one-bit by a threshold with or without dithering. Fitting reads every pixel of
// a large picture and is done once; the one-bit step reads only the fitted pixels, so it
// can follow a slider.
#pragma once

#include "model/logo.h"

#include <cstdint>
#include <vector>

namespace picture_import {

// Grey levels row by row, 0 black to 255 white.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Grey() = default;
    Grey(int w, int h, std::uint8_t fill = 255);
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

enum class Fit {
    scale_to_fit,   // the whole picture, its proportions kept, centred on white
    fill_and_crop,  // the logo covered, its proportions kept, the overhang cut off evenly
    stretch,        // the whole picture squeezed into the logo
    top_left,       // unscaled, its top-left corner
};
enum class Dither { none, floyd_steinberg, ordered };

// The picture as grey levels of the logo's size; each logo pixel averages the part of the
// picture it covers. What the picture does not cover is white.
Grey fit(const Grey& picture, Fit fit, logo::Size size = {});

struct Tone {
    int threshold = 128;  // a grey level below this is dark, a set pixel
    Dither dither = Dither::none;
    bool invert = false;  // light pixels set instead of dark ones
};

// The one-bit logo of the size of a fitted picture (pixels beyond the size are not read;
// missing ones are white).
logo::Bitmap to_logo(const Grey& fitted, const Tone& tone, logo::Size size = {});

}  // namespace picture_import
