// Prints what logo files cost: open_logo and save_logo of each format inside the
// editor (including the repaint they cause), and mosaicon-cli convert as a whole
// process beside gammu copybitmap, the established converter, between NOL and BMP.
#include "files/fixtures.h"  // the tests' GIF encoder
#include "files/pictures.h"
#include "main_window/main_window.h"
#include "timing.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
double now_us() { return now_ms() * 1000.0; }

std::string pattern()
{
    std::string bits(logo::PIXELS, '0');
    for (int k = 0; k < logo::PIXELS; ++k)
        if ((k * 7 + k / 72) % 5 < 2)
            bits[static_cast<std::size_t>(k)] = '1';
    return bits;
}

// Runs a program to its end with its output thrown away; false if it failed.
bool run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void print(const char* what, const Stats& s, const char* unit)
{
    std::printf("  %-34s min %8.1f  median %8.1f  max %8.1f %s\n", what, s.min, s.median, s.max, unit);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const std::string bits = pattern();
    Module1 module1;
    MainWindow form(module1);
    form.show();
    QApplication::processEvents();

    constexpr int ROUNDS = 300;
    std::printf("Inside the editor, %d rounds each, microseconds per call including the repaint:\n", ROUNDS);
    for (const char* ext : {"nol", "mcn", "bmp", "gif"}) {
        const QString path = tmp.filePath(QStringLiteral("logo.%1").arg(QString::fromLatin1(ext)));
        const QString name = QStringLiteral("logo.%1").arg(QString::fromLatin1(ext));
        std::vector<double> saves, opens;
        if (std::string_view(ext) != "gif") {
            form.document().apply(QStringLiteral("Draw"), logo::Bitmap::from_bits(bits));
            for (int i = 0; i < ROUNDS; ++i) {
                const double t0 = now_us();
                form.save_logo(path, name);
                QApplication::processEvents();
                saves.push_back(now_us() - t0);
            }
        } else {
            files::write_file(path, fixtures::Gif(72, 14, {qRgb(255, 255, 255), qRgb(0, 0, 0)})
                                        .frame(fixtures::indices(bits, 72, 14))
                                        .bytes());
        }
        for (int i = 0; i < ROUNDS; ++i) {
            const double t0 = now_us();
            if (!form.open_logo(path, name))
                return 1;
            QApplication::processEvents();
            opens.push_back(now_us() - t0);
        }
        if (!saves.empty())
            print(qPrintable(QStringLiteral("save_logo %1").arg(name)), stats(saves), "us");
        print(qPrintable(QStringLiteral("open_logo %1").arg(name)), stats(opens), "us");
    }

    const std::string nol = tmp.filePath("in.nol").toStdString();
    const std::string bmp = tmp.filePath("in.bmp").toStdString();
    files::write_file(QString::fromStdString(nol), files::nol_bytes(logo::Bitmap::from_bits(bits)));
    files::write_file(QString::fromStdString(bmp), files::bmp_bytes(logo::Bitmap::from_bits(bits)));
    const std::string out_bmp = tmp.filePath("out.bmp").toStdString();
    const std::string out_nol = tmp.filePath("out.nol").toStdString();
    struct Converter {
        const char* label;
        std::vector<std::string> argv;
        std::vector<double> times;
        bool ok = true;
    };
    std::vector<Converter> converters{
        {"mosaicon-cli convert NOL -> BMP", {MOSAICON_CLI, "convert", nol, out_bmp}, {}},
        {"gammu copybitmap     NOL -> BMP", {"gammu", "copybitmap", nol, out_bmp}, {}},
        {"mosaicon-cli convert BMP -> NOL", {MOSAICON_CLI, "convert", bmp, out_nol}, {}},
        {"gammu copybitmap     BMP -> NOL", {"gammu", "copybitmap", bmp, out_nol}, {}},
    };
    constexpr int RUNS = 40;
    for (Converter& c : converters)
        c.ok = run(c.argv);  // warm the file cache; skip a tool that is missing
    for (int i = 0; i < RUNS; ++i)
        for (Converter& c : converters) {  // interleaved, so drifts in load hit all alike
            if (!c.ok)
                continue;
            const double t0 = now_us();
            run(c.argv);
            c.times.push_back((now_us() - t0) / 1000.0);
        }
    std::printf("Whole processes, %d runs each, milliseconds from spawn to exit:\n", RUNS);
    for (const Converter& c : converters) {
        if (c.ok)
            print(c.label, stats(c.times), "ms");
        else
            std::printf("  %-34s not run (missing or failed)\n", c.label);
    }
    return 0;
}
