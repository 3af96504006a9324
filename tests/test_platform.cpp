#include "platform/grid_control.h"
#include "platform/guards.h"
#include "platform/image_button.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void guards_switch_back_when_an_exception_passes()
    {
        GridControl grid;
        grid.set_rows(2);
        grid.set_cols(2);
        try {
            Hourglass busy;
            RedrawOff off(grid);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QVERIFY(!grid.redraw());
            throw std::runtime_error("failed half way");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(grid.redraw());
    }

    void cells_outside_the_grid_are_ignored()
    {
        GridControl grid;
        grid.set_rows(14);
        grid.set_cols(72);
        grid.set_cell_colour(14, 0, logo::SET_COLOUR);
        grid.set_cell_colour(0, 72, logo::SET_COLOUR);
        grid.set_cell_colour(-1, -1, logo::SET_COLOUR);
        grid.set_current_cell(20, 80);
        QCOMPARE(grid.row(), 0);
        QCOMPARE(grid.cell_colour(99, 99), logo::Colour(0));
        QVERIFY(std::all_of(grid.cells().begin(), grid.cells().end(), [](auto c) { return c == 0; }));
    }

    void clear_keeps_counts_and_sizes()
    {
        GridControl grid;
        grid.set_rows(3);
        grid.set_cols(4);
        grid.set_row_height(1, 97);
        grid.set_current_cell(1, 2);
        grid.set_cell_back_colour(logo::SET_COLOUR);
        grid.set_cell_text(QStringLiteral("L123456 (7)"));
        grid.clear();
        QCOMPARE(grid.cell_colour(1, 2), logo::Colour(0));
        QVERIFY(grid.cell_text().isEmpty());
        QCOMPARE(grid.rows(), 3);
        QCOMPARE(grid.row_height(1), 97);
        QCOMPARE(grid.cell_rect(1, 0).height(), 6);
    }

    void current_cell_changes_signal_cell_entered()
    {
        GridControl grid;
        grid.set_rows(2);
        grid.set_cols(2);
        QSignalSpy entered(&grid, &GridControl::cell_entered);
        grid.set_current_cell(1, 1);
        grid.set_current_cell(1, 1);
        grid.set_col(0);
        QCOMPARE(entered.count(), 2);
    }

    void hand_cursor_comes_from_the_icon_file()
    {
        // This test runs where the build put hand.ICO.
        QVERIFY(QFile::exists(QStringLiteral("hand.ICO")));
        ImageButton button(ImageButton::Icon::Folder, QStringLiteral("Open"), QStringLiteral("Open logo from file"));
        button.resize(64, 25);
        button.show();
        QTest::mouseMove(&button, QPoint(30, 12));
        QCOMPARE(button.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(button.cursor().pixmap().size(), QSize(32, 32));
        QCOMPARE(button.toolTip(), QStringLiteral("Open logo from file"));
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
