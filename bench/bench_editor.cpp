// Prints the editor's costs: start-up to the first shown frame (as a ratio to a bare
// Qt window started the same way), Invert of all 1008 pixels, and a 100-cell left drag,
// each including its repaint. CPU times are this thread's own.
#include "main_window/main_window.h"
#include "platform/font_warmup.h"
#include "platform/painted_icon_style.h"
#include "first_frame.h"
#include "timing.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// Child: the editor, started exactly as its main() starts it.
int editor_first_frame(int argc, char** argv)
{
    FontWarmup fonts;
    QApplication app(argc, argv);
    const std::jthread font_list = fonts.application_ready();
    use_program_look();
    FirstFrame watcher;
    static Module1 module1;
    auto* form = new MainWindow(module1);
    form->installEventFilter(&watcher);
    form->show();
    return QApplication::exec();
}

// Parent: time from spawning a child to the frame it reports.
double startup_ms(const char* program, const char* mode)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* args[] = {const_cast<char*>(program), const_cast<char*>(mode), nullptr};
    const double start = now_ms(CLOCK_MONOTONIC);
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, args, environ) != 0)
        return -1;
    close(out[1]);
    char buf[64] = {};
    const ssize_t n = read(out[0], buf, sizeof buf - 1);
    close(out[0]);
    waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
    return n > 0 ? std::atof(buf) - start : -1;
}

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

// Bytes the allocator has handed out and not yet been given back.
long heap_in_use() { return static_cast<long>(mallinfo2().uordblks); }
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--first-frame") == 0)
        return editor_first_frame(argc, argv);

    // The bare window is a program of its own, linked with Qt Widgets alone. The order
    // turns each round and the ratio is taken per round, so a busy moment hits both sides.
    const int runs = 15;
    std::vector<double> editor, bare, text, ratio, text_ratio;
    for (int i = 0; i < runs; ++i) {
        double e = 0, b = 0, t = 0;
        if (i % 2 == 0) {
            b = startup_ms(BARE_WINDOW, "bare");
            t = startup_ms(BARE_WINDOW, "text");
            e = startup_ms(argv[0], "--first-frame");
        } else {
            e = startup_ms(argv[0], "--first-frame");
            t = startup_ms(BARE_WINDOW, "text");
            b = startup_ms(BARE_WINDOW, "bare");
        }
        editor.push_back(e);
        bare.push_back(b);
        text.push_back(t);
        ratio.push_back(e / b);
        text_ratio.push_back(e / t);
    }
    const Stats e = stats(editor), b = stats(bare), t = stats(text), r = stats(ratio), tr = stats(text_ratio);
    std::printf("start-up to first frame, %d interleaved rounds (ms, min/median/max)\n", runs);
    std::printf("  bare Qt window                 %7.2f %7.2f %7.2f\n", b.min, b.median, b.max);
    std::printf("  bare Qt window with one label  %7.2f %7.2f %7.2f\n", t.min, t.median, t.max);
    std::printf("  editor                         %7.2f %7.2f %7.2f\n", e.min, e.median, e.max);
    std::printf("  ratio per round, editor to bare window (min/median/max): %.3f %.3f %.3f (target <= 1.3)\n",
                r.min, r.median, r.max);
    std::printf("  ratio per round, editor to labelled window, median: %.3f\n", tr.median);

    QApplication app(argc, argv);
    Module1 module1;
    MainWindow form(module1);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QCoreApplication::processEvents();

    auto* edit_grid = form.findChild<GridControl*>(QStringLiteral("MSFlexGrid1"));
    auto* invert = form.findChild<QAction*>(QStringLiteral("logo_invert"));
    std::vector<double> invert_ms;
    for (int i = 0; i < 200; ++i) {
        const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
        invert->trigger();
        QCoreApplication::processEvents();  // the repaint
        invert_ms.push_back(now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
    const Stats inv = stats(invert_ms);
    std::printf("invert of 1008 pixels incl. repaint, 200 runs (ms CPU, min/median/max): %.3f %.3f %.3f (target < 1)\n",
                inv.min, inv.median, inv.max);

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

    std::vector<double> drag, drag_each;
    for (int i = 0; i < 100; ++i) {
        for (bool paint_each : {false, true}) {
            move_to(edit_grid, 13, 71, Qt::NoButton);
            QCoreApplication::processEvents();
            const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
            for (int k = 0; k < 100; ++k) {
                move_to(edit_grid, 2 + k / 72, k % 72, Qt::LeftButton);
                if (paint_each)
                    QCoreApplication::processEvents();
            }
            release_at(edit_grid, 3, 27);  // the drag becomes one step
            QCoreApplication::processEvents();
            (paint_each ? drag_each : drag).push_back(now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
        }
    }
    const Stats d = stats(drag), de = stats(drag_each);
    std::printf("left drag over 100 cells, 100 runs (ms CPU, min/median/max)\n");
    std::printf("  repaint when the moves are done  %.3f %.3f %.3f (target < 1)\n", d.min, d.median, d.max);
    std::printf("  repaint after every move         %.3f %.3f %.3f\n", de.min, de.median, de.max);

    // What the history costs: 1,000 steps more, each a whole-logo change.
    form.document().history().clear();
    const long before = heap_in_use();
    for (int i = 0; i < 1000; ++i)
        invert->trigger();
    QCoreApplication::processEvents();
    std::printf("memory of 1,000 steps: %.1f KB of heap (steps kept: %d)\n", (heap_in_use() - before) / 1024.0,
                form.document().history().count());
    return 0;
}
