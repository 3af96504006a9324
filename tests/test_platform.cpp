/*
 * Tests for the program's Qt widgets and platform helpers: the busy-cursor and redraw guards; the
 * grid control's cell bounds, clearing, painting and signal; the image button's clicks, cursor and
 * tooltip; the icon decoder checked against QImageReader; data file lookup; and the program icon's
 * sizes and pictures. icon_file writes ICO files in memory at several colour depths, so the
 * decoder and QImageReader read identical bytes. QTEST_MAIN provides the QApplication that the
 * widget tests need.
 */
#include "platform/data_files.h"
#include "platform/program_icon.h"
#include "platform/grid_control.h"
#include "platform/guards.h"
#include "platform/image_button.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QtEndian>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace {
// An icon file of one picture: colours from a pattern, every third pixel masked out.
QByteArray icon_file(int bits, QSize size, bool alpha)
{
    const int w = size.width(), h = size.height();
    // At 1 and 4 bits the palette has 2 or 16 entries. At 8 bits only 3 are written, and the
    // header's colour count at offset 32 says 3. At 24 and 32 bits there is no palette.
    const int colours = bits <= 8 ? (bits == 8 ? 3 : 1 << bits) : 0;  // 8 bits: a short palette
    // Rows are padded to whole 4-byte units. For example, 13 pixels at 1 bit give (13 + 31) / 32 *
    // 4 = 4 bytes, and the 1-bit mask rows use the same rounding.
    const int stride = (w * bits + 31) / 32 * 4, mask_stride = (w + 31) / 32 * 4;
    // The picture data is a 40-byte info header, then the palette, then the colour rows, then the
    // mask rows.
    QByteArray dib(40 + colours * 4 + (stride + mask_stride) * h, '\0');
    auto put32 = [&dib](int at, quint32 v) { qToLittleEndian<quint32>(v, dib.data() + at); };
    put32(0, 40);
    put32(4, static_cast<quint32>(w));
    // The height is doubled because the stored height covers the colour rows and the mask rows
    // together.
    put32(8, static_cast<quint32>(h * 2));
    qToLittleEndian<quint16>(1, dib.data() + 12);
    qToLittleEndian<quint16>(static_cast<quint16>(bits), dib.data() + 14);
    put32(32, bits == 8 ? 3U : 0U);
    for (int i = 0; i < colours; ++i)
        put32(40 + i * 4, 0x102030U * static_cast<quint32>(i + 1));
    auto* pixels = reinterpret_cast<uchar*>(dib.data()) + 40 + colours * 4;
    uchar* mask = pixels + stride * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = x * 7 + y * 3;
            uchar* row = pixels + y * stride;
            if (bits >= 24) {
                for (int c = 0; c < bits / 8; ++c)
                    row[x * bits / 8 + c] = static_cast<uchar>(v * (c + 5));
                if (bits == 32)
                    row[x * 4 + 3] = static_cast<uchar>(alpha ? 40 + v : 0);
            } else {
                const int per_byte = 8 / bits;
                // Palette indexes are packed from the high bits down. At 4 bits, x = 0 goes in the
                // top nibble (shift 4) and x = 1 in the low nibble (shift 0).
                row[x / per_byte] |= static_cast<uchar>((v % colours) << (8 - bits * (x % per_byte + 1)));
            }
            if ((x + y) % 3 == 0)
                mask[y * mask_stride + x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
        }
    // The 22 bytes are a 6-byte file header followed by one 16-byte directory entry.
    QByteArray file(22, '\0');
    // Type 1 marks an icon file, and the next field counts one picture.
    qToLittleEndian<quint16>(1, file.data() + 2);
    qToLittleEndian<quint16>(1, file.data() + 4);
    // Width and height are single bytes here, so the sizes used stay below 256.
    file[6] = static_cast<char>(w);
    file[7] = static_cast<char>(h);
    qToLittleEndian<quint16>(1, file.data() + 10);
    qToLittleEndian<quint16>(static_cast<quint16>(bits), file.data() + 12);
    // The entry records the picture data's size and its offset, 22, right after the directory.
    qToLittleEndian<quint32>(static_cast<quint32>(dib.size()), file.data() + 14);
    qToLittleEndian<quint32>(22, file.data() + 18);
    return file + dib;
}
}  // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void guards_switch_back_when_an_exception_passes()
    {
        GridControl grid;
        grid.set_rows(2);
        grid.set_cols(2);
        try {
            // Hourglass turns on the wait cursor and RedrawOff turns off redraw for as long as
            // they live. The thrown exception unwinds both, and the checks after the catch show
            // each setting restored.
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
        // Row 14 and column 72 are one past the last. They and the negative indexes leave every
        // cell at 0.
        grid.set_cell_colour(14, 0, logo::SET_COLOUR);
        grid.set_cell_colour(0, 72, logo::SET_COLOUR);
        grid.set_cell_colour(-1, -1, logo::SET_COLOUR);
        // An out-of-range current cell is not taken, so the row stays at 0.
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
        // clear resets cell colours and text but keeps the row count and the row height set before
        // it.
        grid.clear();
        QCOMPARE(grid.cell_colour(1, 2), logo::Colour(0));
        QVERIFY(grid.cell_text().isEmpty());
        QCOMPARE(grid.rows(), 3);
        QCOMPARE(grid.row_height(1), 97);
        QCOMPARE(grid.cell_rect(1, 0).height(), 6);
    }

    void each_cell_is_painted_in_its_colour_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("with grid lines") << true;
        QTest::newRow("without") << false;
    }
    void each_cell_is_painted_in_its_colour()
    {
        // Cells of one colour side by side are painted together: a run must stop at a
        // cell of another colour and keep the lines between its cells.
        QFETCH(bool, lines);
        // 0x0000FF is expected to paint as Qt::red, so the low byte is red.
        const logo::Colour red = 0x0000FF;
        // '#' is a set cell, 'r' a red one and '.' a clear one. The rows mix short and long runs,
        // so a run that painted past a colour change would show up.
        const std::vector<std::string> rows{"##..#rr##", ".#r#r#r#.", "rrrr#####", "........."};
        GridControl grid;
        grid.set_rows(static_cast<int>(rows.size()));
        grid.set_cols(9);
        grid.set_cell_size(90);
        grid.set_back_colour(Qt::green);
        grid.set_grid_colour(Qt::gray);
        grid.set_grid_lines(lines);
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 0; c < grid.cols(); ++c) {
                const char cell = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                grid.set_cell_colour(r, c, cell == '#' ? logo::SET_COLOUR : cell == 'r' ? red : 0);
            }
        grid.resize(grid.sizeHint());
        const QImage shot = grid.grab().toImage();
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 0; c < grid.cols(); ++c) {
                const char cell = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                // Set cells are expected in (0, 0, 1) and clear cells in the green background
                // colour.
                const QColor colour = cell == '#' ? QColor(0, 0, 1) : cell == 'r' ? QColor(Qt::red) : QColor(Qt::green);
                const QRect area = grid.cell_rect(r, c);
                QVERIFY(area.width() >= 3);
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x) {
                        // With grid lines on, the right column and bottom row of each cell's
                        // rectangle are in the grid colour, and the rest is the cell's colour.
                        const bool line = lines && (x == area.right() || y == area.bottom());
                        QVERIFY2(shot.pixel(x, y) == (line ? QColor(Qt::gray) : colour).rgb(),
                                 qPrintable(QStringLiteral("cell %1,%2 at %3,%4").arg(r).arg(c).arg(x).arg(y)));
                    }
            }
    }

    void current_cell_changes_signal_cell_entered()
    {
        GridControl grid;
        grid.set_rows(2);
        grid.set_cols(2);
        QSignalSpy entered(&grid, &GridControl::cell_entered);
        // Setting the cell that is already current, a second time, does not emit. Only the first
        // call and the later column change emit cell_entered.
        grid.set_current_cell(1, 1);
        grid.set_current_cell(1, 1);
        grid.set_col(0);
        QCOMPARE(entered.count(), 2);
    }

    void a_double_click_on_an_image_button_is_one_click()
    {
        QWidget window;
        auto* button = new ImageButton(ImageButton::Icon::Arrows, QStringLiteral("Invert"),
                                       QStringLiteral("Invert logo colors"), &window);
        button->setGeometry(10, 10, 64, 25);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Through the window, as the window system delivers it: press, release, and a
        // second press that arrives as the double-click, then its release.
        const QPoint at = button->geometry().center();
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
        // The whole double-click sequence produces one clicked signal.
        QCOMPARE(clicked.count(), 1);
        // A later click, after the double-click interval, is a click of its own.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at, 1000);
        QCOMPARE(clicked.count(), 2);
    }

    void hand_cursor_comes_from_the_icon_file()
    {
        // This test runs where the build put hand.ICO.
        QVERIFY(QFile::exists(QStringLiteral("hand.ICO")));
        // The third constructor argument becomes the tooltip.
        ImageButton button(ImageButton::Icon::Folder, QStringLiteral("Open"), QStringLiteral("Open logo from file"));
        button.resize(64, 25);
        button.show();
        QTest::mouseMove(&button, QPoint(30, 12));
        // The cursor is a 32 x 32 bitmap cursor built from hand.ICO, not a standard shape.
        QCOMPARE(button.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(button.cursor().pixmap().size(), QSize(32, 32));
        QCOMPARE(button.toolTip(), QStringLiteral("Open logo from file"));
    }

    // The hand cursor's icon is read without the icon plugin; what comes out must be
    // what the plugin would have made of the same file.
    void icons_read_as_the_image_reader_reads_them_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("1 bit, padded rows") << 1 << QSize(13, 5) << false;
        QTest::newRow("4 bits, odd width") << 4 << QSize(5, 3) << false;
        QTest::newRow("8 bits") << 8 << QSize(7, 2) << false;
        QTest::newRow("24 bits") << 24 << QSize(3, 3) << false;
        QTest::newRow("32 bits with alpha") << 32 << QSize(4, 4) << true;
        QTest::newRow("32 bits, alpha all nought") << 32 << QSize(4, 4) << false;
    }

    void icons_read_as_the_image_reader_reads_them()
    {
        QFETCH(int, bits);
        QFETCH(QSize, size);
        QFETCH(bool, alpha);
        QByteArray file = icon_file(bits, size, alpha);
        QBuffer buffer(&file);
        // decode_icon reads the raw bytes, while QImageReader reads the same bytes through a
        // buffer with the "ico" format forced.
        const QImage ours = decode_icon(file);
        const QImage theirs = QImageReader(&buffer, "ico").read();
        QVERIFY(!ours.isNull());
        QCOMPARE(ours.format(), theirs.format());
        QCOMPARE(ours, theirs);

        // Compressed pictures and the like are left to the image reader.
        file[22 + 16] = 3;
        QVERIFY(decode_icon(file).isNull());
        // The first 60 bytes end inside the 40-byte info header that starts at 22, so the
        // truncated file also yields a null image.
        QVERIFY(decode_icon(file.left(60)).isNull());
    }

    void the_hand_cursor_reads_as_the_image_reader_reads_it()
    {
        QFile hand(QStringLiteral("hand.ICO"));
        QVERIFY(hand.open(QIODevice::ReadOnly));
        // The hand cursor icon found in the working folder must decode to the same image as Qt's
        // reader gives.
        const QImage cursor = decode_icon(hand.readAll());
        QVERIFY(!cursor.isNull());
        QCOMPARE(cursor, QImageReader(QStringLiteral("hand.ICO"), "ico").read());
    }

    void data_files_come_from_the_working_folder_then_the_installed_one_data()
    {
        QTest::addColumn<bool>("in_working");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("found");  // relative to the working folder
        QTest::newRow("working folder only") << true << false << "help/help.htm";
        QTest::newRow("both: the working folder wins") << true << true << "help/help.htm";
        // The installed copy lies under share/mosaicon beside the program folder's parent: usr/bin
        // leads to usr/share/mosaicon.
        QTest::newRow("installed only") << false << true << "usr/share/mosaicon/help/help.htm";
        // When neither copy exists, the name comes back unchanged and relative.
        QTest::newRow("neither: the name as given") << false << false << "help/help.htm";
    }

    void data_files_come_from_the_working_folder_then_the_installed_one()
    {
        QFETCH(bool, in_working);
        QFETCH(bool, installed);
        QFETCH(QString, found);
        QTemporaryDir tmp;
        QDir root(tmp.path());
        auto make = [&root](const QString& path) {
            QVERIFY(root.mkpath(QFileInfo(path).path()));
            QFile f(root.filePath(path));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        // usr/bin is the program folder passed to data_file as its second argument.
        QVERIFY(root.mkpath(QStringLiteral("usr/bin")));
        if (in_working)
            make(QStringLiteral("help/help.htm"));
        if (installed)
            make(QStringLiteral("usr/share/mosaicon/help/help.htm"));
        const QString before = QDir::currentPath();
        // data_file looks in the current folder, so the test switches into the temporary one. It
        // restores the previous folder before comparing, so a failed comparison still leaves the
        // folder restored.
        QVERIFY(QDir::setCurrent(tmp.path()));
        const QString result = data_file(QStringLiteral("help/help.htm"), root.filePath(QStringLiteral("usr/bin")));
        QDir::setCurrent(before);
        // Rows that expect the bare name compare it unchanged. The others expect a path under the
        // temporary folder.
        QCOMPARE(result, found == QStringLiteral("help/help.htm") ? found : root.filePath(found));
    }

    void program_icon_has_every_size()
    {
        const QList<QSize> sizes = program_icon().availableSizes();
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }

    // The window's icon is drawn by the program; the desktop shows the pictures that
    // tools/make_icons.py wrote. Both must be the same.
    void program_icon_is_the_installed_pictures()
    {
        const QIcon icon = program_icon();
        for (const QSize& size : icon.availableSizes()) {
            // MOSAICON_ICONS is the icon folder given to the build. Each size is looked up at
            // hicolor/NxN/apps/mosaicon.png.
            const QString file = QStringLiteral(MOSAICON_ICONS "/hicolor/%1x%1/apps/mosaicon.png").arg(size.width());
            const QImage installed = QImageReader(file, "png").read();
            QVERIFY2(!installed.isNull(), qPrintable(file));
            // Both sides are converted to ARGB32 so that only the pixels are compared.
            QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                     installed.convertToFormat(QImage::Format_ARGB32));
        }
        // Sizes between are the next smaller picture; smaller ones, the smallest scaled.
        QCOMPARE(icon.actualSize(QSize(40, 40)), QSize(32, 32));
        QCOMPARE(icon.pixmap(QSize(40, 40)).size(), QSize(32, 32));
        // 12 is below the smallest size, 16, and comes back scaled to 12 x 12.
        QCOMPARE(icon.pixmap(QSize(12, 12)).size(), QSize(12, 12));
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
