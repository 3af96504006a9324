#include "dialogs/import_dialog.h"
#include "drawing/art.h"
#include "drawing/pictures.h"
#include "files/fixtures.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"
#include "support/widgets.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using picture_import::Grey;

namespace {
// A left-to-right gradient from black to white, 24 x 4: small enough to read its logo at a glance.
QImage gradient()
{
    QImage image(24, 4, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = x * 255 / 23;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

import_picture::Decoded decoded(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return import_picture::decode(buffer);
}

// The dialog's controls worked as a user would: keys on the slider and the lists, clicks on the rest.
void choose(QComboBox* list, int index)
{
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), index);
}
}  // namespace

class TestImportDialog : public QObject {
    Q_OBJECT
private slots:
    void decodes_every_usual_type_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("PNG") << encoded(gradient(), "png") << 0;
        QTest::newRow("JPEG") << encoded(gradient(), "jpeg") << 8;
        QTest::newRow("BMP") << encoded(gradient(), "bmp") << 0;
        // A 32-bit BMP whose fourth byte is zero means no alpha, not transparent.
        QTest::newRow("BMP, alpha byte zero") << fixtures::bmp32(gradient(), 0) << 0;
        QList<QRgb> palette;
        QList<int> indices;
        for (int i = 0; i < 24; ++i)
            palette << gradient().pixel(i, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 24; ++x)
                indices << x;
        QTest::newRow("GIF") << fixtures::Gif(24, 4, palette).frame(indices).bytes() << 0;
    }
    void decodes_every_usual_type()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tolerance);
        const import_picture::Decoded d = decoded(bytes);
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(d.grey.width, 24);
        QCOMPARE(d.grey.height, 4);
        for (int x = 0; x < 24; ++x)
            QVERIFY2(std::abs(d.grey.at(x, 2) - x * 255 / 23) <= tolerance, qPrintable(QString::number(x)));
    }

    void transparent_parts_are_white()
    {
        QImage image(4, 1, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 0, 0));
        image.setPixel(1, 0, qRgba(0, 0, 0, 255));
        image.setPixel(2, 0, qRgba(0, 0, 0, 128));
        const Grey g = decoded(encoded(image, "png")).grey;
        QCOMPARE(g.at(0, 0), 255);
        QCOMPARE(g.at(1, 0), 0);
        QVERIFY(std::abs(g.at(2, 0) - 127) <= 2);
    }

    void refuses_what_it_cannot_read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("30,000 x 30,000 PNG") << huge_png(30000, 30000) << "too large to import: 30000 x 30000 pixels";
        QTest::newRow("9,000 x 8,000 PNG") << huge_png(9000, 8000) << "too large";
        QTest::newRow("damaged PNG") << encoded(gradient(), "png").left(60) << "cannot be read";
        QTest::newRow("not a picture") << QByteArray("hello, world\n") << "cannot be read";
        QTest::newRow("nothing") << QByteArray() << "cannot be read";
    }
    void refuses_what_it_cannot_read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QElapsedTimer clock;
        clock.start();
        const import_picture::Decoded d = decoded(bytes);
        QVERIFY2(d.error.contains(reason), qPrintable(d.error));
        QCOMPARE(d.grey.width, 0);
        QVERIFY(clock.elapsed() < 2000);  // refused from the header, not decoded first
    }

    void decodes_files()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.png");
        fixtures::write(path, encoded(gradient(), "png"));
        QCOMPARE(import_picture::decode_file(path).grey.width, 24);
        QVERIFY(!import_picture::decode_file(dir.filePath("missing.png")).error.isEmpty());
        QVERIFY(!import_picture::decode_file(dir.path()).error.isEmpty());
    }

    // The gradient placed 1:1 at the top left, in each dithering; the rest of the logo is white.
    void ditherings_data()
    {
        QTest::addColumn<int>("dithering");
        QTest::addColumn<logo::Bitmap>("expected");
        QTest::newRow("none") << 0 << art({"############", "############", "############", "############"});
        QTest::newRow("Floyd-Steinberg") << 1 << art({"########.#.#.#..#.......",
                                                       "#####.#.###.#.#...#.....",
                                                       "########.#.#.#.#........",
                                                       "###.#.##.#.#..#..#.#...."});
        QTest::newRow("ordered") << 2 << art({"###########.#.#.#.#.#...",
                                             "######.#.#.#.#..........",
                                             "#########.#.#.#.#.#.....",
                                             "####.#.#.#.#...#........"});
    }
    void ditherings()
    {
        QFETCH(int, dithering);
        QFETCH(logo::Bitmap, expected);
        ImportDialog dialog(decoded(encoded(gradient(), "png")).grey);
        dialog.show();
        choose(child<QComboBox>(dialog, "fit"), 3);
        choose(child<QComboBox>(dialog, "dithering"), dithering);
        QCOMPARE(dialog.logo(), expected);
        QCOMPARE(bitmap_of(*child<GridControl>(dialog, "import_preview")), expected);
    }

    void threshold_invert_and_ok()
    {
        ImportDialog dialog(decoded(encoded(gradient(), "png")).grey);
        dialog.show();
        choose(child<QComboBox>(dialog, "fit"), 3);
        auto* slider = child<QSlider>(dialog, "threshold");
        slider->setFocus();
        // Each step of the slider is a new logo at once: one more gradient column per 11 grey levels.
        QTest::keyClick(slider, Qt::Key_PageUp);  // 128 -> 138
        QCOMPARE(dialog.logo(), art({std::string(13, '#'), std::string(13, '#'), std::string(13, '#'), std::string(13, '#')}));
        QCOMPARE(child<QLabel>(dialog, "threshold_value")->text(), QString("138"));
        QTest::keyClick(slider, Qt::Key_Home);  // 1: only black
        QCOMPARE(dialog.logo(), art({"#", "#", "#", "#"}));
        auto* invert = child<QCheckBox>(dialog, "invert");
        QTest::mouseClick(invert, Qt::LeftButton, {}, QPoint(8, invert->height() / 2));
        logo::Bitmap inverted = art({"#", "#", "#", "#"});
        inverted.invert();
        QCOMPARE(dialog.logo(), inverted);
        QCOMPARE(bitmap_of(*child<GridControl>(dialog, "import_preview")), inverted);
        QTest::mouseClick(child<ImageButton>(dialog, "ok_b"), Qt::LeftButton);
        QCOMPARE(dialog.logo(), inverted);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void fits_follow_the_list()
    {
        // A square black picture: centred when fitted, the whole logo when stretched or cropped.
        QImage square(140, 140, QImage::Format_RGB32);
        square.fill(Qt::black);
        ImportDialog dialog(decoded(encoded(square, "png")).grey);
        dialog.show();
        QCOMPARE(dialog.logo(), []() {
            logo::Bitmap b;
            for (int y = 0; y < 14; ++y)
                for (int x = 29; x < 43; ++x)
                    b.set_pixel(x, y);
            return b;
        }());
        for (int fit : {1, 2, 3}) {
            choose(child<QComboBox>(dialog, "fit"), fit);
            QCOMPARE(dialog.logo(), full_logo());
        }
        QTest::mouseClick(child<ImageButton>(dialog, "cancel_b"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestImportDialog)
#include "test_import_dialog.moc"
