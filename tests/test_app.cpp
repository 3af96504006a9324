// The editor's command line, run as a user runs it, and what its start-up loads.
#include "main_window/main_window.h"
#include "mosaicon_config.h"
#include "platform/painted_icon_style.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProxyStyle>
#include <QTest>

namespace {
struct Run {
    int code = -1;
    QByteArray out, err;
};

// The image format plugins this process has loaded.
QByteArrayList image_plugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    QByteArrayList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray path = line.mid(line.indexOf('/'));
        if (path.contains("/imageformats/") && !found.contains(path))
            found << path;
    }
    return found;
}

// "xcb" without a display, so that only what is answered before the application
// object exists can succeed; "offscreen" for the rest.
Run editor(const QStringList& args, const QString& platform)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MOSAICON_EDITOR), args);
    if (!p.waitForFinished(30000))
        qFatal("mosaicon did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
}  // namespace

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void help_and_version_need_no_display_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("--version") << QStringList{"--version"} << QByteArray("mosaicon " MOSAICON_VERSION "\n");
        QTest::newRow("-v") << QStringList{"-v"} << QByteArray("mosaicon " MOSAICON_VERSION "\n");
        QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: mosaicon [FILE]\n");
        QTest::newRow("-h after a file") << QStringList{"logo.nol", "-h"} << QByteArray("Usage: mosaicon [FILE]\n");
    }

    void help_and_version_need_no_display()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, out);
        const Run r = editor(args, QStringLiteral("xcb"));
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(out), r.out.constData());
        QVERIFY(r.err.isEmpty());
    }

    void wrong_arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("unknown option") << QStringList{"--open", "a.nol"} << QByteArray("unknown option --open");
        QTest::newRow("two files") << QStringList{"a.nol", "b.nol"} << QByteArray("one file at a time");
    }

    void wrong_arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, err);
        const Run r = editor(args, QStringLiteral("offscreen"));
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(err) && r.err.contains("see mosaicon --help"), r.err.constData());
    }

    // Reading an image without naming its format loads every image plugin, a large share
    // of the start-up: the menu bar's icon and the window icon must not do that.
    void the_shown_editor_has_loaded_no_image_plugin()
    {
        QVERIFY2(image_plugins().isEmpty(), "an earlier test read an image; this one needs a fresh process");
        const QString chosen = QApplication::style()->name();
        use_program_look();
        Module1 module1;
        MainWindow form(module1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        QVERIFY2(image_plugins().isEmpty(), image_plugins().join(' ').constData());
        // Nor the hand cursor, which a tool button takes when the pointer first comes over
        // it, as it may before the first frame.
        auto* tool = form.findChild<QWidget*>(QStringLiteral("tool_pencil_b"));
        QVERIFY(tool);
        QTest::mouseMove(tool, tool->rect().center());
        QCOMPARE(tool->cursor().shape(), Qt::BitmapCursor);
        QVERIFY2(image_plugins().isEmpty(), image_plugins().join(' ').constData());
        // The look stays the one Qt chose; only the icon is ours.
        const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name(), chosen);
        // The overflow button's chevrons are painted when first shown, at the same sizes.
        const QIcon chevrons = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        QVERIFY(!chevrons.isNull());
        QCOMPARE(chevrons.availableSizes(), (QList<QSize>{{8, 5}, {16, 10}, {32, 20}}));
        QCOMPARE(chevrons.pixmap(QSize(16, 16)).size(), QSize(16, 10));
        QVERIFY(!QApplication::windowIcon().isNull());
    }
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
