// The editor with logos of every kind: the Kind menu, the grids taking the kind's size in
// the same window, every tool on the larger grids, and each switch one undo step.
#include "files/formats.h"
#include "files/pictures.h"
#include "main_window/main_window.h"
#include "support/fakes.h"
#include "support/widgets.h"
#include "tools/grid_overlay.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

using logo::Bitmap;
using logo::Kind;

namespace {
// Drives the main window through its Kind menu, its keyboard shortcuts, mouse events sent straight
// to the edit grid, and its save and open calls. After each step it checks the document, both
// grids, the caption, the checked kind action and the layout against what that step should leave.
// Every test slot gets a fresh window from init, with the fake phone link, scripted dialogs and
// recorded messages put into the window's services before it is shown. views_agree and layout_fits
// are the shared checks run after each change. Data-driven slots pair a key or kind with the size,
// caption, file type or dialog contents it must produce.
QPoint centre_of(const GridControl* grid, int col, int row) { return grid->cell_rect(row, col).center(); }

// The event carries both the grid-local position and its global mapping, and is sent
// synchronously, so the grid has handled it before the caller looks at the document. `button` is
// the button that changed, and `held` is the set of buttons down after the event.
void mouse(GridControl* grid, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, grid->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}

// A drag of the left button from one cell to another through the cells between.
void drag(GridControl* grid, QPoint from, QPoint to)
{
    mouse(grid, QEvent::MouseButtonPress, centre_of(grid, from.x(), from.y()), Qt::LeftButton, Qt::LeftButton);
    // The number of moves is the larger of the column and row distances, so the drag never skips a
    // cell along its longer axis. When from equals to, the count is 0, the loop is skipped and
    // only a press and a release are sent, so there is no division by zero.
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int i = 1; i <= steps; ++i) {
        // QPoint division rounds each component to the nearest integer. From (0,0) to (83,47)
        // there are 83 moves; move 1 lands on (1, round(47/83)) = (1,1), and each move advances
        // exactly one column.
        const QPoint cell = from + (to - from) * i / steps;
        mouse(grid, QEvent::MouseMove, centre_of(grid, cell.x(), cell.y()), Qt::NoButton, Qt::LeftButton);
    }
    mouse(grid, QEvent::MouseButtonRelease, centre_of(grid, to.x(), to.y()), Qt::LeftButton, Qt::NoButton);
}
}  // namespace

class TestKinds : public QObject {
    Q_OBJECT

    std::unique_ptr<Module1> module1;
    // Holds a reference to *module1, so cleanup resets it before init replaces module1. Being
    // declared after module1, it is also destroyed first when the test object goes.
    std::unique_ptr<MainWindow> form;
    // Handed to FakePhoneLink by reference, and reset in init so that no slot sees calls left over
    // from an earlier one.
    FakePhoneLink::Log phone;
    // One entry per dialog a test expects to open; ScriptedModal runs them in place of a user, and
    // cleanup requires them all to have been used.
    std::vector<ScriptedModal::Script> scripts;
    // Text, title and icon of each message the window would have shown, recorded in place of a
    // message box.
    std::vector<RecordedMessage> messages;

    GridControl* grid() const { return child<GridControl>(*form, "MSFlexGrid1"); }
    GridControl* preview() const { return child<GridControl>(*form, "MSFlexGrid2"); }
    QAction* action(const char* name) const { return child<QAction>(*form, name); }
    // The document's bitmap, the reference that the grids, the files and the undo steps are
    // compared against.
    const Bitmap& logo() const { return form->document().bitmap(); }

    // Through the menu by its keys, as a user without a mouse would.
    void choose_kind(Qt::Key key)
    {
        auto* menu = child<QMenu>(*form, "logo_kind");
        // Any point inside the window will do; only keyboard navigation is used afterwards.
        menu->popup(form->mapToGlobal(QPoint(40, 40)));
        // The key click below is delivered only once the popup is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, key);
        // A closed menu shows that the key matched an entry and triggered it, rather than being
        // ignored.
        QVERIFY(!menu->isVisible());
    }
    void views_agree()
    {
        QCOMPARE(bitmap_of(*grid()), logo());
        QCOMPARE(bitmap_of(*preview()), logo());
        // An empty overlay shows that no shape preview was left over the grid after the step.
        QVERIFY(child<GridOverlay>(*form, "grid_overlay")->cells().empty());
    }
    // Nothing of the editor overlaps the buttons, the window or one another.
    void layout_fits()
    {
        const QRect client = form->centralWidget()->rect();
        const QRect edit = grid()->geometry(), shown = preview()->geometry();
        const QRect strip = child<QWidget>(*form, "tool_strip")->geometry();
        // The grid's geometry must hold its size hint, so that no row or column of a large kind is
        // clipped.
        QVERIFY(edit.contains(QRect(edit.topLeft(), grid()->sizeHint())));
        QVERIFY(shown.contains(QRect(shown.topLeft(), preview()->sizeHint())));
        for (const QRect& r : {edit, shown, strip}) {
            QVERIFY(client.contains(r));
            // The three file buttons stay where they are for every kind, so each grid and the tool
            // strip must keep clear of all of them.
            QVERIFY(!r.intersects(child<QWidget>(*form, "newlogo")->geometry()));
            QVERIFY(!r.intersects(child<QWidget>(*form, "openlogo")->geometry()));
            QVERIFY(!r.intersects(child<QWidget>(*form, "savelogo")->geometry()));
        }
        // The three editor areas are compared pairwise as well, so that neither grid grows over
        // the other or over the strip.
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
        // The window keeps references to module1 and to phone's log, so both exist before it is
        // built.
        form = std::make_unique<MainWindow>(*module1, std::make_unique<FakePhoneLink>(phone));
        // The services are replaced before show, so no dialog or message can reach the real
        // implementations.
        form->services().modal = std::make_unique<ScriptedModal>(scripts);
        form->services().messages = std::make_unique<RecordingMessages>(messages);
        form->show();
        // Mouse clicks, key clicks and the popup position all need an exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        // Runs before the window is destroyed, so a queued script that no dialog ever used fails
        // this slot and not a later one.
        QVERIFY2(scripts.empty(), "a dialog the test expected never opened");
        form.reset();
    }

    void a_kind_starts_a_new_logo_of_its_size_as_one_step_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("caption");
        // Keys C, S and M choose the three larger kinds; their captions add the kind's title and
        // size after the file name.
        QTest::newRow("caller") << int(Qt::Key_C) << int(Kind::caller_logo) << QSize(72, 14)
                                << "Mosaicon v. 1.1 (new_logo) - Caller group logo 72 x 14";
        QTest::newRow("startup") << int(Qt::Key_S) << int(Kind::startup_logo) << QSize(84, 48)
                                 << "Mosaicon v. 1.1 (new_logo) - Startup logo 84 x 48";
        QTest::newRow("picture") << int(Qt::Key_M) << int(Kind::picture_message) << QSize(72, 28)
                                 << "Mosaicon v. 1.1 (new_logo) - Picture message 72 x 28";
        // The operator kind is the one already checked, and choosing it again still starts a new
        // blank logo whose caption has no kind suffix.
        QTest::newRow("operator again") << int(Qt::Key_O) << int(Kind::operator_logo) << QSize(72, 14)
                                        << "Mosaicon v. 1.1 (new_logo)";
    }
    void a_kind_starts_a_new_logo_of_its_size_as_one_step()
    {
        QFETCH(int, key);
        QFETCH(int, kind);
        QFETCH(QSize, size);
        QFETCH(QString, caption);
        // Recorded before the switch, so the test can show that the window keeps its size and that
        // undo puts the grids back exactly where they were.
        const QSize window = form->size();
        const QRect operator_grid = grid()->geometry(), operator_preview = preview()->geometry();
        // A cell set in the operator logo, so that the undo step can be seen to bring back the
        // drawing and not just a blank logo.
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), 3, 2));
        const Bitmap drawn = logo();
        QVERIFY(action("kind_operator")->isChecked());

        choose_kind(Qt::Key(key));
        QCOMPARE(int(form->document().kind()), kind);
        // The new logo is blank and has the kind's size; a Bitmap built from width and height is
        // the blank reference.
        QCOMPARE(logo(), Bitmap(size.width(), size.height()));
        QCOMPARE(grid()->cols(), size.width());
        QCOMPARE(grid()->rows(), size.height());
        QCOMPARE(preview()->cols(), size.width());
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->size(), window);
        // The action's object name is "kind_" followed by the kind's word, so exactly the chosen
        // kind shows as checked.
        QVERIFY(action(("kind_" + std::string(logo::kind_info(Kind(kind)).word)).c_str())->isChecked());
        layout_fits();
        views_agree();
        // The whole switch is a single history entry whose text is "New " plus the kind's title in
        // lower case.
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
        // Redo of that one step brings the kind, caption and grids back together.
        QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(int(form->document().kind()), kind);
        QCOMPARE(form->windowTitle(), caption);
        views_agree();
        // New keeps the kind and its size.
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), size.width() - 1, size.height() - 1));
        QVERIFY(logo().pixel(size.width() - 1, size.height() - 1));
        // The New button starts a blank logo of the current kind, not an operator logo.
        QTest::mouseClick(child<QWidget>(*form, "newlogo"), Qt::LeftButton);
        QCOMPARE(logo(), Bitmap(size.width(), size.height()));
        QCOMPARE(int(form->document().kind()), kind);
    }

    void every_tool_and_transformation_reaches_the_edges_of_a_startup_logo()
    {
        choose_kind(Qt::Key_S);
        // The startup logo's size, as given in the kind table of the data-driven test above.
        const int w = 84, h = 48;
        // Toggle: the far corner.
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), w - 1, h - 1));
        QVERIFY(logo().pixel(w - 1, h - 1));
        // Pencil, corner to corner: a diagonal without gaps.
        QTest::keyClick(form.get(), Qt::Key_B);
        drag(grid(), {0, 0}, {w - 1, h - 1});
        QVERIFY(logo().pixel(0, 0) && logo().pixel(w - 1, h - 1));
        // A gapless diagonal from corner to corner sets at least one cell in each of the 84
        // columns.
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
        // The outline of the whole logo: 2·84 + 2·48 − 4 = 260 cells, each corner counted once.
        QCOMPARE(logo().count(), 2 * w + 2 * h - 4);
        views_agree();
        // Fill inside it, then flips and shifts keep the size and wrap at its edges.
        QTest::keyClick(form.get(), Qt::Key_G);
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), 40, 20));
        // The fill starts inside the frame at (40,20) and covers every cell it encloses, so frame
        // and interior make all 84·48 = 4032 cells.
        QCOMPARE(logo().count(), w * h);
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QTest::keyClick(form.get(), Qt::Key_Q);
        // A single cell in the top-right corner is the marker for the moves that follow.
        QTest::mouseClick(grid(), Qt::LeftButton, {}, centre_of(grid(), w - 1, 0));
        // A shift right wraps the last column round to column 0, so the cell moves from (83,0) to
        // (0,0).
        QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(logo().pixel(0, 0));
        // The vertical flip takes (0,0) to (0,47), and the horizontal flip below takes that to
        // (83,47).
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ShiftModifier);
        QVERIFY(logo().pixel(0, h - 1));
        QTest::keyClick(form.get(), Qt::Key_H, Qt::ShiftModifier);
        QVERIFY(logo().pixel(w - 1, h - 1));
        // A flip or a shift moves the marker without copying or losing it.
        QCOMPARE(logo().count(), 1);
        QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
        // Inverting the one set cell leaves 4032 − 1 = 4031.
        QCOMPARE(logo().count(), w * h - 1);
        QCOMPARE(logo().size(), (logo::Size{w, h}));
        views_agree();
        // Copy and paste as text keep the size; an operator logo's text lands top-left.
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
        // The text form has one line per row, each ended by a newline, so 48 rows give 48
        // newlines.
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), h);
        const Bitmap copied = logo();
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(logo(), copied);
        // The one cell lies in the far corner of a 72 x 14 picture, where the text of an operator
        // logo ends.
        Bitmap operator_logo;
        operator_logo.set_pixel(71, 13);
        QGuiApplication::clipboard()->setText(QString::fromStdString(logo::text_picture(operator_logo)));
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
        // Pasted into the 84 x 48 logo, the text is neither stretched nor centred: the cell keeps
        // its coordinates (71,13).
        QCOMPARE(logo().count(), 1);
        QVERIFY(logo().pixel(71, 13));
        views_agree();
    }

    void each_kind_is_saved_where_it_fits_and_read_back_data()
    {
        QTest::addColumn<int>("kind");
        // One row per entry of the kind table, named by the kind's word.
        for (const logo::KindInfo& k : logo::KINDS)
            QTest::newRow(k.word.data()) << int(k.kind);
    }
    void each_kind_is_saved_where_it_fits_and_read_back()
    {
        QFETCH(int, kind);
        const logo::KindInfo& k = logo::kind_info(Kind(kind));
        QTemporaryDir dir;
        // Corners and a diagonal show a cut, a shift or a turned row.
        Bitmap drawn(k.width, k.height);
        for (int i = 0; i < k.height; ++i)
            drawn.set_pixel(i, i);
        drawn.set_pixel(k.width - 1, 0);
        drawn.set_pixel(0, k.height - 1);
        // Replaces the document with a blank logo of kind `as` named "start", so a refused save
        // can be seen to leave the name alone.
        const auto start = [&](Kind as) {
            const logo::KindInfo& s = logo::kind_info(as);
            form->document().replace(QStringLiteral("Start"), Bitmap(s.width, s.height), "start", "", as);
        };
        // Every format the program writes is tried for every kind, and type_holds decides whether
        // the save must succeed.
        for (const files::Format* type : files::written_formats()) {
            const QString name = QStringLiteral("logo") + type->extension;
            const QString path = dir.filePath(name);
            start(Kind(kind));
            form->document().apply(QStringLiteral("Draw"), drawn);
            // Cleared so that only the message from this save is counted.
            messages.clear();
            const bool holds = files::type_holds(*type, Kind(kind), drawn.size());
            QCOMPARE(form->save_logo(path, name), holds);
            QCOMPARE(QFile::exists(path), holds);
            if (!holds) {
                // Refused, naming the types that can; the logo keeps its name.
                QCOMPARE(messages.size(), std::size_t(1));
                QVERIFY2(messages[0].text.contains(k.title.data(), Qt::CaseInsensitive), qPrintable(messages[0].text));
                // "NGG files", never "A NGG file".
                QVERIFY2(messages[0].text.contains(type->type_name().toUpper() + QStringLiteral(" files cannot hold")),
                         qPrintable(messages[0].text));
                // The refusal offers the types that can hold the kind, and never the one that was
                // refused.
                QVERIFY2(messages[0].text.contains(QStringLiteral(".nlm, .otb")), qPrintable(messages[0].text));
                QVERIFY(!messages[0].text.section(QStringLiteral("Save it as"), 1).contains(type->extension));
                QCOMPARE(form->document().name(), QStringLiteral("start"));
                continue;
            }
            QVERIFY(messages.empty());
            // Types that state a kind, or hold only operator logos, switch to it from
            // an operator logo; the others are read into the kind being edited.
            const auto stated = type->extension == QLatin1String(".nlm")                                         ? Kind(kind)
                                : type->extension == QLatin1String(".ngg")                                       ? Kind::caller_logo
                                : type->extension == QLatin1String(".nol") || type->extension == QLatin1String(".mcn") ? Kind::operator_logo
                                                                                                                   : std::optional<Kind>();
            // A stated kind is read from an operator logo to show that opening the file switches
            // the kind; an unstated one is read into the kind already being edited.
            start(stated ? Kind::operator_logo : Kind(kind));
            QVERIFY(form->open_logo(path, name));
            QCOMPARE(int(form->document().kind()), int(stated.value_or(Kind(kind))));
            QCOMPARE(logo(), drawn);
            QVERIFY2(messages.empty(), qPrintable(name));
            views_agree();
        }
    }

    void the_save_dialog_offers_a_type_that_holds_the_kind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("saved");
        const int startup = int(Kind::startup_logo), caller = int(Kind::caller_logo);
        // Columns: the name the logo has, the file name shown in the dialog, the type shown in the
        // combo, and the name after saving. A name without an extension gets the extension of the
        // type offered.
        QTest::newRow("new startup logo") << startup << "new_logo" << "new_logo" << "NLM filetype" << "new_logo.nlm";
        QTest::newRow("startup logo from gammu") << startup << "startup.nsl" << "startup.nlm" << "NLM filetype"
                                                 << "startup.nlm";
        QTest::newRow("picture message from netpbm") << int(Kind::picture_message) << "party.npm" << "party.nlm"
                                                     << "NLM filetype" << "party.nlm";
        QTest::newRow("caller group from the phone") << caller << "from_phone" << "from_phone" << "NLM filetype"
                                                     << "from_phone.nlm";
        // An extension in upper case is still recognised; .nol cannot hold a caller group logo, so
        // the name shown gets .nlm instead.
        QTest::newRow("caller group under an operator logo's name") << caller << "group.NOL" << "group.nlm"
                                                                    << "NLM filetype" << "group.nlm";
        QTest::newRow("caller group in its own type") << caller << "group.ngg" << "group.ngg" << "NGG filetype"
                                                      << "group.ngg";
        QTest::newRow("startup logo as a picture") << startup << "boot.png" << "boot.png" << "PNG filetype" << "boot.png";
        QTest::newRow("operator logo as ever") << int(Kind::operator_logo) << "new_logo" << "new_logo" << "NOL filetype"
                                               << "new_logo.nol";
    }
    void the_save_dialog_offers_a_type_that_holds_the_kind()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, type);
        QFETCH(QString, saved);
        const logo::KindInfo& k = logo::kind_info(Kind(kind));
        QTemporaryDir dir;
        // The file is then looked for in dir, so the dialog has to save under last_dir.
        module1->last_dir = dir.path();
        Bitmap drawn(k.width, k.height);
        drawn.set_pixel(k.width - 1, k.height - 1);
        form->document().replace(QStringLiteral("Start"), drawn, name, QString(), Kind(kind));
        // Saved as offered, without a word: no refusal that the type cannot hold it.
        scripts.push_back([&](QDialog& d) {
            QCOMPARE(child<QLineEdit>(d, "Text1")->text(), shown);
            QCOMPARE(child<QComboBox>(d, "Combo1")->currentText(), type);
            QTest::mouseClick(child<QWidget>(d, "save_b"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QWidget>(*form, "savelogo"), Qt::LeftButton);
        QVERIFY2(messages.empty(), messages.empty() ? "" : qPrintable(messages[0].text));
        // The document takes the saved file's name, extension included.
        QCOMPARE(form->document().name(), saved);
        // And it opens again as that logo.
        form->document().replace(QStringLiteral("Start"), Bitmap(k.width, k.height), "start", QString(), Kind(kind));
        QVERIFY(form->open_logo(dir.filePath(saved), saved));
        QCOMPARE(int(form->document().kind()), kind);
        QCOMPARE(logo(), drawn);
    }

    void phone_tools_files_open_as_their_kind()
    {
        // Made by gammu and netpbm: a startup logo and a picture message with its text.
        QVERIFY(form->open_logo(MOSAICON_PEERS "/startup.nsl", "startup.nsl"));
        QCOMPARE(form->document().kind(), Kind::startup_logo);
        QCOMPARE(logo().size(), (logo::Size{84, 48}));
        QVERIFY(form->windowTitle().endsWith(QStringLiteral("(startup.nsl) - Startup logo 84 x 48")));
        // Read straight from the file, without the editor, and compared with the editor cell by
        // cell.
        const auto nsl = files::read_logo(QStringLiteral(MOSAICON_PEERS "/startup.nsl"));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 84; ++x)
                QCOMPARE(logo().pixel(x, y), nsl.picture.pixel(x, y));
        views_agree();
        QVERIFY(form->open_logo(MOSAICON_PEERS "/picture.npm", "picture.npm"));
        QCOMPARE(form->document().kind(), Kind::picture_message);
        QCOMPARE(logo().size(), (logo::Size{72, 28}));
        QVERIFY(!form->document().details().message_text.empty());
        // An operator logo's file takes the editor back to it; undo goes the other way.
        QVERIFY(form->open_logo(MOSAICON_PEERS "/gammu.nol", "gammu.nol"));
        QCOMPARE(form->document().kind(), Kind::operator_logo);
        // Back in the operator logo's own place: 432 x 84 pixels for 72 x 14 cells, 6 pixels a
        // cell.
        QCOMPARE(grid()->geometry(), QRect(32, 23, 432, 84));
        // Opening a file is one undo step, and undoing it restores the kind that was being edited
        // before.
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->document().kind(), Kind::picture_message);
        views_agree();
        QVERIFY(messages.empty());
    }

    // The web database keeps 72 x 14 logos: a caller logo goes to its windows, the larger
    // kinds are told so before any window opens, and the logo stays as it was.
    void the_web_commands_take_only_72_by_14_logos_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("held");
        // held says whether each web command goes on to open its window (caller) or refuses first
        // (startup, picture).
        QTest::newRow("caller") << int(Qt::Key_C) << true;
        QTest::newRow("startup") << int(Qt::Key_S) << false;
        QTest::newRow("picture") << int(Qt::Key_M) << false;
    }
    void the_web_commands_take_only_72_by_14_logos()
    {
        QFETCH(int, key);
        QFETCH(bool, held);
        choose_kind(Qt::Key(key));
        // Something drawn, so that the logo can be shown unchanged after both commands.
        drag(grid(), {0, 0}, {5, 5});
        const Bitmap drawn = logo();
        int opened = 0;
        for (const char* name : {"logo_web_d", "logo_web_u"}) {
            if (held)
                scripts.push_back([&opened](QDialog&) { ++opened; });
            action(name)->trigger();
        }
        QCOMPARE(opened, held ? 2 : 0);
        // One refusal for each of the two commands when the kind is too large.
        QCOMPARE(messages.size(), held ? size_t{0} : size_t{2});
        for (const auto& m : messages)
            QVERIFY(m.text.startsWith(QStringLiteral("The logo database holds 72 x 14 logos")));
        QCOMPARE(logo(), drawn);
    }
};

QTEST_MAIN(TestKinds)
#include "test_kinds.moc"
