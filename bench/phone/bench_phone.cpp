// Prints what the phone commands cost against mosaicon-phone at the FBUS cable's
// 115,200 baud: the time of a download, an upload and an SMS send with the link open
// (and of a startup logo's download and upload),
// the share of it beyond the bytes on the wire, and the longest stall of the window's
// event loop meanwhile, seen by a timer that ticks every 5 ms. The wire time is
// measured by a relay between the library and the phone.
#include "main_window/main_window.h"
#include "phone/link/gammu_link.h"
#include "phone/link/worker_link.h"
#include "platform/image_button.h"
#include "support/fakes.h"
#include "support/widgets.h"
#include "timing.h"
#include "virtual_phone/phone_process.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr double BAUD = 115200;
constexpr double BITS_PER_BYTE = 10;  // start, 8 data, stop
constexpr int ROUNDS = 5;

// A pseudo-terminal for the library whose bytes are copied to and from the phone's
// device. The phone sends at the cable's speed itself; the relay holds the computer's
// bytes to it as well, each direction on its own as on a real cable, so that what a
// command takes beyond the wire time is the program's and the library's own. The wire
// time is the time the cable carries bytes either way, both ways at once counted once.
class CountingRelay {
public:
    explicit CountingRelay(const std::string& phone_device)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        device_ = ::ptsname(master_);
        phone_ = ::open(phone_device.c_str(), O_RDWR | O_NOCTTY);
        if (phone_ < 0)
            throw std::runtime_error("cannot open " + phone_device);
        // Keeps the library's side open between its own opens and closes.
        keep_open_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
        for (int fd : {phone_, keep_open_}) {
            termios t{};
            ::tcgetattr(fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
        to_phone_ = std::thread([this] { copy(master_, phone_, true); });
        from_phone_ = std::thread([this] { copy(phone_, master_, false); });
    }
    ~CountingRelay()
    {
        stop_ = true;
        to_phone_.join();
        from_phone_.join();
        ::close(keep_open_);
        ::close(phone_);
        ::close(master_);
    }
    const std::string& device() const { return device_; }
    double wire_ms() const
    {
        std::lock_guard lock(mutex_);
        return std::chrono::duration<double, std::milli>(busy_).count();
    }

private:
    using Clock = std::chrono::steady_clock;

    void copy(int from, int to, bool paced)
    {
        const auto byte_time = std::chrono::nanoseconds(static_cast<long>(BITS_PER_BYTE / BAUD * 1e9));
        auto line_free = Clock::now();  // when this direction has sent what it was given
        char buffer[4096];
        while (!stop_) {
            pollfd fd{from, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
                continue;
            const ssize_t n = ::read(from, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            const auto start = std::max(line_free, Clock::now());
            line_free = start + byte_time * n;
            carried(start, line_free);
            // The computer's bytes leave on a schedule, so that a sleep ending late is made
            // up for by the next one.
            auto sent = start;
            for (ssize_t done = 0; done < n;) {
                const ssize_t chunk = paced ? std::min<ssize_t>(8, n - done) : n - done;
                if (paced) {
                    sent += byte_time * chunk;
                    std::this_thread::sleep_until(sent);
                }
                const ssize_t written = ::write(to, buffer + done, static_cast<std::size_t>(chunk));
                if (written <= 0)
                    break;
                done += written;
            }
        }
    }
    // The cable is busy from `start` to `end` in one direction.
    void carried(Clock::time_point start, Clock::time_point end)
    {
        std::lock_guard lock(mutex_);
        start = std::max(start, busy_until_);
        if (end > start) {
            busy_ += end - start;
            busy_until_ = end;
        }
    }

    int master_ = -1;
    int phone_ = -1;
    int keep_open_ = -1;
    std::string device_;
    std::thread to_phone_, from_phone_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Clock::duration busy_{};
    Clock::time_point busy_until_{};
};

// The longest gap between the ticks of a 5 ms timer.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double t = now_ms();
            longest_ = std::max(longest_, t - last_);
            last_ = t;
        });
        timer_.start(5);
    }
    void reset()
    {
        QCoreApplication::processEvents();
        last_ = now_ms();
        longest_ = 0;
    }
    double longest() const { return std::max(longest_, now_ms() - last_); }

private:
    QTimer timer_;
    double last_ = 0;
    double longest_ = 0;
};

struct Figures {
    std::vector<double> total, wire, stall;
};

void print(const char* what, const Figures& f)
{
    const Stats t = stats(f.total), w = stats(f.wire), s = stats(f.stall);
    std::printf("%-26s %9.1f %9.1f %9.1f %11.1f %11.1f\n", what, t.median, w.median, t.median - w.median, s.median,
                s.max);
}
}  // namespace

int main(int argc, char** argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    PhoneProcess phone(fresh_folder("bench-phone"), {"--baud", "115200"});
    CountingRelay relay(phone.device());

    QTemporaryDir settings;
    Module1 module1;
    std::vector<RecordedMessage> messages;
    std::vector<ScriptedModal::Script> scripts;
    MainWindow form(module1, make_worker_phone_link(make_gammu_phone_link));
    form.services().messages = std::make_unique<RecordingMessages>(messages);
    form.services().modal = std::make_unique<ScriptedModal>(scripts);
    form.services().settings = make_settings_store(settings.filePath(QStringLiteral("TELORIKA.ini")));
    form.services().settings->set_value(QStringLiteral("Connect"), QStringLiteral("Com"),
                                        QString::fromStdString(relay.device()));
    form.show();
    StallMeter stalls;

    auto measure = [&](const char* button, Figures& figures) {
        if (std::string(button) == "send")
            scripts.push_back([](QDialog& d) {
                QTest::keyClicks(child<QLineEdit>(d, "Text1"), QStringLiteral("+420777123456"));
                QTest::mouseClick(child<ImageButton>(d, "ok_b"), Qt::LeftButton);
            });
        messages.clear();
        stalls.reset();
        const double wire_before = relay.wire_ms();
        const double start = now_ms();
        QTest::mouseClick(child<ImageButton>(form, button), Qt::LeftButton);
        const double elapsed = now_ms() - start;
        figures.stall.push_back(stalls.longest());
        figures.total.push_back(elapsed);
        figures.wire.push_back(relay.wire_ms() - wire_before);
        const bool sms_ok = !messages.empty() && messages.back().title == QStringLiteral("Mosaicon");
        if ((std::string(button) == "send") != sms_ok || (!sms_ok && !messages.empty())) {
            std::fprintf(stderr, "%s failed: %s\n", button, qPrintable(messages.empty() ? QString() : messages.back().text));
            std::exit(1);
        }
    };

    Figures open, download, upload, sms, startup_download, startup_upload;
    measure("down", open);  // opens the link: the library sleeps about two seconds
    for (int i = 0; i < ROUNDS; ++i) {
        measure("down", download);
        measure("up", upload);
        measure("send", sms);
    }
    // The 84 x 48 startup logo: 504 bytes of picture each way instead of 126.
    form.document().replace(QStringLiteral("New"), logo::Bitmap(84, 48), QStringLiteral("new_logo"), QString(),
                            logo::Kind::startup_logo);
    for (int i = 0; i < ROUNDS; ++i) {
        measure("down", startup_download);
        measure("up", startup_upload);
    }

    std::printf("Phone commands against mosaicon-phone at 115,200 baud, link open, median of %d (ms)\n", ROUNDS);
    std::printf("%-26s %9s %9s %9s %11s %11s\n", "", "total", "wire", "beyond", "stall med", "stall max");
    print("download (opening link)", open);
    print("download", download);
    print("upload", upload);
    print("send as SMS", sms);
    print("startup logo download", startup_download);
    print("startup logo upload", startup_upload);
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
