// mosaicon-cli as a user runs it: whole processes, exit codes, output and files.
#include "files/pictures.h"
#include "fixtures.h"
#include "mosaicon_config.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Run {
    int code = -1;
    QByteArray out, err;
};

Run cli(const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(MOSAICON_CLI), args);
    if (!p.waitForFinished(30000))
        qFatal("mosaicon-cli did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The peers' logo of a larger kind: the sample top-left, and strays beyond 72 x 14.
logo::Bitmap larger_sample(logo::Size size, std::initializer_list<std::pair<int, int>> strays)
{
    const logo::Bitmap s = logo::Bitmap::from_bits(fixtures::sample_bits());
    logo::Bitmap out(size);
    for (int y = 0; y < logo::HEIGHT; ++y)
        for (int x = 0; x < logo::WIDTH; ++x)
            out.set_pixel(x, y, s.pixel(x, y));
    for (auto [x, y] : strays)
        out.set_pixel(x, y);
    return out;
}

QByteArray drawing(const std::string& bits)
{
    QByteArray text;
    for (int y = 0; y < logo::HEIGHT; ++y) {
        for (int x = 0; x < logo::WIDTH; ++x)
            text += logo::Bitmap::from_bits(bits).pixel(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}
}  // namespace

class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

private slots:
    void initTestCase();
    void show_prints_the_logo_data();
    void show_prints_the_logo();
    void convert_writes_as_the_editor_saves_data();
    void convert_writes_as_the_editor_saves();
    void failures_data();
    void failures();
    void names_are_the_bytes_given();
    void help();

    void standard_input_and_output_data();
    void standard_input_and_output();
    void batch_converts_into_a_folder();
    void batch_never_replaces_another_file_given();
    void info_describes_each_file();
    void a_killed_convert_leaves_no_stray_temporary();
};

void TestCli::initTestCase()
{
    const std::string s = fixtures::sample_bits();
    fixtures::write(tmp.filePath("a.nol"), files::nol_bytes(logo::Bitmap::from_bits(s)));
    fixtures::write(tmp.filePath("a.mcn"), files::mcn_bytes(logo::Bitmap::from_bits(s)));
    fixtures::write(tmp.filePath("a.bmp"), fixtures::bmp(fixtures::picture(s, {100, 20}), 8));
    fixtures::write(tmp.filePath("a.gif"),
                    fixtures::Gif(72, 14, {qRgb(255, 255, 255), qRgb(0, 0, 0)}).frame(fixtures::indices(s, 72, 14), true).bytes());
    fixtures::write(tmp.filePath("junk.gif"), "GIF89a and nothing else");
    fixtures::write(tmp.filePath("short.mcn"), "TELORIKA_NET MosaiconOF");
    for (const char* peer : {"gammu.ngg", "startup.nlm", "gammu.nol", "startup.nsl", "picture.npm", "startup.wbmp"})
        QVERIFY(QFile::copy(QStringLiteral(MOSAICON_PEERS "/") + QLatin1StringView(peer), tmp.filePath(QLatin1StringView(peer))));
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("backup.mcn.d")));
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("pics.gif.d")));
    fixtures::write(tmp.filePath("pics.gif.d/b.nol"), files::nol_bytes(logo::Bitmap::from_bits(s)));
    fixtures::write(tmp.filePath("empty.nol"), "");
    fixtures::write(tmp.filePath("magic.mcn"), "TELORIKA_NET MosaiconO\r\n");
    fixtures::write(tmp.filePath("cut.ngg"), files::ngg_bytes(logo::Bitmap::from_bits(s)).left(500));
    fixtures::write(tmp.filePath("cut.png"), files::png_bytes(logo::Bitmap::from_bits(s)).chopped(30));
    for (const char* fifo : {"fifo.nol", "fifo.bmp"})
        QCOMPARE(::mkfifo(QFile::encodeName(tmp.filePath(QString::fromLatin1(fifo))).constData(), 0600), 0);
}

void TestCli::show_prints_the_logo_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bits");
    const QByteArray s = QByteArray::fromStdString(fixtures::sample_bits());
    for (const char* f : {"a.nol", "a.mcn", "a.bmp", "a.gif"})
        QTest::newRow(f) << QString::fromLatin1(f) << s;
    QTest::newRow("short file") << "short.mcn" << QByteArray("1111");
}

void TestCli::show_prints_the_logo()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bits);
    const Run r = cli({QStringLiteral("show"), file}, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, drawing(bits.toStdString()));
    QVERIFY(r.err.isEmpty());
}

void TestCli::convert_writes_as_the_editor_saves_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("warning");  // on stderr; empty for none
    const std::string s = fixtures::sample_bits();
    QTest::newRow("gif to nol") << "a.gif" << "o1.nol" << files::nol_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
    QTest::newRow("nol to mcn") << "a.nol" << "o2.MCN" << files::mcn_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
    QTest::newRow("mcn to bmp") << "a.mcn" << "o3.bmp" << files::bmp_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
    QTest::newRow("bmp to nol") << "a.bmp" << "o4.nol" << files::nol_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
    QTest::newRow("two extensions: the last write stays") << "a.nol" << "o5.nol.bmp"
                                                           << files::bmp_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
    QTest::newRow("short input: the rest clear") << "short.mcn" << "o6.nol"
                                                 << files::nol_bytes(logo::Bitmap::from_bits("1111"))
                                                 << QByteArray("short.mcn: warning: holds 4 of the logo's 1008 pixels");
    QTest::newRow("--to decides over the name") << "--to ngg a.nol" << "o9.nol" << files::ngg_bytes(logo::Bitmap::from_bits(s))
                                                << QByteArray();
    QTest::newRow("--from decides over the name") << "--from nol a.nol" << "o10.mcn"
                                                  << files::mcn_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
    // NLM keeps the kind the input says.
    QTest::newRow("a caller logo stays one") << "gammu.ngg" << "o11.nlm"
                                             << files::nlm_bytes(logo::Bitmap::from_bits(s), files::Kind::caller_logo)
                                             << QByteArray();
    // Between the 72 x 14 kinds the type decides, both ways.
    QTest::newRow("a caller logo to NOL") << "gammu.ngg" << "o14.nol" << files::nol_bytes(logo::Bitmap::from_bits(s))
                                         << QByteArray();
    // A file that states a larger kind keeps it in its own size, as the editor opens it.
    const logo::Bitmap startup = larger_sample({84, 48}, {{80, 20}, {83, 47}});
    QTest::newRow("a startup logo stays one, 84 x 48") << "startup.nlm" << "o12.otb" << files::otb_bytes(startup) << QByteArray();
    QTest::newRow("NSL to NLM") << "startup.nsl" << "o13.nlm" << files::nlm_bytes(startup, files::Kind::startup_logo)
                                << QByteArray();
    QTest::newRow("a picture message stays one, 72 x 28")
        << "picture.npm" << "o14.nlm" << files::nlm_bytes(larger_sample({72, 28}, {{71, 27}}), files::Kind::picture_image)
        << QByteArray();
    QTest::newRow("larger, of no kind: the top-left, with a warning")
        << "startup.wbmp" << "o15.otb" << files::otb_bytes(logo::Bitmap::from_bits(s))
        << QByteArray("startup.wbmp: warning: holds a picture of 84 x 48 pixels; only its top-left 72 x 14 are kept");
    // Only the file's name has a type, never the folders above it.
    QTest::newRow("into a folder named like MCN") << "a.nol" << "backup.mcn.d/o7.bmp"
                                                  << files::bmp_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
    QTest::newRow("from a folder named like GIF") << "pics.gif.d/b.nol" << "o8.mcn"
                                                  << files::mcn_bytes(logo::Bitmap::from_bits(s)) << QByteArray();
}

void TestCli::convert_writes_as_the_editor_saves()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, warning);
    // IN may be options and IN.
    const Run r = cli(QStringList{QStringLiteral("convert")} + in.split(u' ') + QStringList{out}, tmp.path());
    QCOMPARE(r.code, 0);
    if (warning.isEmpty())
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    else
        QVERIFY2(r.err.startsWith("mosaicon-cli: " + warning) && r.err.count('\n') == 1, r.err.constData());
    QCOMPARE(fixtures::read(tmp.filePath(out)), expected);
}

void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("missing file") << QStringList{"show", "gone.nol"} << 1 << "gone.nol";
    // Not waited on: a FIFO would block until something wrote to it.
    QTest::newRow("FIFO") << QStringList{"show", "fifo.nol"} << 1 << "fifo.nol: not a file";
    QTest::newRow("FIFO picture") << QStringList{"convert", "fifo.bmp", "x1.nol"} << 1 << "fifo.bmp: not a file";
    QTest::newRow("undecodable picture") << QStringList{"convert", "junk.gif", "x1.nol"} << 1 << "junk.gif";
    QTest::newRow("unwritable output") << QStringList{"convert", "a.nol", "no/such/dir/x.bmp"} << 1 << "x.bmp";
    QTest::newRow("input of no known type") << QStringList{"show", "a.Nol"} << 2 << "a.Nol";
    QTest::newRow("output of no known type") << QStringList{"convert", "a.nol", "x2.gif"} << 2 << "x2.gif";
    QTest::newRow("output without extension") << QStringList{"convert", "a.nol", "x3"} << 2 << "x3";
    QTest::newRow("empty file: no logo") << QStringList{"convert", "empty.nol", "x1.nol"} << 1 << "empty.nol: holds no logo";
    QTest::newRow("magic only: no logo") << QStringList{"show", "magic.mcn"} << 1 << "magic.mcn: holds no logo";
    QTest::newRow("damaged NGG") << QStringList{"convert", "cut.ngg", "x1.nol"} << 1 << "cut.ngg: truncated";
    // The image library's own complaint is not a second line.
    QTest::newRow("damaged PNG") << QStringList{"convert", "cut.png", "x1.nol"} << 1 << "cut.png: ";
    // Refused as the editor refuses to save it, with the types that can hold it.
    QTest::newRow("a startup logo as NOL") << QStringList{"convert", "startup.nsl", "x1.nol"} << 1
                                           << "startup.nsl: NOL files cannot hold a startup logo of 84 x 48 pixels; "
                                              "write it as .bmp, .nlm, .otb, .png";
    QTest::newRow("a picture message as NGG on standard output")
        << QStringList{"convert", "--to", "ngg", "picture.npm", "-"} << 1
        << "picture.npm: NGG files cannot hold a picture message of 72 x 28";
    QTest::newRow("a type never written") << QStringList{"convert", "--to", "gif", "a.nol", "x1.nol"} << 2 << "gif";
    QTest::newRow("a type never heard of") << QStringList{"convert", "--from", "jpg", "a.nol", "x1.nol"} << 2 << "jpg";
    QTest::newRow("--out without --to") << QStringList{"convert", "--out", ".", "a.nol"} << 2 << "--to";
    QTest::newRow("an option without its value") << QStringList{"convert", "a.nol", "x1.nol", "--to"} << 2 << "--to";
    QTest::newRow("no command") << QStringList{} << 2 << "--help";
    QTest::newRow("unknown command") << QStringList{"print", "a.nol"} << 2 << "--help";
    QTest::newRow("missing argument") << QStringList{"convert", "a.nol"} << 2 << "--help";
}

void TestCli::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, mentions);
    const Run r = cli(args, tmp.path());
    QCOMPARE(r.code, code);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count('\n'), 1);  // one line
    QVERIFY2(r.err.contains(mentions.toUtf8()), r.err.constData());
    for (const QString& name : {QStringLiteral("x1.nol"), QStringLiteral("x2.gif"), QStringLiteral("x3")})
        QVERIFY(!QFile::exists(tmp.filePath(name)));
}

void TestCli::names_are_the_bytes_given()
{
    // "v\xff.nol" is no UTF-8: decoded and encoded again it would name another file.
    const QByteArray folder = QFile::encodeName(tmp.path());
    const QByteArray in = folder + "/v\xff.nol";
    // QTemporaryDir removes what it can name: these it cannot, so they go by their bytes.
    struct Remove {
        QByteArray folder;
        ~Remove()
        {
            for (const char* name : {"/v\xff.nol", "/w\xff.bmp", "/w\xff.mcn"})
                ::unlink((folder + name).constData());
        }
    } remove{folder};
    QFile source;
    QVERIFY(source.open(::open(in.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644), QIODevice::WriteOnly,
                        QFileDevice::AutoCloseHandle));
    source.write(files::nol_bytes(logo::Bitmap::from_bits(fixtures::sample_bits())));
    source.close();
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    // The shell hands the program the bytes themselves; QProcess would pass text. The
    // BMP is read back through the picture module.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("\"$0\" convert \"$(printf 'v\\377.nol')\" \"$(printf 'w\\377.bmp')\" && "
                            "exec \"$0\" convert \"$(printf 'w\\377.bmp')\" \"$(printf 'w\\377.mcn')\""),
             QStringLiteral(MOSAICON_CLI)});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QFile mcn;
    QVERIFY(mcn.open(::open((folder + "/w\xff.mcn").constData(), O_RDONLY), QIODevice::ReadOnly,
                     QFileDevice::AutoCloseHandle));
    QCOMPARE(mcn.readAll(), files::mcn_bytes(logo::Bitmap::from_bits(fixtures::sample_bits())));
}

void TestCli::help()
{
    const Run r = cli({QStringLiteral("--help")}, tmp.path());
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("convert IN OUT"));
    QVERIFY(r.out.contains("show FILE"));
    const Run v = cli({QStringLiteral("--version")}, tmp.path());
    QCOMPARE(v.code, 0);
    QCOMPARE(v.out, QByteArray("mosaicon-cli " MOSAICON_VERSION "\n"));
}

void TestCli::standard_input_and_output_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    const logo::Bitmap s = logo::Bitmap::from_bits(fixtures::sample_bits());
    QTest::newRow("NOL to NGG") << QStringList{"convert", "--from", "nol", "--to", "ngg", "-", "-"} << files::nol_bytes(s) << 0
                                << files::ngg_bytes(s);
    QTest::newRow("OTB to WBMP") << QStringList{"convert", "--from", "OTB", "--to", "WBMP", "-", "-"} << files::otb_bytes(s) << 0
                                 << files::wbmp_bytes(s);
    QTest::newRow("a picture: PNG to MCN") << QStringList{"convert", "--from", "png", "--to", "mcn", "-", "-"} << files::png_bytes(s)
                                           << 0 << files::mcn_bytes(s);
    QTest::newRow("a file to standard output") << QStringList{"convert", "--to", "xpm", "a.nol", "-"} << QByteArray() << 0
                                               << files::xpm_bytes(s);
    QTest::newRow("input without --from") << QStringList{"convert", "-", "x.nol"} << files::nol_bytes(s) << 2 << QByteArray();
    QTest::newRow("output without --to") << QStringList{"convert", "a.nol", "-"} << QByteArray() << 2 << QByteArray();
    QTest::newRow("damaged input") << QStringList{"convert", "--from", "nlm", "--to", "nol", "-", "-"} << QByteArray("NLM ") << 1
                                   << QByteArray();
}

void TestCli::standard_input_and_output()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, in);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.start(QStringLiteral(MOSAICON_CLI), args);
    p.write(in);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), code);
    QCOMPARE(p.readAllStandardOutput(), out);
    QCOMPARE(p.readAllStandardError().count('\n'), code == 0 ? 0 : 1);
}

void TestCli::batch_converts_into_a_folder()
{
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("batch")));
    const logo::Bitmap s = logo::Bitmap::from_bits(fixtures::sample_bits());
    // Each under its own name with the new extension; a file that fails stops no other.
    const Run r = cli({"convert", "--to", "nlm", "--out", "batch", "a.nol", "gone.nol", "gammu.ngg", "a.gif"}, tmp.path());
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains("gone.nol"), r.err.constData());
    QCOMPARE(fixtures::read(tmp.filePath("batch/a.nlm")), files::nlm_bytes(s, files::Kind::operator_logo));
    QCOMPARE(fixtures::read(tmp.filePath("batch/gammu.nlm")), files::nlm_bytes(s, files::Kind::caller_logo));
    QCOMPARE(QDir(tmp.filePath("batch")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("a.nlm"), QStringLiteral("gammu.nlm")}));
    // a.gif came last and took the name a.nlm: the picture read as the editor opens it.
    QCOMPARE(cli({"convert", "--to", "ngg", "--out", "batch", "a.nol"}, tmp.path()).code, 0);
    QCOMPARE(fixtures::read(tmp.filePath("batch/a.ngg")), files::ngg_bytes(s));
}

void TestCli::batch_never_replaces_another_file_given()
{
    // x.nol converted into its own folder would replace x.ngg before x.ngg was read.
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("own")));
    const QString folder = tmp.filePath(QStringLiteral("own"));
    const logo::Bitmap s = logo::Bitmap::from_bits(fixtures::sample_bits());
    fixtures::write(folder + QStringLiteral("/x.nol"), files::nol_bytes(logo::Bitmap::from_bits(fixtures::only({{1, 1}}))));
    fixtures::write(folder + QStringLiteral("/x.ngg"), fixtures::read(tmp.filePath("gammu.ngg")));
    const Run r = cli({"convert", "--to", "ngg", "--out", ".", "x.nol", "x.ngg"}, folder);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err == "mosaicon-cli: x.nol: not written: ./x.ngg is another of the files to convert\n", r.err.constData());
    // x.ngg itself is written again, with its own logo.
    QCOMPARE(fixtures::read(folder + QStringLiteral("/x.ngg")), files::ngg_bytes(s));
}

void TestCli::info_describes_each_file()
{
    const Run r = cli({"info", "a.nol", "gammu.nol", "startup.nlm", "startup.nsl", "picture.npm", "a.bmp", "short.mcn", "gone.nol"},
                      tmp.path());
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray("a.nol: nol, 72 x 14, operator logo, network 230 02\n"
                               "gammu.nol: nol, 72 x 14, operator logo, network 260 01\n"
                               "startup.nlm: nlm, 84 x 48, startup logo\n"
                               "startup.nsl: nsl, 84 x 48, startup logo\n"
                               "picture.npm: npm, 72 x 28, picture message\n"
                               "a.bmp: bmp, 100 x 20, kind not stated\n"
                               "short.mcn: mcn, 72 x 14, kind not stated, short: 4 of 1008 pixels\n"));
    QVERIFY2(r.err.contains("gone.nol") && r.err.count('\n') == 1, r.err.constData());
}

void TestCli::a_killed_convert_leaves_no_stray_temporary()
{
    // The file-size limit stops the writer in the middle of the file, as a kill would.
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("killed")));
    const QString folder = tmp.filePath(QStringLiteral("killed"));
    QFile::copy(tmp.filePath("a.nol"), folder + QStringLiteral("/a.nol"));
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -f 1; exec \"$0\" convert a.nol b.nol"),
                                        QStringLiteral(MOSAICON_CLI)});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0);
    const QDir dir(folder);
    QVERIFY(!dir.exists(QStringLiteral("b.nol")));
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden).size(), 2);  // what the stopped save left

    // The next save of the same file leaves nothing but the file.
    QCOMPARE(cli({"convert", "a.nol", "b.nol"}, folder).code, 0);
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("a.nol"), QStringLiteral("b.nol")}));
    QCOMPARE(fixtures::read(folder + QStringLiteral("/b.nol")), fixtures::read(folder + QStringLiteral("/a.nol")));
}

QTEST_MAIN(TestCli)
#include "test_cli.moc"
