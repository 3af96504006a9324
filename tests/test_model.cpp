/*
 * Unit tests for the logo model, run without a GUI: conversions between '0'/'1' pixel strings, hex
 * digits and text pictures; the Bitmap type at the default size and at other sizes; the
 * dark-colour rule; the pixel font; and the table of logo kinds. Each data-driven case pairs a
 * `_data` slot, which adds named rows, with the slot of the same name without the suffix, which
 * fetches and checks those rows. The helpers below build expected pixel strings of PIXELS
 * characters, laid out row by row with WIDTH to a row.
 */
#include "model/logo.h"
#include "model/pixel_font.h"

#include <QTest>
#include <algorithm>
#include <stdexcept>

using namespace logo;

namespace {
// Returns a PIXELS-long string of '0' with a '1' at index y * WIDTH + x for each listed pair. At
// 72 to a row, (71, 13) lands at 13 * 72 + 71 = 1007, the last index. The pairs are not
// range-checked.
std::string bits_with(std::initializer_list<std::pair<int, int>> set_pixels)
{
    std::string bits(PIXELS, '0');
    for (auto [x, y] : set_pixels)
        bits[static_cast<std::size_t>(y * WIDTH + x)] = '1';
    return bits;
}
std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }
}  // namespace

class TestModel : public QObject {
    Q_OBJECT
private slots:
    void hex_of_bits_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("hex");
        // Each row converts its strings to QString because the columns are declared as QString.
        auto row = [](const char* name, const std::string& bits, const std::string& hex) {
            QTest::newRow(name) << QString::fromStdString(bits) << QString::fromStdString(hex);
        };
        row("blank", repeat('0', PIXELS), repeat('0', HEX_DIGITS));
        // The first pixel is the highest of the four bits in the first hex digit, so one set pixel
        // there reads as "8".
        row("top-left", bits_with({{0, 0}}), "8" + repeat('0', 251));
        // The last pixel is the lowest bit of the 252nd digit, so it reads as "1".
        row("bottom-right", bits_with({{71, 13}}), repeat('0', 251) + "1");
        // The 72 set pixels fill 18 digits of four bits, so 18 'F' digits and then 234 zeros make
        // up the 252.
        row("top row", repeat('1', 72) + repeat('0', PIXELS - 72), repeat('F', 18) + repeat('0', 234));
        // Each digit holds four pixels, and the first pixel has weight 8: 1010 is A, 0101 is 5 and
        // 1100 is C.
        row("weights 8 4 2 1", "1010" "0101" "1100" + repeat('0', PIXELS - 12), "A5C" + repeat('0', 249));
        // A string shorter than PIXELS converts as if padded with '0', and the result is still 252
        // digits.
        row("short string reads as clear", "1", "8" + repeat('0', 251));
    }
    void hex_of_bits()
    {
        QFETCH(QString, bits);
        QFETCH(QString, hex);
        QCOMPARE(QString::fromStdString(from_bin_to_hex(bits.toStdString())), hex);
    }

    void bits_of_hex_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("bits");
        auto row = [](const char* name, const std::string& hex, const std::string& bits) {
            QTest::newRow(name) << QString::fromStdString(hex) << QString::fromStdString(bits);
        };
        row("all F", repeat('F', 252), repeat('1', PIXELS));
        // An empty hex string yields an empty bit string, not PIXELS clear pixels.
        row("empty", "", "");
        // Each digit becomes four characters, most significant first: 0 is 0000 and F is 1111.
        row("digits", "0123456789ABCDEF", "0000000100100011010001010110011110001001101010111100110111101111");
        // Lower-case letters contribute nothing, so 252 of them give an empty result.
        row("lower case is skipped", repeat('a', 126) + repeat('f', 126), "");
        // In "a1b2" only '1' and '2' are decoded, so their eight bits start the output at index 0
        // rather than at the digits' own positions.
        row("lower case keeps only decimal digits, moved up", "a1b2", "00010010");
        // Digits after the 252nd are not read, so the output stops at PIXELS characters.
        row("past the 252nd never read", repeat('0', 252) + "FFFFFFFF", repeat('0', PIXELS));
        row("short", "F", "1111");
        std::string spaced = repeat('F', 252);
        spaced[10] = ' ';
        // The space at index 10 is skipped rather than read as a zero digit. That leaves 251
        // digits and PIXELS - 4 ones.
        row("a space drops four pixels", spaced, repeat('1', PIXELS - 4));
        // Carriage return, line feed and '-' are all skipped, so the three F digits give twelve
        // ones.
        row("line end and signs skipped", "F\r\nF-F", "111111111111");
    }
    void bits_of_hex()
    {
        QFETCH(QString, hex);
        QFETCH(QString, bits);
        QCOMPARE(QString::fromStdString(from_hex_to_bin(hex.toStdString())), bits);
    }

    void round_trip()
    {
        std::string bits(PIXELS, '0');
        // A fixed-seed linear congruential generator fills every cell from bit 16 of each state,
        // so the pattern is the same on every run. Converting it to hex and back must return it
        // unchanged.
        unsigned seed = 12345;
        for (auto& b : bits) {
            seed = seed * 1103515245u + 12345u;
            b = (seed >> 16) & 1 ? '1' : '0';
        }
        QCOMPARE(from_hex_to_bin(from_bin_to_hex(bits)), bits);
    }

    void bitmap_pixels_forms_and_invert()
    {
        Bitmap b;
        // A new Bitmap has the default size and nothing set.
        QCOMPARE(b.count(), 0);
        QCOMPARE(b.bits(), repeat('0', PIXELS));
        b.set_pixel(0, 0);
        b.set_pixel(71, 13);
        b.set_pixel(72, 0);  // off the logo: ignored, and never the next row's first pixel
        // (-1, 5) falls off the left edge and (3, 14) falls below the last of the 14 rows. Both
        // are ignored, as the check on bits() shows.
        b.set_pixel(-1, 5);
        b.set_pixel(3, 14);
        QCOMPARE(b.bits(), bits_with({{0, 0}, {71, 13}}));
        // The bitmap's hex form equals the free conversion applied to its bit string.
        QCOMPARE(b.hex(), from_bin_to_hex(b.bits()));
        QVERIFY(!b.pixel(72, 0) && !b.pixel(0, 1) && !b.pixel(-1, -1));
        // Both factories rebuild an equal bitmap from either form.
        QCOMPARE(Bitmap::from_hex(b.hex()), b);
        QCOMPARE(Bitmap::from_bits(b.bits()), b);
        // A short or malformed hex form leaves the rest clear, as from_hex_to_bin reads it.
        QCOMPARE(Bitmap::from_hex("F").bits(), repeat('1', 4) + repeat('0', PIXELS - 4));
        b.invert();
        // Inverting flips every cell, so the two set pixels become the only clear ones: PIXELS -
        // 2.
        QCOMPARE(b.count(), PIXELS - 2);
        QVERIFY(!b.pixel(0, 0) && b.pixel(1, 0));
        // When the third argument is false, set_pixel clears the pixel.
        b.set_pixel(1, 0, false);
        QVERIFY(!b.pixel(1, 0));
    }

    void bitmap_reads_strings_as_the_grids_do_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("read");
        // "11" sets the first two pixels of row 0 and leaves the rest clear.
        QTest::newRow("short: the rest clear") << "11" << QString::fromStdString(bits_with({{0, 0}, {1, 0}}));
        // In "1x2 1" only indexes 0 and 4 hold '1'. The 'x', the '2' and the space read as clear
        // but still take their positions, unlike from_hex_to_bin, which skips characters it does
        // not read.
        QTest::newRow("only '1' is set") << "1x2 1" << QString::fromStdString(bits_with({{0, 0}, {4, 0}}));
        // Characters past index 1007 are dropped.
        QTest::newRow("past 1008 ignored") << QString::fromStdString(repeat('0', PIXELS) + "111")
                                           << QString::fromStdString(repeat('0', PIXELS));
    }
    void bitmap_reads_strings_as_the_grids_do()
    {
        QFETCH(QString, bits);
        QFETCH(QString, read);
        QCOMPARE(QString::fromStdString(Bitmap::from_bits(bits.toStdString()).bits()), read);
    }

    void dark_pixel_rule_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<bool>("dark");
        QTest::newRow("yellow") << uint(rgb(255, 255, 0)) << true;
        QTest::newRow("red") << uint(rgb(255, 0, 0)) << true;
        QTest::newRow("grey 15") << uint(rgb(15, 15, 15)) << true;
        QTest::newRow("grey 16") << uint(rgb(16, 16, 16)) << false;
        QTest::newRow("white") << uint(rgb(255, 255, 255)) << false;
        QTest::newRow("blue") << uint(rgb(0, 0, 255)) << false;
        QTest::newRow("silver") << uint(rgb(192, 192, 192)) << false;
        // The raw values pin the boundary: 999999 is dark and 1000000 is not. Grey 15 packs to
        // 986895 and grey 16 to 1052688, which fall on either side of it.
        QTest::newRow("999999") << 999999u << true;
        QTest::newRow("1000000") << 1000000u << false;
        // With blue in the high byte, blue 15, green 66 and red 63 pack to 983040 + 16896 + 63 =
        // 999999, and red 64 gives 1000000. So rgb reaches the same limit.
        QTest::newRow("blue 15, green 66, red 63") << uint(rgb(63, 66, 15)) << true;
        QTest::newRow("blue 15, green 66, red 64") << uint(rgb(64, 66, 15)) << false;
    }
    void dark_pixel_rule()
    {
        QFETCH(uint, colour);
        QFETCH(bool, dark);
        QCOMPARE(is_dark(colour), dark);
    }

    void pixel_font_covers_capitals_and_digits()
    {
        // Every capital letter and digit must light at least one cell of its glyph, and a failure
        // message names the character.
        for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
            bool any = false;
            for (int y = 0; y < pixel_font::GLYPH_H; ++y)
                for (int x = 0; x < pixel_font::GLYPH_W; ++x)
                    any = any || pixel_font::glyph_pixel(c, x, y);
            QVERIFY2(any, std::string(1, c).c_str());
        }
        QVERIFY(pixel_font::glyph_pixel('o', 1, 0));  // lower case draws as capitals
        // A character outside the font draws nothing.
        QVERIFY(!pixel_font::glyph_pixel('~', 2, 3));
        QCOMPARE(pixel_font::text_width("INVERT"), 35);
        QCOMPARE(pixel_font::text_width("HI", 2), 22);
    }

    void drawn_text_is_clipped_to_the_logo()
    {
        Bitmap drawn;
        pixel_font::draw_text(drawn, "I", 0, 0);
        // "I" has a bar of three on top and a stem in its middle column.
        QCOMPARE(drawn.bits().substr(0, 5), std::string("01110"));
        QVERIFY(drawn.pixel(2, 3));
        // The count 3 + 5 + 3 leaves room for no other set pixels in the glyph.
        QCOMPARE(drawn.count(), 3 + 5 + 3);
        pixel_font::draw_text(drawn, "WWWW", 60, 10, 2);  // mostly off the right and bottom edge
        // The part that fits, from (60, 10) on, is drawn; the rest is clipped at the right and
        // bottom edges.
        QVERIFY(drawn.pixel(60, 10));
        QVERIFY(!drawn.pixel(0, 10));  // nothing wraps onto the next row
    }

    void text_picture_round_trip()
    {
        std::string bits(PIXELS, '0');
        // Only the first and the last pixels are set.
        bits[0] = bits[PIXELS - 1] = '1';
        const std::string text = text_picture(bits);
        QCOMPARE(text.size(), std::size_t((WIDTH + 1) * HEIGHT));
        // '#' stands for a set pixel and '.' for a clear one, as the first three and last three
        // characters show.
        QCOMPARE(text.substr(0, 3), std::string("#.."));
        QCOMPARE(text.substr(text.size() - 3), std::string(".#\n"));
        QCOMPARE(bits_from_text_picture(text), bits);
        // A short bit string shows clear pixels; a damaged text reads as none.
        QCOMPARE(text_picture("1"), text_picture(std::string(1, '1') + std::string(PIXELS - 1, '0')));
        // A text two characters short, a text with an 'x' in place of '#', and an empty text all
        // read back as an empty string, never as a partial bitmap.
        for (const std::string& bad : {text.substr(0, text.size() - 2), "x" + text.substr(1), std::string()})
            QVERIFY(bits_from_text_picture(bad).empty());
    }

    void kinds_name_their_sizes()
    {
        // The operator logo kind has exactly PIXELS cells.
        QCOMPARE(kind_info(Kind::operator_logo).width * kind_info(Kind::operator_logo).height, PIXELS);
        for (const KindInfo& k : KINDS) {
            // Each kind's word looks up that kind, and its own size fits it. A Bitmap of that size
            // holds width * height pixels.
            QCOMPARE(kind_named(k.word), std::optional<Kind>(k.kind));
            QVERIFY(kind_holds(k.kind, k.width, k.height));
            QCOMPARE(Bitmap(k.width, k.height).bits().size(), std::size_t(k.width * k.height));
        }
        // Lookup is exact: "Operator" matches no kind.
        QVERIFY(!kind_named("Operator"));
        // A caller logo cannot hold 84 x 48. A startup logo holds 96 x 65 but not 97 wide.
        QVERIFY(!kind_holds(Kind::caller_logo, 84, 48));
        QVERIFY(kind_holds(Kind::startup_logo, 96, 65));
        QVERIFY(!kind_holds(Kind::startup_logo, 97, 65));
        // Of 0, 5 and 6, only 5 counts as a caller group.
        QVERIFY(!is_caller_group(0) && is_caller_group(5) && !is_caller_group(6));
        // A zero or negative side, a width of 97 and a height of 66 each make the constructor
        // throw std::invalid_argument.
        for (auto [w, h] : {std::pair{0, 14}, {72, 0}, {97, 10}, {10, 66}, {-1, -1}})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Bitmap(w, h));
    }

    void a_bitmap_of_any_size_keeps_to_its_cells()
    {
        // 84 x 48 is 4032 pixels, not a multiple of 64: the last word is partly used.
        Bitmap startup(84, 48);
        startup.set_pixel(83, 47);
        startup.set_pixel(84, 0);  // off the logo: not the first pixel of the next row
        // A y of 48 is one row past the last and is ignored.
        startup.set_pixel(0, 48);
        QCOMPARE(startup.count(), 1);
        QVERIFY(!startup.pixel(0, 1));
        startup.invert();
        // The count between the two inverts is 4032 - 1 = 4031, and the second invert restores the
        // single set pixel.
        QCOMPARE(startup.count(), 84 * 48 - 1);
        startup.invert();
        const std::string bits = startup.bits();
        QCOMPARE(bits.size(), std::size_t(4032));
        QCOMPARE(Bitmap::from_bits(bits, 84, 48), startup);
        // The 4032 pixels make 1008 hex digits. The one set pixel, (83, 47), is the last pixel and
        // so the low bit of the last digit.
        QCOMPARE(startup.hex(), repeat('0', 1007) + "1");
        // Sizes differ: not equal, and every cell counts as changed.
        QVERIFY(Bitmap(72, 28) != Bitmap());
        // XOR of a 72 x 28 bitmap and a default-size one counts all 2016 cells of the left operand
        // and takes its size.
        QCOMPARE((Bitmap(72, 28) ^ Bitmap()).count(), 72 * 28);
        QCOMPARE((Bitmap(72, 28) ^ Bitmap()).size(), (Size{72, 28}));
        // The set pixels one by one in rows, across the words' edges, and none of the
        // bits past the last pixel.
        Bitmap spots(84, 48);
        // (63, 0) and (64, 0) are indexes 63 and 64, on either side of the first 64 bits. (83, 1)
        // and (0, 2) are indexes 167 and 168: the end of one row and the start of the next.
        const std::vector<std::pair<int, int>> set{{63, 0}, {64, 0}, {83, 1}, {0, 2}, {43, 45}, {83, 47}};
        for (auto [x, y] : set)
            spots.set_pixel(x, y);
        std::vector<std::pair<int, int>> seen;
        spots.for_each_set([&](int x, int y) { seen.emplace_back(x, y); });
        // for_each_set reports pixels in row order, left to right, which matches the order of the
        // list.
        QVERIFY(seen == set);
        spots.invert();
        int visited = 0;
        // Each visited set pixel adds 1 and each visited clear pixel adds 1000. With 6 of the 4032
        // cells cleared by the invert, the expected total is 4026.
        spots.for_each_set([&](int x, int y) { visited += spots.pixel(x, y) ? 1 : 1000; });
        QCOMPARE(visited, 84 * 48 - int(set.size()));
        Bitmap b(72, 28);
        b |= startup;  // only what lies on it
        // The only set pixel of startup, (83, 47), lies outside 72 x 28, so nothing is merged.
        QVERIFY(b.empty());
        // The (0, 0) pixel of a default-size bitmap is merged into the 72 x 28 one at the same
        // coordinates.
        b |= Bitmap::from_bits("1");
        QVERIFY(b.pixel(0, 0) && b.count() == 1);
    }

    void text_pictures_of_any_size()
    {
        Bitmap picture(72, 28);
        picture.set_pixel(0, 27);
        picture.set_pixel(71, 0);
        const std::string text = text_picture(picture);
        // One line feed ends each of the 28 rows.
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 28);
        QCOMPARE(bitmap_from_text_picture(text), std::optional<Bitmap>(picture));
        // Lines may end in CR LF, and the size, here 2 x 2, is taken from the text.
        QCOMPARE(bitmap_from_text_picture("#.\r\n.#\r\n"), std::optional<Bitmap>(Bitmap::from_bits("1001", 2, 2)));
        // These are rejected: an empty text, rows of unequal length, a character other than '#' or
        // '.', and empty rows.
        for (const char* bad : {"", "#.\n#\n", "#x\n", "\n\n"})
            QVERIFY(!bitmap_from_text_picture(bad));
        // A row of 97 columns here, and 66 rows below, are sizes the Bitmap constructor also
        // rejects.
        QVERIFY(!bitmap_from_text_picture(std::string(97, '.') + "\n"));
        std::string tall;
        for (int i = 0; i < 66; ++i)
            tall += "#\n";
        QVERIFY(!bitmap_from_text_picture(tall));
    }

    void a_cell_toggles_between_clear_and_set()
    {
        // Clear becomes set and back; a colour of some other origin counts as set when read
        // and becomes set when toggled; a set cell saved as a picture reads back as set.
        QVERIFY(!cell_is_set(0));
        QVERIFY(cell_is_set(toggled(0)));
        QCOMPARE(toggled(toggled(0)), Colour(0));
        QVERIFY(cell_is_set(rgb(255, 0, 0)));
        // Toggling any non-clear colour gives the same set colour as toggling clear.
        QCOMPARE(toggled(rgb(255, 0, 0)), toggled(0));
        // The set colour counts as dark.
        QVERIFY(is_dark(toggled(0)));
    }
};

QTEST_APPLESS_MAIN(TestModel)
#include "test_model.moc"
