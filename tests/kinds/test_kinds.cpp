// The editor with logos of every kind: the Kind menu, the grids taking the kind's size in
// the same window, every tool on the larger grids, and each switch one undo step.
#include "main_window/main_window.h"
#include "support/fakes.h"
#include "support/widgets.h"
#include "tools/grid_overlay.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

using logo::Bitmap;
using logo::Kind;

namespace {
QPoint centre_of(const GridControl* grid, int col, int row) { return grid->cell_rect(row, col).center(); }

void mouse(GridControl* grid, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, grid->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}

// A drag of the left button from one cell to another through the cells between.
void drag(GridControl* grid, QPoint from, QPoint to)
{
    mouse(grid, QEvent::MouseButtonPress, centre_of(grid, from.x(), from.y()), Qt::LeftButton, Qt::LeftButton);
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int i = 1; i <= steps; ++i) {
        const QPoint cell = from + (to - from) * i / steps;
        mouse(grid, QEvent::MouseMove, centre_of(grid, cell.x(), cell.y()), Qt::NoButton, Qt::LeftButton);
    }
    mouse(grid, QEvent::MouseButtonRelease, centre_of(grid, to.x(), to.y()), Qt::LeftButton, Qt::NoButton);
}
}  // namespace

class TestKinds : public QObject {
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

    // Through the menu by its keys, as a user without a mouse would.
    void choose_kind(Qt::Key key)
    {
        auto* menu = child<QMenu>(*form, "logo_kind");
        menu->popup(form->mapToGlobal(QPoint(40, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, key);
        QVERIFY(!menu->isVisible());
    }
    void views_agree()
    {
        QCOMPARE(bitmap_of(*grid()), logo());
        QCOMPARE(bitmap_of(*preview()), logo());
        QVERIFY(child<GridOverlay>(*form, "grid_overlay")->cells().empty());
    }
    // Nothing of the editor overlaps the buttons, the window or one another.
    void layout_fits()
    {
        const QRect client = form->centralWidget()->rect();
        const QRect edit = grid()->geometry(), shown = preview()->geometry();
        const QRect strip = child<QWidget>(*form, "tool_strip")->geometry();
        QVERIFY(edit.contains(QRect(edit.topLeft(), grid()->sizeHint())));
        QVERIFY(shown.contains(QRect(shown.topLeft(), preview()->sizeHint())));
        for (const QRect& r : {edit, shown, strip}) {
            QVERIFY(client.contains(r));
            QVERIFY(!r.intersects(child<QWidget>(*form, "newlogo")->geometry()));
            QVERIFY(!r.intersects(child<QWidget>(*form, "openlogo")->geometry()));
            QVERIFY(!r.intersects(child<QWidget>(*form, "savelogo")->geometry()));
        }
        QVERIFY(!edit.intersects(shown) && !edit.intersects(strip) && !shown.intersects(strip));
        // Cells large enough to point at, with their lines.
        QVERIFY(grid()->cell_rect(0, 0).width() >= 3);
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

    void a_kind_starts_a_new_logo_of_its_size_as_one_step_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("caption");
        QTest::newRow("caller") << int(Qt::Key_C) << int(Kind::caller_logo) << QSize(72, 14)
                                << "Mosaicon v. 1.1 (new_logo) - Caller group logo 72 x 14";
        QTest::newRow("startup") << int(Qt::Key_S) << int(Kind::startup_logo) << QSize(84, 48)
                                 << "Mosaicon v. 1.1 (new_logo) - Startup logo 84 x 48";
        QTest::newRow("picture") << int(Qt::Key_M) << int(Kind::picture_message) << QSize(72, 28)
                                 << "Mosaicon v. 1.1 (new_logo) - Picture message 72 x 28";
        QTest::newRow("operator again") << int(Qt::Key_O) << int(Kind::operator_logo) << QSize(72, 14)
                                        << "Mosaicon v. 1.1 (new_logo)";
    }
    void a_kind_starts_a_new_logo_of_its_size_as_one_step()
    {
        QFETCH(int, key);
        QFETCH(int, kind);
        QFETCH(QSize, size);
        QFETCH(QString, caption);
        const QSize window = form->size();
        const QRect operator_grid = grid()->geometry(), operator_preview = preview()->geometry();
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), 3, 2));
        const Bitmap drawn = logo();
        QVERIFY(action("kind_operator")->isChecked());

        choose_kind(Qt::Key(key));
        QCOMPARE(int(form->document().kind()), kind);
        QCOMPARE(logo(), Bitmap(size.width(), size.height()));
        QCOMPARE(grid()->cols(), size.width());
        QCOMPARE(grid()->rows(), size.height());
        QCOMPARE(preview()->cols(), size.width());
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->size(), window);
        QVERIFY(action(("kind_" + std::string(logo::kind_info(Kind(kind)).word)).c_str())->isChecked());
        layout_fits();
        views_agree();
        QCOMPARE(form->document().history().undoText(),
                 QStringLiteral("New ") + QString::fromLatin1(logo::kind_info(Kind(kind)).title.data()).toLower());

        // One step back: the operator logo as it was, in its own places.
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->document().kind(), Kind::operator_logo);
        QCOMPARE(logo(), drawn);
        QCOMPARE(grid()->geometry(), operator_grid);
        QCOMPARE(preview()->geometry(), operator_preview);
        QCOMPARE(form->windowTitle(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
        QVERIFY(action("kind_operator")->isChecked());
        views_agree();
        QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(int(form->document().kind()), kind);
        QCOMPARE(form->windowTitle(), caption);
        views_agree();
        // New keeps the kind and its size.
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), size.width() - 1, size.height() - 1));
        QVERIFY(logo().pixel(size.width() - 1, size.height() - 1));
        QTest::mouseClick(child<QWidget>(*form, "newlogo"), Qt::LeftButton);
        QCOMPARE(logo(), Bitmap(size.width(), size.height()));
        QCOMPARE(int(form->document().kind()), kind);
    }

    void every_tool_and_transformation_reaches_the_edges_of_a_startup_logo()
    {
        choose_kind(Qt::Key_S);
        const int w = 84, h = 48;
        // Toggle: the far corner.
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), w - 1, h - 1));
        QVERIFY(logo().pixel(w - 1, h - 1));
        // Pencil, corner to corner: a diagonal without gaps.
        QTest::keyClick(form.get(), Qt::Key_B);
        drag(grid(), {0, 0}, {w - 1, h - 1});
        QVERIFY(logo().pixel(0, 0) && logo().pixel(w - 1, h - 1));
        for (int x = 0; x < w; ++x) {
            bool column_drawn = false;
            for (int y = 0; y < h; ++y)
                column_drawn = column_drawn || logo().pixel(x, y);
            QVERIFY(column_drawn);
        }
        views_agree();
        // Rectangle round the whole logo.
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QTest::keyClick(form.get(), Qt::Key_U);
        drag(grid(), {0, 0}, {w - 1, h - 1});
        QCOMPARE(logo().count(), 2 * w + 2 * h - 4);
        views_agree();
        // Fill inside it, then flips and shifts keep the size and wrap at its edges.
        QTest::keyClick(form.get(), Qt::Key_G);
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), 40, 20));
        QCOMPARE(logo().count(), w * h);
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QTest::keyClick(form.get(), Qt::Key_Q);
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), w - 1, 0));
        QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(logo().pixel(0, 0));
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ShiftModifier);
        QVERIFY(logo().pixel(0, h - 1));
        QTest::keyClick(form.get(), Qt::Key_H, Qt::ShiftModifier);
        QVERIFY(logo().pixel(w - 1, h - 1));
        QCOMPARE(logo().count(), 1);
        QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(logo().count(), w * h - 1);
        QCOMPARE(logo().size(), (logo::Size{w, h}));
        views_agree();
        // Copy and paste as text keep the size; an operator logo's text lands top-left.
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), h);
        const Bitmap copied = logo();
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(logo(), copied);
        Bitmap operator_logo;
        operator_logo.set_pixel(71, 13);
        QGuiApplication::clipboard()->setText(QString::fromStdString(logo::text_picture(operator_logo)));
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(logo().count(), 1);
        QVERIFY(logo().pixel(71, 13));
        views_agree();
    }
};

QTEST_MAIN(TestKinds)
#include "test_kinds.moc"
