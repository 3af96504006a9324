// The three phone commands against a recording phone link: the order and count of
// the calls, the port dialog and the remembered port, the number dialog, the
// messages, and the error trap with a failure injected at any call.
#include "main_window/main_window.h"
#include "phone/link/phone_announcements.h"
#include "platform/image_button.h"
#include "platform/twips.h"
#include "support/fakes.h"
#include "support/recording_phone.h"
#include "support/widgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
using Calls = std::vector<std::string>;

// The settings store in a folder of the test's own, counting what is asked of it.
class CountingSettings final : public SettingsStore {
public:
    // Runs the main window's download, upload and send commands against a RecordedPhone, which
    // logs every call the link makes and can fail at the nth call of a chosen name. It checks the
    // calls in order, the pixels read or written, the port, number and group dialogs, the messages
    // and the remembered port. PhoneEditor bundles one window with the recording phone, scripted
    // dialogs, recorded messages and a CountingSettings store in the test's temporary folder, so
    // tests can count settings accesses, and a later PhoneEditor on the same folder sees the port
    // an earlier one wrote. A dialog's script must be queued before the command that opens it.
    // with_pixels and operator+ build the expected call lists, with each run of pixel calls
    // written as one "name xN" entry.
    CountingSettings(const QString& folder, int& reads, int& writes)
        : store_(make_settings_store(folder + QStringLiteral("/TELORIKA.ini"))), reads_(reads), writes_(writes)
    {
    }
    // Every read is counted before it is forwarded, so a test can prove that a command never
    // looked at the settings.
    QString value(const QString& section, const QString& key) override
    {
        ++reads_;
        return store_->value(section, key);
    }
    // Every write is counted, including the one that empties the port after a failure.
    void set_value(const QString& section, const QString& key, const QString& value) override
    {
        ++writes_;
        store_->set_value(section, key, value);
    }

private:
    // The real store, kept in the ini file inside the test's folder, so each test starts with no
    // remembered port.
    std::unique_ptr<SettingsStore> store_;
    // These refer to PhoneEditor's counters; the window that owns this store is declared after
    // them, so it is destroyed first.
    int& reads_;
    int& writes_;
};

const QString CONNECTION_ERROR = QStringLiteral("Connection Error");
// The port name follows this text; when no port was read, nothing is added.
const QString NO_PHONE = QStringLiteral("No Mobile Phone is connected to port ");

// The phone's logo: a frame and a diagonal, so that a transposed read shows.
std::string phone_logo()
{
    // Bits are row-major, y·WIDTH + x, with '1' for a set cell: the frame plus the line x = 3y, so
    // row 2 is set at x = 6.
    std::string bits(logo::PIXELS, '0');
    for (int x = 0; x < logo::WIDTH; ++x)
        for (int y = 0; y < logo::HEIGHT; ++y)
            if (x == 0 || y == 0 || x == logo::WIDTH - 1 || y == logo::HEIGHT - 1 || x == y * 3)
                bits[static_cast<std::size_t>(y * logo::WIDTH + x)] = '1';
    return bits;
}

// A picture of any size with a pattern that shows a transposed or shifted read.
std::string pattern(int width, int height)
{
    // The first column, the bottom row and every cell with (3x + y) % 7 == 0, e.g. (2,1) and
    // (0,7); the pattern has no symmetry that a transposed or shifted read would keep.
    std::string bits(static_cast<std::size_t>(width * height), '0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x == 0 || y == height - 1 || (x * 3 + y) % 7 == 0)
                bits[static_cast<std::size_t>(y * width + x)] = '1';
    return bits;
}

// Takes a by value, so the result is a new list of a followed by b.
Calls operator+(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Puts one entry for the whole pixel run between head and tail: with_pixels({"A"}, "Pixel", 3,
// {"B"}) gives {"A", "Pixel x3", "B"}.
Calls with_pixels(Calls head, const std::string& pixel_call, int count, Calls tail = {})
{
    head.push_back(pixel_call + " x" + std::to_string(count));
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The calls a download makes once the link is connected, before it reads the pixels.
const Calls DOWNLOAD_AFTER_CONNECT = {"NetCode", "SetNetCode 230 02", "SetKind 2", "Fetch 2 true", "LogoWidth",
                                      "LogoHeight"};
}  // namespace

// One run of the editor with a recording phone; the settings live in `folder`.
struct PhoneEditor {
    RecordedPhone phone;
    Module1 module1;
    std::vector<RecordedMessage> messages;
    std::vector<ScriptedModal::Script> scripts;
    int settings_reads = 0;
    int settings_writes = 0;
    // Declared last: built after everything it refers to, and destroyed before any of it.
    MainWindow form{module1, std::make_unique<RecordingPhoneLink>(phone)};

    explicit PhoneEditor(const QString& folder)
    {
        // The services are replaced before show, so nothing the window does can reach the
        // defaults.
        form.services().messages = std::make_unique<RecordingMessages>(messages);
        form.services().modal = std::make_unique<ScriptedModal>(scripts);
        form.services().settings =
            std::make_unique<CountingSettings>(folder, settings_reads, settings_writes);
        form.show();
    }
    ~PhoneEditor()
    {
        // Reported at this file and line when a command ended before a dialog that the test
        // expected was shown.
        QTest::qVerify(scripts.empty(), "scripts.empty()", "a scripted dialog never ran", __FILE__, __LINE__);
    }

    void click(const char* button) { QTest::mouseClick(child<ImageButton>(form, button), Qt::LeftButton); }
    void download() { click("down"); }
    void upload() { click("up"); }
    void send() { click("send"); }

    // Read through the window's store, so this read is counted like any other.
    QString remembered() { return form.services().settings->value(QStringLiteral("Connect"), QStringLiteral("Com")); }
    void remember(const QString& port)
    {
        form.services().settings->set_value(QStringLiteral("Connect"), QStringLiteral("Com"), port);
        // The counters are zeroed after the write, so a test counts only what the command itself
        // asks.
        settings_reads = settings_writes = 0;
    }

    // The port dialog answered: `downs` presses of the down key from "COM1", then OK.
    void choose_port(int downs)
    {
        // A dialog always opens on "COM1", so downs = 1 chooses "COM2", and the connect call
        // becomes "Connect COM2F".
        scripts.push_back([downs](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("Form2"));
            auto* ports = child<QComboBox>(d, "Combo1");
            QCOMPARE(ports->currentText(), QStringLiteral("COM1"));
            // The command must drop its busy cursor before it waits on the user.
            QVERIFY(!QGuiApplication::overrideCursor());  // the arrow while the user chooses
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(ports, Qt::Key_Down);
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
    }
    void give_up_port(bool by_frame)
    {
        scripts.push_back([by_frame](QDialog& d) {
            if (by_frame)
                d.close();
            else
                QTest::mouseClick(child<ImageButton>(d, "cancel_b"), Qt::LeftButton);
        });
    }
    void type_number(const QString& number, bool ok = true)
    {
        scripts.push_back([number, ok](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("Form3"));
            auto* text = child<QLineEdit>(d, "Text1");
            QTest::keyClicks(text, number);
            QTest::mouseClick(child<ImageButton>(d, ok ? "ok_b" : "cancel_b"), Qt::LeftButton);
        });
    }

    // A new logo of the kind, as the Kind menu starts one.
    void set_kind(logo::Kind kind)
    {
        const auto& info = logo::kind_info(kind);
        form.document().replace(QStringLiteral("New"), logo::Bitmap(info.width, info.height), QStringLiteral("new_logo"),
                                QString(), kind);
    }
    // A startup logo being edited, and a phone whose startup logo is 84 x 48.
    void startup_phone()
    {
        set_kind(logo::Kind::startup_logo);
        phone.width = 84;
        phone.height = 48;
        phone.phone_bits = pattern(84, 48);
    }
    // The caller group dialog answered: `downs` presses of the down key from the group
    // it shows, a new name when one is given, then OK (or cancel_b).
    void choose_group(int downs, const std::optional<QString>& name = {}, bool ok = true)
    {
        // Captured by value, because the script runs later, inside the command.
        scripts.push_back([=](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("group_form"));
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(child<QComboBox>(d, "Combo1"), Qt::Key_Down);
            if (name) {
                auto* text = child<QLineEdit>(d, "Text1");
                // The text is selected first, so the typed name replaces the one shown.
                text->selectAll();
                QTest::keyClicks(text, *name);
            }
            QTest::mouseClick(child<ImageButton>(d, ok ? "ok_b" : "cancel_b"), Qt::LeftButton);
        });
    }

    std::string bits() const { return form.logo().bits(); }
    std::string preview_bits() const { return bitmap_of(*child<GridControl>(form, "MSFlexGrid2")).bits(); }
    // Finds a dialog that still exists, shown or hidden; a destroyed dialog is not found.
    bool dialog_exists(const char* name) const { return form.findChild<QDialog*>(QString::fromLatin1(name)) != nullptr; }
    // Every command, whether it ends normally, is given up or fails, must restore the cursor and
    // turn redrawing of both grids back on.
    bool settled() const
    {
        return !QGuiApplication::overrideCursor() && child<GridControl>(form, "MSFlexGrid1")->redraw() &&
               child<GridControl>(form, "MSFlexGrid2")->redraw();
    }
};

class TestPhoneCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder;

    // Every call builds a new window on the same folder, so settings written by one carry over to
    // the next.
    std::unique_ptr<PhoneEditor> editor() { return std::make_unique<PhoneEditor>(folder->path()); }

private slots:
    // A fresh folder per test, so no test sees a port remembered by another.
    void init() { folder = std::make_unique<QTemporaryDir>(); }

    void download_asks_for_a_port_and_paints_the_phones_logo()
    {
        auto e = editor();
        e->phone.phone_bits = phone_logo();
        // One press down from "COM1" chooses "COM2".
        e->choose_port(1);
        e->download();

        QCOMPARE(e->phone.summary(),
                 with_pixels({"Connected", "Connect COM2F", "Fetch 2 true", "NetCode", "SetNetCode 230 02", "SetKind 2",
                              "Fetch 2 true", "LogoWidth", "LogoHeight"},
                             "Pixel", 1008));
        // Column by column, each column from the top.
        QCOMPARE(e->phone.pixel_positions[1], std::make_pair(0, 1));
        QCOMPARE(e->phone.pixel_positions[14], std::make_pair(1, 0));
        QCOMPARE(e->bits(), phone_logo());
        QCOMPARE(e->preview_bits(), phone_logo());
        QCOMPARE(e->form.document().name(), QStringLiteral("from_phone"));
        // The logo comes from the phone, not from a file, so it has no path.
        QVERIFY(e->form.document().path().isEmpty());
        QCOMPARE(e->module1.net_code, QStringLiteral("230 02"));
        QCOMPARE(e->form.windowTitle(), QStringLiteral("Mosaicon v. 1.1 (from_phone)"));
        QCOMPARE(e->remembered(), QStringLiteral("COM2"));
        QVERIFY(e->messages.empty());
        // After OK the port dialog no longer exists; giving it up only hides it, as a later test
        // shows.
        QVERIFY(!e->dialog_exists("Form2"));
        QVERIFY(e->settled());

        // The link stays open: the next download goes straight to the network code,
        // and the settings are left alone.
        e->phone.calls.clear();
        e->settings_reads = e->settings_writes = 0;
        // With the link still open there is no Connect and no port dialog.
        e->download();
        QCOMPARE(e->phone.summary(), with_pixels(Calls{"Connected"} + DOWNLOAD_AFTER_CONNECT, "Pixel", 1008));
        QCOMPARE(e->settings_reads + e->settings_writes, 0);
    }

    void the_remembered_port_survives_a_restart()
    {
        {
            auto first = editor();
            first->choose_port(1);
            first->upload();
            QCOMPARE(first->remembered(), QStringLiteral("COM2"));
        }
        auto second = editor();
        // No script is queued: the second window takes COM2 from the folder the first one wrote
        // to.
        second->download();  // no dialog
        QCOMPARE(second->phone.calls.at(1), std::string("Connect COM2F"));
        QVERIFY(second->messages.empty());
    }

    void a_remembered_port_is_used_as_it_stands()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM7"));
        e->upload();
        // A port beyond the four listed is used unchanged.
        QCOMPARE(e->phone.calls.at(1), std::string("Connect COM7F"));
        QCOMPARE(e->settings_writes, 0);  // only a port chosen in the dialog is written
    }

    void giving_up_in_the_port_dialog_ends_the_command_quietly_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("by_frame");
        for (int command : {0, 1, 2}) {
            const char* name = command == 0 ? "download" : command == 1 ? "upload" : "sms";
            // Each of the three commands is given up once by cancel_b and once by closing the
            // dialog's frame.
            QTest::addRow("%s, cancel_b", name) << command << false;
            QTest::addRow("%s, frame", name) << command << true;
        }
    }
    void giving_up_in_the_port_dialog_ends_the_command_quietly()
    {
        QFETCH(int, command);
        QFETCH(bool, by_frame);
        auto e = editor();
        // A name of the user's own, which must survive giving up.
        e->form.document().rename(QStringLiteral("mine.nol"), e->form.document().path());
        if (command == 2)
            e->type_number(QStringLiteral("555"));
        e->give_up_port(by_frame);
        command == 0 ? e->download() : command == 1 ? e->upload() : e->send();

        // Only the check for a connection is made; no connect is tried.
        QCOMPARE(e->phone.summary(), Calls{"Connected"});
        QVERIFY(e->messages.empty());
        QCOMPARE(e->settings_writes, 0);
        QCOMPARE(e->form.document().name(), QStringLiteral("mine.nol"));
        QVERIFY(e->settled());
        // Both dialogs are only hidden: the number is still there for the next send.
        QVERIFY(e->dialog_exists("Form2"));
        if (command == 2) {
            QVERIFY(e->dialog_exists("Form3"));
            // The second send shows the number dialog again with 555 still in it.
            e->scripts.push_back([](QDialog& d) {
                QCOMPARE(child<QLineEdit>(d, "Text1")->text(), QStringLiteral("555"));
            });
            e->send();
        }
    }

    void upload_gives_the_phone_the_editors_pixels()
    {
        auto e = editor();
        e->phone.phone_bits = phone_logo();
        e->choose_port(0);
        e->download();
        e->phone.calls.clear();
        e->phone.pixel_positions.clear();
        e->upload();

        QCOMPARE(e->phone.summary(),
                 with_pixels({"Connected", "NetCode", "SetKind 2", "SetNetCode 230 02", "Fetch 2 true"}, "SetPixel", 1008,
                             {"SetNetCode 230 02", "Store"}));
        QCOMPARE(e->phone.pixel_positions[1], std::make_pair(0, 1));
        // A set cell goes to the phone as 0, a clear one as 1: the phone gets its logo back.
        const std::string logo = phone_logo();
        for (std::size_t i = 0; i < logo.size(); ++i)
            QCOMPARE(e->phone.stored_values[i], logo[i] == '1' ? 0 : 1);
        QCOMPARE(e->form.document().name(), QStringLiteral("from_phone"));
        QVERIFY(e->messages.empty());
        QVERIFY(e->settled());
    }

    void a_phone_logo_of_size_0_leaves_the_editor_empty()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->form.document().apply(QStringLiteral("Draw"), logo::Bitmap::from_bits(phone_logo()));
        // A width of 0 makes the download read no pixels at all.
        e->phone.width = 0;
        e->download();
        QCOMPARE(e->phone.summary(), Calls({"Connected", "Connect COM1F", "Fetch 2 true"}) + DOWNLOAD_AFTER_CONNECT);
        // The drawn logo is still replaced: the editor is cleared and named as any download.
        QCOMPARE(e->bits(), std::string(logo::PIXELS, '0'));
        QCOMPARE(e->preview_bits(), std::string(logo::PIXELS, '0'));
        QCOMPARE(e->form.windowTitle(), QStringLiteral("Mosaicon v. 1.1 (from_phone)"));
        QVERIFY(e->messages.empty());
    }

    void send_asks_for_a_number_and_reports_the_outcome_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("send_failed");
        QTest::newRow("sent") << "+420 602 123 456" << 0;
        // Three blanks count as a number and are sent as they are.
        QTest::newRow("blanks are a number") << "   " << 0;
        // Any non-zero value from SendFailed is reported as not sent.
        QTest::newRow("refused") << "112" << 21;
    }
    void send_asks_for_a_number_and_reports_the_outcome()
    {
        QFETCH(QString, number);
        QFETCH(int, send_failed);
        auto e = editor();
        e->phone.send_failed = static_cast<std::int16_t>(send_failed);
        e->remember(QStringLiteral("COM3"));
        e->form.document().apply(QStringLiteral("Draw"), logo::Bitmap::from_bits(phone_logo()));
        e->type_number(number);
        e->send();

        QCOMPARE(e->phone.summary(),
                 with_pixels({"Connected", "Connect COM3F", "NetCode", "SetKind 2", "SetNetCode 230 02", "Fetch 2 true"},
                             "SetPixel", 1008,
                             {"SetNetCode 230 02", "SendSms " + number.toStdString(), "SendFailed"}));
        QCOMPARE(e->messages.size(), std::size_t(1));
        const RecordedMessage& m = e->messages[0];
        if (send_failed == 0) {
            QCOMPARE(m.icon, QMessageBox::NoIcon);
            QCOMPARE(m.title, QStringLiteral("Mosaicon"));
            QCOMPARE(m.text, QStringLiteral("Logo was successfully sent to number ") + number);
        } else {
            QCOMPARE(m.icon, QMessageBox::Warning);
            QCOMPARE(m.title, QStringLiteral("SMS Error"));
            QCOMPARE(m.text, QStringLiteral("Logo as SMS was not sent"));
        }
        // A refused send leaves the remembered port; only a connection failure empties it.
        QCOMPARE(e->remembered(), QStringLiteral("COM3"));  // not sent is no error
        QVERIFY(!e->dialog_exists("Form3"));
        QVERIFY(e->settled());

        // The next send starts with an empty number, and the link is still open.
        e->phone.calls.clear();
        e->scripts.push_back([](QDialog& d) {
            QVERIFY(child<QLineEdit>(d, "Text1")->text().isEmpty());
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
        e->send();
        // An empty number ends the command before the link is used at all.
        QVERIFY(e->phone.calls.empty());  // no number: the link is not touched
    }

    void no_number_touches_nothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("ok with an empty box") << 0;
        QTest::newRow("cancel_b") << 1;
        QTest::newRow("frame") << 2;
    }
    void no_number_touches_nothing()
    {
        QFETCH(int, how);
        auto e = editor();
        e->scripts.push_back([how](QDialog& d) {
            auto* text = child<QLineEdit>(d, "Text1");
            if (how != 0)
                QTest::keyClicks(text, QStringLiteral("123"));
            // Neither Escape nor Return answers the dialog; only its buttons or its frame do.
            QTest::keyClick(text, Qt::Key_Escape);  // no key answers the dialog
            QTest::keyClick(text, Qt::Key_Return);
            QVERIFY(d.isVisible());
            if (how == 2)
                d.close();
            else
                QTest::mouseClick(child<ImageButton>(d, how == 0 ? "ok_b" : "cancel_b"), Qt::LeftButton);
        });
        e->send();
        QVERIFY(e->phone.calls.empty());
        // With no number, not even the remembered port is read.
        QCOMPARE(e->settings_reads + e->settings_writes, 0);
        QVERIFY(e->messages.empty());
        QVERIFY(e->settled());
    }

    void any_failure_ends_in_the_error_trap_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("fail_call");
        QTest::addColumn<int>("fail_at");
        QTest::addColumn<int>("calls_made");
        // Remembered port COM3, link closed; calls_made counts the failing call too.
        QTest::newRow("download, Connect") << 0 << "Connect" << 1 << 2;
        QTest::newRow("download, first Fetch") << 0 << "Fetch" << 1 << 3;
        QTest::newRow("download, NetCode") << 0 << "NetCode" << 1 << 4;
        QTest::newRow("download, 500th Pixel") << 0 << "Pixel" << 500 << 9 + 500;
        // Upload makes six calls before its 1008 SetPixel calls, then SetNetCode and Store: 6 +
        // 1008 + 2.
        QTest::newRow("upload, 500th SetPixel") << 1 << "SetPixel" << 500 << 6 + 500;
        QTest::newRow("upload, Store") << 1 << "Store" << 1 << 6 + 1008 + 2;
        // Send makes the same six calls and 1008 SetPixel calls, then SetNetCode and SendSms.
        QTest::newRow("sms, SendSms") << 2 << "SendSms" << 1 << 6 + 1008 + 2;
    }
    void any_failure_ends_in_the_error_trap()
    {
        QFETCH(int, command);
        QFETCH(QString, fail_call);
        QFETCH(int, fail_at);
        QFETCH(int, calls_made);
        auto e = editor();
        e->remember(QStringLiteral("COM3"));
        e->form.document().rename(QStringLiteral("mine.nol"), e->form.document().path());
        e->form.update_caption();
        // Every cell on the phone is set, so the number of set cells in the editor equals the
        // number of pixels read.
        e->phone.phone_bits = std::string(logo::PIXELS, '1');
        e->phone.fail_call = fail_call.toStdString();
        e->phone.fail_at = fail_at;
        if (command == 2)
            e->type_number(QStringLiteral("555"));
        command == 0 ? e->download() : command == 1 ? e->upload() : e->send();

        QCOMPARE(static_cast<int>(e->phone.calls.size()), calls_made);
        QCOMPARE(e->messages.size(), std::size_t(1));
        QCOMPARE(e->messages[0].icon, QMessageBox::Warning);
        QCOMPARE(e->messages[0].title, CONNECTION_ERROR);
        QCOMPARE(e->messages[0].text, NO_PHONE + QStringLiteral("COM3"));
        // The trap empties the remembered port, so the next command has to ask for one again.
        QVERIFY(e->remembered().isEmpty());
        QVERIFY(!e->dialog_exists("Form2"));
        QVERIFY(!e->dialog_exists("Form3"));
        QVERIFY(e->settled());
        if (fail_call == QStringLiteral("Pixel")) {
            // What was painted stays painted: 499 cells, 35 whole columns and 9 of the next.
            const std::string painted = e->bits();
            // 499 = 35 · 14 + 9: the 500th read failed, and the 499 before it stayed painted.
            QCOMPARE(static_cast<int>(std::count(painted.begin(), painted.end(), '1')), 499);
            QCOMPARE(e->preview_bits(), e->bits());
            // One step, named as every download is, and the caption says so.
            QCOMPARE(e->form.document().name(), QStringLiteral("from_phone"));
            QCOMPARE(e->form.windowTitle(), QStringLiteral("Mosaicon v. 1.1 (from_phone)"));
            // The partial download is still a single history step.
            QCOMPARE(e->form.document().history().count(), 1);
        }

        // The next command that finds the link closed asks for a port, with "COM1" selected.
        e->phone.fail_call.clear();
        e->phone.calls.clear();
        e->choose_port(0);
        e->upload();
        QCOMPARE(e->phone.calls.at(1), std::string("Connect COM1F"));
    }

    void a_failure_on_an_open_link_names_no_port()
    {
        auto e = editor();
        e->phone.connected = true;
        e->phone.fail_call = "NetCode";
        e->phone.fail_at = 1;
        e->phone.failure_drops_link = false;
        e->download();
        // The link counts as open, so there is no Connect, and the failing NetCode ends the
        // command.
        QCOMPARE(e->phone.summary(), Calls({"Connected", "NetCode"}));
        QCOMPARE(e->messages.at(0).text, NO_PHONE);
        // No port was read for an open link, so the message names none, while the trap still
        // writes the empty port once.
        QCOMPARE(e->settings_reads, 0);
        QCOMPARE(e->settings_writes, 1);  // the trap empties the remembered port
    }

    void the_port_dialog_lists_the_four_com_ports_first()
    {
        auto e = editor();
        e->scripts.push_back([](QDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Port selection"));
            auto* ports = child<QComboBox>(d, "Combo1");
            // The four COM ports come first; other entries may follow them.
            QVERIFY(ports->count() >= 4);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(ports->itemText(i), QStringLiteral("COM%1").arg(i + 1));
            QTest::keyClick(ports, Qt::Key_Down);
            QTest::keyClick(&d, Qt::Key_Escape);  // no key answers the dialog
            QVERIFY(d.isVisible());
            QCOMPARE(ports->currentText(), QStringLiteral("COM2"));
            QTest::mouseClick(child<ImageButton>(d, "cancel_b"), Qt::LeftButton);
            // Cancel leaves nothing selected, so the next showing starts again on "COM1".
            QCOMPARE(ports->currentIndex(), -1);
        });
        e->upload();
        // Shown again, it selects "COM1" whatever was chosen before.
        e->choose_port(0);
        e->upload();
    }

    void the_port_dialog_lists_the_phones_running_when_it_is_shown()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // Restores the variable however the test ends, so later tests read their own runtime
        // folder.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtime); });
        // The announcement below is made inside the test's folder rather than the user's runtime
        // folder.
        qputenv("XDG_RUNTIME_DIR", folder->path().toUtf8());
        auto lists = [](const QString& port, bool listed) {
            return [port, listed](QDialog& d) {
                // An announced port appears after the four COM ports, at index 4 or beyond, and
                // "COM1" stays selected.
                QCOMPARE(child<QComboBox>(d, "Combo1")->findText(port) >= 4, listed);
                QCOMPARE(child<QComboBox>(d, "Combo1")->currentText(), QStringLiteral("COM1"));
                QTest::mouseClick(child<ImageButton>(d, "cancel_b"), Qt::LeftButton);
            };
        };
        // Giving up keeps the dialog for the next command; a phone started meanwhile
        // is listed there, and gone again once it has stopped.
        auto e = editor();
        e->scripts.push_back(lists(QStringLiteral("/dev/null"), false));
        e->upload();
        {
            // The announcement lasts until the end of this block, and the dialog shown after it
            // must no longer list the port.
            const phone_announcements::Announcement phone("/dev/null");
            e->scripts.push_back(lists(QStringLiteral("/dev/null"), true));
            e->upload();
        }
        e->scripts.push_back(lists(QStringLiteral("/dev/null"), false));
        e->upload();
    }

    void the_dialogs_labels_show_their_whole_text()
    {
        // The labels' places were measured for another platform's font.
        auto whole_text_shows = [](QDialog& d) {
            const QList<QLabel*> labels = d.findChildren<QLabel*>();
            QVERIFY(!labels.isEmpty());
            for (const QLabel* label : labels) {
                // What lies over the label, placed after it, hides the rest of it.
                QRect room = label->geometry();
                const qsizetype place = d.children().indexOf(label);
                // Only siblings placed after the label are drawn over it, and only those that
                // overlap it and begin to its right cut its width.
                for (const QObject* o : d.children().mid(place + 1)) {
                    const auto* w = qobject_cast<const QWidget*>(o);
                    if (w && w->geometry().intersects(room) && w->x() > room.x())
                        room.setRight(w->x() - 1);
                }
                const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
                // The text is laid out in the room's width with the label's alignment and
                // wrapping; 1000 gives room to grow down, so the height shows whether the text
                // fits.
                const QRect needed =
                    QFontMetrics(label->font()).boundingRect(QRect(0, 0, room.width(), 1000), flags, label->text());
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                         qPrintable(QStringLiteral("%1: needs %2 x %3, has %4 x %5")
                                        .arg(label->text())
                                        .arg(needed.width())
                                        .arg(needed.height())
                                        .arg(room.width())
                                        .arg(room.height())));
            }
            QTest::mouseClick(child<ImageButton>(d, "cancel_b"), Qt::LeftButton);
        };
        auto e = editor();
        e->scripts.push_back(whole_text_shows);
        // With no port remembered, upload shows the port dialog, and send shows the number dialog
        // first; the script cancels each.
        e->upload();
        e->scripts.push_back(whole_text_shows);
        e->send();
    }

    void a_link_that_stops_answering_names_its_port()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM3"));
        e->download();
        QVERIFY(e->messages.empty());
        e->phone.fail_call = "Store";
        e->phone.fail_at = 1;
        // The link was opened by the download at COM3, and a failure later still names that port.
        e->upload();
        QCOMPARE(e->messages.size(), std::size_t(1));
        QCOMPARE(e->messages[0].text, NO_PHONE + QStringLiteral("COM3"));
    }

    void the_phone_port_entry_chooses_and_remembers_a_port()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->download();
        e->phone.calls.clear();
        e->choose_port(1);
        // The menu entry only chooses the port; the port is not used until a command needs it.
        child<QAction>(e->form, "logo_phone_port")->trigger();
        QCOMPARE(e->remembered(), QStringLiteral("COM2"));
        // The link open at the old port closes; the next command opens the new one.
        QCOMPARE(e->phone.calls, (Calls{"Connected", "Disconnect"}));
        e->phone.calls.clear();
        e->download();
        QCOMPARE(e->phone.calls.at(1), std::string("Connect COM2F"));
        QVERIFY(e->messages.empty());

        // Given up: nothing changes.
        e->phone.calls.clear();
        e->give_up_port(false);
        child<QAction>(e->form, "logo_phone_port")->trigger();
        QCOMPARE(e->remembered(), QStringLiteral("COM2"));
        // Giving up leaves both the port and the open link alone.
        QVERIFY(e->phone.calls.empty());
    }

    void a_second_command_does_nothing_while_one_runs()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->form.document().rename(QStringLiteral("mine.nol"), e->form.document().path());
        e->form.document().apply(QStringLiteral("Draw"), logo::Bitmap::from_bits("1"));
        e->phone.phone_bits = phone_logo();
        bool tried = false;
        // Runs inside the download's connect, while the command is still in progress.
        e->phone.during_connect = [&] {
            tried = true;
            e->upload();
            e->send();
            child<QAction>(e->form, "Logo_new")->trigger();
            // The history stands still too: the download will replace the logo in hand.
            child<QAction>(e->form, "edit_undo")->trigger();
            // The key click reaches the window only if it is active.
            QApplication::setActiveWindow(&e->form);
            QTest::keyClick(&e->form, Qt::Key_Z, Qt::ControlModifier);
        };
        e->download();
        QVERIFY(tried);
        QCOMPARE(e->phone.summary(),
                 with_pixels(Calls({"Connected", "Connect COM1F", "Fetch 2 true"}) + DOWNLOAD_AFTER_CONNECT, "Pixel", 1008));
        QCOMPARE(e->form.document().name(), QStringLiteral("from_phone"));
        // Two steps: the Draw and the download, with the index at the end of the history.
        QCOMPARE(e->form.document().history().count(), 2);
        QCOMPARE(e->form.document().history().index(), 2);
        QCOMPARE(e->bits(), phone_logo());
        // Once it has ended, commands run again.
        e->phone.calls.clear();
        e->upload();
        QVERIFY(!e->phone.calls.empty());
    }

    void closing_waits_for_the_running_command_then_disconnects()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->phone.during_connect = [&] {
            // close returns false while a command runs.
            QVERIFY(!e->form.close());  // refused while the command runs
            QVERIFY(e->form.isVisible());
        };
        e->download();
        // The close waits until the download has ended, then the window goes.
        QTRY_VERIFY(!e->form.isVisible());
        QCOMPARE(e->phone.calls.back(), std::string("Disconnect"));
        // All 1008 pixels were read, so closing did not cut the download short.
        QCOMPARE(std::count(e->phone.calls.begin(), e->phone.calls.end(), std::string("Pixel")), 1008);
    }

    void a_startup_logo_is_downloaded_and_uploaded_whole_but_never_sent()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->startup_phone();
        e->download();
        // A startup download reads 84 · 48 = 4032 pixels, and its calls differ from the operator
        // logo's: no Fetch before NetCode and no network code set.
        QCOMPARE(e->phone.summary(), with_pixels({"Connected", "Connect COM1F", "NetCode", "SetKind 1", "Fetch 1 true",
                                                  "LogoWidth", "LogoHeight"},
                                                 "Pixel", 84 * 48));
        QVERIFY(e->messages.empty());
        QCOMPARE(e->form.document().kind(), logo::Kind::startup_logo);
        QCOMPARE(e->bits(), pattern(84, 48));
        QCOMPARE(e->form.document().name(), QStringLiteral("from_phone"));
        QVERIFY(e->settled());

        e->phone.calls.clear();
        e->upload();
        // Upload stores straight after the pixels, with no network code.
        QCOMPARE(e->phone.summary(), with_pixels({"Connected", "NetCode", "SetKind 1", "Fetch 1 true", "LogoWidth", "LogoHeight"},
                                                 "SetPixel", 84 * 48, {"Store"}));
        const std::string drawn = pattern(84, 48);
        for (std::size_t i = 0; i < drawn.size(); ++i)
            QCOMPARE(e->phone.stored_values.at(i), drawn[i] == '1' ? 0 : 1);

        // The phones take a startup logo by cable only: said plainly, nothing asked or sent.
        e->phone.calls.clear();
        // Refused before any dialog or call.
        e->send();
        QCOMPARE(e->phone.summary(), Calls{});
        QCOMPARE(e->messages.size(), std::size_t(1));
        QCOMPARE(e->messages[0].text, QStringLiteral("A startup logo cannot be sent as SMS: upload it to the phone instead."));
    }

    void a_caller_logo_goes_by_the_group_chosen_with_its_name()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->set_kind(logo::Kind::caller_logo);
        e->phone.phone_bits = phone_logo();
        // Giving up in the group dialog asks nothing of the phone.
        e->choose_group(1, {}, false);
        e->download();
        QCOMPARE(e->phone.summary(), Calls{});

        // Two presses down lead to group 3, and "Band" is typed as its name.
        e->choose_group(2, QStringLiteral("Band"));
        e->download();
        QCOMPARE(e->phone.summary(),
                 with_pixels({"Connected", "Connect COM1F", "NetCode", "SetKind 3", "SetGroup 3", "Fetch 3 true",
                              "LogoWidth", "LogoHeight"},
                             "Pixel", 1008, {"GroupName"}));
        QCOMPARE(e->bits(), phone_logo());
        QCOMPARE(e->form.document().details().caller_group, 3);
        // The library told no name: the one given is kept.
        QCOMPARE(e->form.document().details().group_name, std::string("Band"));

        // The dialog opens on the logo's group and name; a name the phone tells wins.
        e->phone.group_name = "Family";
        e->scripts.push_back([](QDialog& d) {
            // The dialog opens on the group and name the logo already has.
            QCOMPARE(child<QComboBox>(d, "Combo1")->currentText(), QStringLiteral("3"));
            QCOMPARE(child<QLineEdit>(d, "Text1")->text(), QStringLiteral("Band"));
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
        e->download();
        QCOMPARE(e->form.document().details().group_name, std::string("Family"));

        e->phone.calls.clear();
        e->choose_group(0, QStringLiteral("Mates"));
        e->upload();
        QCOMPARE(e->phone.summary(), with_pixels({"Connected", "NetCode", "SetKind 3", "SetGroup 3", "Fetch 3 true",
                                                  "LogoWidth", "LogoHeight"},
                                                 "SetPixel", 1008, {"SetGroupName Mates", "Store"}));
        QCOMPARE(e->form.document().details().group_name, std::string("Mates"));

        e->phone.calls.clear();
        e->type_number(QStringLiteral("555"));
        e->send();
        // Send writes the pixels and the number, but neither the group nor its name.
        QCOMPARE(e->phone.summary(), with_pixels({"Connected", "NetCode", "SetKind 3"}, "SetPixel", 1008,
                                                 {"SendSms 555", "SendFailed"}));
        QCOMPARE(e->messages.back().text, QStringLiteral("Logo was successfully sent to number 555"));
        QVERIFY(e->settled());
    }

    void a_picture_message_is_sent_with_its_text()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->set_kind(logo::Kind::picture_message);
        e->download();
        e->upload();
        QCOMPARE(e->phone.summary(), Calls{});
        QCOMPARE(e->messages.size(), std::size_t(2));
        // Download and upload refuse a picture message, each with its own message, and ask nothing
        // of the phone.
        QCOMPARE(e->messages[0].text, QStringLiteral("A picture message is sent as SMS: the phone keeps none to download."));

        e->scripts.push_back([](QDialog& d) {
            auto* text = child<QLineEdit>(d, "Text2");
            QVERIFY(text->isVisible());
            // Asked under the number, before the note and the buttons that end the dialog.
            const QRect ok = child<ImageButton>(d, "ok_b")->geometry();
            // The text box sits below the number box and above both buttons, while OK stays inside
            // the dialog.
            QVERIFY(text->y() > child<QLineEdit>(d, "Text1")->geometry().bottom());
            QVERIFY(text->geometry().bottom() < ok.top());
            QVERIFY(text->geometry().bottom() < child<ImageButton>(d, "cancel_b")->y());
            QVERIFY(d.rect().contains(ok));
            QTest::keyClicks(text, QStringLiteral("See you at 8!"));
            QTest::keyClicks(child<QLineEdit>(d, "Text1"), QStringLiteral("555"));
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
        e->send();
        // The text goes to the phone before the pixels, 72 · 28 = 2016 of them.
        QCOMPARE(e->phone.summary(), with_pixels({"Connected", "Connect COM1F", "NetCode", "SetKind 4", "SetText See you at 8!"},
                                                 "SetPixel", 72 * 28, {"SendSms 555", "SendFailed"}));
        QCOMPARE(e->messages.back().text, QStringLiteral("Logo was successfully sent to number 555"));
        QCOMPARE(e->form.document().details().message_text, std::string("See you at 8!"));

        // The text stays with the picture; an operator logo is asked for no text.
        e->scripts.push_back([](QDialog& d) {
            QCOMPARE(child<QLineEdit>(d, "Text2")->text(), QStringLiteral("See you at 8!"));
            QTest::mouseClick(child<ImageButton>(d, "cancel_b"), Qt::LeftButton);
        });
        // Cancelled: the text dialog is just shown again with the kept text.
        e->send();
        e->set_kind(logo::Kind::operator_logo);
        e->scripts.push_back([](QDialog& d) {
            QVERIFY(child<QLineEdit>(d, "Text2")->isHidden());
            // For an operator logo the text box is hidden and the dialog keeps the height and
            // button place measured in twips.
            QCOMPARE(d.height(), twips_to_px(1080));
            QCOMPARE(child<ImageButton>(d, "ok_b")->geometry(), twips_rect(4005, 540, 990, 360));
            QTest::mouseClick(child<ImageButton>(d, "cancel_b"), Qt::LeftButton);
        });
        e->send();
    }

    void a_phone_that_reports_a_size_no_kind_has_is_a_connection_error_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("detail");
        const auto startup = static_cast<int>(logo::Kind::startup_logo);
        const auto caller = static_cast<int>(logo::Kind::caller_logo);
        QTest::newRow("startup larger than any") << startup << false << 100 << 70
                                                 << "The phone reported a startup logo of 100 x 70 pixels, a size no startup logo has.";
        QTest::newRow("startup of nothing") << startup << true << 0 << 0
                                            << "The phone reported a startup logo of 0 x 0 pixels, a size no startup logo has.";
        QTest::newRow("caller of a picture's size") << caller << false << 72 << 28
                                                    << "The phone reported a caller group logo of 72 x 28 pixels, a size no caller group logo has.";
        // 96 x 65 is a size a startup logo can have, but it is not the one being edited, so the
        // detail gives both sizes.
        QTest::newRow("startup of another screen") << startup << true << 96 << 65
                                                   << "The phone's startup logo is 96 x 65 pixels; this one is 84 x 48 pixels.";
    }
    void a_phone_that_reports_a_size_no_kind_has_is_a_connection_error()
    {
        QFETCH(int, kind);
        QFETCH(bool, upload);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, detail);
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->set_kind(static_cast<logo::Kind>(kind));
        const logo::Bitmap before = e->form.logo();
        e->phone.width = static_cast<std::int16_t>(width);
        e->phone.height = static_cast<std::int16_t>(height);
        if (static_cast<logo::Kind>(kind) == logo::Kind::caller_logo)
            e->choose_group(0);
        upload ? e->upload() : e->download();
        QCOMPARE(e->messages.size(), std::size_t(1));
        QCOMPARE(e->messages[0].title, CONNECTION_ERROR);
        // The detail follows the port name on a new line.
        QCOMPARE(e->messages[0].text, NO_PHONE + QStringLiteral("COM1\n") + detail);
        // Nothing half-done: no pixel asked or written, nothing stored, the editor as it was.
        QCOMPARE(e->phone.counts["Pixel"] + e->phone.counts["SetPixel"] + e->phone.counts["Store"], 0);
        QCOMPARE(e->form.logo(), before);
        QCOMPARE(e->form.document().name(), QStringLiteral("new_logo"));
        // Like any connection error, the remembered port is emptied.
        QCOMPARE(e->remembered(), QString());
        QVERIFY(e->settled());
    }

    void a_download_that_fails_part_way_leaves_the_editor_as_it_was()
    {
        auto e = editor();
        e->remember(QStringLiteral("COM1"));
        e->startup_phone();
        e->phone.fail_call = "Pixel";
        e->phone.fail_at = 500;
        e->download();
        // The injected failure's own text becomes the detail line.
        QCOMPARE(e->messages.at(0).text, NO_PHONE + QStringLiteral("COM1\ninjected failure at Pixel #500"));
        // A startup download that fails part way leaves the blank logo, while the operator-logo
        // download in the error-trap test keeps the 499 painted cells.
        QCOMPARE(e->form.logo(), logo::Bitmap(84, 48));
        QCOMPARE(e->form.document().name(), QStringLiteral("new_logo"));
        QVERIFY(e->settled());
    }
};

QTEST_MAIN(TestPhoneCommands)
#include "test_phone_commands.moc"
