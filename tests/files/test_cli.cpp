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
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("backup.mcn.d")));
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("pics.gif.d")));
    fixtures::write(tmp.filePath("pics.gif.d/b.nol"), files::nol_bytes(logo::Bitmap::from_bits(s)));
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
    const std::string s = fixtures::sample_bits();
    QTest::newRow("gif to nol") << "a.gif" << "o1.nol" << files::nol_bytes(logo::Bitmap::from_bits(s));
    QTest::newRow("nol to mcn") << "a.nol" << "o2.MCN" << files::mcn_bytes(logo::Bitmap::from_bits(s));
    QTest::newRow("mcn to bmp") << "a.mcn" << "o3.bmp" << files::bmp_bytes(logo::Bitmap::from_bits(s));
    QTest::newRow("bmp to nol") << "a.bmp" << "o4.nol" << files::nol_bytes(logo::Bitmap::from_bits(s));
    QTest::newRow("two extensions: the last write stays") << "a.nol" << "o5.nol.bmp"
                                                           << files::bmp_bytes(logo::Bitmap::from_bits(s));
    QTest::newRow("short input: the rest clear") << "short.mcn" << "o6.nol"
                                                 << files::nol_bytes(logo::Bitmap::from_bits("1111"));
    // Only the file's name has a type, never the folders above it.
    QTest::newRow("into a folder named like MCN") << "a.nol" << "backup.mcn.d/o7.bmp"
                                                  << files::bmp_bytes(logo::Bitmap::from_bits(s));
    QTest::newRow("from a folder named like GIF") << "pics.gif.d/b.nol" << "o8.mcn"
                                                  << files::mcn_bytes(logo::Bitmap::from_bits(s));
}

void TestCli::convert_writes_as_the_editor_saves()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QByteArray, expected);
    const Run r = cli({QStringLiteral("convert"), in, out}, tmp.path());
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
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

QTEST_MAIN(TestCli)
#include "test_cli.moc"
