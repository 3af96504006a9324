#include "model/drawing.h"
#include "model/picture_import.h"
#include "drawing/art.h"

#include <QTest>
#include <climits>
#include <vector>

using drawing::Cell;
using logo::Bitmap;
using namespace picture_import;

Q_DECLARE_METATYPE(Cell)
Q_DECLARE_METATYPE(Grey)

namespace {
Grey grey_of(int w, int h, auto level)
{
    Grey g(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.at(x, y) = static_cast<std::uint8_t>(level(x, y));
    return g;
}
}  // namespace

class TestDrawing : public QObject {
    Q_OBJECT
private slots:
    void shapes_and_transformations_keep_to_a_logo_of_any_size()
    {
        for (const logo::Size size : {logo::Size{84, 48}, logo::Size{72, 28}, logo::Size{96, 65}, logo::Size{1, 1}}) {
            const int w = size.width, h = size.height;
            const Cell far{w - 1, h - 1};
            const Bitmap line = drawing::line({0, 0}, far, size);
            QCOMPARE(line.size(), size);
            QVERIFY(line.pixel(0, 0) && line.pixel(far.x, far.y));
            QCOMPARE(drawing::filled_rectangle({-5, -5}, {500, 500}, size).count(), w * h);
            QCOMPARE(drawing::rectangle({0, 0}, far, size).count(), w * h == 1 ? 1 : std::min(w * h, 2 * w + 2 * h - 4));
            QVERIFY(drawing::ellipse({0, 0}, far, size).pixel(w / 2, 0));
            QCOMPARE(drawing::region(Bitmap(size), far).count(), w * h);
            QVERIFY(drawing::text("W", {w - 2, h - 2}, size).count() <= 4);
            Bitmap corner(size);
            corner.set_pixel(far.x, 0);
            QVERIFY(drawing::shifted(corner, 1, 0).pixel(0, 0));
            QVERIFY(drawing::shifted(corner, 0, -1).pixel(far.x, far.y));
            QVERIFY(drawing::flipped_horizontally(corner).pixel(0, 0));
            QVERIFY(drawing::flipped_vertically(corner).pixel(far.x, far.y));
            Bitmap logo(size);
            drawing::paint(logo, line);
            QCOMPARE(logo, line);
            QCOMPARE(picture_import::to_logo(picture_import::fit(picture_import::Grey(300, 200, 0), picture_import::Fit::stretch, size),
                                             {}, size)
                         .count(),
                     w * h);
        }
    }

    void shapes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<Cell>("a");
        QTest::addColumn<Cell>("b");
        QTest::addColumn<Bitmap>("expected");
        QTest::newRow("level line") << "line" << Cell{2, 1} << Cell{6, 1} << art({"..#####"}, 0, 1);
        QTest::newRow("steep line has no gaps") << "line" << Cell{0, 0} << Cell{2, 6}
                                                 << art({"#..", "#..", ".#.", ".#.", ".#.", "..#", "..#"});
        QTest::newRow("diagonal line") << "line" << Cell{3, 3} << Cell{0, 0} << art({"#...", ".#..", "..#.", "...#"});
        QTest::newRow("one-cell line") << "line" << Cell{5, 5} << Cell{5, 5} << art({"#"}, 5, 5);
        QTest::newRow("line from off the logo is cut") << "line" << Cell{-5, -5} << Cell{2, 2} << art({"#..", ".#.", "..#"});
        QTest::newRow("line from far away") << "line" << Cell{INT_MIN, 3} << Cell{INT_MAX, 3} << art({std::string(72, '#')}, 0, 3);
        QTest::newRow("rectangle") << "rectangle" << Cell{4, 2} << Cell{0, 0} << art({"#####", "#...#", "#####"});
        QTest::newRow("thin rectangle") << "rectangle" << Cell{0, 0} << Cell{1, 3} << art({"##", "##", "##", "##"});
        QTest::newRow("rectangle cut at the corner") << "rectangle" << Cell{70, 12} << Cell{80, 20} << art({"##", "#."}, 70, 12);
        QTest::newRow("filled rectangle") << "filled" << Cell{1, 1} << Cell{3, 2} << art({"###", "###"}, 1, 1);
        QTest::newRow("filled rectangle off every edge") << "filled" << Cell{-10, -10} << Cell{100, 100} << full_logo();
        QTest::newRow("circle") << "ellipse" << Cell{0, 0} << Cell{4, 4} << art({".###.", "#...#", "#...#", "#...#", ".###."});
        QTest::newRow("wide ellipse") << "ellipse" << Cell{0, 0} << Cell{8, 4}
                                      << art({"..#####..", "##.....##", "#.......#", "##.....##", "..#####.."});
        QTest::newRow("ellipse one row high") << "ellipse" << Cell{0, 0} << Cell{3, 0} << art({"####"});
        QTest::newRow("ellipse of one cell") << "ellipse" << Cell{9, 9} << Cell{9, 9} << art({"#"}, 9, 9);
        QTest::newRow("ellipse cut at the edge") << "ellipse" << Cell{69, 11} << Cell{73, 15} << art({".##", "#..", "#.."}, 69, 11);
        QTest::newRow("text") << "text" << Cell{1, 2} << Cell{} << art({"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}, 2, 2);
        QTest::newRow("text cut at the edge") << "text" << Cell{70, 12} << Cell{} << art({".#"}, 70, 12);
    }
    void shapes()
    {
        QFETCH(QString, shape);
        QFETCH(Cell, a);
        QFETCH(Cell, b);
        QFETCH(Bitmap, expected);
        const Bitmap drawn = shape == "line"        ? drawing::line(a, b)
                             : shape == "rectangle" ? drawing::rectangle(a, b)
                             : shape == "filled"    ? drawing::filled_rectangle(a, b)
                             : shape == "ellipse"   ? drawing::ellipse(a, b)
                                                    : drawing::text("I", a);
        QCOMPARE(drawn, expected);
    }

    void every_line_is_connected()
    {
        // Whatever the direction, each cell after the first touches the one before it.
        for (const Cell end : {Cell{71, 1}, Cell{3, 13}, Cell{0, 13}, Cell{40, 0}, Cell{17, 9}}) {
            const Bitmap l = drawing::line({20, 6}, end);
            int width = std::abs(end.x - 20) + 1, height = std::abs(end.y - 6) + 1;
            QCOMPARE(l.count(), std::max(width, height));
            QVERIFY(l.pixel(20, 6) && l.pixel(end.x, end.y));
        }
    }

    void constraints_data()
    {
        QTest::addColumn<bool>("square");
        QTest::addColumn<Cell>("to");
        QTest::addColumn<Cell>("constrained");
        // From (10, 5) in every case.
        QTest::newRow("nearly level") << false << Cell{20, 8} << Cell{20, 5};
        QTest::newRow("nearly upright") << false << Cell{9, 12} << Cell{10, 12};
        QTest::newRow("diagonal down right") << false << Cell{14, 8} << Cell{14, 9};
        QTest::newRow("diagonal up left") << false << Cell{6, 2} << Cell{6, 1};
        QTest::newRow("no move") << false << Cell{10, 5} << Cell{10, 5};
        QTest::newRow("square down right") << true << Cell{14, 7} << Cell{14, 9};
        QTest::newRow("square down left") << true << Cell{8, 10} << Cell{5, 10};
        QTest::newRow("square up, level") << true << Cell{10, 2} << Cell{13, 2};
    }
    void constraints()
    {
        QFETCH(bool, square);
        QFETCH(Cell, to);
        QFETCH(Cell, constrained);
        const Cell got = square ? drawing::constrain_square({10, 5}, to) : drawing::constrain_45({10, 5}, to);
        QCOMPARE(got.x, constrained.x);
        QCOMPARE(got.y, constrained.y);
    }

    void fill_regions_are_four_connected()
    {
        QCOMPARE(drawing::region(Bitmap(), {30, 7}).count(), logo::PIXELS);
        QCOMPARE(drawing::region(full_logo(), {0, 0}).count(), logo::PIXELS);
        QCOMPARE(drawing::region(Bitmap(), {72, 0}).count(), 0);
        QCOMPARE(drawing::region(Bitmap(), {-1, 3}).count(), 0);
        // A diagonal fence holds a four-connected fill in the corner.
        const Bitmap fence = drawing::line({0, 3}, {3, 0});
        QCOMPARE(drawing::region(fence, {0, 0}), art({"###", "##", "#"}));
        QCOMPARE(drawing::region(fence, {1, 2}), art({"#"}, 1, 2));  // a set cell: its diagonal neighbours are not its region
        // Inside a rectangle outline only.
        const Bitmap box = drawing::rectangle({10, 2}, {20, 8});
        QCOMPARE(drawing::region(box, {15, 5}), drawing::filled_rectangle({11, 3}, {19, 7}));
    }

    void paint_sets_or_clears_the_mask()
    {
        Bitmap b = art({"#.#."});
        drawing::paint(b, art({"##"}), true);
        QCOMPARE(b, art({"###."}));
        drawing::paint(b, art({".##"}), false);
        QCOMPARE(b, art({"#..."}));
    }

    void flips_and_shifts()
    {
        const Bitmap b = art({"##.", "#.."});  // an L in the top-left corner
        QCOMPARE(drawing::flipped_horizontally(b), art({".##", "..#"}, 69, 0));
        QCOMPARE(drawing::flipped_vertically(b), art({"#..", "##."}, 0, 12));
        QCOMPARE(drawing::shifted(b, 1, 0), art({".##.", ".#.."}));
        QCOMPARE(drawing::shifted(b, 0, 1), art({"...", "##.", "#.."}));
        // What leaves one edge comes back at the other.
        QCOMPARE(drawing::shifted(b, -1, 0), art({"#", "#"}, 71, 0) |= art({"#"}, 0, 0));
        QCOMPARE(drawing::shifted(b, 0, -1), art({"#.."}, 0, 0) |= art({"##."}, 0, 13));
        QCOMPARE(drawing::shifted(b, logo::WIDTH, -logo::HEIGHT), b);
        QCOMPARE(drawing::flipped_horizontally(drawing::flipped_horizontally(b)), b);
        QCOMPARE(drawing::flipped_vertically(drawing::flipped_vertically(b)), b);
    }

    void fits_data()
    {
        QTest::addColumn<Grey>("picture");
        QTest::addColumn<int>("fit");
        QTest::addColumn<Grey>("expected");
        const auto black_block = [](int x0, int x1, int y0, int y1) {
            return grey_of(logo::WIDTH, logo::HEIGHT, [=](int x, int y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1 ? 0 : 255; });
        };
        const auto gradient = [](int x, int y) { return (x * 3 + y * 7) % 256; };
        QTest::newRow("1:1 takes the top-left") << grey_of(100, 20, gradient) << int(Fit::top_left) << grey_of(72, 14, gradient);
        QTest::newRow("1:1 of a small picture: white beyond it") << grey_of(10, 5, [](int, int) { return 0; }) << int(Fit::top_left)
                                                                << black_block(0, 9, 0, 4);
        // 2 x 2 blocks of a picture twice the size average into single pixels.
        QTest::newRow("stretch halves a double-size picture") << grey_of(144, 28, [](int x, int y) { return (x / 2 + y / 2) % 2 ? 200 : 10; })
                                                               << int(Fit::stretch) << grey_of(72, 14, [](int x, int y) { return (x + y) % 2 ? 200 : 10; });
        QTest::newRow("stretch averages") << grey_of(144, 14, [](int x, int) { return x % 2 ? 255 : 0; }) << int(Fit::stretch)
                                          << grey_of(72, 14, [](int, int) { return 128; });
        QTest::newRow("stretch a tall picture") << grey_of(72, 140, [](int, int y) { return y < 70 ? 0 : 255; }) << int(Fit::stretch)
                                                << black_block(0, 71, 0, 6);
        QTest::newRow("a square fits centred") << grey_of(28, 28, [](int, int) { return 0; }) << int(Fit::scale_to_fit) << black_block(29, 42, 0, 13);
        QTest::newRow("a wide strip fits centred") << grey_of(720, 20, [](int, int) { return 0; }) << int(Fit::scale_to_fit) << black_block(0, 71, 6, 7);
        QTest::newRow("fill crops a square's middle rows") << grey_of(72, 72, [](int, int y) { return y >= 29 && y <= 42 ? 0 : 255; })
                                                           << int(Fit::fill_and_crop) << black_block(0, 71, 0, 13);
        QTest::newRow("fill crops a wide picture's middle") << grey_of(288, 14, [](int x, int) { return x >= 108 && x < 180 ? 0 : 255; })
                                                            << int(Fit::fill_and_crop) << black_block(0, 71, 0, 13);
        QTest::newRow("an empty picture is white") << Grey() << int(Fit::scale_to_fit) << Grey(72, 14);
        QTest::newRow("a photo-size picture averages exactly") << grey_of(4000, 3000, [](int x, int y) { return (x + y) % 2 ? 100 : 60; })
                                                                << int(Fit::stretch) << Grey(72, 14, 80);
    }
    void fits()
    {
        QFETCH(Grey, picture);
        QFETCH(int, fit);
        QFETCH(Grey, expected);
        const Grey got = picture_import::fit(picture, Fit(fit));
        QCOMPARE(got.width, logo::WIDTH);
        QCOMPARE(got.height, logo::HEIGHT);
        for (int y = 0; y < logo::HEIGHT; ++y)
            for (int x = 0; x < logo::WIDTH; ++x)
                if (std::abs(got.at(x, y) - expected.at(x, y)) > 1)
                    QFAIL(qPrintable(QString("(%1, %2): %3, expected %4").arg(x).arg(y).arg(got.at(x, y)).arg(expected.at(x, y))));
    }

    void tones_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("dither");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<int>("set");  // pixels set, out of 1008
        QTest::newRow("below the threshold") << 127 << 128 << int(Dither::none) << false << logo::PIXELS;
        QTest::newRow("at the threshold") << 128 << 128 << int(Dither::none) << false << 0;
        QTest::newRow("inverted") << 127 << 128 << int(Dither::none) << true << 0;
        QTest::newRow("threshold 0 sets nothing") << 0 << 0 << int(Dither::none) << false << 0;
        QTest::newRow("threshold 256 sets all") << 255 << 256 << int(Dither::none) << false << logo::PIXELS;
        QTest::newRow("ordered mid grey: half") << 128 << 128 << int(Dither::ordered) << false << logo::PIXELS / 2;
        QTest::newRow("ordered dark grey: three quarters") << 64 << 128 << int(Dither::ordered) << false << logo::PIXELS * 3 / 4;
        QTest::newRow("ordered black") << 0 << 128 << int(Dither::ordered) << false << logo::PIXELS;
        QTest::newRow("ordered white") << 255 << 128 << int(Dither::ordered) << false << 0;
        QTest::newRow("ordered inverted") << 64 << 128 << int(Dither::ordered) << true << logo::PIXELS / 4;
        QTest::newRow("error diffusion black") << 0 << 128 << int(Dither::floyd_steinberg) << false << logo::PIXELS;
        QTest::newRow("error diffusion white") << 255 << 128 << int(Dither::floyd_steinberg) << false << 0;
    }
    void tones()
    {
        QFETCH(int, level);
        QFETCH(int, threshold);
        QFETCH(int, dither);
        QFETCH(bool, invert);
        QFETCH(int, set);
        QCOMPARE(to_logo(Grey(72, 14, std::uint8_t(level)), {threshold, Dither(dither), invert}).count(), set);
    }

    void error_diffusion_keeps_the_tone()
    {
        // A grey level comes out as that share of dark pixels, spread out: no two rows alike
        // for a level that a row cannot show by itself.
        for (int level : {32, 96, 128, 200}) {
            const Bitmap b = to_logo(Grey(72, 14, std::uint8_t(level)), {128, Dither::floyd_steinberg, false});
            const double expected = (255 - level) / 255.0 * logo::PIXELS;
            QVERIFY2(std::abs(b.count() - expected) < 0.03 * logo::PIXELS, qPrintable(QString::number(level)));
        }
        // Mid grey is a checkerboard.
        const Bitmap half = to_logo(Grey(72, 14, 128), {128, Dither::floyd_steinberg, false});
        QCOMPARE(half.bits().substr(0, 8), std::string("01010101"));
        QCOMPARE(half.bits().substr(72, 8), std::string("10101010"));
        // A fitted picture smaller than the logo reads as white beyond its edge.
        QCOMPARE(to_logo(Grey(10, 2, 0), {}).count(), 20);
    }
};

QTEST_APPLESS_MAIN(TestDrawing)
#include "test_drawing.moc"
