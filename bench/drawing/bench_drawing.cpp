// Prints the cost of the drawing tools: a line or rectangle dragged over the editing grid,
// per pointer move with its live outline repainted, on an operator and a startup logo; and of importing a 4000 x 3000
// photo: decoding, fitting into 72 x 14 (once per choice of fit) and, the figure that
// must stay within a frame, the import dialog's new logo for one step of the threshold
// slider with its repaint. CPU times are this thread's own.
#include "dialogs/import_dialog.h"
#include "main_window/main_window.h"
#include "platform/grid_control.h"
#include "timing.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QBuffer>
#include <QComboBox>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSlider>
#include <QTest>
#include <cstdio>

namespace {
// Something like a photo: smooth light with noise on top, so that it does not compress away.
QImage photo()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(40));
            line[x] = qRgb((x / 16 + noise) % 256, (y / 12 + noise) % 256, ((x + y) / 28 + noise) % 256);
        }
    }
    return image;
}

void mouse(GridControl* grid, QEvent::Type type, int row, int col, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPoint pos = grid->cell_rect(row, col).center();
    QMouseEvent e(type, pos, grid->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}

// A drag of 100 moves with the tool: each move repaints the outline before the next.
void drags(MainWindow& form, const char* tool)
{
    form.findChild<QAction*>(QString::fromLatin1(tool))->trigger();
    auto* grid = form.findChild<GridControl*>(QStringLiteral("MSFlexGrid1"));
    std::vector<double> per_move;
    for (int run = 0; run < 50; ++run) {
        mouse(grid, QEvent::MouseButtonPress, 0, 0, Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
        for (int k = 1; k <= 100; ++k) {
            mouse(grid, QEvent::MouseMove, (k / 3) % grid->rows(), (k * 5) % grid->cols(), Qt::NoButton, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        per_move.push_back((now_ms(CLOCK_THREAD_CPUTIME_ID) - t0) / 100);
        mouse(grid, QEvent::MouseButtonRelease, grid->rows() - 1, grid->cols() - 1, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    const Stats s = stats(per_move);
    std::printf("  %-26s 50 drags (ms CPU per move, min/median/max) %6.3f %6.3f %6.3f (target < 1)\n", tool, s.min, s.median, s.max);
}

template <class F>
Stats cpu_ms(int runs, F step)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
        step(i);
        v.push_back(now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
    return stats(v);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    {
        Module1 module1;
        MainWindow form(module1);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        std::printf("a drag of 100 pointer moves over the editing grid, outline repainted after each move\n");
        for (const char* tool : {"tool_line", "tool_rectangle", "tool_ellipse", "tool_pencil"})
            drags(form, tool);
        form.findChild<QAction*>(QStringLiteral("kind_startup"))->trigger();
        QCoreApplication::processEvents();
        std::printf("the same on an 84 x 48 startup logo\n");
        for (const char* tool : {"tool_line", "tool_rectangle", "tool_ellipse", "tool_pencil"})
            drags(form, tool);
    }

    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(photo());
    }
    std::printf("import of a 4000 x 3000 JPEG photo (%lld KB)\n", static_cast<long long>(jpeg.size() / 1024));

    import_picture::Decoded decoded;
    const Stats decode = cpu_ms(5, [&](int) {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::ReadOnly);
        decoded = import_picture::decode(buffer);
    });
    std::printf("  decode to grey levels, 5 runs (ms CPU, min/median/max)    %8.2f %8.2f %8.2f\n", decode.min, decode.median, decode.max);
    const Stats fit = cpu_ms(5, [&](int i) { picture_import::fit(decoded.grey, picture_import::Fit(i % 4)); });
    std::printf("  fit into 72 x 14, 5 runs (ms CPU, min/median/max)         %8.2f %8.2f %8.2f\n", fit.min, fit.median, fit.max);

    ImportDialog dialog(decoded.grey);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    auto* slider = dialog.findChild<QSlider*>(QStringLiteral("threshold"));
    auto* dithering = dialog.findChild<QComboBox*>(QStringLiteral("dithering"));
    auto* preview = dialog.findChild<GridControl*>(QStringLiteral("import_preview"));
    slider->setFocus();
    for (int d = 0; d < dithering->count(); ++d) {
        dithering->setCurrentIndex(d);
        QCoreApplication::processEvents();
        const Stats step = cpu_ms(200, [&](int i) {
            QTest::keyClick(slider, i % 2 ? Qt::Key_Left : Qt::Key_Right);
            preview->repaint();
        });
        std::printf("  one slider step with repaint, %-15s 200 steps (ms CPU, min/median/max) %6.3f %6.3f %6.3f (target < 16)\n",
                    qPrintable(dithering->currentText() + ","), step.min, step.median, step.max);
    }
    return 0;
}
