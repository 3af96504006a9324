// Scoped switches that are put back at every ending, exceptions included.
#pragma once

#include "platform/grid_control.h"

#include <QGuiApplication>

// The hourglass pointer for as long as the guard lives.
class Hourglass {
public:
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// A grid's redrawing off for as long as the guard lives; on again (one repaint) at the end.
class RedrawOff {
public:
    explicit RedrawOff(GridControl& grid) : grid_(grid) { grid_.set_redraw(false); }
    ~RedrawOff() { grid_.set_redraw(true); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    GridControl& grid_;
};
