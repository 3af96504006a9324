// The phone-logo files of the field against the peers that write and read them, gammu
// and netpbm: their files in peers/ (made by peers/make.sh), and the peers run on ours
// where they are installed. Malformed files, and a fuzzer over every reader.
#include "files/pictures.h"
#include "fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using fixtures::sample_bits;

namespace {
QString peer_file(const char* name) { return QStringLiteral(MOSAICON_PEERS "/") + QLatin1StringView(name); }

std::string inverse(std::string bits)
{
    for (char& c : bits)
        c = c == '1' ? '0' : '1';
    return bits;
}

const logo::Bitmap& sample()
{
    static const logo::Bitmap s = logo::Bitmap::from_bits(sample_bits());
    return s;
}

// The pixels of a netpbm file (P4, P5 or P6), dark by the dark-pixel rule; empty when it is none.
std::string pnm_bits(const QByteArray& pnm)
{
    QList<QByteArray> fields;
    qsizetype at = 0;
    while (fields.size() < (pnm.startsWith("P4") ? 3 : 4) && at < pnm.size()) {
        while (at < pnm.size() && QChar(pnm[at]).isSpace())
            ++at;
        if (at < pnm.size() && pnm[at] == '#') {
            at = pnm.indexOf('\n', at);
            continue;
        }
        const qsizetype start = at;
        while (at < pnm.size() && !QChar(pnm[at]).isSpace())
            ++at;
        fields << pnm.mid(start, at - start);
    }
    ++at;
    const int w = fields.value(1).toInt(), h = fields.value(2).toInt();
    logo::Bitmap b;
    for (int y = 0; y < std::min(h, 14); ++y)
        for (int x = 0; x < std::min(w, 72); ++x) {
            const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(pnm.at(at + i)); };
            if (fields[0] == "P4")
                b.set_pixel(x, y, (byte(y * ((w + 7) / 8) + x / 8) >> (7 - x % 8)) & 1);
            else if (fields[0] == "P5")
                b.set_pixel(x, y, logo::is_dark(logo::rgb(byte(y * w + x), byte(y * w + x), byte(y * w + x))));
            else if (fields[0] == "P6")
                b.set_pixel(x, y, logo::is_dark(logo::rgb(byte(3 * (y * w + x)), byte(3 * (y * w + x) + 1), byte(3 * (y * w + x) + 2))));
            else
                return {};
        }
    return b.bits();
}

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}
}  // namespace

class TestLogoFormats : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString at(const QString& name) const { return tmp.filePath(name); }

private slots:
    void we_read_what_the_peers_write_data();
    void we_read_what_the_peers_write();
    void we_write_what_gammu_writes_data();
    void we_write_what_gammu_writes();
    void otb_is_the_published_layout();
    void every_written_type_reads_back();
    void the_peers_read_our_files_data();
    void the_peers_read_our_files();

    void malformed_files_are_refused_data();
    void malformed_files_are_refused();
    void a_huge_file_is_refused_before_it_is_read();
    void every_reader_survives_damaged_files();
};

void TestLogoFormats::we_read_what_the_peers_write_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::string>("bits");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<files::Kind>("kind");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QList<QPoint>>("beyond");  // the pixels set outside the top-left 72 x 14
    const std::string s = sample_bits();
    const QSize logo(72, 14), startup(84, 48), message(72, 28);
    const QList<QPoint> none, startup_strays{{80, 20}, {83, 47}}, message_strays{{71, 27}};
    using K = files::Kind;
    QTest::newRow("gammu NGG") << peer_file("gammu.ngg") << s << logo << K::caller_logo << "" << none;
    QTest::newRow("netpbm NGG, with its trailer") << peer_file("netpbm.ngg") << s << logo << K::caller_logo << "" << none;
    QTest::newRow("gammu NLM") << peer_file("gammu.nlm") << s << logo << K::operator_logo << "" << none;
    QTest::newRow("gammu NLM of a caller logo") << peer_file("gammu-caller.nlm") << s << logo << K::caller_logo << "" << none;
    QTest::newRow("gammu NOL") << peer_file("gammu.nol") << s << logo << K::operator_logo << "260 01" << none;
    QTest::newRow("netpbm NOL") << peer_file("netpbm.nol") << s << logo << K::operator_logo << "260 01" << none;
    QTest::newRow("gammu XPM") << peer_file("gammu.xpm") << s << logo << K::unknown << "" << none;
    QTest::newRow("netpbm WBMP") << peer_file("netpbm.wbmp") << s << logo << K::unknown << "" << none;
    // gammu stores set pixels as 1, which the standard shows white.
    QTest::newRow("gammu WBMP, by the standard") << peer_file("gammu.wbmp") << inverse(s) << logo << K::unknown << "" << none;
    QTest::newRow("gammu BMP") << peer_file("gammu.bmp") << s << logo << K::unknown << "" << none;
    // Larger pictures: the top-left 72 x 14; the pixels beyond it are set in the files.
    QTest::newRow("netpbm NGG of 84 x 48") << peer_file("startup.ngg") << s << startup << K::caller_logo << "" << startup_strays;
    QTest::newRow("gammu NLM startup logo") << peer_file("startup.nlm") << s << startup << K::startup_logo << "" << startup_strays;
    QTest::newRow("netpbm WBMP of 84 x 48") << peer_file("startup.wbmp") << s << startup << K::unknown << "" << startup_strays;
    QTest::newRow("gammu NSL startup logo") << peer_file("startup.nsl") << s << startup << K::startup_logo << "" << startup_strays;
    QTest::newRow("netpbm NPM picture message") << peer_file("picture.npm") << s << message << K::picture_image << "" << message_strays;
    QTest::newRow("netpbm BMP of 84 x 48") << peer_file("startup.bmp") << s << startup << K::unknown << "" << startup_strays;
    QTest::newRow("netpbm PNG of 84 x 48") << peer_file("startup.png") << s << startup << K::unknown << "" << startup_strays;
}

void TestLogoFormats::we_read_what_the_peers_write()
{
    QFETCH(QString, file);
    QFETCH(std::string, bits);
    QFETCH(QSize, size);
    QFETCH(files::Kind, kind);
    QFETCH(QString, network);
    QFETCH(QList<QPoint>, beyond);
    const files::LogoFile read = files::read_logo(file);
    QCOMPARE(read.bitmap.bits(), bits);
    QCOMPARE(QSize(read.width, read.height), size);
    QCOMPARE(read.kind, kind);
    QCOMPARE(read.network_code, network);
    QCOMPARE(read.pixels_held, logo::PIXELS);
    QCOMPARE(read.text, file.endsWith(u".npm") ? QStringLiteral("Hello") : QString());
    // The whole picture is kept: the logo top-left, the strays beyond it, nothing else.
    QCOMPARE(QSize(read.picture.width(), read.picture.height()), size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            QVERIFY2(read.picture.pixel(x, y) == (read.bitmap.pixel(x, y) || beyond.contains(QPoint(x, y))),
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
}

void TestLogoFormats::we_write_what_gammu_writes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<files::Kind>("kind");
    QTest::addColumn<QByteArray>("expected");
    using K = files::Kind;
    const auto peer = [](const char* name) { return fixtures::read(peer_file(name)); };
    QTest::newRow("NGG") << "ngg" << K::unknown << peer("gammu.ngg");
    QTest::newRow("NLM") << "nlm" << K::operator_logo << peer("gammu.nlm");
    QTest::newRow("NLM, no kind known: an operator logo") << "nlm" << K::unknown << peer("gammu.nlm");
    QTest::newRow("NLM of a caller logo") << "nlm" << K::caller_logo << peer("gammu-caller.nlm");
    // Neither netpbm nor Qt reads gammu's colour lines, where both colours carry the
    // symbolic name "c": ours name each colour once.
    QTest::newRow("XPM, but for the colour lines")
        << "xpm" << K::unknown
        << peer("gammu.xpm")
               .replace("s c\tm #000000\tg4 #000000\tg #000000\tc #000000", "c #000000")
               .replace("s c\tm #ffffff\tg4 #ffffff\tg #ffffff\tc #ffffff", "c #ffffff");
    // WBMP as the standard and netpbm have it, not gammu's inverse.
    QTest::newRow("WBMP") << "wbmp" << K::unknown << peer("netpbm.wbmp");
}

void TestLogoFormats::we_write_what_gammu_writes()
{
    QFETCH(QString, type);
    QFETCH(files::Kind, kind);
    QFETCH(QByteArray, expected);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(files::format_named(type)->write(sample(), kind), expected);
}

void TestLogoFormats::otb_is_the_published_layout()
{
    // Info field 0, width, height, depth 1, then the bits as one run, set pixels 1.
    logo::Bitmap b;
    b.set_pixel(0, 0);
    b.set_pixel(71, 13);
    QByteArray expected = QByteArray::fromHex("00480e01") + QByteArray(126, '\0');
    expected[4] = char(0x80);
    expected[129] = 0x01;
    QCOMPARE(files::otb_bytes(b), expected);
    // Rows of another width run on without padding: 3 x 3, the middle column set.
    const files::LogoFile narrow = files::read_otb(QByteArray::fromHex("0003030149") + QByteArray(1, '\0'));
    QCOMPARE(narrow.bitmap.bits().substr(0, 3), std::string("010"));
    QCOMPARE(narrow.bitmap.bits().substr(72, 3), std::string("010"));
    QCOMPARE(narrow.bitmap.bits().substr(144, 3), std::string("010"));
}

void TestLogoFormats::every_written_type_reads_back()
{
    for (const files::Format* f : files::written_formats()) {
        const QString name = at(QStringLiteral("back") + f->extension);
        QVERIFY(files::write_logo(name, sample()));
        const files::LogoFile read = files::read_logo(name);
        QVERIFY2(read.bitmap == sample(), qPrintable(name));
        QCOMPARE(QSize(read.width, read.height), QSize(72, 14));
        // Upper case names the same type.
        QCOMPARE(files::format_for_writing(name.toUpper()), f);
    }
}

void TestLogoFormats::the_peers_read_our_files_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("peer");  // the program, then its arguments; OUT stands for a NOL it writes
    QTest::addColumn<QStringList>("args");
    for (const char* t : {"ngg", "nlm", "wbmp", "bmp", "nol"})
        QTest::newRow(qPrintable(QStringLiteral("gammu reads our %1").arg(QLatin1StringView(t))))
            << t << "gammu" << QStringList{QStringLiteral("copybitmap"), QStringLiteral("IN"), QStringLiteral("OUT")};
    QTest::newRow("netpbm reads our WBMP") << "wbmp" << "wbmptopbm" << QStringList{QStringLiteral("IN")};
    QTest::newRow("netpbm reads our PNG") << "png" << "pngtopnm" << QStringList{QStringLiteral("IN")};
    QTest::newRow("netpbm reads our XPM") << "xpm" << "xpmtoppm" << QStringList{QStringLiteral("IN")};
    QTest::newRow("Qt reads our XPM") << "xpm" << "qt" << QStringList{};
}

void TestLogoFormats::the_peers_read_our_files()
{
    QFETCH(QString, type);
    QFETCH(QString, peer);
    QFETCH(QStringList, args);
    const QString in = at(QStringLiteral("ours.") + type), out = at(QStringLiteral("theirs-%1.nol").arg(type));
    QVERIFY(files::write_logo(in, sample()));
    if (peer == u"qt") {
        const QImage image(in, "XPM");
        QCOMPARE(image.size(), QSize(72, 14));
        QImage surface = files::blank_surface();
        files::place_picture(surface, image);
        QCOMPARE(files::logo_of_picture(surface), sample());
        return;
    }
    const QString program = QStandardPaths::findExecutable(peer);
    if (program.isEmpty())
        QSKIP("the peer is not installed");
    args.replaceInStrings(QStringLiteral("IN"), in).replaceInStrings(QStringLiteral("OUT"), out);
    const QByteArray printed = run(program, args);
    const std::string bits = peer == u"gammu" ? files::nol_bits(fixtures::read(out)) : pnm_bits(printed);
    QCOMPARE(bits, sample_bits());
}

void TestLogoFormats::malformed_files_are_refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray ngg = files::ngg_bytes(sample()), nlm = files::nlm_bytes(sample(), files::Kind::unknown);
    const QByteArray otb = files::otb_bytes(sample()), wbmp = files::wbmp_bytes(sample()), xpm = files::xpm_bytes(sample());
    auto with = [](QByteArray bytes, int at, QByteArray put) { return bytes.replace(at, put.size(), put); };
    QTest::newRow("empty NGG") << "a.ngg" << QByteArray("") << "not an NGG file";
    QTest::newRow("NGG, wrong magic") << "b.ngg" << with(ngg, 0, "NOL") << "not an NGG file";
    QTest::newRow("NGG, truncated") << "c.ngg" << ngg.left(1000) << "truncated";
    QTest::newRow("NGG, header only") << "d.ngg" << ngg.left(12) << "truncated";
    QTest::newRow("NGG, width 0") << "e.ngg" << with(ngg, 6, QByteArray(2, '\0')) << "0 x 14";
    QTest::newRow("NGG, 65535 x 65535") << "f.ngg" << with(ngg, 6, QByteArray(4, '\xFF')) << "65535 x 65535";
    QTest::newRow("NGG, size against length") << "g.ngg" << with(ngg, 8, QByteArray("\x0F", 1)) << "truncated";
    QTest::newRow("NLM, wrong magic") << "a.nlm" << with(nlm, 0, "NLX") << "not an NLM file";
    QTest::newRow("NLM, truncated") << "b.nlm" << nlm.left(100) << "truncated";
    QTest::newRow("NLM, height 0") << "c.nlm" << with(nlm, 8, QByteArray(1, '\0')) << "72 x 0";
    QTest::newRow("OTB, info field") << "a.otb" << with(otb, 0, "\x10") << "info field";
    QTest::newRow("OTB, depth") << "b.otb" << with(otb, 3, "\x02") << "depth";
    QTest::newRow("OTB, truncated") << "c.otb" << otb.left(60) << "truncated";
    QTest::newRow("OTB, too short for a header") << "d.otb" << otb.left(2) << "truncated";
    QTest::newRow("WBMP, type 2") << "a.wbmp" << with(wbmp, 0, "\x02") << "its type is 2";
    QTest::newRow("WBMP, extension headers") << "b.wbmp" << with(wbmp, 1, "\x80") << "extension headers";
    QTest::newRow("WBMP, a width that never ends") << "c.wbmp" << QByteArray(2, '\0') + QByteArray(100000, '\xFF') << "never ends";
    QTest::newRow("WBMP, width 0") << "d.wbmp" << with(wbmp, 2, QByteArray(1, '\0')) << "0 x 14";
    QTest::newRow("WBMP, truncated") << "e.wbmp" << wbmp.left(129) << "truncated";
    QTest::newRow("WBMP, header cut") << "f.wbmp" << wbmp.left(3) << "truncated";
    QTest::newRow("XPM, wrong magic") << "a.xpm" << xpm.mid(3) << "not an XPM";
    QTest::newRow("XPM, truncated") << "b.xpm" << xpm.left(600) << "truncated";
    QByteArray short_row = xpm;
    short_row.remove(short_row.indexOf("\"};") - 1, 1);
    QTest::newRow("XPM, short row") << "c.xpm" << short_row << "row 14";
    QTest::newRow("XPM, 65535 wide") << "d.xpm" << QByteArray(xpm).replace("\"72 14", "\"65535 14") << "65535 x 14";
    QByteArray many = "/* XPM */\nstatic char * x[] = {\n\"72 14 10000 2\",\n";
    for (int i = 0; i < 10000; ++i)
        many += QStringLiteral("\"%1 c #%2\",\n").arg(i % 90 + 10).arg(i, 6, 16, QChar(u'0')).toLatin1();
    QTest::newRow("XPM, 10,000 colours") << "e.xpm" << many << "10000 colours";
    QTest::newRow("XPM, unknown colour") << "f.xpm" << QByteArray(xpm).replace("c #000000\"", "c chartreuse\"") << "chartreuse";
    QTest::newRow("XPM, a pixel of no colour") << "g.xpm" << QByteArray(xpm).replace("\"#####.#", "\"#####X#") << "row 2";
    QTest::newRow("XPM, no size") << "h.xpm" << QByteArray("/* XPM */ static char * x[] = { \"a b c\" };") << "size";
    const QByteArray nsl = fixtures::read(peer_file("startup.nsl")), npm = fixtures::read(peer_file("picture.npm"));
    QTest::newRow("NSL, wrong magic") << "a.nsl" << with(nsl, 0, "FROM") << "not an NSL file";
    QTest::newRow("NSL, truncated") << "b.nsl" << nsl.left(400) << "truncated";
    QTest::newRow("NSL, a logo of another size") << "c.nsl" << with(nsl, 10, QByteArray("\x02\x00", 2)) << "512 bytes";
    QTest::newRow("NSL, no logo block") << "d.nsl" << with(nsl, 6, "VERS") << "truncated: no startup logo";
    QTest::newRow("NSL, a block longer than the file") << "e.nsl" << with(nsl, 6, QByteArray("VERS\xFF\xFF")) << "cut short";
    QTest::newRow("NPM, wrong magic") << "a.npm" << with(npm, 0, "NLM") << "not an NPM file";
    QTest::newRow("NPM, truncated") << "b.npm" << npm.chopped(1) << "truncated";
    QTest::newRow("NPM, a text longer than the file") << "c.npm" << npm.left(10) << "truncated";
    QTest::newRow("NPM, height 0") << "d.npm" << with(npm, 12, QByteArray(1, '\0')) << "72 x 0";
    // A BMP's header is whole, its pixels are not: every depth, with bit fields too.
    QTest::newRow("BMP, 1 bit, cut short") << "a.bmp" << files::bmp_bytes(sample()).chopped(100) << "truncated";
    const QImage picture = fixtures::picture(sample_bits(), {84, 48});
    QTest::newRow("BMP, 24 bits, cut short") << "b.bmp" << fixtures::bmp(picture, 24).chopped(1) << "truncated";
    QTest::newRow("BMP, 32 bits with bit fields, cut short") << "c.bmp" << fixtures::bmp32(picture, 255).chopped(4000)
                                                             << "truncated";
    const QByteArray gif = fixtures::Gif(72, 14, {qRgb(255, 255, 255), qRgb(0, 0, 0)})
                               .frame(fixtures::indices(sample_bits(), 72, 14))
                               .bytes();
    QTest::newRow("GIF, cut in its picture's data") << "a.gif" << gif.chopped(100) << "truncated";
    QTest::newRow("GIF, cut in its colour table") << "b.gif" << gif.left(400) << "truncated";
    QTest::newRow("GIF, cut in an extension") << "c.gif" << gif.left(13 + 768 + 4) << "truncated";
    QTest::newRow("PNG, truncated") << "a.png" << files::png_bytes(sample()).left(40) << "";
    QTest::newRow("PNG, no picture") << "b.png" << QByteArray("\x89PNG nothing") << "";
}

void TestLogoFormats::malformed_files_are_refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    fixtures::write(at(name), content);
    QElapsedTimer clock;
    clock.start();
    try {
        files::read_logo(at(name));
        QFAIL("read");
    } catch (const files::FileError& e) {
        QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
        QVERIFY(!e.reason().isEmpty());
        QCOMPARE(e.path(), at(name));
    }
}

void TestLogoFormats::a_huge_file_is_refused_before_it_is_read()
{
    // 2 GB that take no room: refused by its size, before a byte of it is read.
    for (const char* name : {"huge.ngg", "huge.nol", "huge.png"}) {
        const QByteArray path = QFile::encodeName(at(QString::fromLatin1(name)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::ftruncate(fd, qint64(2) << 30), 0);
        ::close(fd);
        try {
            files::read_logo(QFile::decodeName(path));
            QFAIL("read");
        } catch (const files::FileError& e) {
            QVERIFY2(e.reason().startsWith(QStringLiteral("too large")), qPrintable(e.reason()));
        }
    }
}

void TestLogoFormats::every_reader_survives_damaged_files()
{
    // Each reader either reads or refuses, whatever the bytes: cut, flipped, stretched,
    // duplicated. Run under the sanitizers, a read past the end or an overflow fails.
    // What is read is whole: its picture as large as the file says, within the limit.
    const std::vector<std::pair<QByteArray, const files::Format*>> seeds = {
        {files::nol_bytes(sample()), files::format_named(u"nol")},
        {fixtures::read(peer_file("netpbm.nol")), files::format_named(u"nol")},
        {files::mcn_bytes(sample()), files::format_named(u"mcn")},
        {files::ngg_bytes(sample()), files::format_named(u"ngg")},
        {fixtures::read(peer_file("startup.nlm")), files::format_named(u"nlm")},
        {files::otb_bytes(sample()), files::format_named(u"otb")},
        {fixtures::read(peer_file("startup.wbmp")), files::format_named(u"wbmp")},
        {files::xpm_bytes(sample()), files::format_named(u"xpm")},
        {files::bmp_bytes(sample()), files::format_named(u"bmp")},
        {fixtures::read(peer_file("startup.bmp")), files::format_named(u"bmp")},
        {fixtures::read(peer_file("startup.nsl")), files::format_named(u"nsl")},
        {fixtures::read(peer_file("picture.npm")), files::format_named(u"npm")},
    };
    QRandomGenerator random(17);
    int read = 0, refused = 0;
    for (const auto& [seed, type] : seeds) {
        QVERIFY(!seed.isEmpty());
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = seed;
            for (int changes = 1 + random.bounded(4); changes > 0; --changes) {
                const int at = random.bounded(int(bytes.size()) + 1);
                switch (random.bounded(5)) {
                case 0:
                    bytes.truncate(at);
                    break;
                case 1:
                    if (at < bytes.size())
                        bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
                    break;
                case 2:
                    if (at < bytes.size())
                        bytes[at] = char(random.bounded(256));
                    break;
                case 3:
                    bytes.insert(at, QByteArray(random.bounded(8), char(random.bounded(256))));
                    break;
                default:
                    bytes.insert(at, bytes.mid(random.bounded(int(bytes.size()) + 1), random.bounded(64)));
                }
            }
            try {
                // A BMP that is not the plain one-bit form goes to Qt's reader, which is not ours to fuzz.
                const std::optional<files::LogoFile> got =
                    type->picture ? files::read_plain_bmp(bytes) : files::decode_logo(bytes, *type, nullptr);
                if (got) {
                    ++read;
                    QCOMPARE(got->picture.width(), std::min(got->width, files::MAX_SIDE));
                    QCOMPARE(got->picture.height(), std::min(got->height, files::MAX_SIDE));
                    QCOMPARE(got->picture.top_left(), got->bitmap);
                }
            } catch (const files::DecodeError& e) {
                QVERIFY(!e.reason().isEmpty());
                ++refused;
            }
        }
    }
    QVERIFY(read > 0 && refused > 0);
}

QTEST_MAIN(TestLogoFormats)
#include "test_logo_formats.moc"
