#include "platform/grid_control.h"

#include "platform/guards.h"
#include "platform/twips.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {
constexpr int DEFAULT_TWIPS = 240;

QColor to_qcolor(logo::Colour c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Index of the cell whose span [edges[i], edges[i+1]) holds v, or -1.
int span_index(const std::vector<int>& edges, int v)
{
    if (edges.size() < 2 || v < edges.front() || v >= edges.back())
        return -1;
    const auto it = std::upper_bound(edges.begin(), edges.end(), v);
    return static_cast<int>(it - edges.begin()) - 1;
}
}  // namespace

GridControl::GridControl(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GridControl::set_rows(int rows)
{
    rows_ = std::max(0, rows);
    row_twips_.resize(static_cast<std::size_t>(rows_), DEFAULT_TWIPS);
    resize_cells();
}

void GridControl::set_cols(int cols)
{
    cols_ = std::max(0, cols);
    col_twips_.resize(static_cast<std::size_t>(cols_), DEFAULT_TWIPS);
    resize_cells();
}

void GridControl::resize_cells()
{
    cells_.assign(static_cast<std::size_t>(rows_ * cols_), 0);
    extras_.clear();
    row_ = std::clamp(row_, 0, std::max(0, rows_ - 1));
    col_ = std::clamp(col_, 0, std::max(0, cols_ - 1));
    layout_changed();
}

int GridControl::row_height(int row) const
{
    return row >= 0 && row < rows_ ? row_twips_[static_cast<std::size_t>(row)] : 0;
}

int GridControl::col_width(int col) const
{
    return col >= 0 && col < cols_ ? col_twips_[static_cast<std::size_t>(col)] : 0;
}

void GridControl::set_row_height(int row, int twips)
{
    if (row < 0 || row >= rows_ || row_twips_[static_cast<std::size_t>(row)] == twips)
        return;
    row_twips_[static_cast<std::size_t>(row)] = twips;
    layout_changed();
}

void GridControl::set_col_width(int col, int twips)
{
    if (col < 0 || col >= cols_ || col_twips_[static_cast<std::size_t>(col)] == twips)
        return;
    col_twips_[static_cast<std::size_t>(col)] = twips;
    layout_changed();
}

void GridControl::set_cell_size(int twips)
{
    const auto is_size = [twips](int t) { return t == twips; };
    if (std::all_of(row_twips_.begin(), row_twips_.end(), is_size) &&
        std::all_of(col_twips_.begin(), col_twips_.end(), is_size))
        return;
    std::fill(row_twips_.begin(), row_twips_.end(), twips);
    std::fill(col_twips_.begin(), col_twips_.end(), twips);
    layout_changed();
}

void GridControl::layout_changed()
{
    auto edges = [](const std::vector<int>& twips, std::vector<int>& out) {
        out.assign(1, 0);
        for (int t : twips)
            out.push_back(out.back() + twips_to_px(t));
    };
    edges(row_twips_, row_edge_);
    edges(col_twips_, col_edge_);
    updateGeometry();
    if (redraw_)
        update();
}

void GridControl::set_back_colour(QColor c)
{
    back_ = c;
    if (redraw_)
        update();
}

void GridControl::set_grid_colour(QColor c)
{
    lines_ = c;
    if (redraw_)
        update();
}

void GridControl::set_grid_lines(bool on)
{
    grid_lines_ = on;
    if (redraw_)
        update();
}

void GridControl::set_row(int row) { set_current_cell(row, col_); }
void GridControl::set_col(int col) { set_current_cell(row_, col); }

void GridControl::set_current_cell(int row, int col)
{
    if (!valid(row, col) || (row == row_ && col == col_))
        return;
    row_ = row;
    col_ = col;
    emit cell_entered();
}

logo::Colour GridControl::cell_colour(int row, int col) const
{
    return valid(row, col) ? cells_[static_cast<std::size_t>(index(row, col))] : 0;
}

void GridControl::set_cell_colour(int row, int col, logo::Colour c)
{
    if (!valid(row, col))
        return;
    auto& cell = cells_[static_cast<std::size_t>(index(row, col))];
    if (cell == c)
        return;
    cell = c;
    repaint_cell(row, col);
}

GridControl::Extra& GridControl::extra() { return extras_[index(row_, col_)]; }

void GridControl::set_cell_picture(const QPixmap& picture)
{
    if (!valid(row_, col_))
        return;
    extra().picture = picture;
    repaint_cell(row_, col_);
}

void GridControl::set_cell_picture_alignment(Qt::Alignment a)
{
    if (!valid(row_, col_))
        return;
    extra().picture_align = a;
    repaint_cell(row_, col_);
}

void GridControl::set_cell_text(const QString& text)
{
    if (!valid(row_, col_))
        return;
    extra().text = text;
    repaint_cell(row_, col_);
}

void GridControl::set_cell_alignment(Qt::Alignment a)
{
    if (!valid(row_, col_))
        return;
    extra().text_align = a;
    repaint_cell(row_, col_);
}

QString GridControl::cell_text() const { return cell_text(row_, col_); }

QString GridControl::cell_text(int row, int col) const
{
    if (!valid(row, col))
        return {};
    const auto it = extras_.constFind(index(row, col));
    return it == extras_.constEnd() ? QString() : it->text;
}

void GridControl::clear()
{
    std::fill(cells_.begin(), cells_.end(), 0);
    extras_.clear();
    if (redraw_)
        update();
}

void GridControl::set_redraw(bool on)
{
    if (redraw_ == on)
        return;
    redraw_ = on;
    if (on)
        update();
}

void GridControl::repaint_cell(int row, int col)
{
    if (redraw_)
        update(cell_rect(row, col));
}

bool GridControl::cell_at(QPoint p, int& row, int& col) const
{
    const int r = span_index(row_edge_, p.y());
    const int c = span_index(col_edge_, p.x());
    if (r < 0 || c < 0)
        return false;
    row = r;
    col = c;
    return true;
}

QRect GridControl::cell_rect(int row, int col) const
{
    if (!valid(row, col))
        return {};
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    return QRect(QPoint(col_edge_[c], row_edge_[r]), QPoint(col_edge_[c + 1] - 1, row_edge_[r + 1] - 1));
}

QSize GridControl::sizeHint() const { return {col_edge_.back(), row_edge_.back()}; }

void GridControl::paintEvent(QPaintEvent* e)
{
    if (!redraw_)
        return;
    QPainter p(this);
    const QRect area = e->rect();
    // Outside the cells the grid shows its parent's colour.
    p.fillRect(area, palette().color(QPalette::Window));
    if (rows_ == 0 || cols_ == 0)
        return;

    const int r0 = std::max(0, span_index(row_edge_, std::max(area.top(), 0)));
    const int c0 = std::max(0, span_index(col_edge_, std::max(area.left(), 0)));
    int r1 = span_index(row_edge_, area.bottom());
    int c1 = span_index(col_edge_, area.right());
    if (r1 < 0)
        r1 = rows_ - 1;
    if (c1 < 0)
        c1 = cols_ - 1;

    // One fill for the background, one line per row and column, and a fill for each
    // run of cells of one colour in a row: painting stays cheap when few cells are set,
    // and when many are, as a logo's set pixels mostly lie side by side.
    const QRect cells_area(QPoint(col_edge_[static_cast<std::size_t>(c0)], row_edge_[static_cast<std::size_t>(r0)]),
                           QPoint(col_edge_[static_cast<std::size_t>(c1) + 1] - 1,
                                  row_edge_[static_cast<std::size_t>(r1) + 1] - 1));
    p.fillRect(cells_area & area, back_);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1;) {
            const logo::Colour colour = cells_[static_cast<std::size_t>(index(r, c))];
            int end = c + 1;
            while (end <= c1 && cells_[static_cast<std::size_t>(index(r, end))] == colour)
                ++end;
            if (colour != 0)
                p.fillRect(cell_rect(r, c).united(cell_rect(r, end - 1)), to_qcolor(colour));
            c = end;
        }
    // Grid lines run along each cell's right and bottom edge.
    for (int c = c0; c <= c1 && grid_lines_; ++c) {
        const int x = col_edge_[static_cast<std::size_t>(c) + 1] - 1;
        p.fillRect(QRect(x, cells_area.top(), 1, cells_area.height()), lines_);
    }
    for (int r = r0; r <= r1 && grid_lines_; ++r) {
        const int y = row_edge_[static_cast<std::size_t>(r) + 1] - 1;
        p.fillRect(QRect(cells_area.left(), y, cells_area.width(), 1), lines_);
    }
    for (auto it = extras_.constBegin(); it != extras_.constEnd(); ++it) {
        const int r = it.key() / cols_, c = it.key() % cols_;
        if (r < r0 || r > r1 || c < c0 || c > c1)
            continue;
        const QRect inner = cell_rect(r, c).adjusted(0, 0, -1, -1);
        if (!it->picture.isNull()) {
            const QSize s = it->picture.deviceIndependentSize().toSize();
            p.drawPixmap(QStyle::alignedRect(layoutDirection(), it->picture_align, s, inner), it->picture);
        }
        if (!it->text.isEmpty()) {
            p.setPen(palette().color(QPalette::Text));
            p.drawText(inner.adjusted(2, 0, -2, 0), static_cast<int>(it->text_align), it->text);
        }
    }
}

void GridControl::press(QMouseEvent* e)
{
    int r, c;
    pressed_ = cell_at(e->position().toPoint(), r, c);
    if (!pressed_)
        return;
    press_row_ = r;
    press_col_ = c;
    left_press_cell_ = false;
    mouse_row_ = r;
    mouse_col_ = c;
    set_current_cell(r, c);
    emit pressed(e->button());
}

void GridControl::mousePressEvent(QMouseEvent* e) { press(e); }

void GridControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double-click is a press too: a quick second click
    // on a pixel must toggle it again.
    press(e);
    if (pressed_)
        emit double_clicked();
}

void GridControl::mouseMoveEvent(QMouseEvent* e)
{
    int r, c;
    if (!cell_at(e->position().toPoint(), r, c))
        return;
    if (r != press_row_ || c != press_col_)
        left_press_cell_ = true;
    mouse_row_ = r;
    mouse_col_ = c;
    emit mouse_moved(e->buttons(), e->position().toPoint());
}

void GridControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (pressed_) {
        int r, c;
        const bool on_cell = cell_at(e->position().toPoint(), r, c);
        // A click is a press and release that stays in one cell; a drag ends with its moves.
        const bool click =
            on_cell && !left_press_cell_ && r == press_row_ && c == press_col_ && e->buttons() == Qt::NoButton;
        pressed_ = false;
        if (click)
            emit clicked();
    }
    emit released(e->button());
}

void paint_bitmap(GridControl& grid, const logo::Bitmap& bitmap)
{
    RedrawOff off(grid);
    grid.clear();
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y))
                grid.set_cell_colour(y, x, logo::SET_COLOUR);
}

logo::Bitmap bitmap_of(const GridControl& grid)
{
    logo::Bitmap bitmap(grid.cols(), grid.rows());
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.set_pixel(x, y, logo::cell_is_set(grid.cell_colour(y, x)));
    return bitmap;
}

int fitting_cell_twips(QSize area, logo::Size size, int max_twips, int min_px)
{
    const int px = std::max(min_px, std::min(area.width() / size.width, area.height() / size.height));
    return std::min(max_twips, 15 * px);
}
