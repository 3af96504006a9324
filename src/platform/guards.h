// Scoped switches that are put back at every ending, exceptions included.
#pragma once

#include "platform/grid_control.h"

#include <QGuiApplication>

// The hourglass pointer from construction until the guard ends or arrow() is called;
// busy() shows it again. The default arrow comes back however the guard's scope ends.
class Hourglass {
public:
    Hourglass() { busy(); }
    ~Hourglass() { arrow(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

    void busy()
    {
        if (!busy_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        busy_ = true;
    }
    void arrow()
    {
        if (busy_)
            QGuiApplication::restoreOverrideCursor();
        busy_ = false;
    }

private:
    bool busy_ = false;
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
