// Prints the editor's costs: Invert of all 1008 pixels, undo and redo, and a 100-cell
// left drag, each including its repaint; then Invert and the drag again on an 84 x 48
// startup logo, whose grid has four times the cells. CPU times are this thread's own.
// The start-up is bench_startup's.
#include "main_window/main_window.h"
#include "timing.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {
void move_to(GridControl* grid, int row, int col, Qt::MouseButtons held)
{
    const QPoint pos = grid->cell_rect(row, col).center();
    QMouseEvent e(QEvent::MouseMove, pos, grid->mapToGlobal(pos), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}
void release_at(GridControl* grid, int row, int col)
{
    const QPoint pos = grid->cell_rect(row, col).center();
    QMouseEvent e(QEvent::MouseButtonRelease, pos, grid->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}

// Invert, 200 times, each with the repaint it causes.
void inverts(QAction* invert, const char* what)
{
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
        invert->trigger();
        QCoreApplication::processEvents();  // the repaint
        times.push_back(now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
    const Stats s = stats(times);
    std::printf("%s, 200 runs (ms CPU, min/median/max): %.3f %.3f %.3f (target < 1)\n", what, s.min, s.median, s.max);
}

// A left drag through 100 cells from the third row on, 100 times, repainted once at the
// end or after every move.
void drags(GridControl* grid, const char* what)
{
    const int cols = grid->cols(), rows = grid->rows();
    std::vector<double> drag, drag_each;
    for (int i = 0; i < 100; ++i) {
        for (bool paint_each : {false, true}) {
            move_to(grid, rows - 1, cols - 1, Qt::NoButton);
            QCoreApplication::processEvents();
            const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
            for (int k = 0; k < 100; ++k) {
                move_to(grid, 2 + k / cols, k % cols, Qt::LeftButton);
                if (paint_each)
                    QCoreApplication::processEvents();
            }
            release_at(grid, 3, 27);  // the drag becomes one step
            QCoreApplication::processEvents();
            (paint_each ? drag_each : drag).push_back(now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
        }
    }
    const Stats d = stats(drag), de = stats(drag_each);
    std::printf("%s, 100 runs (ms CPU, min/median/max)\n", what);
    std::printf("  repaint when the moves are done  %.3f %.3f %.3f (target < 1)\n", d.min, d.median, d.max);
    std::printf("  repaint after every move         %.3f %.3f %.3f\n", de.min, de.median, de.max);
}

// Bytes the allocator has handed out and not yet been given back.
long heap_in_use() { return static_cast<long>(mallinfo2().uordblks); }
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Module1 module1;
    MainWindow form(module1);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QCoreApplication::processEvents();

    auto* edit_grid = form.findChild<GridControl*>(QStringLiteral("MSFlexGrid1"));
    auto* invert = form.findChild<QAction*>(QStringLiteral("logo_invert"));
    inverts(invert, "invert of 1008 pixels incl. repaint");

    // Undo and redo of an invert, each with its repaint.
    std::vector<double> undo_ms, redo_ms;
    auto* undo = form.findChild<QAction*>(QStringLiteral("edit_undo"));
    auto* redo = form.findChild<QAction*>(QStringLiteral("edit_redo"));
    for (int i = 0; i < 200; ++i) {
        invert->trigger();
        QCoreApplication::processEvents();
        for (auto [action, times] : {std::pair{undo, &undo_ms}, std::pair{redo, &redo_ms}}) {
            const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
            action->trigger();
            QCoreApplication::processEvents();
            times->push_back(now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
        }
    }
    const Stats u = stats(undo_ms), re = stats(redo_ms);
    std::printf("undo of an invert incl. repaint, 200 runs (ms CPU, min/median/max): %.3f %.3f %.3f (target < 1)\n",
                u.min, u.median, u.max);
    std::printf("redo of an invert incl. repaint, 200 runs (ms CPU, min/median/max): %.3f %.3f %.3f (target < 1)\n",
                re.min, re.median, re.max);

    drags(edit_grid, "left drag over 100 cells");

    // What the history costs: 1,000 steps more, each a whole-logo change.
    form.document().history().clear();
    const long before = heap_in_use();
    for (int i = 0; i < 1000; ++i)
        invert->trigger();
    QCoreApplication::processEvents();
    std::printf("memory of 1,000 steps: %.1f KB of heap (steps kept: %d)\n", (heap_in_use() - before) / 1024.0,
                form.document().history().count());

    // The startup logo: every pixel of the larger grid painted, and the same drag.
    form.findChild<QAction*>(QStringLiteral("kind_startup"))->trigger();
    QCoreApplication::processEvents();
    inverts(invert, "startup logo 84 x 48: invert of 4032 pixels incl. repaint");
    drags(edit_grid, "startup logo 84 x 48: left drag over 100 cells");
    // The most a repaint of the larger grids draws: no pixel the colour of its neighbours,
    // as a dithered picture comes close to.
    logo::Bitmap checkers(84, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = (y % 2); x < 84; x += 2)
            checkers.set_pixel(x, y);
    form.document().apply(QStringLiteral("Checkers"), checkers);
    QCoreApplication::processEvents();
    inverts(invert, "startup logo 84 x 48: invert of a checkerboard incl. repaint");
    return 0;
}
