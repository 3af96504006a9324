// The libgammu backend's own rules (port names, network codes, the logo object) and
// the worker that runs the blocking calls: events keep flowing, deadlines hold.
#include "model/logo.h"
#include "phone/link/gammu_link.h"
#include "phone/link/worker_link.h"
#include "virtual_phone/phone_process.h"
#include "virtual_phone/picture.h"

#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {
// A backend whose calls take as long as the test says, on whichever thread runs them.
struct SlowPhone {
    std::mutex mutex;
    std::condition_variable changed;
    // Guards released, honours_cancel and the cancel count, so that block() reads all three
    // together inside its wait predicate.
    bool released = false;       // lets a blocked call return
    bool honours_cancel = true;  // false: stuck even after cancel
    // Number of times SlowLink::cancel ran; the deadline tests read it to see whether the worker
    // cancelled a call.
    std::atomic<int> cancels{0};
    // Number of backends the worker's factory built; a second one means the worker dropped a stuck
    // backend and started a new one.
    std::atomic<int> made{0};
    // Thread that ran Connect, so a test can check it was not the test's own thread.
    std::thread::id call_thread;

    // Waits until release() is called or, while cancels are honoured, until any cancel arrives; a
    // cancel without a release throws PhoneLinkError, the error type the link calls report.
    void block()
    {
        std::unique_lock lock(mutex);
        // The predicate is checked again on each wake, so a spurious wakeup never lets a call
        // return early.
        changed.wait(lock, [&] { return released || (honours_cancel && cancels > 0); });
        if (!released)
            throw PhoneLinkError("aborted");
    }
    // Sets the flag under the mutex before notify_all, so every blocked call wakes and returns
    // normally.
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class SlowLogo final : public PhoneLogo {
public:
    explicit SlowLogo(SlowPhone& phone) : phone_(phone) {}
    // A send that returns is reported as sent (0).
    std::int16_t SendFailed() override { return 0; }
    // Fails at once with a fixed reason, which the failure test compares word for word after it
    // has crossed the worker.
    void Store() override { throw PhoneLinkError("Storing the operator logo failed: the phone refused"); }
    // The call the deadline tests use to hang: it blocks until released or cancelled.
    void Fetch(std::int32_t, bool) override { phone_.block(); }
    std::int16_t Pixel(std::int16_t, std::int16_t) override { return 1; }
    void SetPixel(std::int16_t, std::int16_t, std::int16_t) override {}
    void SetKind(std::int32_t) override {}
    void SetNetCode(const std::string&) override {}
    std::int16_t LogoWidth() override { return 0; }
    std::int16_t LogoHeight() override { return 0; }
    // 300 ms is longer than the 100 ms call deadline but well under a 5 s send deadline, so this
    // succeeds only when the send deadline governs it.
    void SendSms(const std::string&) override { std::this_thread::sleep_for(300ms); }

private:
    SlowPhone& phone_;
};

class SlowLink final : public PhoneLink {
public:
    // The logo shares this link's SlowPhone, so a cancel on the link wakes a Fetch blocked in the
    // logo.
    explicit SlowLink(SlowPhone& phone) : phone_(phone), logo_(phone) {}
    bool Connected() override { return connected_; }
    void Connect(const std::string&) override
    {
        // Recorded before the sleep, so the test can tell where the call ran even while it is
        // still sleeping.
        phone_.call_thread = std::this_thread::get_id();
        // 200 ms of blocking gives a 5 ms timer room for at least ten ticks, but only if the
        // caller's events keep being handled.
        std::this_thread::sleep_for(200ms);
        connected_ = true;
    }
    void Disconnect() override { connected_ = false; }
    std::string NetCode() override { return "230 02"; }
    PhoneLogo& Logo() override { return logo_; }
    void cancel() override
    {
        // The count changes under the same mutex block() waits on, so a waiter cannot miss a
        // cancel between checking its predicate and going to sleep.
        std::lock_guard lock(phone_.mutex);
        ++phone_.cancels;
        phone_.changed.notify_all();
    }

private:
    SlowPhone& phone_;
    SlowLogo logo_;
    bool connected_ = false;
};

// Builds a worker link whose factory counts every SlowLink it makes; the lambda holds phone by
// reference, so phone must outlive every backend the worker keeps.
std::unique_ptr<PhoneLink> worker_on(SlowPhone& phone, WorkerDeadlines deadlines = {})
{
    return make_worker_phone_link(
        [&phone]() -> std::unique_ptr<PhoneLink> {
            ++phone.made;
            return std::make_unique<SlowLink>(phone);
        },
        deadlines);
}

// Runs f and returns the PhoneLinkError message, or an empty string when nothing was thrown; other
// exceptions pass through untouched.
template <class F>
QString error_of(F&& f)
{
    try {
        f();
    } catch (const PhoneLinkError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}
}  // namespace

class TestPhoneLink : public QObject {
    Q_OBJECT
private slots:
    // An empty device marks a port name that gammu_port must refuse; the rows show the trailing F
    // being dropped and COMn becoming /dev/ttyS(n-1), so "COM4F" gives "/dev/ttyS3".
    void port_names_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("first COM port") << "COM1F" << "/dev/ttyS0";
        QTest::newRow("fourth") << "COM4F" << "/dev/ttyS3";
        QTest::newRow("beyond the list") << "COM7F" << "/dev/ttyS6";
        QTest::newRow("any case") << "com2F" << "/dev/ttyS1";
        QTest::newRow("USB cable") << "/dev/ttyUSB0F" << "/dev/ttyUSB0";
        QTest::newRow("pseudo-terminal") << "/dev/pts/3F" << "/dev/pts/3";
        // Digits past what counts as a COM number leave the name as a plain device: "COM12345F"
        // gives "COM12345".
        QTest::newRow("too many digits is a name") << "COM12345F" << "COM12345";
        QTest::newRow("no F") << "COM1" << "";
        QTest::newRow("F alone") << "F" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no port 0") << "COM0F" << "";
    }
    void port_names()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        // Rows without a device only need gammu_port to throw a PhoneLinkError with some message.
        if (device.isEmpty()) {
            QVERIFY(!error_of([&] { gammu_port(port.toStdString()); }).isEmpty());
            return;
        }
        const GammuPort p = gammu_port(port.toStdString());
        QCOMPARE(QString::fromStdString(p.device), device);
        // Every accepted row in this table expects the fbus connection.
        QCOMPARE(QString::fromStdString(p.connection), QStringLiteral("fbus"));
    }

    void network_codes_to_store_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("storable");
        // Only three digits, one blank and two digits are storable: "230 02" passes, while "230 2"
        // and "310 260" do not.
        QTest::newRow("MCC MNC") << "230 02" << true;
        QTest::newRow("one-digit MNC") << "230 2" << false;
        QTest::newRow("three-digit MNC") << "310 260" << false;
        QTest::newRow("no blank") << "23002" << false;
        QTest::newRow("other separator") << "230-02" << false;
        QTest::newRow("letters") << "abc de" << false;
        QTest::newRow("empty") << "" << false;
    }
    void network_codes_to_store()
    {
        QFETCH(QString, code);
        QFETCH(bool, storable);
        QCOMPARE(logo::is_network_code(code.toStdString()), storable);
    }

    // With no phone connected, the gammu logo object still keeps pixels and checks sizes, kinds,
    // groups, texts and network codes by itself.
    void logo_object_without_a_phone()
    {
        auto link = make_gammu_phone_link();
        QVERIFY(!link->Connected());
        PhoneLogo& logo = link->Logo();
        // Logo() hands back the same object each time, so settings made through one reference
        // persist for later calls.
        QCOMPARE(&logo, &link->Logo());
        QCOMPARE(logo.LogoWidth(), std::int16_t(0));
        QCOMPARE(logo.Pixel(0, 0), std::int16_t(1));

        // A logo drawn on is a whole 72 x 14 logo; positions outside it are refused.
        logo.SetPixel(3, 4, 0);
        QCOMPARE(logo.Pixel(3, 4), std::int16_t(0));
        QCOMPARE(logo.Pixel(4, 3), std::int16_t(1));
        QCOMPARE(logo.LogoWidth(), std::int16_t(72));
        QCOMPARE(logo.LogoHeight(), std::int16_t(14));
        // Reading outside the logo returns 1 without an error; only writing there is refused.
        QCOMPARE(logo.Pixel(72, 0), std::int16_t(1));
        QVERIFY(!error_of([&] { logo.SetPixel(72, 0, 0); }).isEmpty());
        QVERIFY(!error_of([&] { logo.SetPixel(0, -1, 0); }).isEmpty());
        QVERIFY(!error_of([&] { logo.SetKind(7); }).isEmpty());
        // A caller group outside 1 to 5 is refused before anything is sent.
        for (std::int16_t group : {0, 6, -1})
            QVERIFY(error_of([&] { logo.SetGroup(group); }).contains(QStringLiteral("1 to 5")));
        // A 121-character text is refused, and the message names the 120-character limit.
        QVERIFY(error_of([&] { logo.SetText(std::string(121, 'a')); }).contains(QStringLiteral("120")));

        // A network code the phone cannot take is refused before anything is sent.
        logo.SetNetCode("230 2");
        // The bad code is reported by both Store and SendSms, and the failed send also shows in
        // SendFailed.
        QVERIFY(error_of([&] { logo.Store(); }).contains(QStringLiteral("230 2")));
        QVERIFY(error_of([&] { logo.SendSms("123"); }).contains(QStringLiteral("230 2")));
        QVERIFY(logo.SendFailed() != 0);

        logo.SetNetCode("230 02");
        // Once the code is valid, the calls that need a phone fail because no connection is open.
        QVERIFY(error_of([&] { logo.Store(); }).contains(QStringLiteral("not open")));
        QVERIFY(error_of([&] { logo.Fetch(2, true); }).contains(QStringLiteral("not open")));
        QVERIFY(error_of([&] { link->NetCode(); }).contains(QStringLiteral("not open")));
        // No number, or one longer than a network takes: not sent, and no error.
        for (const char* number : {"", "+123456789012345678901"}) {
            QVERIFY(error_of([&] { logo.SendSms(number); }).isEmpty());
            QVERIFY(logo.SendFailed() != 0);
        }
    }

    // Drives the real libgammu backend against a virtual phone process (model 8210) and compares
    // each result with the phone's state files.
    void every_kind_through_libgammu()
    {
        PhoneProcess phone(fresh_folder("link-kinds"), {"--model", "8210"});
        auto link = make_gammu_phone_link();
        // The device is given the trailing F that gammu_port expects.
        link->Connect(phone.device() + "F");
        PhoneLogo& logo = link->Logo();
        // Reads a state file, drops skip_lines header lines and parses the rest as a width x
        // height picture; caller4.txt has three header lines before its picture.
        const auto state = [&](const char* file, int skip_lines, int width, int height) {
            std::string text = read_text(phone.state() / file);
            for (int i = 0; i < skip_lines; ++i)
                text.erase(0, text.find('\n') + 1);
            return *virtual_phone::picture_from_text(text, width, height);
        };
        // Copies the logo object's current pixels into a Bitmap of its current size, setting a
        // pixel wherever Pixel returns DARK.
        const auto read = [&] {
            logo::Bitmap picture(logo.LogoWidth(), logo.LogoHeight());
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (logo.Pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) == PhoneLogo::DARK)
                        picture.set_pixel(x, y);
            return picture;
        };
        // Paints the same pattern on a local Bitmap and on the logo, and returns the Bitmap for
        // later comparison: (x + 2y) % 5 == 0 darkens x = 0, 5, 10 in row 0 and x = 3, 8 in row 1.
        const auto draw = [&](int width, int height) {
            logo::Bitmap picture(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool dark = (x + 2 * y) % 5 == 0;
                    picture.set_pixel(x, y, dark);
                    logo.SetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), dark ? PhoneLogo::DARK : PhoneLogo::LIGHT);
                }
            return picture;
        };

        logo.SetKind(PhoneLogo::STARTUP_LOGO);
        logo.Fetch(PhoneLogo::STARTUP_LOGO, true);
        // Fetch fills the logo from the phone, so reading it back must match startup.txt.
        QCOMPARE(read(), state("startup.txt", 0, 84, 48));
        const auto startup = draw(84, 48);
        // A startup logo is 84 x 48, so column 84 is already outside it.
        QVERIFY(!error_of([&] { logo.SetPixel(84, 0, 0); }).isEmpty());
        logo.Store();
        QCOMPARE(state("startup.txt", 0, 84, 48), startup);

        logo.SetKind(PhoneLogo::CALLER_LOGO);
        logo.SetGroup(4);
        logo.Fetch(PhoneLogo::CALLER_LOGO, true);
        // Caller group 4 is kept in caller4.txt, whose first three lines are the header.
        QCOMPARE(read(), state("caller4.txt", 3, 72, 14));
        const auto caller = draw(72, 14);
        logo.SetGroupName("Band");
        logo.Store();
        // The phone's default ringtone stays, as libgammu cannot say which one it has.
        QCOMPARE(read_text(phone.state() / "caller4.txt"),
                 "name: Band\nringtone: 16\nlogo: shown\n" + logo::text_picture(caller));
        // The caller logo sent here must turn up in the outbox checked below.
        logo.SendSms("+420777000333");
        QCOMPARE(logo.SendFailed(), std::int16_t(0));

        logo.SetKind(PhoneLogo::PICTURE_MESSAGE);
        // A picture message cannot be fetched, only sent, and the error says so.
        QVERIFY(error_of([&] { logo.Fetch(PhoneLogo::PICTURE_MESSAGE, true); }).contains(QStringLiteral("only sent")));
        logo.SetKind(PhoneLogo::PICTURE_MESSAGE);
        const auto picture = draw(72, 28);
        logo.SetText("Zoë's party");
        logo.SendSms("+420777000444");
        QCOMPARE(logo.SendFailed(), std::int16_t(0));
        // A picture message cannot be stored on the phone either.
        QVERIFY(!error_of([&] { logo.Store(); }).isEmpty());

        // The outbox records each sent message as kind, number, optional text and picture, which
        // ties both sends above to their contents.
        const std::string outbox = read_text(phone.state() / "outbox.txt");
        QVERIFY2(outbox.find("kind: caller\nnumber: +420777000333\nlogo:\n" + logo::text_picture(caller)) !=
                     std::string::npos,
                 outbox.c_str());
        QVERIFY2(outbox.find("kind: picture\nnumber: +420777000444\ntext: Zoë's party\npicture:\n" +
                             logo::text_picture(picture)) != std::string::npos,
                 outbox.c_str());

        logo.SetKind(PhoneLogo::STARTUP_LOGO);
        // A startup logo has no SMS form, so sending it is refused.
        QVERIFY(error_of([&] { logo.SendSms("+420777000555"); }).contains(QStringLiteral("cannot be sent")));
        link->Disconnect();
    }

    void a_port_that_does_not_exist_fails_at_once()
    {
        auto link = make_gammu_phone_link();
        // The failure message names the device without its trailing F, and the link is left
        // disconnected.
        const QString reason = error_of([&] { link->Connect("/dev/mosaicon-no-such-portF"); });
        QVERIFY2(reason.contains(QStringLiteral("/dev/mosaicon-no-such-port")), qPrintable(reason));
        QVERIFY(!link->Connected());
    }

    // A 5 ms timer on the test thread counts ticks while Connect sleeps 200 ms on the worker; ten
    // or more ticks show the caller's events kept flowing.
    void worker_runs_calls_off_the_window_thread_and_keeps_events_flowing()
    {
        SlowPhone phone;
        auto link = worker_on(phone);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        link->Connect("COM1F");
        QVERIFY(link->Connected());
        QVERIFY(phone.call_thread != std::this_thread::get_id());
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        // Later calls reach the same connected backend.
        QCOMPARE(link->NetCode(), std::string("230 02"));
    }

    void worker_passes_the_reason_of_a_failure_on()
    {
        SlowPhone phone;
        auto link = worker_on(phone);
        // The backend's exception text crosses the worker unchanged.
        QCOMPARE(error_of([&] { link->Logo().Store(); }),
                 QStringLiteral("Storing the operator logo failed: the phone refused"));
        // The SMS waits longer than other calls.
        auto slow_sms = worker_on(phone, {.call = 100ms, .send = 5s, .grace = 1s});
        QVERIFY(error_of([&] { slow_sms->Logo().SendSms("123"); }).isEmpty());
    }

    void worker_cancels_a_call_past_its_deadline()
    {
        SlowPhone phone;
        // Fetch blocks; once the 200 ms deadline passes the worker cancels it once, the backend
        // gives up, and no new backend is needed because made stays 1.
        auto link = worker_on(phone, {.call = 200ms, .send = 200ms, .grace = 5s});
        const QString reason = error_of([&] { link->Logo().Fetch(2, true); });
        QCOMPARE(reason, QStringLiteral("The phone did not answer within 1 s"));
        QCOMPARE(phone.cancels.load(), 1);
        QCOMPARE(phone.made.load(), 1);
    }

    // Here cancel is ignored, so after the 100 ms grace the worker abandons the blocked call and
    // builds a second backend through the factory.
    void worker_leaves_a_stuck_call_behind_and_starts_afresh()
    {
        // Static so the abandoned call, still running on its own thread, never touches a destroyed
        // object.
        static SlowPhone phone;  // outlives the call left behind
        phone.honours_cancel = false;
        auto link = worker_on(phone, {.call = 1s, .send = 1s, .grace = 100ms});
        link->Connect("COM1F");
        QVERIFY(link->Connected());
        QVERIFY(!error_of([&] { link->Logo().Fetch(2, true); }).isEmpty());
        // A fresh backend, not connected, took the stuck one's place.
        QCOMPARE(phone.made.load(), 2);
        QVERIFY(!link->Connected());
        // Lets the abandoned Fetch return so its thread can finish.
        phone.release();  // the stuck call ends on its own thread
    }
};

QTEST_GUILESS_MAIN(TestPhoneLink)
#include "test_phone_link.moc"
