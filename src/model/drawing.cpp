/*
 * Builds the editor tools' shapes as new masks of the caller's size; paint then sets or clears the
 * masked cells on a logo. The shape builders first pass their cells through bounded, so a cell far
 * off the logo is pulled in to a margin beyond every logo's edges. Their loops are cut to the
 * mask, and set_pixel drops any cell outside it. Flood fill, the flips and the wrapping shift read
 * an existing logo and return a new one of its size. The two constrain functions return a
 * corrected end cell rather than a mask.
 */
#include "model/drawing.h"

#include "model/pixel_font.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace drawing {
namespace {
using logo::HEIGHT;
using logo::WIDTH;

// Far enough off the largest logo that no shape changes on it, near enough that loops
// stay short and differences cannot overflow, whatever a caller hands in.
constexpr int REACH = 4 * WIDTH;
// Because REACH exceeds the largest logo's width and height, a cell clamped to WIDTH + REACH or
// -REACH still lies off every logo, so clamping never moves a cell onto one.
static_assert(REACH > logo::MAX_WIDTH && REACH > logo::MAX_HEIGHT);
// Example: x = 1000000 becomes 72 + 288 = 360 and y = -5000 becomes -288. A line between clamped
// cells therefore takes at most a few hundred steps.
Cell bounded(Cell c) { return {std::clamp(c.x, -REACH, WIDTH + REACH), std::clamp(c.y, -REACH, HEIGHT + REACH)}; }

// Built by box_of with min and max corners, so a drag in any direction gives x0 <= x1 and y0 <=
// y1.
struct Box {
    int x0, y0, x1, y1;  // inclusive
};
Box box_of(Cell a, Cell b)
{
    a = bounded(a);
    b = bounded(b);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Zero counts as positive, so constrain_square from (0,0) to (0,5) gives d = 5 and the corner
// (5,5), growing right.
int sign(int v) { return v < 0 ? -1 : 1; }
}  // namespace

// Walks the mask's size; cells beyond the logo are ignored by set_pixel.
void paint(logo::Bitmap& logo, const logo::Bitmap& mask, bool set)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.pixel(x, y))
                logo.set_pixel(x, y, set);
}

logo::Bitmap line(Cell a, Cell b, logo::Size size)
{
    a = bounded(a);
    b = bounded(b);
    logo::Bitmap out(size);
    // Bresenham's line: dy is kept negative and err tracks both axes. Example: (0,0) to (3,1)
    // gives dx = 3, dy = -1, err = 2 and sets (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        out.set_pixel(a.x, a.y);
        // Each step moves a.x and/or a.y one cell toward b, so the loop reaches b and ends;
        // clamped ends keep the count small.
        if (a == b)
            return out;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            a.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            a.y += sy;
        }
    }
}

logo::Bitmap filled_rectangle(Cell a, Cell b, logo::Size size)
{
    const Box r = box_of(a, b);
    logo::Bitmap out(size);
    // Cut to the mask, so a huge box costs no more than the mask's own cells.
    for (int y = std::max(r.y0, 0); y <= std::min(r.y1, size.height - 1); ++y)
        for (int x = std::max(r.x0, 0); x <= std::min(r.x1, size.width - 1); ++x)
            out.set_pixel(x, y);
    return out;
}

logo::Bitmap rectangle(Cell a, Cell b, logo::Size size)
{
    const Box r = box_of(a, b);
    // Example: box 0..4 by 0..2 clears the inside (1,1) to (3,1); box 0..4 by 0..1 has no inside
    // and stays two full rows.
    logo::Bitmap out = filled_rectangle(a, b, size);
    // Hollow out what lies strictly inside the outline; a box too thin for an inside stays whole.
    if (r.x1 - r.x0 >= 2 && r.y1 - r.y0 >= 2)
        paint(out, filled_rectangle({r.x0 + 1, r.y0 + 1}, {r.x1 - 1, r.y1 - 1}, size), false);
    return out;
}

logo::Bitmap ellipse(Cell a, Cell b, logo::Size size)
{
    // A cell is inside when its centre is inside the ellipse that touches the box's
    // outer edges; the outline is the inside cells with a side on the outside. Boxes one
    // or two cells thin come out as their whole box, as they should.
    const Box r = box_of(a, b);
    // Centre and radii in cell units, counting the box's outer edges: box x 0..5 gives cx = 3, rx
    // = 3.
    const double cx = (r.x0 + r.x1 + 1) / 2.0, cy = (r.y0 + r.y1 + 1) / 2.0;
    const double rx = (r.x1 - r.x0 + 1) / 2.0, ry = (r.y1 - r.y0 + 1) / 2.0;
    // Cells outside the box count as outside, so cells on the box edge always pass the neighbour
    // test as outline. A 3 by 3 box gives the eight cells around its centre.
    const auto inside = [&](int x, int y) {
        if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1)
            return false;
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    logo::Bitmap out(size);
    for (int y = std::max(r.y0, 0); y <= std::min(r.y1, size.height - 1); ++y)
        for (int x = std::max(r.x0, 0); x <= std::min(r.x1, size.width - 1); ++x)
            if (inside(x, y) && !(inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1)))
                out.set_pixel(x, y);
    return out;
}

logo::Bitmap text(std::string_view text, Cell at, logo::Size size)
{
    // Clamped as the other shapes' cells are.
    at = bounded(at);
    logo::Bitmap out(size);
    pixel_font::draw_text(out, text, at.x, at.y);
    return out;
}

logo::Bitmap region(const logo::Bitmap& logo, Cell at)
{
    // The result doubles as the visited set: a cell is marked before it is pushed, so each cell is
    // pushed at most once and the stack never outgrows the logo.
    logo::Bitmap out(logo.size());
    const auto on_logo = [&logo](Cell c) { return c.x >= 0 && c.x < logo.width() && c.y >= 0 && c.y < logo.height(); };
    if (!on_logo(at))
        return out;
    // The start cell's value decides whether the set or the clear cells around it are filled.
    const bool colour = logo.pixel(at.x, at.y);
    std::vector<Cell> todo{at};
    out.set_pixel(at.x, at.y);
    while (!todo.empty()) {
        const Cell c = todo.back();
        todo.pop_back();
        for (const Cell n : {Cell{c.x - 1, c.y}, Cell{c.x + 1, c.y}, Cell{c.x, c.y - 1}, Cell{c.x, c.y + 1}}) {
            if (on_logo(n) && !out.pixel(n.x, n.y) && logo.pixel(n.x, n.y) == colour) {
                out.set_pixel(n.x, n.y);
                todo.push_back(n);
            }
        }
    }
    return out;
}

Cell constrain_45(Cell from, Cell to)
{
    from = bounded(from);
    to = bounded(to);
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int ax = std::abs(dx), ay = std::abs(dy);
    // tan 22.5 degrees is about 5/12: below it the line is level, above its inverse upright.
    if (12 * ay < 5 * ax)
        return {to.x, from.y};
    if (12 * ax < 5 * ay)
        return {from.x, to.y};
    const int d = std::max(ax, ay);
    return {from.x + sign(dx) * d, from.y + sign(dy) * d};
}

Cell constrain_square(Cell from, Cell to)
{
    from = bounded(from);
    to = bounded(to);
    const int dx = to.x - from.x, dy = to.y - from.y;
    // The longer side wins: (0,0) to (4,-7) gives d = 7 and the corner (7,-7).
    const int d = std::max(std::abs(dx), std::abs(dy));
    return {from.x + sign(dx) * d, from.y + sign(dy) * d};
}

logo::Bitmap flipped_horizontally(const logo::Bitmap& logo)
{
    logo::Bitmap out(logo.size());
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            out.set_pixel(logo.width() - 1 - x, y, logo.pixel(x, y));
    return out;
}

logo::Bitmap flipped_vertically(const logo::Bitmap& logo)
{
    logo::Bitmap out(logo.size());
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            out.set_pixel(x, logo.height() - 1 - y, logo.pixel(x, y));
    return out;
}

logo::Bitmap shifted(const logo::Bitmap& logo, int dx, int dy)
{
    const int w = logo.width(), h = logo.height();
    // The shift is brought into 0..w-1 even when negative: dx = -1 on width 72 gives 71, and dx =
    // -150 gives -6 + 72 = 66.
    const int sx = ((dx % w) + w) % w, sy = ((dy % h) + h) % h;
    logo::Bitmap out(logo.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.set_pixel((x + sx) % w, (y + sy) % h, logo.pixel(x, y));
    return out;
}

}  // namespace drawing
