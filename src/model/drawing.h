// Drawing on a logo: the shapes of the editor's tools as masks of the cells they cover,
// flood fill, flips and shifts. Cells off the logo are never addressed: a shape that runs
// over an edge is cut there.
#pragma once

#include "model/logo.h"

namespace drawing {

struct Cell {
    int x = 0;
    int y = 0;
    bool operator==(const Cell&) const = default;
};

// Sets (or clears) in logo every cell that is set in mask.
void paint(logo::Bitmap& logo, const logo::Bitmap& mask, bool set = true);

// Shapes between two cells, both included, the two in any order, as masks of a logo of the size.
logo::Bitmap line(Cell a, Cell b, logo::Size size = {});  // eight-connected: no gaps however steep
logo::Bitmap rectangle(Cell a, Cell b, logo::Size size = {});
logo::Bitmap filled_rectangle(Cell a, Cell b, logo::Size size = {});
logo::Bitmap ellipse(Cell a, Cell b, logo::Size size = {});  // the outline inscribed in the rectangle a, b
// The text in the pixel font, its first letter's top-left corner at the cell.
logo::Bitmap text(std::string_view text, Cell at, logo::Size size = {});

// The four-connected region of cells that read as the cell at does; empty off the logo.
logo::Bitmap region(const logo::Bitmap& logo, Cell at);

// The shift key's constraints: the end of a line turned to the nearest multiple of
// 45 degrees, and the corner that makes the rectangle from a to b a square.
Cell constrain_45(Cell from, Cell to);
Cell constrain_square(Cell from, Cell to);

logo::Bitmap flipped_horizontally(const logo::Bitmap& logo);
logo::Bitmap flipped_vertically(const logo::Bitmap& logo);
// Every pixel moved by (dx, dy); what leaves one edge comes back at the other.
logo::Bitmap shifted(const logo::Bitmap& logo, int dx, int dy);

}  // namespace drawing
