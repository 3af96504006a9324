#include "drawing/art.h"
#include "drawing/pictures.h"
#include "files/fixtures.h"
#include "files/formats.h"
#include "dialogs/import_dialog.h"
#include "dialogs/text_dialog.h"
#include "main_window/main_window.h"
#include "support/fakes.h"
#include "support/widgets.h"
#include "tools/grid_overlay.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

using logo::Bitmap;
using Cells = QList<QPoint>;  // cells as (column, row)

namespace {
// A point of the grid for a cell; cells off the logo lie beyond its edges, as far as a
// pointer that left the grid (or the window) would be.
QPoint point_of(const GridControl* grid, QPoint cell)
{
    const QRect first = grid->cell_rect(0, 0);
    return {first.center().x() + cell.x() * first.width(), first.center().y() + cell.y() * first.height()};
}

void mouse(GridControl* grid, QEvent::Type type, QPoint cell, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers keys = {})
{
    const QPoint pos = point_of(grid, cell);
    QMouseEvent e(type, pos, grid->mapToGlobal(pos), button, held, keys);
    QApplication::sendEvent(grid, &e);
}

// A logo to start from that every tool changes visibly.
Bitmap box_outline() { return art({"###########", "#.........#", "#.........#", "#.........#", "###########"}, 10, 2); }
}  // namespace

Q_DECLARE_METATYPE(Cells)

class TestTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Module1> module1;
    std::unique_ptr<MainWindow> form;
    FakePhoneLink::Log phone;
    std::vector<ScriptedModal::Script> scripts;
    std::vector<RecordedMessage> messages;

    GridControl* grid() const { return child<GridControl>(*form, "MSFlexGrid1"); }
    GridControl* preview() const { return child<GridControl>(*form, "MSFlexGrid2"); }
    QAction* action(const char* name) const { return child<QAction>(*form, name); }
    const Bitmap& logo() const { return form->document().bitmap(); }
    int steps() const { return form->document().history().index(); }
    void start_with(const Bitmap& b)
    {
        form->document().apply(QStringLiteral("Start"), b);
        form->document().history().clear();
    }
    void pick(const char* tool)
    {
        QTest::mouseClick(child<QWidget>(*form, (std::string(tool) + "_b").c_str()), Qt::LeftButton);
        QVERIFY(action(tool)->isChecked());
    }
    // The grids show the document, and nothing is left over them.
    void views_agree()
    {
        QCOMPARE(bitmap_of(*grid()), logo());
        QCOMPARE(bitmap_of(*preview()), logo());
        QVERIFY(child<GridOverlay>(*form, "grid_overlay")->cells().empty());
    }

private slots:
    void init()
    {
        phone = {};
        scripts.clear();
        messages.clear();
        module1 = std::make_unique<Module1>();
        form = std::make_unique<MainWindow>(*module1, std::make_unique<FakePhoneLink>(phone));
        form->services().modal = std::make_unique<ScriptedModal>(scripts);
        form->services().messages = std::make_unique<RecordingMessages>(messages);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        QVERIFY2(scripts.empty(), "a dialog the test expected never opened");
        form.reset();
    }

    void toggle_is_the_tool_at_start_and_keys_choose_the_others_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("pencil") << "tool_pencil" << int(Qt::Key_B) << 0;
        QTest::newRow("line") << "tool_line" << int(Qt::Key_L) << 0;
        QTest::newRow("rectangle") << "tool_rectangle" << int(Qt::Key_U) << 0;
        QTest::newRow("filled rectangle") << "tool_filled_rectangle" << int(Qt::Key_U) << int(Qt::ShiftModifier);
        QTest::newRow("ellipse") << "tool_ellipse" << int(Qt::Key_E) << 0;
        QTest::newRow("fill") << "tool_fill" << int(Qt::Key_G) << 0;
        QTest::newRow("text") << "tool_text" << int(Qt::Key_T) << 0;
    }
    void toggle_is_the_tool_at_start_and_keys_choose_the_others()
    {
        QFETCH(QString, tool);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(action("tool_toggle")->isChecked());
        QTest::keyClick(form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(action(qPrintable(tool))->isChecked());
        QVERIFY(!action("tool_toggle")->isChecked());
        // The Tool menu of the Edit menu holds every tool with its key shown.
        auto* menu = child<QMenu>(*form, "tool_menu");
        QVERIFY(menu->actions().contains(action(qPrintable(tool))));
        QVERIFY(!action(qPrintable(tool))->shortcut().isEmpty());
        QTest::keyClick(form.get(), Qt::Key_Q);
        QVERIFY(action("tool_toggle")->isChecked());
    }

    void tools_draw_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPoint>("pressed");
        QTest::addColumn<Cells>("moves");
        QTest::addColumn<QPoint>("released");
        QTest::addColumn<Bitmap>("before");
        QTest::addColumn<Bitmap>("after");
        const int L = Qt::LeftButton, R = Qt::RightButton;
        const Bitmap blank;
        QTest::newRow("pencil: one click sets its cell") << "tool_pencil" << L << false << QPoint(5, 5) << Cells{} << QPoint(5, 5)
                                                         << blank << art({"#"}, 5, 5);
        QTest::newRow("pencil: fast moves leave no gaps") << "tool_pencil" << L << false << QPoint(2, 2) << Cells{{8, 2}, {8, 6}}
                                                          << QPoint(8, 6) << blank
                                                          << art({"#######", "......#", "......#", "......#", "......#"}, 2, 2);
        QTest::newRow("pencil: the right button clears") << "tool_pencil" << R << false << QPoint(10, 3) << Cells{{20, 3}} << QPoint(20, 3)
                                                         << box_outline()
                                                         << art({"###########", "...........", "#.........#", "#.........#", "###########"}, 10, 2);
        QTest::newRow("pencil: off the grid stays on the edge") << "tool_pencil" << L << false << QPoint(70, 5) << Cells{{90, 5}, {90, -20}}
                                                                << QPoint(200, -50) << blank << art({".#", ".#", ".#", ".#", ".#", "##"}, 70, 0);
        QTest::newRow("line: only the last position counts") << "tool_line" << L << false << QPoint(1, 1) << Cells{{5, 5}, {9, 8}}
                                                             << QPoint(9, 1) << blank << art({"#########"}, 1, 1);
        QTest::newRow("line: shift keeps it level") << "tool_line" << L << true << QPoint(1, 1) << Cells{{5, 2}} << QPoint(9, 3) << blank
                                                    << art({"#########"}, 1, 1);
        QTest::newRow("line: shift keeps 45 degrees") << "tool_line" << L << true << QPoint(0, 0) << Cells{} << QPoint(4, 3) << blank
                                                      << art({"#....", ".#...", "..#..", "...#.", "....#"});
        QTest::newRow("line: released off the window, cut at the corner") << "tool_line" << L << false << QPoint(68, 12) << Cells{{80, 20}}
                                                                          << QPoint(500, 300) << blank << art({"##..", "..##"}, 68, 12);
        QTest::newRow("line: the right button clears") << "tool_line" << R << false << QPoint(10, 2) << Cells{} << QPoint(20, 2)
                                                       << box_outline()
                                                       << art({"...........", "#.........#", "#.........#", "#.........#", "###########"}, 10, 2);
        QTest::newRow("rectangle") << "tool_rectangle" << L << false << QPoint(2, 2) << Cells{{3, 3}} << QPoint(6, 5) << blank
                                   << art({"#####", "#...#", "#...#", "#####"}, 2, 2);
        QTest::newRow("rectangle: shift makes a square, cut at the edge")
            << "tool_rectangle" << L << true << QPoint(68, 2) << Cells{} << QPoint(71, 13) << blank
            << art({"####", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "####"}, 68, 2);
        QTest::newRow("filled rectangle: the right button clears") << "tool_filled_rectangle" << R << false << QPoint(12, 1)
                                                                   << Cells{} << QPoint(14, 3) << box_outline()
                                                                   << (box_outline() ^ art({"###"}, 12, 2));
        QTest::newRow("ellipse: shift makes a circle") << "tool_ellipse" << L << true << QPoint(0, 0) << Cells{{9, 9}} << QPoint(4, 2)
                                                       << blank << art({".###.", "#...#", "#...#", "#...#", ".###."});
        QTest::newRow("fill: an empty logo becomes full") << "tool_fill" << L << false << QPoint(30, 7) << Cells{} << QPoint(30, 7)
                                                          << blank << full_logo();
        QTest::newRow("fill: a full logo becomes empty with the right button") << "tool_fill" << R << false << QPoint(0, 0) << Cells{}
                                                                              << QPoint(0, 0) << full_logo() << blank;
        QTest::newRow("fill: inside an outline only") << "tool_fill" << L << false << QPoint(15, 4) << Cells{} << QPoint(15, 4)
                                                      << box_outline() << (box_outline() |= art({"#########", "#########", "#########"}, 11, 3));
    }
    void tools_draw()
    {
        QFETCH(QString, tool);
        QFETCH(int, button);
        QFETCH(bool, shift);
        QFETCH(QPoint, pressed);
        QFETCH(Cells, moves);
        QFETCH(QPoint, released);
        QFETCH(Bitmap, before);
        QFETCH(Bitmap, after);
        start_with(before);
        pick(qPrintable(tool));
        const auto b = Qt::MouseButton(button);
        const Qt::KeyboardModifiers keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
        mouse(grid(), QEvent::MouseButtonPress, pressed, b, b, keys);
        for (QPoint cell : moves)
            mouse(grid(), QEvent::MouseMove, cell, Qt::NoButton, b, keys);
        mouse(grid(), QEvent::MouseButtonRelease, released, b, Qt::NoButton, keys);
        QCOMPARE(logo(), after);
        views_agree();
        // One step, which undo takes back whole.
        QCOMPARE(steps(), before == after ? 0 : 1);
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(logo(), before);
    }

    void shapes_show_a_live_outline_and_escape_cancels_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("line") << "tool_line";
        QTest::newRow("rectangle") << "tool_rectangle";
        QTest::newRow("ellipse") << "tool_ellipse";
        QTest::newRow("pencil") << "tool_pencil";
    }
    void shapes_show_a_live_outline_and_escape_cancels()
    {
        QFETCH(QString, tool);
        start_with(box_outline());
        pick(qPrintable(tool));
        auto* overlay = child<GridOverlay>(*form, "grid_overlay");
        mouse(grid(), QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
        mouse(grid(), QEvent::MouseMove, {30, 12}, Qt::NoButton, Qt::LeftButton);
        if (tool == "tool_pencil") {
            QVERIFY(logo().pixel(30, 12));  // a stroke shows in the logo as it goes
        } else {
            // The outline is drawn over the grid; the document and the grid's cells stay as they were.
            QVERIFY(overlay->cells().count() > 20);
            QCOMPARE(logo(), box_outline());
            QCOMPARE(bitmap_of(*grid()), box_outline());
        }
        QTest::keyClick(form.get(), Qt::Key_Escape);
        mouse(grid(), QEvent::MouseMove, {40, 12}, Qt::NoButton, Qt::LeftButton);
        mouse(grid(), QEvent::MouseButtonRelease, {40, 12}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(logo(), box_outline());
        QCOMPARE(steps(), 0);
        views_agree();
    }

    void text_is_asked_for_and_placed_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Bitmap>("after");
        QTest::newRow("at the cell clicked") << QPoint(1, 2) << "i" << art({"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}, 2, 2);
        QTest::newRow("cut at the edge") << QPoint(70, 12) << "I" << art({".#"}, 70, 12);
        QTest::newRow("nothing typed: nothing placed") << QPoint(1, 2) << "" << Bitmap();
    }
    void text_is_asked_for_and_placed()
    {
        QFETCH(QPoint, cell);
        QFETCH(QString, typed);
        QFETCH(Bitmap, after);
        pick("tool_text");
        // Before the click, the text placed last shows where it would go.
        mouse(grid(), QEvent::MouseMove, cell, Qt::NoButton, Qt::NoButton);
        QVERIFY(child<GridOverlay>(*form, "grid_overlay")->cells().count() > 0);
        scripts.push_back([&typed](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("text_form"));
            auto* box = child<QLineEdit>(d, "text_box");
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, typed);
            QTest::mouseClick(child<QWidget>(d, "ok_b"), Qt::LeftButton);
        });
        mouse(grid(), QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
        mouse(grid(), QEvent::MouseButtonRelease, cell, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(logo(), after);
        QCOMPARE(steps(), after.empty() ? 0 : 1);
    }

    void transformations_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Bitmap>("after");
        QTest::newRow("flip horizontally") << "edit_flip_horizontally" << int(Qt::Key_H) << int(Qt::ShiftModifier) << art({".##", "..#"}, 69, 0);
        QTest::newRow("flip vertically") << "edit_flip_vertically" << int(Qt::Key_V) << int(Qt::ShiftModifier) << art({"#..", "##."}, 0, 12);
        QTest::newRow("shift left wraps") << "edit_shift_left" << int(Qt::Key_Left) << int(Qt::ControlModifier)
                                          << (art({"#", "#"}, 71, 0) |= art({"#"}));
        QTest::newRow("shift right") << "edit_shift_right" << int(Qt::Key_Right) << int(Qt::ControlModifier) << art({"##.", "#.."}, 1, 0);
        QTest::newRow("shift up wraps") << "edit_shift_up" << int(Qt::Key_Up) << int(Qt::ControlModifier) << (art({"#"}) |= art({"##"}, 0, 13));
        QTest::newRow("shift down") << "edit_shift_down" << int(Qt::Key_Down) << int(Qt::ControlModifier) << art({"##.", "#.."}, 0, 1);
        QTest::newRow("clear") << "edit_clear" << int(Qt::Key_Delete) << 0 << Bitmap();
    }
    void transformations()
    {
        QFETCH(QString, entry);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Bitmap, after);
        const Bitmap before = art({"##.", "#.."});
        start_with(before);
        QVERIFY(child<QMenu>(*form, "edit_menu")->actions().contains(action(qPrintable(entry))));
        QTest::keyClick(form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(logo(), after);
        views_agree();
        QCOMPARE(steps(), 1);
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(logo(), before);
    }

    void copy_and_paste_as_text()
    {
        start_with(box_outline());
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(copied->text().toStdString(), logo::text_picture(box_outline().bits()));
        // Both pictures: the logo's own size and eight times that.
        QCOMPARE(QImage::fromData(copied->data("image/bmp")).size(), QSize(72, 14));
        QCOMPARE(QImage::fromData(copied->data("image/png")).size(), QSize(576, 112));
        // Cut = copy + clear, one step.
        QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(logo(), Bitmap());
        QCOMPARE(steps(), 1);
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(logo(), box_outline());
        QCOMPARE(steps(), 2);
        // Text from another system's clipboard, with CR LF line ends, goes in too.
        QString crlf = QString::fromStdString(logo::text_picture(art({"#"}).bits()));
        crlf.replace("\n", "\r\n");
        QGuiApplication::clipboard()->setText(crlf);
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(logo(), art({"#"}));
        views_agree();
    }

    void pasting_nothing_usable_does_nothing()
    {
        start_with(box_outline());
        QGuiApplication::clipboard()->setText(QStringLiteral("hello\n"));
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(logo(), box_outline());
        QCOMPARE(steps(), 0);
        QVERIFY(messages.empty());
    }

    void copy_and_paste_as_a_picture()
    {
        start_with(box_outline());
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
        // Only the picture this time, as a picture program would hand it over.
        auto* mime = new QMimeData;
        mime->setData("image/png", QGuiApplication::clipboard()->mimeData()->data("image/png"));
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(form.get(), Qt::Key_Delete);
        scripts.push_back([](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("import_form"));
            QTest::mouseClick(child<QWidget>(d, "ok_b"), Qt::LeftButton);
        });
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(logo(), box_outline());
        QCOMPARE(form->document().history().undoText(), QStringLiteral("Import picture"));
    }

    void import_picture_from_the_logo_menu()
    {
        // The Part's entries stay as they were; the new one comes after them.
        const QList<QAction*> entries = child<QMenu>(*form, "logo_menu")->actions();
        QCOMPARE(entries.last(), action("logo_import"));
        QCOMPARE(entries.at(entries.size() - 3), action("close_menu"));
        QTemporaryDir dir;
        QImage gradient(144, 28, QImage::Format_RGB32);
        for (int x = 0; x < 144; ++x)
            for (int y = 0; y < 28; ++y)
                gradient.setPixel(x, y, qRgb(x * 255 / 143, x * 255 / 143, x * 255 / 143));
        const QString path = dir.filePath("gradient.png");
        QVERIFY(gradient.save(path));
        Bitmap shown;
        scripts.push_back([&path](QDialog& d) {
            dynamic_cast<QFileDialog&>(d).selectFile(path);
            d.accept();
        });
        scripts.push_back([&shown](QDialog& d) {
            auto* dithering = child<QComboBox>(d, "dithering");
            dithering->setFocus();
            QTest::keyClick(dithering, Qt::Key_End);  // ordered
            shown = dynamic_cast<ImportDialog&>(d).logo();
            QTest::mouseClick(child<QWidget>(d, "ok_b"), Qt::LeftButton);
        });
        action("logo_import")->trigger();
        QCOMPARE(logo(), shown);
        // A gradient stretched over the logo, ordered: dark on the left, light on the right.
        QCOMPARE(logo().pixel(0, 0), true);
        QCOMPARE(logo().pixel(71, 13), false);
        QVERIFY(logo().count() > 400 && logo().count() < 600);
        QCOMPARE(steps(), 1);
    }

    void a_picture_too_large_changes_nothing()
    {
        start_with(box_outline());
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.png");
        fixtures::write(path, huge_png(30000, 30000));
        scripts.push_back([&path](QDialog& d) {
            dynamic_cast<QFileDialog&>(d).selectFile(path);
            d.accept();
        });
        action("logo_import")->trigger();
        QCOMPARE(logo(), box_outline());
        QCOMPARE(steps(), 0);
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY2(messages[0].text.contains("huge.png") && messages[0].text.contains("too large"), qPrintable(messages[0].text));
    }

    void dropped_files_open_or_import()
    {
        QTemporaryDir dir;
        const QString nol = dir.filePath("party.nol");
        fixtures::write(nol, files::nol_bytes(box_outline()));
        const QString photo = dir.filePath("photo.png");
        QImage black(300, 200, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(photo));
        auto drop_file = [this](const QString& path) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            // As a file manager drops it: the window is entered first, then dropped on.
            QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.get(), &dropped);
        };
        // A logo file opens as Open opens it: its name in the title bar.
        drop_file(nol);
        QCOMPARE(logo(), box_outline());
        QCOMPARE(form->document().name(), QStringLiteral("party.nol"));
        // Any other picture goes through the import dialog, and the logo keeps its name.
        scripts.push_back([](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("import_form"));
            auto* fit = child<QComboBox>(d, "fit");
            fit->setFocus();
            QTest::keyClick(fit, Qt::Key_Down);  // fill and crop: all black
            QTest::mouseClick(child<QWidget>(d, "ok_b"), Qt::LeftButton);
        });
        drop_file(photo);
        QCOMPARE(logo(), full_logo());
        QCOMPARE(form->document().name(), QStringLiteral("party.nol"));
    }
};

QTEST_MAIN(TestTools)
#include "test_tools.moc"
