// Every change of the logo is one step of the history: undone and redone with the
// pixels, the name, the path and the caption it had, through the Edit menu.
#include "editor.h"
#include "files/formats.h"
#include "fixtures.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

using fixtures::only;
using fixtures::sample_bits;

namespace {
struct State {
    std::string bits;
    QString name, path, caption;
    bool operator==(const State&) const = default;
};

void mouse(GridControl* grid, QEvent::Type type, QPoint cell, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPoint pos = grid->cell_rect(cell.y(), cell.x()).center();
    QMouseEvent e(type, pos, grid->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}
}  // namespace

class TestUndo : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString at(const QString& name) const { return tmp.filePath(name); }

    static State state(Editor& e) { return {e.bits(), e.name(), e.path(), e.caption()}; }
    static GridControl* grid(Editor& e) { return child<GridControl>(e.form, "MSFlexGrid1"); }
    static QAction* action(Editor& e, const char* name) { return child<QAction>(e.form, name); }
    // Shortcuts reach the active window only.
    static void undo(Editor& e)
    {
        QApplication::setActiveWindow(&e.form);
        QTest::keyClick(&e.form, Qt::Key_Z, Qt::ControlModifier);
    }
    static void redo(Editor& e, bool with_y = false)
    {
        QApplication::setActiveWindow(&e.form);
        if (with_y)
            QTest::keyClick(&e.form, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(&e.form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static void drag(Editor& e, QPoint from, QPoint to)
    {
        GridControl* g = grid(e);
        mouse(g, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        mouse(g, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int x = from.x() + 1; x <= to.x(); ++x)
            mouse(g, QEvent::MouseMove, QPoint(x, from.y()), Qt::NoButton, Qt::LeftButton);
        mouse(g, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

private slots:
    void the_edit_menu_sits_between_logo_and_help()
    {
        Editor e;
        e.form.show();
        QStringList menus;
        for (QAction* a : e.form.menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"&Logo", "&Edit", "&Help"}));
        QCOMPARE(action(e, "edit_undo")->text(), QStringLiteral("&Undo"));
        QVERIFY(!action(e, "edit_undo")->isEnabled());
        QCOMPARE(action(e, "edit_redo")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));
        // Nothing to undo or redo: nothing happens.
        undo(e);
        redo(e);
        QCOMPARE(e.bits(), std::string(logo::PIXELS, '0'));
    }

    void every_operation_is_one_step_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("step");
        QTest::newRow("click") << 0 << "Draw";
        QTest::newRow("drag over 40 cells") << 1 << "Draw";
        QTest::newRow("invert") << 2 << "Invert";
        QTest::newRow("new") << 3 << "New";
        QTest::newRow("open NOL") << 4 << "Open party.nol";
        QTest::newRow("open BMP") << 5 << "Open party.bmp";
    }
    void every_operation_is_one_step()
    {
        QFETCH(int, operation);
        QFETCH(QString, step);
        fixtures::write(at("party.nol"), files::nol_bytes(logo::Bitmap::from_bits(only({{1, 2}, {3, 4}}))));
        fixtures::write(at("party.bmp"), files::bmp_bytes(logo::Bitmap::from_bits(only({{5, 6}}))));
        Editor e;
        e.form.show();
        // A logo of its own first, opened from a file, so that undo has a name and path to bring back.
        fixtures::write(at("start.mcn"), files::mcn_bytes(logo::Bitmap::from_bits(sample_bits())));
        QVERIFY(e.open(at("start.mcn"), QStringLiteral("start.mcn")));
        const State before = state(e);
        const int steps = e.form.document().history().count();

        switch (operation) {
        case 0:
            QTest::mouseClick(grid(e), Qt::LeftButton, {}, grid(e)->cell_rect(7, 30).center());
            break;
        case 1:
            drag(e, QPoint(10, 3), QPoint(49, 3));
            break;
        case 2:
            action(e, "logo_invert")->trigger();
            break;
        case 3:
            action(e, "Logo_new")->trigger();
            break;
        case 4:
            QVERIFY(e.open(at("party.nol"), QStringLiteral("party.nol")));
            break;
        case 5:
            QVERIFY(e.open(at("party.bmp"), QStringLiteral("party.bmp")));
            break;
        }
        const State after = state(e);
        QVERIFY(after != before);
        QCOMPARE(e.form.document().history().count(), steps + 1);
        QCOMPARE(action(e, "edit_undo")->text(), QStringLiteral("&Undo ") + step);

        undo(e);
        QCOMPARE(state(e), before);
        QCOMPARE(e.preview_bits(), e.bits());
        QCOMPARE(action(e, "edit_redo")->text(), QStringLiteral("&Redo ") + step);
        redo(e, operation % 2 == 0);
        QCOMPARE(state(e), after);
        QCOMPARE(e.preview_bits(), e.bits());
        // Down to the logo the editor started with, and back up again.
        undo(e);
        undo(e);
        QCOMPARE(state(e), (State{std::string(logo::PIXELS, '0'), "new_logo", "", "Mosaicon v. 1.1 (new_logo)"}));
        redo(e);
        redo(e);
        QCOMPARE(state(e), after);
    }

    void a_drag_over_many_cells_is_one_step_and_one_undo()
    {
        Editor e;
        e.form.show();
        drag(e, QPoint(0, 0), QPoint(71, 0));
        // The press cell is not toggled by the moves: 71 cells of the top row.
        QCOMPARE(e.form.logo().count(), 71);
        QCOMPARE(e.form.document().history().count(), 1);
        undo(e);
        QCOMPARE(e.form.logo().count(), 0);
    }

    void saving_is_no_step_and_keeps_the_history()
    {
        Editor e;
        e.form.show();
        e.draw(sample_bits());
        QVERIFY(e.form.save_logo(at("kept.nol"), QStringLiteral("kept.nol")));
        QCOMPARE(e.form.document().history().count(), 1);
        QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (kept.nol)"));
        undo(e);
        // The step took back the pixels; the logo is still the one saved under that name.
        QCOMPARE(e.bits(), std::string(logo::PIXELS, '0'));
        QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (kept.nol)"));
    }

    void failed_open_and_save_change_neither_logo_nor_history()
    {
        fixtures::write(at("broken.gif"), "GIF89a broken");
        Editor e;
        e.form.show();
        e.draw(sample_bits());
        const State before = state(e);
        QVERIFY(!e.open(at("broken.gif"), QStringLiteral("broken.gif")));
        QVERIFY(!e.form.save_logo(at("no/such/folder/x.nol"), QStringLiteral("x.nol")));
        QCOMPARE(state(e), before);
        QCOMPARE(e.form.document().history().count(), 1);
        QCOMPARE(e.messages.size(), 2u);
    }

    void a_thousand_steps_are_kept()
    {
        Editor e;
        for (int i = 0; i < 1000; ++i)
            action(e, "logo_invert")->trigger();
        QCOMPARE(e.form.document().history().count(), 1000);
        for (int i = 0; i < 1000; ++i)
            e.form.document().undo();
        QVERIFY(!e.form.document().history().canUndo());
        QCOMPARE(e.bits(), std::string(logo::PIXELS, '0'));
    }
};

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
