// A live shape drawn over a logo grid while it is dragged: a see-through layer on top of
// the grid's cells, so that the grid and the document behind it stay as they are.
#pragma once

#include "model/logo.h"

#include <QColor>
#include <QWidget>

class GridControl;

class GridOverlay : public QWidget {
    Q_OBJECT
public:
    explicit GridOverlay(GridControl& grid);

    // The cells to show, in the colour that set pixels (or cleared ones) will have.
    void show_cells(const logo::Bitmap& cells, bool set);
    void clear() { show_cells(logo::Bitmap(cells_.size()), set_); }
    const logo::Bitmap& cells() const { return cells_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void update_cells(const logo::Bitmap& cells);

    GridControl& grid_;
    logo::Bitmap cells_;
    bool set_ = true;
};
