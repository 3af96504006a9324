// A 5 x 7 capital pixel font of our own: the words on the editor's buttons, its title
// art and the server's sample logos are all drawn with it.
#pragma once

#include "model/logo.h"

#include <string>
#include <string_view>

namespace pixel_font {

inline constexpr int GLYPH_W = 5;
inline constexpr int GLYPH_H = 7;

// Whether font pixel (x, y) of a character is set. Lower case draws as capitals;
// characters the font lacks are blank.
bool glyph_pixel(char c, int x, int y);

// Width in pixels of a text drawn at a scale, one blank column between letters.
int text_width(std::string_view text, int scale = 1);

// Sets the text's pixels in a logo, the first letter's top-left corner at (left, top),
// each font pixel a square of scale x scale; pixels off the logo are dropped.
void draw_text(logo::Bitmap& logo, std::string_view text, int left, int top, int scale = 1);

}  // namespace pixel_font
