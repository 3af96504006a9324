#include "tools/grid_overlay.h"

#include "platform/grid_control.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
// Not yet part of the logo, so not black: amber where pixels will be set, pale where they
// will be cleared, so that the shape shows over cells of either colour.
const QColor SET_INK(230, 120, 0);
const QColor CLEAR_INK(190, 240, 190);
}  // namespace

GridOverlay::GridOverlay(GridControl& grid) : QWidget(&grid), grid_(grid)
{
    setObjectName(QStringLiteral("grid_overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(grid.rect());
    grid.installEventFilter(this);
    show();
}

bool GridOverlay::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &grid_ && e->type() == QEvent::Resize)
        setGeometry(grid_.rect());
    return false;
}

void GridOverlay::show_cells(const logo::Bitmap& cells, bool set)
{
    if (set != set_) {
        set_ = set;
        update_cells(cells_);  // every old cell changes colour
    }
    update_cells(cells_ ^ cells);
    cells_ = cells;
}

void GridOverlay::update_cells(const logo::Bitmap& cells)
{
    // Only the cells that change are repainted, so a drag costs what its outline changes.
    if (cells.empty())
        return;
    for (int y = 0; y < cells.height(); ++y)
        for (int x = 0; x < cells.width(); ++x)
            if (cells.pixel(x, y))
                update(grid_.cell_rect(y, x));
}

void GridOverlay::paintEvent(QPaintEvent* e)
{
    if (cells_.empty())
        return;
    QPainter p(this);
    const QColor ink = set_ ? SET_INK : CLEAR_INK;
    for (int y = 0; y < cells_.height(); ++y)
        for (int x = 0; x < cells_.width(); ++x)
            if (cells_.pixel(x, y)) {
                // Inside the grid lines, which run along each cell's right and bottom edge.
                const QRect cell = grid_.cell_rect(y, x).adjusted(0, 0, -1, -1);
                if (cell.intersects(e->rect()))
                    p.fillRect(cell, ink);
            }
}
