// The editor's phone commands through the real libgammu backend and its worker
// thread, against mosaicon-phone on a pseudo-terminal.
#include "main_window/main_window.h"
#include "model/logo.h"
#include "phone/link/gammu_link.h"
#include "phone/link/worker_link.h"
#include "platform/image_button.h"
#include "support/fakes.h"
#include "support/widgets.h"
#include "virtual_phone/phone_process.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <signal.h>

using namespace std::chrono_literals;

namespace {
// The phone's logo as its state folder shows it: the network code, then the picture.
std::string phone_logo_bits(const PhoneProcess& phone)
{
    // The first line of logo.txt holds the network code, so the picture starts after the first
    // newline. If the file had no newline, find returns npos, npos + 1 wraps to 0, and the whole
    // text would be read as the picture.
    const std::string text = read_text(phone.state() / "logo.txt");
    return logo::bits_from_text_picture(std::string_view(text).substr(text.find('\n') + 1));
}

// Short deadlines keep a phone that never answers from holding the test for long.
const WorkerDeadlines TEST_DEADLINES{.call = 3s, .send = 5s, .grace = 5s};
}  // namespace

// Members are destroyed in reverse order of declaration. The form therefore goes first, and the
// settings folder, the recorded messages and the scripts still exist while it is torn down.
struct PhoneRun {
    QTemporaryDir settings_folder;
    Module1 module1;
    std::vector<RecordedMessage> messages;
    std::vector<ScriptedModal::Script> scripts;
    // The real libgammu link runs behind the worker-thread wrapper with the short test deadlines.
    // module1 is declared above the form, so it is built before the form and outlives it.
    MainWindow form{module1, make_worker_phone_link(make_gammu_phone_link, TEST_DEADLINES)};

    PhoneRun()
    {
        // The services are swapped before show(). Message boxes land in `messages`, and every
        // modal dialog is answered by a script from `scripts`.
        form.services().messages = std::make_unique<RecordingMessages>(messages);
        form.services().modal = std::make_unique<ScriptedModal>(scripts);
        form.services().settings = make_settings_store(settings_folder.filePath(QStringLiteral("TELORIKA.ini")));
        form.show();
    }
    // Any script left over means a dialog the test expected never opened. The failure is reported
    // against this file and line.
    ~PhoneRun() { QTest::qVerify(scripts.empty(), "scripts.empty()", "a scripted dialog never ran", __FILE__, __LINE__); }

    // Buttons are found by object name, so a renamed widget fails the lookup rather than clicking
    // something else.
    void click(const char* button) { QTest::mouseClick(child<ImageButton>(form, button), Qt::LeftButton); }

    // The port dialog answered with the virtual phone, picked from the list by keys.
    void choose(const PhoneProcess& phone)
    {
        // The variable is set here, when the script is queued, so it already holds when the port
        // dialog runs later.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(phone.runtime().string()));
        // The device path is copied into the lambda as a QString, so the script does not depend on
        // `phone` when it runs.
        scripts.push_back([device = QString::fromStdString(phone.device())](QDialog& d) {
            auto* ports = child<QComboBox>(d, "Combo1");
            // The device must appear at index 4 or later in the port list.
            QVERIFY2(ports->findText(device) >= 4, qPrintable(device));
            // Down is pressed until the device is current. Stopping at the last entry keeps the
            // loop finite if the text never matches.
            while (ports->currentText() != device && ports->currentIndex() < ports->count() - 1)
                QTest::keyClick(ports, Qt::Key_Down);
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
    }
    // The number dialog comes before any port dialog.
    void send_to(const QString& number)
    {
        // The script goes in front, so it answers the number dialog ahead of a port script already
        // queued by choose().
        scripts.insert(scripts.begin(), [number](QDialog& d) {
            QTest::keyClicks(child<QLineEdit>(d, "Text1"), number);
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
        click("send");
    }
    std::string bits() const { return form.logo().bits(); }
    // Returns an empty string when nothing was reported. Otherwise it joins title and text, e.g.
    // "SMS Error: Logo as SMS was not sent".
    QString last_message() const { return messages.empty() ? QString() : messages.back().title + ": " + messages.back().text; }
};

class TestPhoneE2e : public QObject {
    Q_OBJECT
private slots:
    // One phone session covers download, undo/redo, a mouse edit, upload, a re-download that
    // proves the upload, and an SMS.
    void download_edit_upload_download_again_and_send()
    {
        PhoneProcess phone(fresh_folder("transfer"));
        PhoneRun run;
        run.choose(phone);
        run.click("down");
        QVERIFY2(run.messages.empty(), qPrintable(run.last_message()));
        const std::string original = phone_logo_bits(phone);
        QCOMPARE(run.bits(), original);
        // The window title carries the document name: from_phone after a download, new_logo for a
        // blank one.
        QCOMPARE(run.form.windowTitle(), QStringLiteral("Mosaicon v. 1.1 (from_phone)"));
        // The download is one step: undone, the blank new logo is back; redone, the phone's.
        QApplication::setActiveWindow(&run.form);
        QTest::keyClick(&run.form, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(run.form.logo().count(), 0);
        QCOMPARE(run.form.windowTitle(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
        QTest::keyClick(&run.form, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(run.bits(), original);
        QCOMPARE(run.form.windowTitle(), QStringLiteral("Mosaicon v. 1.1 (from_phone)"));
        // The undo action's text names the step it would undo, which shows the download was
        // recorded as a single step.
        QCOMPARE(child<QAction>(run.form, "edit_undo")->text(), QStringLiteral("&Undo Download from phone"));

        // Edit with the mouse: a dot in the empty middle of the bottom rows.
        auto* grid = child<GridControl>(run.form, "MSFlexGrid1");
        // The mouse is moved onto the cell before the click, on the same point, which is the
        // centre of grid row 12, column 40.
        QTest::mouseMove(grid, grid->cell_rect(12, 40).center());
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cell_rect(12, 40).center());
        std::string edited = original;
        // The bits string is row-major, so row 12, column 40 sits at 12 * WIDTH + 40. The expected
        // value toggles that character.
        edited[12 * logo::WIDTH + 40] = edited[12 * logo::WIDTH + 40] == '1' ? '0' : '1';
        QCOMPARE(run.bits(), edited);

        run.click("up");
        QVERIFY2(run.messages.empty(), qPrintable(run.last_message()));
        QCOMPARE(phone_logo_bits(phone), edited);

        // Drawing a default bitmap overwrites the editor's picture. The following download can
        // then match `edited` only if the upload reached the phone.
        run.form.document().apply(QStringLiteral("Draw"), logo::Bitmap{});
        run.click("down");
        QCOMPARE(run.bits(), edited);

        run.send_to(QStringLiteral("+420777123456"));
        QCOMPARE(run.last_message(), QStringLiteral("Mosaicon: Logo was successfully sent to number +420777123456"));
        // The outbox file is the phone's record of what was sent, checked for the typed number and
        // the network code.
        const std::string outbox = read_text(phone.state() / "outbox.txt");
        QVERIFY2(outbox.find("number: +420777123456") != std::string::npos, outbox.c_str());
        QVERIFY(outbox.find("network: 230 02") != std::string::npos);
    }

    void a_refused_sms_is_reported()
    {
        // --sms-fail makes the virtual phone refuse messages, which the editor reports under "SMS
        // Error".
        PhoneProcess phone(fresh_folder("refused"), {"--sms-fail"});
        PhoneRun run;
        run.choose(phone);
        run.send_to(QStringLiteral("112"));
        QCOMPARE(run.last_message(), QStringLiteral("SMS Error: Logo as SMS was not sent"));
    }

    void an_sms_to_what_is_no_number_is_refused()
    {
        // The number goes out as typed; the network refuses it.
        PhoneProcess phone(fresh_folder("no-number"));
        PhoneRun run;
        run.choose(phone);
        run.send_to(QStringLiteral("abc"));
        QCOMPARE(run.last_message(), QStringLiteral("SMS Error: Logo as SMS was not sent"));
        // The phone's log shows that the text "abc" reached the phone unchanged before being
        // refused.
        QVERIFY2(phone.log().find("SMS to abc refused") != std::string::npos, phone.log().c_str());
    }

    void a_phone_that_does_not_answer_ends_in_the_error_trap()
    {
        // With --no-answer, the download ends through the call deadline, about 3s. The override
        // cursor must also have been restored afterwards.
        PhoneProcess phone(fresh_folder("silent"), {"--no-answer"});
        PhoneRun run;
        run.choose(phone);
        run.click("down");
        QCOMPARE(run.last_message(),
                 QStringLiteral("Connection Error: No Mobile Phone is connected to port ") + QString::fromStdString(phone.device()));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void a_dropped_link_is_opened_afresh_by_the_next_command()
    {
        // The phone is held by pointer so it can be killed and replaced by a new process mid-test.
        auto phone = std::make_unique<PhoneProcess>(fresh_folder("dropped"));
        PhoneRun run;
        run.choose(*phone);
        run.click("down");
        QVERIFY2(run.messages.empty(), qPrintable(run.last_message()));

        phone->stop(SIGKILL);  // the cable pulled
        run.click("up");
        // Exactly one message: the failed upload reports a single Connection Error.
        QCOMPARE(run.messages.size(), std::size_t(1));
        QCOMPARE(run.messages[0].title, QStringLiteral("Connection Error"));

        // A phone again: the next command asks for the port and goes through.
        phone = std::make_unique<PhoneProcess>(fresh_folder("dropped-again"));
        run.choose(*phone);
        run.click("down");
        // Still one message, so the reopened link raised no new error, and the logo matches the
        // new phone's state.
        QCOMPARE(run.messages.size(), std::size_t(1));
        QCOMPARE(run.bits(), phone_logo_bits(*phone));
    }

    void every_kind_through_libgammu()
    {
        // --model 8210 starts the virtual phone as that model for this test of every logo kind.
        PhoneProcess phone(fresh_folder("kinds"), {"--model", "8210"});
        PhoneRun run;
        run.choose(phone);
        const auto new_logo = [&](logo::Kind kind) {
            const auto& info = logo::kind_info(kind);
            // Each kind starts from a blank bitmap of that kind's width and height, named
            // new_logo.
            run.form.document().replace(QStringLiteral("New"), logo::Bitmap(info.width, info.height), QStringLiteral("new_logo"),
                                        QString(), kind);
        };
        // skip_lines drops header lines before the picture. A parse failure yields a 1×1 bitmap,
        // so the comparison fails instead of throwing.
        const auto state_picture = [&](const char* file, int skip_lines) {
            std::string text = read_text(phone.state() / file);
            for (int i = 0; i < skip_lines; ++i)
                text.erase(0, text.find('\n') + 1);
            return logo::bitmap_from_text_picture(text).value_or(logo::Bitmap(1, 1));
        };
        // The bitmap is taken by value, so the caller's copy keeps its pixels.
        const auto flipped = [](logo::Bitmap bitmap, int x, int y) {
            bitmap.set_pixel(x, y, !bitmap.pixel(x, y));
            return bitmap;
        };

        // The startup logo: down, one pixel changed, up again.
        new_logo(logo::Kind::startup_logo);
        run.click("down");
        QVERIFY2(run.messages.empty(), qPrintable(run.last_message()));
        QCOMPARE(run.form.logo(), state_picture("startup.txt", 0));
        const logo::Bitmap startup = flipped(run.form.logo(), 80, 45);
        run.form.document().apply(QStringLiteral("Draw"), startup);
        run.click("up");
        QVERIFY2(run.messages.empty(), qPrintable(run.last_message()));
        QCOMPARE(state_picture("startup.txt", 0), startup);

        // Caller group 2, named in the dialog: down, changed, up, and sent.
        new_logo(logo::Kind::caller_logo);
        // One Down in Combo1 moves to the next group entry, and the name goes into Text1 before
        // OK.
        const auto group_two = [&](const QString& name) {
            run.scripts.push_back([name](QDialog& d) {
                QTest::keyClick(child<QComboBox>(d, "Combo1"), Qt::Key_Down);
                QTest::keyClicks(child<QLineEdit>(d, "Text1"), name);
                QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
            });
        };
        group_two(QStringLiteral("Band"));
        run.click("down");
        QVERIFY2(run.messages.empty(), qPrintable(run.last_message()));
        // caller2.txt has three header lines, name, ringtone and logo, ahead of the picture (see
        // the exact content checked below).
        QCOMPARE(run.form.logo(), state_picture("caller2.txt", 3));
        const logo::Bitmap caller = flipped(run.form.logo(), 40, 12);
        run.form.document().apply(QStringLiteral("Draw"), caller);
        // The upload dialog must already show group 2, carried over from the download, so it is
        // accepted untouched.
        run.scripts.push_back([](QDialog& d) {
            QCOMPARE(child<QComboBox>(d, "Combo1")->currentText(), QStringLiteral("2"));
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
        run.click("up");
        QVERIFY2(run.messages.empty(), qPrintable(run.last_message()));
        QCOMPARE(read_text(phone.state() / "caller2.txt"), "name: Band\nringtone: 16\nlogo: shown\n" + logo::text_picture(caller));
        run.send_to(QStringLiteral("+420777000111"));
        QCOMPARE(run.last_message(), QStringLiteral("Mosaicon: Logo was successfully sent to number +420777000111"));

        // A picture message with its text.
        new_logo(logo::Kind::picture_message);
        // The pixels run diagonally and wrap every 28 rows: x = 30 sets (30, 2), since 30 % 28 =
        // 2.
        logo::Bitmap picture(72, 28);
        for (int x = 0; x < 72; ++x)
            picture.set_pixel(x, x % 28);
        run.form.document().apply(QStringLiteral("Draw"), picture);
        // Queued at the front, like send_to, so this dialog is answered before any other script
        // still waiting.
        run.scripts.insert(run.scripts.begin(), [](QDialog& d) {
            auto* text = child<QLineEdit>(d, "Text2");
            QTest::keyClicks(text, QStringLiteral("Zo"));
            // The non-ASCII ë is sent as one key event carrying its text, between the ASCII parts,
            // so the SMS text is checked as "Zoë's party".
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QStringLiteral("ë"), Qt::NoModifier);
            QTest::keyClicks(text, QStringLiteral("'s party"));
            QTest::keyClicks(child<QLineEdit>(d, "Text1"), QStringLiteral("+420777000222"));
            QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
        });
        run.click("send");
        QCOMPARE(run.last_message(), QStringLiteral("Mosaicon: Logo was successfully sent to number +420777000222"));

        const std::string outbox = read_text(phone.state() / "outbox.txt");
        // Both messages sent in this run must appear in the outbox, each with its kind, number and
        // exact picture.
        QVERIFY2(outbox.find("kind: caller\nnumber: +420777000111\nlogo:\n" + logo::text_picture(caller)) != std::string::npos,
                 outbox.c_str());
        QVERIFY2(outbox.find("kind: picture\nnumber: +420777000222\ntext: Zoë's party\npicture:\n" +
                             logo::text_picture(picture)) != std::string::npos,
                 outbox.c_str());
    }

    void a_refused_picture_message_is_reported()
    {
        PhoneProcess phone(fresh_folder("refused-picture"), {"--sms-fail"});
        PhoneRun run;
        run.choose(phone);
        // A blank 72×28 picture message is enough here; the phone refuses every SMS regardless of
        // content.
        run.form.document().replace(QStringLiteral("New"), logo::Bitmap(72, 28), QStringLiteral("new_logo"), QString(),
                                    logo::Kind::picture_message);
        run.send_to(QStringLiteral("112"));
        QCOMPARE(run.last_message(), QStringLiteral("SMS Error: Logo as SMS was not sent"));
    }
};

QTEST_MAIN(TestPhoneE2e)
#include "test_phone_e2e.moc"
