// The open and save dialogs, driven with real mouse and key events through the main window.
#include "dialogs/file_lists.h"
#include "platform/image_button.h"
#include "editor.h"
#include "files/pictures.h"
#include "fixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using fixtures::sample_bits;

namespace {
std::string blank() { return std::string(logo::PIXELS, '0'); }

std::string one_pixel(int x, int y) { return fixtures::only({{x, y}}); }

// Returns the first entry whose text, with surrounding whitespace removed, equals text. The search
// runs from the top, so the first match wins if two entries share a name.
QListWidgetItem* item_named(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed() == text)
            return list->item(i);
    // Ends the whole run instead of returning null, so a missing entry fails at once rather than
    // in a later click on a null item.
    qFatal("no item %s", qPrintable(text));
}

// Clicks the centre of a named entry on the list's viewport, which is the widget that receives
// mouse events for the items.
void click(QListWidget* list, const QString& text)
{
    QListWidgetItem* item = item_named(list, text);
    // Scrolling first matters: visualItemRect of an entry scrolled out of view lies outside the
    // viewport, and the click would miss it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void double_click(QListWidget* list, const QString& text)
{
    QListWidgetItem* item = item_named(list, text);
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    // A single click goes first, so the entry is selected before the double click reaches the
    // list, as it would be for a user.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Picks an entry of a closed drop-down list with the arrow keys, as a user can.
void choose(QComboBox* combo, int index)
{
    // The combo box takes focus so the key clicks reach it. Each Down or Up moves currentIndex by
    // one, so the dialog sees every entry passed on the way. For example, going from 0 to 3 takes
    // three Down presses.
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Replaces the text the way typing would: select all, one Backspace, then the new keys. Given an
// empty text, the box is simply left empty.
void type_name(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// The bit string of whatever the preview grid shows at that moment, read back through bitmap_of.
std::string grid_bits(const GridControl* grid) { return bitmap_of(*grid).bits(); }

// A file dialog's controls, found by their given names.
struct Controls {
    // The controls both dialogs share come through child. open_b, save_b and MSFlexGrid2 come
    // through findChild, which leaves a field null when the dialog has no control of that name.
    explicit Controls(QDialog& d)
        : Drive1(child<DriveList>(d, "Drive1")), Dir1(child<FolderList>(d, "Dir1")), File1(child<FileList>(d, "File1")),
          Text1(child<QLineEdit>(d, "Text1")), Combo1(child<QComboBox>(d, "Combo1")),
          cancel_b(child<ImageButton>(d, "cancel_b")), open_b(d.findChild<ImageButton*>(QStringLiteral("open_b"))),
          save_b(d.findChild<ImageButton*>(QStringLiteral("save_b"))),
          MSFlexGrid2(d.findChild<GridControl*>(QStringLiteral("MSFlexGrid2")))
    {
    }
    DriveList* Drive1;
    FolderList* Dir1;
    FileList* File1;
    QLineEdit* Text1;
    QComboBox* Combo1;
    ImageButton* cancel_b;
    ImageButton* open_b;       // the open dialog's
    ImageButton* save_b;       // the save dialog's
    GridControl* MSFlexGrid2;  // the open dialog's preview
};
}  // namespace

// Each test queues a lambda in e.scripts and then calls open_file or save_file. The lambda is
// handed the dialog that call brings up and clicks and types in it. The checks after the call see
// what the closed dialog left behind.
class TestFileDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString folder;  // a fresh folder for each test
    // Joins a name to this test's folder with '/'. Paths the editor reports use QDir::separator(),
    // which the checks add on their own.
    QString at(const QString& name) const { return folder + u'/' + name; }

private slots:
    // Qt Test calls this before every test function and before each data row, so each run starts
    // on the same set of files.
    void init();

    void open_dialog_starts_in_last_dir_with_nol_files();
    void selecting_previews_and_cancel_keeps_the_logo();
    // Each _data function fills the rows for the test of the same name, which Qt Test then runs
    // once per row.
    void opening_data();
    void opening();
    void open_with_an_empty_name_repaints_the_buffer();
    void open_that_fails_keeps_name_and_caption();
    void missing_last_dir_and_drive_fall_back_to_home();
    void the_lists_show_only_what_links_end_at();

    void save_dialog_loading_data();
    void save_dialog_loading();
    void save_type_change_data();
    void save_type_change();
    void saving_data();
    void saving();
    void save_with_an_empty_name_stays_open();
    void save_list_and_folder_events();
    void save_that_fails_is_reported();
    void save_that_fails_names_no_file();
    void a_whole_path_in_the_name_box_is_that_path();
    void the_phone_logo_types_follow_the_old_ones();
};

void TestFileDialogs::init()
{
    // The static counter names the folders t1, t2 and so on under one temporary directory. Files
    // written or removed by one run never reach the next.
    static int n = 0;
    folder = tmp.filePath(QStringLiteral("t%1").arg(++n));
    // mkpath creates the folder and its sub folder in one call.
    QDir().mkpath(folder + QStringLiteral("/sub"));
    // a.nol holds sample_bits, and every other file sets a different single pixel: LOGO.NOL (1,1),
    // Mixed.Nol (2,2), b.bmp (3,3), c.gif (4,4), d.mcn (5,5), sub/e.nol (6,6). The bits the editor
    // ends up with therefore show which file it read.
    fixtures::write(at("a.nol"), files::nol_bytes(logo::Bitmap::from_bits(sample_bits())));
    fixtures::write(at("LOGO.NOL"), files::nol_bytes(logo::Bitmap::from_bits(one_pixel(1, 1))));
    fixtures::write(at("Mixed.Nol"), files::nol_bytes(logo::Bitmap::from_bits(one_pixel(2, 2))));
    fixtures::write(at("b.bmp"), files::bmp_bytes(logo::Bitmap::from_bits(one_pixel(3, 3))));
    // A 72 by 14 GIF with a two-colour palette, whose pixel indices come from the one-pixel bits.
    fixtures::write(at("c.gif"), fixtures::Gif(72, 14, {qRgb(255, 255, 255), 0}).frame(fixtures::indices(one_pixel(4, 4), 72, 14)).bytes());
    // Only the six header bytes and no image, so reading this file fails.
    fixtures::write(at("broken.gif"), "GIF89a");
    fixtures::write(at("d.mcn"), files::mcn_bytes(logo::Bitmap::from_bits(one_pixel(5, 5))));
    fixtures::write(at("sub/e.nol"), files::nol_bytes(logo::Bitmap::from_bits(one_pixel(6, 6))));
}

void TestFileDialogs::open_dialog_starts_in_last_dir_with_nol_files()
{
    // Setting last_dir before open_file is what decides the folder the dialog starts in.
    Editor e;
    e.module1.last_dir = folder;
    bool ran = false;
    // The flag proves the lambda actually ran. Without it, a dialog that never opened would pass
    // every check inside.
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        ran = true;
        QCOMPARE(d.objectName(), QStringLiteral("open_form"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Open from file"));
        QCOMPARE(f.Dir1->path(), folder);
        QCOMPARE(f.File1->path(), folder);
        QCOMPARE(f.Combo1->currentText(), QStringLiteral("NOL files"));
        QCOMPARE(f.File1->pattern(), QStringLiteral("*.nol"));
        // Matched without regard to case.
        QCOMPARE(f.File1->files(), (QStringList{"a.nol", "LOGO.NOL", "Mixed.Nol"}));
        QVERIFY(f.Text1->text().isEmpty());
        // The preview starts blank, and each of its cells is 2 by 2.
        QCOMPARE(grid_bits(f.MSFlexGrid2), blank());
        QCOMPARE(f.MSFlexGrid2->cell_rect(0, 0).size(), QSize(2, 2));
        QCOMPARE(d.palette().color(QPalette::Window), QColor(247, 173, 0));
        QCOMPARE(f.open_b->toolTip(), QStringLiteral("Open logo"));
        QCOMPARE(f.cancel_b->toolTip(), QStringLiteral("Cancel"));
        // Only the first four types are checked here; the_phone_logo_types_follow_the_old_ones
        // checks the full list.
        const QStringList types{"NOL files", "BMP files", "GIF files", "MCN files"};
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(f.Combo1->itemText(i), types[i]);
    });
    e.open_file();
    QVERIFY(ran);
}

void TestFileDialogs::selecting_previews_and_cancel_keeps_the_logo()
{
    Editor e;
    e.module1.last_dir = folder;
    // A marker value, so the end of the test can show that the cancelled dialog left logo_bits
    // alone.
    e.module1.logo_bits = QStringLiteral("kept");
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        // One click both fills the name box and loads the preview.
        click(f.File1, QStringLiteral("a.nol"));
        QCOMPARE(f.Text1->text(), QStringLiteral("a.nol"));
        QCOMPARE(grid_bits(f.MSFlexGrid2), sample_bits());

        // The keyboard moves the selection: the next file replaces the preview.
        QTest::keyClick(f.File1, Qt::Key_Down);
        QCOMPARE(f.Text1->text(), QStringLiteral("LOGO.NOL"));
        QCOMPARE(grid_bits(f.MSFlexGrid2), one_pixel(1, 1));

        // Another type empties the name and keeps the preview.
        choose(f.Combo1, 3);
        // Type index 3 lists d.mcn alone.
        QCOMPARE(f.File1->files(), QStringList{"d.mcn"});
        QVERIFY(f.Text1->text().isEmpty());
        QCOMPARE(grid_bits(f.MSFlexGrid2), one_pixel(1, 1));
        click(f.File1, QStringLiteral("d.mcn"));
        QCOMPARE(grid_bits(f.MSFlexGrid2), one_pixel(5, 5));
        choose(f.Combo1, 2);
        click(f.File1, QStringLiteral("c.gif"));
        QCOMPARE(grid_bits(f.MSFlexGrid2), one_pixel(4, 4));
        choose(f.Combo1, 1);
        click(f.File1, QStringLiteral("b.bmp"));
        QCOMPARE(grid_bits(f.MSFlexGrid2), one_pixel(3, 3));

        // So does another folder; the file list follows it.
        choose(f.Combo1, 0);
        double_click(f.Dir1, QStringLiteral("sub"));
        QCOMPARE(f.Dir1->path(), at("sub"));
        QCOMPARE(f.File1->files(), QStringList{"e.nol"});
        QVERIFY(f.Text1->text().isEmpty());
        QCOMPARE(grid_bits(f.MSFlexGrid2), one_pixel(3, 3));
        // Selected just before Cancel, so the checks below also cover a preview still showing when
        // the dialog closes.
        click(f.File1, QStringLiteral("e.nol"));
        QTest::mouseClick(f.cancel_b, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    });
    e.open_file();
    // A cancelled dialog changes nothing, whatever it previewed.
    QVERIFY(e.path().isEmpty());
    QCOMPARE(e.name(), QStringLiteral("new_logo"));
    // An empty history means no edit was recorded on the document.
    QCOMPARE(e.form.document().history().count(), 0);
    QCOMPARE(e.module1.logo_bits, QStringLiteral("kept"));
    QCOMPARE(e.module1.last_dir, folder);
    QCOMPARE(e.bits(), blank());
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
}

void TestFileDialogs::opening_data()
{
    // how is "file" (double-click the list entry), "name" (type, then double-click the name box)
    // or "button" (type, then click open_b). In these rows only the open button moves last_dir.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("bits");
    QTest::addColumn<bool>("moves_last_dir");
    const QString s = QString::fromStdString(sample_bits());
    const QString buffer = QStringLiteral("buffer");
    QTest::newRow("double-click on a file") << "file" << "a.nol" << s << false;
    QTest::newRow("double-click on the name box") << "name" << "a.nol" << s << false;
    QTest::newRow("open button") << "button" << "a.nol" << s << true;
    QTest::newRow("upper-case extension") << "file" << "LOGO.NOL" << QString::fromStdString(one_pixel(1, 1)) << false;
    // The expected bits are the logo_bits buffer, one_pixel(7, 7), not the file's (2, 2).
    QTest::newRow("mixed-case extension: the buffer") << "button" << "Mixed.Nol" << buffer << true;
    // A slash in file makes the test double-click into sub before picking the name.
    QTest::newRow("a file in another folder") << "button" << "sub/e.nol" << QString::fromStdString(one_pixel(6, 6))
                                              << true;
    QTest::newRow("picture") << "file" << "c.gif" << QString::fromStdString(one_pixel(4, 4)) << false;
}

void TestFileDialogs::opening()
{
    QFETCH(QString, how);
    QFETCH(QString, file);
    QFETCH(QString, bits);
    QFETCH(bool, moves_last_dir);
    // For "sub/e.nol" this gives name "e.nol" and dir at("sub"); for "a.nol", dir is folder
    // itself.
    const QString name = file.section(u'/', -1);
    const QString dir = file.contains(u'/') ? at(file.section(u'/', 0, 0)) : folder;
    Editor e;
    e.module1.last_dir = folder;
    // A pixel that no file uses, so the "buffer" row can be told apart from every file.
    e.module1.logo_bits = QString::fromStdString(one_pixel(7, 7));
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        if (dir != folder)
            double_click(f.Dir1, QStringLiteral("sub"));
        // GIF files are listed only under type index 2.
        if (name.endsWith(u".gif"))
            choose(f.Combo1, 2);
        if (how == u"file") {
            double_click(f.File1, name);
        } else {
            type_name(f.Text1, name);
            if (how == u"name")
                QTest::mouseDClick(f.Text1, Qt::LeftButton);
            else
                QTest::mouseClick(f.open_b, Qt::LeftButton);
        }
        QVERIFY(!d.isVisible());
    });
    e.open_file();
    // The editor joins folder and name with QDir::separator(), not '/'.
    QCOMPARE(e.path(), dir + QDir::separator() + name);
    QCOMPARE(e.name(), name);
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (%1)").arg(name));
    QCOMPARE(e.bits(), bits == u"buffer" ? one_pixel(7, 7) : bits.toStdString());
    // For example, "open button" expects folder (dir is folder), while "a file in another folder"
    // expects at("sub").
    QCOMPARE(e.module1.last_dir, moves_last_dir ? dir : folder);
    QVERIFY(e.messages.empty());

    // The next dialog starts where last_dir says.
    QString started;
    // A second open_file shows that the dialog follows whatever last_dir now holds.
    e.scripts.push_back([&](QDialog& d) { started = Controls(d).Dir1->path(); });
    e.open_file();
    QCOMPARE(started, e.module1.last_dir);
}

void TestFileDialogs::open_with_an_empty_name_repaints_the_buffer()
{
    Editor e;
    e.module1.last_dir = folder;
    e.module1.logo_bits = QString::fromStdString(one_pixel(8, 8));
    // Nothing typed or selected, yet the dialog closes. The path becomes the folder plus a
    // separator, the name is empty, and the bits come from logo_bits.
    e.scripts.push_back([&](QDialog& d) { QTest::mouseClick(Controls(d).open_b, Qt::LeftButton); });
    e.open_file();
    QCOMPARE(e.path(), folder + QDir::separator());
    QCOMPARE(e.name(), QString());
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 ()"));
    QCOMPARE(e.bits(), one_pixel(8, 8));
}

void TestFileDialogs::open_that_fails_keeps_name_and_caption()
{
    Editor e;
    e.module1.last_dir = folder;
    // Something drawn, so the test can show that a failed open keeps it.
    e.draw(sample_bits());
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        choose(f.Combo1, 2);
        click(f.File1, QStringLiteral("broken.gif"));
        QCOMPARE(grid_bits(f.MSFlexGrid2), blank());  // nothing to preview, and no message yet
        QVERIFY(e.messages.empty());
        // Only this double click tries to load the file, which gives exactly one message naming
        // it.
        double_click(f.File1, QStringLiteral("broken.gif"));
    });
    e.open_file();
    QCOMPARE(e.messages.size(), 1u);
    QVERIFY(e.messages[0].text.contains(QStringLiteral("broken.gif")));
    QCOMPARE(e.name(), QStringLiteral("new_logo"));
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
    QCOMPARE(e.bits(), sample_bits());
}

void TestFileDialogs::missing_last_dir_and_drive_fall_back_to_home()
{
    Editor e;
    // A folder that doesn't exist makes the dialog start in the cleaned home path.
    e.module1.last_dir = folder + QStringLiteral("/gone");
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        QCOMPARE(f.Dir1->path(), QDir::cleanPath(QDir::homePath()));
        // A drive that has gone away since the list was made.
        f.Drive1->addItem(QStringLiteral("/gone"), folder + QStringLiteral("/gone"));
        // Moving away from home first means that landing back on home shows the fallback happened.
        f.Dir1->set_path(folder);
        type_name(f.Text1, QStringLiteral("typed"));
        f.Drive1->setFocus();
        QTest::keyClick(f.Drive1, Qt::Key_End);
        QCOMPARE(f.Dir1->path(), QDir::cleanPath(QDir::homePath()));
        // The drive change also clears the typed name.
        QVERIFY(f.Text1->text().isEmpty());
    });
    e.open_file();
}

void TestFileDialogs::the_lists_show_only_what_links_end_at()
{
    // A FIFO, or a link to one, would freeze the preview that selecting it starts.
    QCOMPARE(::mkfifo(QFile::encodeName(at("fifo.nol")).constData(), 0600), 0);
    QVERIFY(QFile::link(at("fifo.nol"), at("to_fifo.nol")));
    QVERIFY(QFile::link(at("a.nol"), at("to_a.nol")));
    Editor e;
    e.module1.last_dir = folder;
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        // The FIFO and the link to it are left out, while the link to a regular file is listed.
        // The list is sorted without regard to case.
        QCOMPARE(f.File1->files(), (QStringList{"a.nol", "LOGO.NOL", "Mixed.Nol", "to_a.nol"}));
        QVERIFY(f.Dir1->findItems(QStringLiteral("to_fifo.nol"), Qt::MatchExactly).isEmpty());
        // The folder list doesn't show the FIFO link either, but it still lists the real folder
        // sub.
        QCOMPARE(f.Dir1->findItems(QStringLiteral("sub"), Qt::MatchExactly).size(), 1);
        click(f.File1, QStringLiteral("to_a.nol"));
        // Previewing through the link shows what a.nol holds.
        QCOMPARE(grid_bits(f.MSFlexGrid2), sample_bits());
    });
    e.open_file();
}

void TestFileDialogs::save_dialog_loading_data()
{
    // name is given to the logo, shown is what the name box should offer, and type is the combo
    // index. A GIF name is offered as .bmp, an empty name becomes new_logo.nol, and an upper-case
    // MCN extension is shown in lower case.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("type");
    QTest::newRow("new logo") << "new_logo" << "new_logo" << 0;
    QTest::newRow("no name") << "" << "new_logo.nol" << 0;
    QTest::newRow("NOL") << "x.NOL" << "x.NOL" << 0;
    QTest::newRow("BMP") << "x.bmp" << "x.bmp" << 1;
    QTest::newRow("GIF becomes BMP") << "pic.gif" << "pic.bmp" << 1;
    QTest::newRow("upper-case MCN") << "X.MCN" << "X.mcn" << 2;
    QTest::newRow("web logo name") << "Smile" << "Smile" << 0;
}

void TestFileDialogs::save_dialog_loading()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(int, type);
    Editor e;
    e.module1.last_dir = folder;
    e.rename(name);
    // The caption is refreshed before the dialog opens, so it is the one a cancel must leave as it
    // is.
    e.form.update_caption();
    const QString caption = e.caption();
    // The save types in index order; GIF is not among them.
    const QStringList patterns{"*.nol", "*.bmp", "*.mcn"};
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        QCOMPARE(d.objectName(), QStringLiteral("save_form"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Save to file"));
        QCOMPARE(f.Text1->text(), shown);
        QCOMPARE(f.Combo1->currentIndex(), type);
        QCOMPARE(f.File1->pattern(), patterns[type]);
        QCOMPARE(f.Dir1->path(), folder);
        QCOMPARE(f.save_b->toolTip(), QStringLiteral("Save logo to disc"));
        QTest::mouseClick(f.cancel_b, Qt::LeftButton);
    });
    e.save_file();
    // The dialog offers the name renamed to a type it writes; cancelled, it changes nothing.
    QCOMPARE(e.name(), name);
    QCOMPARE(e.caption(), caption);
    // The seven files init wrote straight into folder. QDir::Files doesn't count sub.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 7);  // nothing written
}

void TestFileDialogs::save_type_change_data()
{
    // Only an extension in all lower or all upper case is swapped on a type change. No extension,
    // or a mixed-case one, stays as typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nol to bmp") << "logo.nol" << 1 << "logo.bmp";
    QTest::newRow("upper-case nol to bmp") << "logo.NOL" << 1 << "logo.bmp";
    QTest::newRow("nol to mcn") << "logo.nol" << 2 << "logo.mcn";
    QTest::newRow("no extension is left alone") << "logo" << 1 << "logo";
    QTest::newRow("mixed case is left alone") << "logo.Nol" << 2 << "logo.Nol";
}

void TestFileDialogs::save_type_change()
{
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, shown);
    Editor e;
    e.module1.last_dir = folder;
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        // The name is typed first, because choosing a type rewrites the box's text.
        type_name(f.Text1, typed);
        choose(f.Combo1, type);
        QCOMPARE(f.Text1->text(), shown);
        QCOMPARE(f.File1->pattern(), (QStringList{"*.nol", "*.bmp", "*.mcn"}[type]));
    });
    e.save_file();
}

void TestFileDialogs::saving_data()
{
    QTest::addColumn<QString>("logo_name");
    QTest::addColumn<QString>("typed");  // empty: keep what the dialog shows
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("saved");
    // The bytes the written file must begin with, which show the format actually written.
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("new logo gets .nol") << "new_logo" << "" << 0 << "new_logo.nol" << QByteArray("NOL ");
    // Choosing BMP with a bare name adds the chosen type's extension: "logo" is saved as logo.bmp.
    QTest::newRow("BMP chosen, name without extension") << "new_logo" << "logo" << 1 << "logo.bmp" << QByteArray("BM");
    QTest::newRow("a.bmp under NOL filetype") << "new_logo" << "a.bmp" << 0 << "a.bmp.nol" << QByteArray("BM");
    QTest::newRow("gif saved as bmp") << "pic.gif" << "" << 1 << "pic.bmp" << QByteArray("BM");
    // A typed upper-case extension is kept as it is.
    QTest::newRow("upper-case extension kept") << "x" << "X.MCN" << 2 << "X.MCN" << QByteArray("TELORIKA");
}

void TestFileDialogs::saving()
{
    QFETCH(QString, logo_name);
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, saved);
    QFETCH(QByteArray, starts);
    Editor e;
    e.draw(sample_bits());
    // The dialog starts one level above folder, so the script double-clicks into it by name, and
    // last_dir must end up at folder.
    e.module1.last_dir = tmp.path();
    e.rename(logo_name);
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        double_click(f.Dir1, QDir(folder).dirName());
        // The type is chosen only when it differs, since choosing one rewrites the name box.
        if (f.Combo1->currentIndex() != type)
            choose(f.Combo1, type);
        if (!typed.isEmpty())
            type_name(f.Text1, typed);
        QTest::mouseClick(f.save_b, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    });
    e.save_file();
    QCOMPARE(e.path(), folder + QDir::separator() + saved);
    QCOMPARE(e.name(), saved);
    QCOMPARE(e.module1.last_dir, folder);
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (%1)").arg(saved));
    QVERIFY(fixtures::read(at(saved)).startsWith(starts));
    QVERIFY(e.messages.empty());

    // What was saved opens again as the same logo.
    e.new_logo();
    QVERIFY(e.open(at(saved), saved));
    QCOMPARE(e.bits(), sample_bits());
}

void TestFileDialogs::save_with_an_empty_name_stays_open()
{
    Editor e;
    e.module1.last_dir = folder;
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        double_click(f.Dir1, QStringLiteral("sub"));
        // With an empty name, neither the save button nor a double click on the name box closes
        // the dialog.
        type_name(f.Text1, QString());
        QTest::mouseClick(f.save_b, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QTest::mouseDClick(f.Text1, Qt::LeftButton);  // does nothing
        QVERIFY(d.isVisible());
        QTest::mouseClick(f.cancel_b, Qt::LeftButton);
    });
    e.save_file();
    // Cancelled after moving into sub: last_dir is unchanged, and sub still holds only e.nol.
    QCOMPARE(e.module1.last_dir, folder);
    QCOMPARE(QDir(at("sub")).entryList(QDir::Files), QStringList{"e.nol"});
}

void TestFileDialogs::save_list_and_folder_events()
{
    Editor e;
    e.module1.last_dir = folder;
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        // The save dialog lists the NOL files of folder, sorted without regard to case.
        QCOMPARE(f.File1->files(), (QStringList{"a.nol", "LOGO.NOL", "Mixed.Nol"}));
        click(f.File1, QStringLiteral("LOGO.NOL"));
        QCOMPARE(f.Text1->text(), QStringLiteral("LOGO.NOL"));
        double_click(f.File1, QStringLiteral("a.nol"));  // only names the file
        QCOMPARE(f.Text1->text(), QStringLiteral("a.nol"));
        QVERIFY(d.isVisible());
        // Changing folder refills the file list but leaves the name box as it was.
        double_click(f.Dir1, QStringLiteral("sub"));  // the name box keeps its text
        QCOMPARE(f.File1->files(), QStringList{"e.nol"});
        QCOMPARE(f.Text1->text(), QStringLiteral("a.nol"));
    });
    e.save_file();
    QCOMPARE(e.module1.last_dir, folder);
    // a.nol still holds what init wrote; naming it in this dialog did not overwrite it with this
    // editor's blank logo.
    QCOMPARE(fixtures::read(at("a.nol")), files::nol_bytes(logo::Bitmap::from_bits(sample_bits())));
}

void TestFileDialogs::save_that_fails_is_reported()
{
    Editor e;
    const QString doomed = folder + QStringLiteral("/doomed");
    QDir().mkpath(doomed);
    e.module1.last_dir = doomed;
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        // The folder is removed after the dialog has opened on it, so writing there fails. The
        // single message names the default file name.
        QDir(doomed).removeRecursively();
        QTest::mouseClick(f.save_b, Qt::LeftButton);
    });
    e.save_file();
    QCOMPARE(e.messages.size(), 1u);
    QVERIFY(e.messages[0].text.contains(QStringLiteral("new_logo.nol")));
}

void TestFileDialogs::a_whole_path_in_the_name_box_is_that_path()
{
    // A second temporary directory, outside folder, to show that a whole path overrides the folder
    // the dialog shows.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("there"));
    Editor e;
    e.draw(sample_bits());
    e.module1.last_dir = folder;
    e.scripts.push_back([&](QDialog& d) {
        // The typed path has no extension. The save adds .nol, keeps only the last part as the
        // name, and moves last_dir to the path's folder.
        type_name(Controls(d).Text1, target);
        // Return in the name box is the save button.
        QTest::keyClick(Controls(d).Text1, Qt::Key_Return);
    });
    e.save_file();
    QVERIFY(e.messages.empty());
    QCOMPARE(e.path(), target + QStringLiteral(".nol"));
    QCOMPARE(e.name(), QStringLiteral("there.nol"));
    QCOMPARE(e.module1.last_dir, elsewhere.path());
    QVERIFY(fixtures::read(target + QStringLiteral(".nol")).startsWith("NOL"));

    // The open dialog takes a whole path the same way, and Return opens it.
    e.new_logo();
    e.scripts.push_back([&](QDialog& d) {
        // The open dialog reads the whole path with its extension and loads the logo just saved.
        type_name(Controls(d).Text1, target + QStringLiteral(".nol"));
        QTest::keyClick(Controls(d).Text1, Qt::Key_Return);
    });
    e.open_file();
    QCOMPARE(e.bits(), sample_bits());
    QCOMPARE(e.name(), QStringLiteral("there.nol"));
}

void TestFileDialogs::save_that_fails_names_no_file()
{
    // A name longer than a folder holds: no file of that name was written, so the logo
    // keeps the name, the folder and the caption it had, as after a failed open.
    Editor e;
    e.draw(sample_bits());
    e.module1.last_dir = tmp.path();
    // A name and path set before saving, so the test can show they survive the failed save.
    e.form.document().rename(QStringLiteral("a.nol"), at("a.nol"));
    // 300 x characters plus ".nol", 304 characters in all.
    const QString too_long = QString(300, u'x') + QStringLiteral(".nol");
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        double_click(f.Dir1, QDir(folder).dirName());
        type_name(f.Text1, too_long);
        QTest::mouseClick(f.save_b, Qt::LeftButton);
    });
    e.save_file();
    QCOMPARE(e.messages.size(), 1u);
    // The message names the typed name.
    QVERIFY(e.messages[0].text.contains(too_long));
    QCOMPARE(e.name(), QStringLiteral("a.nol"));
    QCOMPARE(e.path(), at("a.nol"));
    // last_dir stays where it was, although the dialog moved into folder before saving.
    QCOMPARE(e.module1.last_dir, tmp.path());
    QCOMPARE(e.caption(), QStringLiteral("Mosaicon v. 1.1 (a.nol)"));
}

void TestFileDialogs::the_phone_logo_types_follow_the_old_ones()
{
    const logo::Bitmap s = logo::Bitmap::from_bits(sample_bits());
    fixtures::write(at("f.ngg"), files::ngg_bytes(s));
    // A picture larger than the logo, copied from the MOSAICON_PEERS folder.
    fixtures::write(at("big.wbmp"), fixtures::read(QStringLiteral(MOSAICON_PEERS "/startup.wbmp")));
    Editor e;
    e.module1.last_dir = folder;
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        // Thirteen open types; index 12, the last, lists every logo type together.
        const QStringList types{"NOL files", "BMP files", "GIF files", "MCN files", "NGG files", "NLM files",
                                "OTB files", "WBMP files", "XPM files", "PNG files", "NSL files", "NPM files",
                                "All logo files"};
        QCOMPARE(f.Combo1->count(), types.size());
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(f.Combo1->itemText(i), types[i]);
        choose(f.Combo1, 12);
        // Files of every type, sorted without regard to case. Nothing from sub appears.
        QCOMPARE(f.File1->files(), (QStringList{"a.nol", "b.bmp", "big.wbmp", "broken.gif", "c.gif", "d.mcn", "f.ngg",
                                                "LOGO.NOL", "Mixed.Nol"}));
        click(f.File1, QStringLiteral("f.ngg"));
        QCOMPARE(grid_bits(f.MSFlexGrid2), sample_bits());
        // A double click on the larger picture loads it; the checks below take what it left.
        double_click(f.File1, QStringLiteral("big.wbmp"));
    });
    e.open_file();
    // The top-left 72 x 14 of the larger picture, and a message that says so, once.
    QCOMPARE(e.bits(), sample_bits());
    QCOMPARE(e.name(), QStringLiteral("big.wbmp"));
    QCOMPARE(e.messages.size(), 1u);
    // QVERIFY2 prints the message text if it lacks the expected size.
    QVERIFY2(e.messages[0].text.contains(QStringLiteral("84 x 48")), qPrintable(e.messages[0].text));

    // The save dialog's rename rule covers every type's extension, whatever its length.
    e.scripts.push_back([&](QDialog& d) {
        const Controls f(d);
        // Nine save types, with GIF left out; index 6 is WBMP, the type of big.wbmp.
        const QStringList types{"NOL filetype", "BMP filetype", "MCN (Mosaicon) filetype", "NGG filetype", "NLM filetype",
                                "OTB filetype", "WBMP filetype", "XPM filetype", "PNG filetype"};
        QCOMPARE(f.Combo1->count(), types.size());
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(f.Combo1->itemText(i), types[i]);
        QCOMPARE(f.Combo1->currentIndex(), 6);  // the name's own type
        QCOMPARE(f.Text1->text(), QStringLiteral("big.wbmp"));
        choose(f.Combo1, 0);
        // A four-letter extension gives way to a three-letter one: big.wbmp becomes big.nol, then
        // big.nlm.
        QCOMPARE(f.Text1->text(), QStringLiteral("big.nol"));
        choose(f.Combo1, 4);
        QCOMPARE(f.Text1->text(), QStringLiteral("big.nlm"));
        QCOMPARE(f.File1->pattern(), QStringLiteral("*.nlm"));
        QTest::mouseClick(f.save_b, Qt::LeftButton);
    });
    e.save_file();
    // The written file equals nlm_bytes of the sample logo with Kind::unknown.
    QCOMPARE(fixtures::read(at("big.nlm")), files::nlm_bytes(s, files::Kind::unknown));
}

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// this Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
