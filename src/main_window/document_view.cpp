#include "main_window/document_view.h"

#include "platform/guards.h"

#include <optional>

namespace {
// Beyond this many cells one repaint of the whole grid is cheaper than one per cell.
constexpr int CELLS_REPAINTED_ONE_BY_ONE = 32;
}  // namespace

DocumentView::DocumentView(LogoDocument& document, std::vector<GridControl*> grids, QObject* parent)
    : QObject(parent), document_(document), grids_(std::move(grids))
{
    connect(&document_, &LogoDocument::size_changed, this, &DocumentView::resize);
    connect(&document_, &LogoDocument::pixels_changed, this, &DocumentView::paint);
    for (GridControl* grid : grids_)
        paint_bitmap(*grid, document_.bitmap());
}

void DocumentView::resize(logo::Size size)
{
    // Every cell is cleared; the pixels_changed that follows names them all.
    for (GridControl* grid : grids_) {
        RedrawOff off(*grid);
        grid->set_rows(size.height);
        grid->set_cols(size.width);
    }
}

void DocumentView::paint(const logo::Bitmap& changed)
{
    const logo::Bitmap& now = document_.bitmap();
    const bool bulk = changed.count() > CELLS_REPAINTED_ONE_BY_ONE;
    std::optional<Hourglass> busy;
    if (bulk)
        busy.emplace();
    for (GridControl* grid : grids_) {
        std::optional<RedrawOff> off;
        if (bulk)
            off.emplace(*grid);
        changed.for_each_set(
            [&](int x, int y) { grid->set_cell_colour(y, x, now.pixel(x, y) ? logo::SET_COLOUR : 0); });
    }
}
