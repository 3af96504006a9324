#include "dialogs/open_dialog.h"
#include "dialogs/save_dialog.h"
#include "main_window/main_window.h"
#include "phone/port_dialog.h"
#include "phone/sms_number_dialog.h"
#include "support/fakes.h"
#include "support/widgets.h"
#include "web/download_browser.h"
#include "web/transfer.h"
#include "web/upload_window.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QDir>
#include <QScopeGuard>
#include <QTest>

namespace {
// Real mouse events, with the button state a real pointer would carry.
void mouse(GridControl* grid, QEvent::Type type, QPoint cell, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPoint pos = grid->cell_rect(cell.y(), cell.x()).center();
    QMouseEvent e(type, pos, grid->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}
void press(GridControl* g, QPoint cell, Qt::MouseButton b, Qt::MouseButtons held) { mouse(g, QEvent::MouseButtonPress, cell, b, held); }
void release(GridControl* g, QPoint cell, Qt::MouseButton b, Qt::MouseButtons held) { mouse(g, QEvent::MouseButtonRelease, cell, b, held); }
void move(GridControl* g, QPoint cell, Qt::MouseButtons held) { mouse(g, QEvent::MouseMove, cell, Qt::NoButton, held); }

// Cells are given as (column, row) points.
const QPoint A(10, 4), B(11, 4), C(12, 5);
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Module1> module1;
    std::unique_ptr<MainWindow> form;
    FakePhoneLink::Log phone;
    QStringList opened;

    GridControl* edit_grid() const { return child<GridControl>(*form, "MSFlexGrid1"); }
    GridControl* preview_grid() const { return child<GridControl>(*form, "MSFlexGrid2"); }
    ImageButton* button(const char* name) const { return child<ImageButton>(*form, name); }
    QAction* action(const char* name) const { return child<QAction>(*form, name); }

    int set_count(const GridControl* g) const
    {
        return static_cast<int>(std::count(g->cells().begin(), g->cells().end(), logo::SET_COLOUR));
    }
    bool is_set(QPoint cell) const
    {
        const bool set = edit_grid()->cell_colour(cell.y(), cell.x()) == logo::SET_COLOUR;
        // The preview always mirrors the editing grid.
        const bool mirrored = set == (preview_grid()->cell_colour(cell.y(), cell.x()) == logo::SET_COLOUR);
        QTest::qVerify(mirrored, "mirrored", "the preview differs from the editing grid", __FILE__, __LINE__);
        return set;
    }
    bool grids_agree() const
    {
        return std::equal(edit_grid()->cells().begin(), edit_grid()->cells().end(),
                          preview_grid()->cells().begin());
    }
    void draw(std::initializer_list<QPoint> cells)
    {
        for (QPoint c : cells) {
            move(edit_grid(), c, Qt::NoButton);
            press(edit_grid(), c, Qt::LeftButton, Qt::LeftButton);
            release(edit_grid(), c, Qt::LeftButton, Qt::NoButton);
        }
    }

private slots:
    void init()
    {
        phone = {};
        opened.clear();
        module1 = std::make_unique<Module1>();
        form = std::make_unique<MainWindow>(*module1, std::make_unique<FakePhoneLink>(phone));
        form->services().shell = std::make_unique<RecordingShell>(opened);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(edit_grid()->redraw());
        QVERIFY(preview_grid()->redraw());
        QVERIFY(grids_agree());
        form.reset();
    }

    void starts_blank_with_the_new_logo_caption()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
        QCOMPARE(form->document().name(), QStringLiteral("new_logo"));
        QVERIFY(form->document().path().isEmpty());
        QCOMPARE(module1->last_dir, QCoreApplication::applicationDirPath());
        QCOMPARE(set_count(edit_grid()), 0);
        QCOMPARE(edit_grid()->rows(), 14);
        QCOMPARE(edit_grid()->cols(), 72);
        // 72 x 14 cells of 6 pixels fill the editing grid exactly.
        QCOMPARE(edit_grid()->geometry(), QRect(32, 23, 432, 84));
        QCOMPARE(edit_grid()->cell_rect(13, 71), QRect(426, 78, 6, 6));
        QCOMPARE(form->centralWidget()->size(), QSize(493, 390));
        QCOMPARE(edit_grid()->back_colour(), QColor(0, 192, 0));
    }

    void click_toggles_a_pixel_in_both_grids()
    {
        draw({A});
        QVERIFY(is_set(A));
        QCOMPARE(set_count(edit_grid()), 1);
        draw({A});
        QVERIFY(!is_set(A));
        QCOMPARE(set_count(edit_grid()), 0);
    }

    void click_ignores_which_button()
    {
        move(edit_grid(), A, Qt::NoButton);
        press(edit_grid(), A, Qt::RightButton, Qt::RightButton);
        release(edit_grid(), A, Qt::RightButton, Qt::NoButton);
        QVERIFY(is_set(A));
    }

    void press_and_release_in_one_cell_toggles_once()
    {
        auto* g = edit_grid();
        move(g, A, Qt::NoButton);
        press(g, A, Qt::LeftButton, Qt::LeftButton);
        move(g, A, Qt::LeftButton);  // jitter inside the cell
        release(g, A, Qt::LeftButton, Qt::NoButton);
        QVERIFY(is_set(A));
        QCOMPARE(set_count(g), 1);
    }

    void left_drag_toggles_each_cell_entered()
    {
        auto* g = edit_grid();
        move(g, A, Qt::NoButton);
        press(g, A, Qt::LeftButton, Qt::LeftButton);
        move(g, B, Qt::LeftButton);
        move(g, C, Qt::LeftButton);
        QVERIFY(!is_set(A));
        QVERIFY(is_set(B));
        QVERIFY(is_set(C));
        move(g, B, Qt::LeftButton);  // back into B: toggled again
        release(g, B, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!is_set(B));
        QVERIFY(is_set(C));
        QCOMPARE(set_count(g), 1);
        // The pointer is recorded over B: moving on inside B toggles nothing.
        move(g, B, Qt::LeftButton);
        QVERIFY(!is_set(B));
    }

    void drag_back_into_the_first_cell_toggles_it_without_a_click()
    {
        auto* g = edit_grid();
        move(g, A, Qt::NoButton);
        press(g, A, Qt::LeftButton, Qt::LeftButton);
        move(g, B, Qt::LeftButton);
        move(g, A, Qt::LeftButton);
        release(g, A, Qt::LeftButton, Qt::NoButton);
        QVERIFY(is_set(A));
        QVERIFY(is_set(B));
    }

    void other_buttons_only_move_the_recorded_cell_data()
    {
        QTest::addColumn<int>("held");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
        QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton);
        QTest::newRow("none") << int(Qt::NoButton);
    }
    void other_buttons_only_move_the_recorded_cell()
    {
        QFETCH(int, held);
        const auto buttons = Qt::MouseButtons(held);
        auto* g = edit_grid();
        move(g, A, buttons);
        move(g, B, buttons);
        move(g, C, buttons);
        QCOMPARE(set_count(g), 0);
        // The pointer is recorded over C: a left drag starting there skips C and toggles B.
        move(g, C, Qt::LeftButton);
        QVERIFY(!is_set(C));
        move(g, B, Qt::LeftButton);
        QVERIFY(is_set(B));
    }

    void first_move_onto_the_top_left_cell_toggles_nothing()
    {
        auto* g = edit_grid();
        move(g, QPoint(0, 0), Qt::LeftButton);
        QVERIFY(!is_set(QPoint(0, 0)));
        move(g, QPoint(1, 0), Qt::LeftButton);
        QVERIFY(is_set(QPoint(1, 0)));
    }

    void a_quick_second_click_toggles_again()
    {
        auto* g = edit_grid();
        draw({A});
        mouse(g, QEvent::MouseButtonDblClick, A, Qt::LeftButton, Qt::LeftButton);
        release(g, A, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!is_set(A));
    }

    void pointer_outside_the_cells_edits_nothing()
    {
        auto* g = edit_grid();
        for (QPoint p : {QPoint(-3, 10), QPoint(500, 10), QPoint(10, 200)}) {
            QMouseEvent e(QEvent::MouseMove, p, g->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(g, &e);
        }
        QCOMPARE(set_count(g), 0);
    }

    void invert_flips_every_pixel_and_twice_gives_it_back()
    {
        draw({A, C});
        const auto before = std::vector<logo::Colour>(edit_grid()->cells().begin(), edit_grid()->cells().end());
        button("Invert")->click();
        QCOMPARE(set_count(edit_grid()), logo::PIXELS - 2);
        QVERIFY(!is_set(A));
        action("logo_invert")->trigger();
        QVERIFY(std::equal(before.begin(), before.end(), edit_grid()->cells().begin()));
        QCOMPARE(form->windowTitle(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
    }

    void new_clears_both_grids_and_the_caption()
    {
        draw({A, B});
        form->document().rename(QStringLiteral("loaded.nol"), QStringLiteral("/x/loaded.nol"));
        button("newlogo")->click();
        QCOMPARE(set_count(edit_grid()), 0);
        QCOMPARE(set_count(preview_grid()), 0);
        QCOMPARE(form->windowTitle(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
        QVERIFY(form->document().path().endsWith(QLatin1Char('/')));
    }

    void shortcuts_run_their_commands()
    {
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(set_count(edit_grid()), logo::PIXELS);
        QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(set_count(edit_grid()), 0);
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(opened, QStringList{QStringLiteral("help/help.htm")});
    }

    void help_without_a_browser_names_the_manual()
    {
        std::vector<RecordedMessage> messages;
        form->services().messages = std::make_unique<RecordingMessages>(messages);
        form->services().shell = std::make_unique<RecordingShell>(opened, false);
        action("help")->trigger();
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY2(messages[0].text.endsWith(QDir::toNativeSeparators(QDir::current().absoluteFilePath("help/help.htm"))),
                 qPrintable(messages[0].text));
    }

    void menu_has_its_entries_in_order()
    {
        QStringList captions;
        for (QAction* a : child<QMenu>(*form, "logo_menu")->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{"&New", "&Kind", "&Open from file", "&Save to file", "-", "Download &from Phone",
                                        "Upload &to Phone", "Phone &port…", "-", "&Download from WEB", "&Upload to WEB", "-",
                                        "Send as SMS", "-", "&Invert_colors", "-", "E&xit", "-", "Import &picture…"}));
        QCOMPARE(action("logo_save_f")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    void buttons_have_their_places_and_tooltips()
    {
        QCOMPARE(button("newlogo")->geometry(), QRect(260, 270, 64, 25));
        QCOMPARE(button("savelogo")->geometry(), QRect(410, 350, 64, 25));
        QCOMPARE(button("down")->toolTip(), QStringLiteral("Dowload logo from Mobile Phone"));
        QCOMPARE(button("to_net")->toolTip(), QStringLiteral("Upload logo to Internet"));
    }

    void hand_cursor_falls_back_when_the_icon_file_is_missing()
    {
        // From a folder where no hand.ICO lies, whatever folder the tests were started in.
        QTemporaryDir empty;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(empty.path()));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        QTest::mouseMove(button("Invert"), QPoint(20, 12));
        QCOMPARE(button("Invert")->cursor().shape(), Qt::PointingHandCursor);
    }

    void activation_restores_sizes_and_keeps_pixels()
    {
        draw({A});
        edit_grid()->set_row_height(0, 300);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(form.get(), &activate);
        QCOMPARE(edit_grid()->row_height(0), 97);
        QVERIFY(is_set(A));
    }

    void closing_disconnects_an_open_link()
    {
        phone.connected = true;
        action("close_menu")->trigger();
        QVERIFY(!form->isVisible());
        QCOMPARE(phone.disconnects, 1);
    }

    void closing_without_a_link_disconnects_nothing()
    {
        form->close();
        QCOMPARE(phone.disconnects, 0);
    }

    void every_window_is_transient_for_the_main_window()
    {
        // The window system keeps a dialog-type window above its transient parent; a
        // plain window with a parent can fall behind the window it blocks.
        Transfer inet([] { return QStringLiteral("http://127.0.0.1:1"); });
        std::vector<std::unique_ptr<QWidget>> windows;
        windows.push_back(std::make_unique<OpenDialog>(module1->last_dir, form.get()));
        windows.push_back(std::make_unique<SaveDialog>(form->document().name(), module1->last_dir, form.get()));
        windows.push_back(std::make_unique<DownloadBrowser>(*module1, form->document(), inet, form.get()));
        windows.push_back(std::make_unique<UploadWindow>(form->document(), inet, form.get()));
        windows.push_back(std::make_unique<PortDialog>(form.get()));
        windows.push_back(std::make_unique<SmsNumberDialog>(form.get()));
        for (const auto& w : windows) {
            w->winId();
            QVERIFY2(w->windowHandle()->type() == Qt::Dialog, qPrintable(w->objectName()));
            QVERIFY2(w->windowHandle()->transientParent() == form->windowHandle(), qPrintable(w->objectName()));
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
