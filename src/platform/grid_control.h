// The one grid widget of the program: a table of cells with a colour each, and
// optionally a picture and a text. It paints from a flat array; there is no object per cell.
#pragma once

#include "model/logo.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <span>
#include <vector>

class GridControl : public QWidget {
    Q_OBJECT
public:
    explicit GridControl(QWidget* parent = nullptr);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    void set_rows(int rows);
    void set_cols(int cols);

    // Sizes in twips; shown rounded to whole pixels.
    int row_height(int row) const;
    int col_width(int col) const;
    void set_row_height(int row, int twips);
    void set_col_width(int col, int twips);
    // Every row and column the same size, laid out once.
    void set_cell_size(int twips);

    void set_back_colour(QColor c);
    void set_grid_colour(QColor c);
    // Without lines every pixel of a cell shows its colour: a preview one pixel a cell.
    void set_grid_lines(bool on);
    QColor back_colour() const { return back_; }

    // The current cell, which the cell operations below address.
    int row() const { return row_; }
    int col() const { return col_; }
    void set_row(int row);
    void set_col(int col);
    void set_current_cell(int row, int col);

    logo::Colour cell_back_colour() const { return cell_colour(row_, col_); }
    void set_cell_back_colour(logo::Colour c) { set_cell_colour(row_, col_, c); }
    void set_cell_picture(const QPixmap& picture);
    void set_cell_picture_alignment(Qt::Alignment a);
    void set_cell_text(const QString& text);
    void set_cell_alignment(Qt::Alignment a);
    QString cell_text() const;
    QString cell_text(int row, int col) const;

    // Direct access by row and column, for code that does not need the current cell.
    logo::Colour cell_colour(int row, int col) const;
    void set_cell_colour(int row, int col, logo::Colour c);
    std::span<const logo::Colour> cells() const { return cells_; }

    // The cell under the pointer at its last move over the cells.
    int mouse_row() const { return mouse_row_; }
    int mouse_col() const { return mouse_col_; }

    // Every cell back to colour 0, pictures and texts removed; counts and sizes stay.
    void clear();

    // While redraw is off nothing repaints; switching it on repaints once.
    void set_redraw(bool on);
    bool redraw() const { return redraw_; }

    // Cell at a point inside the widget, or false when the point is on no cell.
    bool cell_at(QPoint p, int& row, int& col) const;
    QRect cell_rect(int row, int col) const;
    QSize sizeHint() const override;

signals:
    // A button went down on a cell; every release after it, wherever it happens.
    void pressed(Qt::MouseButton button);
    void released(Qt::MouseButton button);
    void clicked();
    void double_clicked();
    void mouse_moved(Qt::MouseButtons buttons, QPoint pos);
    void cell_entered();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Extra {
        QPixmap picture;
        Qt::Alignment picture_align = Qt::AlignLeft | Qt::AlignTop;
        QString text;
        Qt::Alignment text_align = Qt::AlignLeft | Qt::AlignVCenter;
    };
    int index(int row, int col) const { return row * cols_ + col; }
    bool valid(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    void resize_cells();
    void layout_changed();
    void repaint_cell(int row, int col);
    void press(QMouseEvent* e);
    Extra& extra();

    int rows_ = 0, cols_ = 0;
    std::vector<int> row_twips_, col_twips_;
    std::vector<int> row_edge_, col_edge_;  // pixel offsets, one more than the count
    std::vector<logo::Colour> cells_;
    QHash<int, Extra> extras_;
    QColor back_{Qt::white};
    QColor lines_{192, 192, 192};
    int row_ = 0, col_ = 0;
    int mouse_row_ = 0, mouse_col_ = 0;
    bool redraw_ = true;
    bool grid_lines_ = true;
    bool pressed_ = false;
    bool left_press_cell_ = false;
    int press_row_ = -1, press_col_ = -1;
};

// The one routine that puts a logo into a grid: every cell cleared, then the set
// pixels in SET_COLOUR, with a single repaint at the end.
void paint_bitmap(GridControl& grid, const logo::Bitmap& bitmap);
// A grid's cells as a logo of its size (72 x 14 for the editor's grids), by the reading test.
logo::Bitmap bitmap_of(const GridControl& grid);
// The largest square cell, in twips of whole pixels, at most max_twips and at least
// min_px pixels, with which a logo of the size fits into an area of so many pixels.
int fitting_cell_twips(QSize area, logo::Size size, int max_twips, int min_px = 2);
