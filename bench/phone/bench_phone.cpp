// Prints what the phone commands cost against mosaicon-phone at the FBUS cable's
// 115,200 baud: the time of a download, an upload and an SMS send with the link open
// (and of a startup logo's download and upload),
// the share of it beyond the bytes on the wire, and the longest stall of the window's
// event loop meanwhile, seen by a timer that ticks every 5 ms. The bytes are counted
// by a relay between the library and the phone.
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

#include <atomic>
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
// device, and counted.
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
        thread_ = std::thread([this] { copy(); });
    }
    ~CountingRelay()
    {
        stop_ = true;
        thread_.join();
        ::close(keep_open_);
        ::close(phone_);
        ::close(master_);
    }
    const std::string& device() const { return device_; }
    long bytes() const { return bytes_; }

private:
    void copy()
    {
        char buffer[4096];
        while (!stop_) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {phone_, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i)
                if (fds[i].revents & POLLIN) {
                    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                    if (n > 0) {
                        bytes_ += n;
                        (void)!::write(i == 0 ? phone_ : master_, buffer, static_cast<std::size_t>(n));
                    }
                }
        }
    }

    int master_ = -1;
    int phone_ = -1;
    int keep_open_ = -1;
    std::string device_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_{0};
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
        const long bytes_before = relay.bytes();
        const double start = now_ms();
        QTest::mouseClick(child<ImageButton>(form, button), Qt::LeftButton);
        const double elapsed = now_ms() - start;
        figures.stall.push_back(stalls.longest());
        figures.total.push_back(elapsed);
        figures.wire.push_back(static_cast<double>(relay.bytes() - bytes_before) * BITS_PER_BYTE / BAUD * 1000);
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
