// The logo file formats and the main window's open_logo and save_logo.
#include "editor.h"
#include "files/pictures.h"
#include "fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using fixtures::only;
using fixtures::sample_bits;

namespace {
QByteArray bytes_of(const std::string& s) { return QByteArray::fromStdString(s); }

// Writes stop at `bytes`: the disk fills up, or the program is stopped, in the middle.
template <typename F>
void with_file_size_limit(rlim_t bytes, F&& f)
{
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    f();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
}

std::string inverse(std::string bits)
{
    for (char& c : bits)
        c = c == '1' ? '0' : '1';
    return bits;
}

// The published layout: zero bytes between the fields, binary country and network codes.
QByteArray published_nol(const std::string& bits, int country, int network, const QByteArray& trailer)
{
    QByteArray out("NOL\0\x01\0", 6);
    for (int v : {country, network, 72, 14, 1, 1, 0x53}) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
    return out + bytes_of(bits) + trailer;
}
}  // namespace

class TestFiles : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString at(const QString& name) const { return tmp.filePath(name); }

private slots:
    void nol_is_written_byte_for_byte_data();
    void nol_is_written_byte_for_byte();
    void mcn_is_written_byte_for_byte_data();
    void mcn_is_written_byte_for_byte();
    void bmp_is_a_one_bit_72_by_14_picture();
    void gammu_reads_our_bmp_and_we_read_its_nol();

    void round_trip_through_the_editor_data();
    void round_trip_through_the_editor();
    void recognition_data();
    void recognition();

    void text_readers_data();
    void text_readers();
    void pictures_data();
    void pictures();
    void dark_pixel_threshold_data();
    void dark_pixel_threshold();

    void folders_named_like_a_type_do_not_decide_the_type();
    void new_logo_only_in_lower_case_empties_the_logo();
    void mixed_case_extension_repaints_the_buffer();
    void a_short_nol_paints_what_it_has();
    void save_path_with_two_extensions_ends_as_the_last_data();
    void save_path_with_two_extensions_ends_as_the_last();
    void save_without_a_known_extension_writes_nothing();

    void failed_open_leaves_the_logo_data();
    void failed_open_leaves_the_logo();
    void failed_save_is_reported_and_keeps_the_old_file();
    void a_name_with_two_types_is_written_once();
    void without_room_for_a_temporary_file_the_file_is_written_in_place();
    void save_to_a_missing_folder_is_reported();
};

void TestFiles::nol_is_written_byte_for_byte_data()
{
    QTest::addColumn<QByteArray>("bits");
    QTest::newRow("blank") << QByteArray(logo::PIXELS, '0');
    QTest::newRow("sample") << bytes_of(sample_bits());
    QTest::newRow("full") << QByteArray(logo::PIXELS, '1');
}

void TestFiles::nol_is_written_byte_for_byte()
{
    QFETCH(QByteArray, bits);
    const QByteArray header = QByteArray::fromHex("4E4F4C20 0120 E620 0220 4820 0E20 0120 0120 5320");
    const QByteArray file = files::nol_bytes(logo::Bitmap::from_bits(bits.toStdString()));
    QCOMPARE(file.size(), 1030);
    QCOMPARE(file, header + bits + "\r\n");
}

void TestFiles::mcn_is_written_byte_for_byte_data()
{
    QTest::addColumn<QByteArray>("bits");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("top-left") << bytes_of(only({{0, 0}})) << "8" + QByteArray(251, '0');
    QTest::newRow("bottom-right") << bytes_of(only({{71, 13}})) << QByteArray(251, '0') + "1";
    QTest::newRow("top row") << QByteArray(72, '1') + QByteArray(936, '0') << QByteArray(18, 'F') + QByteArray(234, '0');
}

void TestFiles::mcn_is_written_byte_for_byte()
{
    QFETCH(QByteArray, bits);
    QFETCH(QByteArray, hex);
    const QByteArray file = files::mcn_bytes(logo::Bitmap::from_bits(bits.toStdString()));
    QCOMPARE(file.size(), 276);
    QCOMPARE(file, "TELORIKA_NET MosaiconO" + hex + "\r\n");
}

void TestFiles::bmp_is_a_one_bit_72_by_14_picture()
{
    const QByteArray bmp = files::bmp_bytes(logo::Bitmap::from_bits(sample_bits()));
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    auto u16 = [&bmp](int at) { return qFromLittleEndian<quint16>(bmp.constData() + at); };
    auto u32 = [&bmp](int at) { return qFromLittleEndian<quint32>(bmp.constData() + at); };
    QCOMPARE(u32(2), quint32(bmp.size()));
    QCOMPARE(u32(18), 72u);
    QCOMPARE(u32(22), 14u);
    QCOMPARE(u16(28), quint16(1));  // bits per pixel
    QCOMPARE(u32(30), 0u);          // uncompressed

    const QImage image = QImage::fromData(bmp, "BMP");
    QCOMPARE(image.size(), QSize(72, 14));
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 72; ++x)
            QCOMPARE(image.pixel(x, y), logo::Bitmap::from_bits(sample_bits()).pixel(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
}

void TestFiles::gammu_reads_our_bmp_and_we_read_its_nol()
{
    const QString gammu = QStandardPaths::findExecutable(QStringLiteral("gammu"));
    if (gammu.isEmpty())
        QSKIP("gammu is not installed");
    fixtures::write(at("ours.bmp"), files::bmp_bytes(logo::Bitmap::from_bits(sample_bits())));
    QProcess p;
    p.start(gammu, {QStringLiteral("copybitmap"), at("ours.bmp"), at("theirs.nol")});
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(files::nol_bits(fixtures::read(at("theirs.nol"))), sample_bits());
}

void TestFiles::round_trip_through_the_editor_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"a.nol", "A.NOL", "a.mcn", "A.MCN", "a.bmp", "A.BMP"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestFiles::round_trip_through_the_editor()
{
    QFETCH(QString, name);
    Editor e;
    e.draw(sample_bits());
    e.save(at(name));
    e.new_logo();
    QCOMPARE(e.bits(), std::string(logo::PIXELS, '0'));

    QVERIFY(e.open(at(name), name));
    QCOMPARE(e.bits(), sample_bits());
    QCOMPARE(e.preview_bits(), sample_bits());
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (%1)").arg(name));
    QVERIFY(e.messages.empty());
}

void TestFiles::recognition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");  // extensions of the types found, in table order
    QTest::newRow("lower") << "logo.nol" << ".nol";
    QTest::newRow("upper") << "LOGO.MCN" << ".mcn";
    QTest::newRow("mixed case") << "LOGO.Nol" << "";
    QTest::newRow("upper name, lower extension") << "LOGO.gif" << ".gif";
    QTest::newRow("folder like a picture") << "/home/x/pics.bmp/logo.nol" << ".nol";
    QTest::newRow("folder like MCN, name like BMP") << "backup.mcn.d/out.bmp" << ".bmp";
    QTest::newRow("folder only") << "pics.gif.d/" << "";
    QTest::newRow("both in the name") << "a.bmp.nol" << ".nol .bmp";
    QTest::newRow("in the middle") << "my.gifts.mcn" << ".gif .mcn";
    QTest::newRow("no dot") << "nol" << "";
    QTest::newRow("empty") << "" << "";
}

void TestFiles::recognition()
{
    QFETCH(QString, text);
    QFETCH(QString, found);
    QStringList got;
    for (const files::Format* f : files::formats_in(text))
        got << f->extension;
    QCOMPARE(got.join(u' '), found);
    QCOMPARE(files::names_picture(text), found.contains(u".bmp") || found.contains(u".gif"));
}

void TestFiles::text_readers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("bits");
    const QByteArray sample = bytes_of(sample_bits());
    const QByteArray ours = files::nol_bytes(logo::Bitmap::from_bits(sample_bits()));
    QTest::newRow("nol: ours") << "nol" << ours << sample;
    QTest::newRow("nol: published layout") << "nol" << published_nol(sample_bits(), 244, 5, "") << sample;
    // Country 560 and network 48 put the bytes '0' and '0' into the header.
    QTest::newRow("nol: codes that look like bits")
        << "nol" << published_nol(sample_bits(), 560, 48, "\r\n\x1a junk 0101") << sample;
    QTest::newRow("nol: network 10, a line end") << "nol" << published_nol(sample_bits(), 262, 10, "") << sample;
    QTest::newRow("nol: trailing bytes") << "nol" << ours + "1111111111\r\n" << sample;
    QByteArray broken = ours.left(20);
    for (int row = 0; row < 14; ++row)
        broken += sample.mid(row * 72, 36) + "," + sample.mid(row * 72 + 36, 36) + "\r\n";
    QTest::newRow("nol: commas and line ends between the bits") << "nol" << broken << sample;
    QTest::newRow("nol: short") << "nol" << QByteArray("NOL 1101") << QByteArray("1101");
    const QByteArray late = QByteArray(120, 'x') + "1101";
    QTest::newRow("nol: first bit past the 100th character") << "nol" << late << late;
    QTest::newRow("nol: empty") << "nol" << QByteArray() << QByteArray();

    const QByteArray hex = QByteArray::fromStdString(logo::from_bin_to_hex(sample_bits()));
    QTest::newRow("mcn: ours") << "mcn" << files::mcn_bytes(logo::Bitmap::from_bits(sample_bits())) << sample;
    QTest::newRow("mcn: another magic") << "mcn" << QByteArray(22, '#') + hex + "\r\n" << sample;
    QTest::newRow("mcn: split over lines") << "mcn" << "TELORIKA_NET MosaiconO\r\n" + hex.left(100) + "\n" + hex.mid(100)
                                           << sample;
    QTest::newRow("mcn: short") << "mcn" << QByteArray("TELORIKA_NET MosaiconOF1") << QByteArray("11110001");
    QTest::newRow("mcn: lower case drops the letters") << "mcn" << QByteArray("TELORIKA_NET MosaiconOfa8")
                                                        << QByteArray("1000");
    QTest::newRow("mcn: magic only") << "mcn" << QByteArray("TELORIKA_NET") << QByteArray();
}

void TestFiles::text_readers()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, bits);
    const std::string got = kind == u"nol" ? files::nol_bits(file) : files::mcn_bits(file);
    QCOMPARE(QByteArray::fromStdString(got), bits);

    // Through the editor the same file paints those bits, the rest clear.
    Editor e;
    const QString name = QStringLiteral("f.") + kind;
    fixtures::write(at(name), file);
    QVERIFY(e.open(at(name), name));
    QCOMPARE(e.module1.logo_bits.toLatin1(), bits);
    QCOMPARE(e.bits(), logo::Bitmap::from_bits(bits.toStdString()).bits());
}

void TestFiles::pictures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("bits");
    const std::string s = sample_bits();
    const QByteArray sample = bytes_of(s);
    const QImage image = fixtures::picture(s);
    for (int depth : {1, 4, 8, 24})
        QTest::addRow("%d-bit BMP", depth) << fixtures::bmp(image, depth) << sample;

    QImage big = fixtures::picture(s, {100, 30});
    for (QPoint p : {QPoint(72, 0), QPoint(0, 14), QPoint(99, 29), QPoint(72, 14)})
        big.setPixel(p, qRgb(0, 0, 0));
    QTest::newRow("larger BMP: only the top-left 72 x 14") << fixtures::bmp(big, 24) << sample;
    std::string corner(logo::PIXELS, '0');
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            corner[static_cast<std::size_t>(y * 72 + x)] = s[static_cast<std::size_t>(y * 72 + x)];
    QTest::newRow("smaller BMP: the rest is clear") << fixtures::bmp(fixtures::picture(s, {10, 5}), 24)
                                                    << bytes_of(corner);
    // Dark ink on a dark ground: every pixel set.
    QTest::newRow("dark ground") << fixtures::bmp(fixtures::picture(s, {72, 14}, qRgb(0, 0, 0), qRgb(200, 0, 0)), 8)
                                 << QByteArray(logo::PIXELS, '1');

    const QList<QRgb> palette{qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0)};
    QTest::newRow("GIF") << fixtures::Gif(72, 14, palette).frame(fixtures::indices(s, 72, 14)).bytes() << sample;
    QTest::newRow("interlaced GIF") << fixtures::Gif(72, 14, palette).frame(fixtures::indices(s, 72, 14), true).bytes()
                                    << sample;
    QTest::newRow("larger interlaced GIF")
        << fixtures::Gif(90, 40, palette).frame(fixtures::indices(s, 90, 40), true).bytes() << sample;
    QTest::newRow("animated GIF: the first frame")
        << fixtures::Gif(72, 14, palette)
               .frame(fixtures::indices(s, 72, 14))
               .frame(fixtures::indices(inverse(s), 72, 14))
               .bytes()
        << sample;
    // Index 2 is black but transparent: the white behind it shows.
    QList<int> holes = fixtures::indices(s, 72, 14);
    for (int x = 0; x < 72; ++x)
        if (holes[5 * 72 + x] == 0)
            holes[5 * 72 + x] = 2;
    QTest::newRow("transparent GIF") << fixtures::Gif(72, 14, palette).frame(holes, false, 2).bytes() << sample;
    // The alpha of a BMP is no part of the dark-pixel rule.
    QTest::newRow("32-bit BMP, alpha zero") << fixtures::bmp32(image, 0) << sample;
    QTest::newRow("32-bit BMP, alpha half") << fixtures::bmp32(image, 128) << sample;
}

void TestFiles::pictures()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, bits);
    for (const QString& name : {QStringLiteral("p.bmp"), QStringLiteral("p.gif")}) {
        // The content decides, whatever the extension says.
        fixtures::write(at(name), file);
        QCOMPARE(QByteArray::fromStdString(files::read_picture_logo(at(name)).value().bits()), bits);
    }
    Editor e;
    e.module1.logo_bits = QStringLiteral("unchanged");
    QVERIFY(e.open(at(QStringLiteral("p.gif")), QStringLiteral("p.gif")));
    QCOMPARE(QByteArray::fromStdString(e.bits()), bits);
    QCOMPARE(QByteArray::fromStdString(e.preview_bits()), bits);
    QCOMPARE(e.module1.logo_bits, QStringLiteral("unchanged"));
}

void TestFiles::dark_pixel_threshold_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("set");
    QTest::newRow("black") << qRgb(0, 0, 0) << true;
    QTest::newRow("red") << qRgb(255, 0, 0) << true;
    QTest::newRow("green") << qRgb(0, 255, 0) << true;
    QTest::newRow("yellow") << qRgb(255, 255, 0) << true;
    QTest::newRow("grey 15") << qRgb(15, 15, 15) << true;
    QTest::newRow("grey 16") << qRgb(16, 16, 16) << false;
    QTest::newRow("just below 1000000") << qRgb(63, 66, 15) << true;
    QTest::newRow("exactly 1000000") << qRgb(64, 66, 15) << false;
    QTest::newRow("white") << qRgb(255, 255, 255) << false;
    QTest::newRow("blue") << qRgb(0, 0, 255) << false;
    QTest::newRow("cyan") << qRgb(0, 255, 255) << false;
    QTest::newRow("magenta") << qRgb(255, 0, 255) << false;
    QTest::newRow("mid grey") << qRgb(128, 128, 128) << false;
}

void TestFiles::dark_pixel_threshold()
{
    QFETCH(QRgb, colour);
    QFETCH(bool, set);
    // One pixel of that colour at (30, 7) in a 24-bit BMP.
    QImage image = fixtures::picture(std::string(), {72, 14});
    image.setPixel(30, 7, colour);
    fixtures::write(at("c.bmp"), fixtures::bmp(image, 24));
    const std::string bits = files::read_picture_logo(at("c.bmp")).value().bits();
    QCOMPARE(logo::Bitmap::from_bits(bits).pixel(30, 7), set);
    QCOMPARE(std::count(bits.begin(), bits.end(), '1'), set ? 1 : 0);
}

void TestFiles::folders_named_like_a_type_do_not_decide_the_type()
{
    const logo::Bitmap sample = logo::Bitmap::from_bits(sample_bits());
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("pics.gif.d")));
    const QString nol = at("pics.gif.d/logo.nol");
    fixtures::write(nol, files::nol_bytes(sample));
    Editor e;
    QVERIFY(e.open(nol, QStringLiteral("logo.nol")));
    QCOMPARE(e.bits(), sample_bits());

    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("backup.mcn.d")));
    e.save(at("backup.mcn.d/out.bmp"));
    QCOMPARE(fixtures::read(at("backup.mcn.d/out.bmp")), files::bmp_bytes(sample));
    QVERIFY(e.messages.empty());
}

void TestFiles::new_logo_only_in_lower_case_empties_the_logo()
{
    Editor e;
    e.draw(sample_bits());
    e.module1.logo_bits = QString::fromStdString(only({{3, 3}}));
    QVERIFY(e.open(QString(), QStringLiteral("new_logo")));
    QCOMPARE(e.bits(), std::string(logo::PIXELS, '0'));
    QCOMPARE(e.path(), QCoreApplication::applicationDirPath() + QDir::separator());

    // In capitals it is just a name of no known type: the buffer is painted.
    QVERIFY(e.open(QString(), QStringLiteral("NEW_LOGO")));
    QCOMPARE(e.bits(), only({{3, 3}}));
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (NEW_LOGO)"));
}

void TestFiles::mixed_case_extension_repaints_the_buffer()
{
    fixtures::write(at("LOGO.Nol"), files::nol_bytes(logo::Bitmap::from_bits(sample_bits())));
    Editor e;
    e.module1.logo_bits = QString::fromStdString(only({{5, 6}}));
    QVERIFY(e.open(at("LOGO.Nol"), QStringLiteral("LOGO.Nol")));
    QCOMPARE(e.bits(), only({{5, 6}}));
    QVERIFY(e.messages.empty());
}

void TestFiles::a_short_nol_paints_what_it_has()
{
    // A name without a folder is looked for beside the program.
    const QString name = QStringLiteral("mosaicon-test-short.nol");
    const QString beside = QCoreApplication::applicationDirPath() + QDir::separator() + name;
    fixtures::write(beside, "NOL 11");
    Editor e;
    e.draw(sample_bits());
    const bool opened = e.open(name, name);
    QFile::remove(beside);
    QVERIFY(opened);
    QCOMPARE(e.path(), beside);
    QCOMPARE(e.bits(), only({{0, 0}, {1, 0}}));
}

void TestFiles::save_path_with_two_extensions_ends_as_the_last_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("size");
    QTest::newRow("nol then bmp") << "x.nol.bmp" << QByteArray("BM") << 230;
    QTest::newRow("bmp then mcn") << "x.bmp.mcn" << QByteArray("TELORIKA_NET") << 276;
    QTest::newRow("all three") << "x.mcn.bmp.nol" << QByteArray("TELORIKA_NET") << 276;
}

void TestFiles::save_path_with_two_extensions_ends_as_the_last()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QFETCH(int, size);
    Editor e;
    e.draw(sample_bits());
    e.save(at(name));
    const QByteArray file = fixtures::read(at(name));
    QVERIFY(file.startsWith(start));
    QCOMPARE(file.size(), size);
}

void TestFiles::save_without_a_known_extension_writes_nothing()
{
    Editor e;
    e.rename(QStringLiteral("renamed"));
    for (const QString& name : {QStringLiteral("x.Nol"), QStringLiteral("x.gif"), QStringLiteral("x")}) {
        e.save(at(name));
        QVERIFY(!QFile::exists(at(name)));
    }
    e.save(QString());
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (renamed)"));
    QVERIFY(e.messages.empty());
}

void TestFiles::failed_open_leaves_the_logo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // null: no file at all
    QTest::newRow("missing NOL") << "missing.nol" << QByteArray();
    QTest::newRow("missing MCN") << "missing.mcn" << QByteArray();
    QTest::newRow("missing BMP") << "missing.bmp" << QByteArray();
    QTest::newRow("missing GIF") << "missing.gif" << QByteArray();
    QTest::newRow("NOL that is a folder") << "folder.nol" << QByteArray("<folder>");
    // Special files are "not a file", found without waiting for a writer.
    QTest::newRow("NOL that is a FIFO") << "fifo.nol" << QByteArray("<fifo>");
    QTest::newRow("MCN that is a FIFO") << "fifo.mcn" << QByteArray("<fifo>");
    QTest::newRow("BMP that is a FIFO") << "fifo.bmp" << QByteArray("<fifo>");
    QTest::newRow("text named BMP") << "text.bmp" << QByteArray("not a picture at all");
    QTest::newRow("empty GIF") << "empty.gif" << QByteArray("");
    const QByteArray bmp = fixtures::bmp(fixtures::picture(sample_bits()), 24);
    QTest::newRow("truncated BMP") << "cut.bmp" << bmp.left(40);
    // A header that claims 60000 x 60000 pixels at 24 bits: over 10 GB if believed.
    QByteArray huge = bmp.left(54);
    qToLittleEndian<qint32>(60000, huge.data() + 18);
    qToLittleEndian<qint32>(60000, huge.data() + 22);
    QTest::newRow("BMP claiming a huge size") << "huge.bmp" << huge + QByteArray(4096, '\xFF');
    QByteArray huge_gif = fixtures::Gif(72, 14, {qRgb(255, 255, 255), 0}).frame(QList<int>(72 * 14, 1)).bytes();
    for (int at : {6, 8})
        qToLittleEndian<quint16>(65000, huge_gif.data() + at);
    QTest::newRow("GIF claiming a huge screen") << "huge.gif" << huge_gif;
}

void TestFiles::failed_open_leaves_the_logo()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    if (content == "<folder>")
        QVERIFY(QDir(tmp.path()).mkpath(name));
    else if (content == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(at(name)).constData(), 0600), 0);
    else if (!content.isNull())
        fixtures::write(at(name), content);

    Editor e;
    e.draw(sample_bits());
    e.module1.logo_bits = QStringLiteral("0101");
    e.rename(QStringLiteral("before.nol"));
    e.form.update_caption();
    const bool opened = e.open(at(name), name);
    if (name == u"huge.gif" && opened)
        QSKIP("this Qt decodes the GIF within its limits; nothing to report");
    QVERIFY(!opened);
    QCOMPARE(e.bits(), sample_bits());
    QCOMPARE(e.preview_bits(), sample_bits());
    QCOMPARE(e.module1.logo_bits, QStringLiteral("0101"));
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (before.nol)"));
    QCOMPARE(e.messages.size(), 1u);
    QVERIFY2(e.messages[0].text.contains(QDir::toNativeSeparators(at(name))), qPrintable(e.messages[0].text));
    QVERIFY(!e.messages[0].text.endsWith(QDir::toNativeSeparators(at(name))));  // a reason follows
    if (content == "<fifo>" || content == "<folder>")
        QVERIFY2(e.messages[0].text.endsWith(QStringLiteral("not a file")), qPrintable(e.messages[0].text));
}

void TestFiles::failed_save_is_reported_and_keeps_the_old_file()
{
    const QByteArray old = files::nol_bytes(logo::Bitmap::from_bits(sample_bits()));
    fixtures::write(at("keep.nol"), old);
    Editor e;
    e.draw(std::string(logo::PIXELS, '1'));

    with_file_size_limit(600, [&e, this] { e.save(at("keep.nol")); });

    QCOMPARE(fixtures::read(at("keep.nol")), old);
    QCOMPARE(e.messages.size(), 1u);
    QVERIFY(e.messages[0].text.contains(QDir::toNativeSeparators(at("keep.nol"))));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("keep")),
             QStringList{QStringLiteral("keep.nol")});
}

void TestFiles::a_name_with_two_types_is_written_once()
{
    // Room for the BMP (230 bytes) but not for the MCN (276) that decides the file: the
    // write that fails is the only one, and the old file stays as it was.
    const QByteArray old = files::mcn_bytes(logo::Bitmap::from_bits(sample_bits()));
    fixtures::write(at("logo.bmp.mcn"), old);
    Editor e;
    e.draw(std::string(logo::PIXELS, '1'));
    with_file_size_limit(250, [&e, this] { e.save(at("logo.bmp.mcn")); });
    QCOMPARE(fixtures::read(at("logo.bmp.mcn")), old);
    QCOMPARE(e.messages.size(), 1u);
}

void TestFiles::without_room_for_a_temporary_file_the_file_is_written_in_place()
{
    // A name of 255 bytes, the longest a folder holds, leaves no room for a longer
    // temporary name beside it, as a folder without write access leaves no room.
    const QString name = QString(251, u'n') + QStringLiteral(".nol");
    fixtures::write(at(name), "old");
    Editor e;
    e.draw(sample_bits());
    e.save(at(name));
    QVERIFY(e.messages.empty());
    QCOMPARE(fixtures::read(at(name)), files::nol_bytes(logo::Bitmap::from_bits(sample_bits())));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("nnnn")).size(), 1);
}

void TestFiles::save_to_a_missing_folder_is_reported()
{
    Editor e;
    e.form.save_logo(at("no/such/folder/x.bmp"), QStringLiteral("x.bmp"));
    QCOMPARE(e.messages.size(), 1u);
    QVERIFY(e.messages[0].text.contains(QStringLiteral("x.bmp")));
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));  // no file of that name was written
}

QTEST_MAIN(TestFiles)
#include "test_files.moc"
