// Prints what logo files cost: open_logo and save_logo of each format inside the
// editor (including the repaint they cause); mosaicon-cli convert as a whole process
// beside gammu copybitmap, the established converter, for every pair of types both
// read and write, run in turn; and a batch of many files in one call against one call
// a file. (A child spawned from here reports this process's peak memory as its own, so
// memory is measured from outside, with /usr/bin/time -v.) `bench_files [FILES]` sets the batch's size (10000).
#include "files/fixtures.h"  // the tests' GIF encoder
#include "files/pictures.h"
#include "main_window/main_window.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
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

    // Every pair of types gammu reads and writes, on the same files.
    const logo::Bitmap logo = logo::Bitmap::from_bits(bits);
    auto in_file = [&tmp](const char* ext) { return tmp.filePath(QStringLiteral("in.%1").arg(QLatin1StringView(ext))).toStdString(); };
    for (const char* ext : {"nol", "ngg", "nlm", "bmp", "wbmp"})
        files::write_file(QString::fromStdString(in_file(ext)), files::format_named(QString::fromLatin1(ext))->write(logo, {}));
    constexpr int RUNS = 20;
    std::printf("Whole processes, %d runs in turn, median milliseconds from spawn to exit;\n"
                "ratio: the median of mosaicon-cli / gammu, run by run:\n", RUNS);
    std::printf("  %-12s %9s %9s %7s\n", "pair", "cli ms", "gammu ms", "ratio");
    std::vector<double> all_time;
    for (const char* from : {"nol", "ngg", "nlm", "bmp", "wbmp"})
        for (const char* to : {"nol", "ngg", "nlm", "xpm", "wbmp", "bmp"}) {
            if (std::string_view(from) == to)
                continue;
            const std::string out = tmp.filePath(QStringLiteral("out.%1").arg(QLatin1StringView(to))).toStdString();
            const std::vector<std::string> ours{MOSAICON_CLI, "convert", in_file(from), out};
            const std::vector<std::string> theirs{"gammu", "copybitmap", in_file(from), out};
            if (!run(ours) || !run(theirs)) {  // warms the file cache; skips a tool that is missing
                std::printf("  %-12s not run (missing or failed)\n", (std::string(from) + " -> " + to).c_str());
                continue;
            }
            std::vector<double> t_ours, t_theirs, t_ratio;
            for (int i = 0; i < RUNS; ++i) {
                const double t0 = now_us();
                run(ours);
                const double t1 = now_us();
                run(theirs);
                const double t2 = now_us();
                t_ours.push_back((t1 - t0) / 1000.0);
                t_theirs.push_back((t2 - t1) / 1000.0);
                t_ratio.push_back((t1 - t0) / (t2 - t1));
            }
            all_time.push_back(stats(t_ratio).median);
            std::printf("  %-12s %9.2f %9.2f %7.2f\n", (std::string(from) + " -> " + to).c_str(), stats(t_ours).median,
                        stats(t_theirs).median, stats(t_ratio).median);
        }
    if (!all_time.empty())
        std::printf("  over all pairs: time ratio min %.2f median %.2f max %.2f\n", stats(all_time).min,
                    stats(all_time).median, stats(all_time).max);

    // A folder of logos converted in one call, against one call a file.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QDir(tmp.path()).mkpath(QStringLiteral("many"));
    QDir(tmp.path()).mkpath(QStringLiteral("out"));
    std::vector<std::string> batch{MOSAICON_CLI, "convert", "--to", "ngg", "--out", tmp.filePath("out").toStdString()};
    for (int i = 0; i < count; ++i) {
        const QString name = tmp.filePath(QStringLiteral("many/logo%1.nol").arg(i));
        files::write_file(name, files::nol_bytes(logo));
        batch.push_back(name.toStdString());
    }
    const double b0 = now_us();
    const bool batch_ok = run(batch);
    const double batch_ms = (now_us() - b0) / 1000.0;
    const double s0 = now_us();
    bool singles_ok = true;
    for (int i = 0; i < count; ++i)
        singles_ok &= run({MOSAICON_CLI, "convert", batch[std::size_t(6 + i)],
                           tmp.filePath(QStringLiteral("out/one%1.ngg").arg(i)).toStdString()});
    const double singles_ms = (now_us() - s0) / 1000.0;
    std::printf("%d NOL files to NGG: one batch call %.0f ms (%.3f ms a file)%s; %d calls %.0f ms (%.2f ms a file)%s; %.0f x\n",
                count, batch_ms, batch_ms / count, batch_ok ? "" : " FAILED", count, singles_ms, singles_ms / count,
                singles_ok ? "" : " FAILED", singles_ms / batch_ms);
    return 0;
}
